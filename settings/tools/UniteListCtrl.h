#pragma once
// CUniteListCtrl: the list of the linked analysis window: a small image
// list, full-row selection with header drag-and-drop, the program's list
// background, and a header of the program's report lists.

#include <memory>

#include "controls/ReportHeaderCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/MessageMap.h"

class CUniteListCtrl : public CListCtrl {
public:
    CUniteListCtrl() = default;
    ~CUniteListCtrl() override;

    // The list's header window is taken over by a CReportHeaderCtrl owned by
    // this list; once.
    void SubclassHeader();
    CReportHeaderCtrl* GetReportHeader() const { return m_header.get(); }

protected:
    void PreSubclassWindow() override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void TakeLook();

    CImageList m_images;
    std::unique_ptr<CReportHeaderCtrl> m_header;
};
