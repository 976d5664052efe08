#pragma once
// CReportListCtrl: the list of the library's report-like dialogs (the
// built-in function list, block and linked analysis). A small image list,
// the library's background, full-row selection, and a double click that
// hands the marked row's data to the parent. Its header may get a
// right-click column menu (CReportHeaderCtrl): the fixed add/edit/delete
// menu, or the columns linked analysis offers from the host's catalogue.

#include <cstdint>
#include <map>
#include <memory>

#include "platform/base/CString.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/MessageMap.h"
#include "controls/ReportHeaderCtrl.h"

class CReportListCtrl : public CListCtrl {
public:
    // The column menus the header may offer.
    enum HeaderMode : int {
        kColumnEditing = 0,  // 增加新列, 编辑本列, 删除本列 on the third column on
        kLinkedColumns = 1,  // the columns of linked analysis
    };

    CReportListCtrl() = default;
    ~CReportListCtrl() override;

    // The small images (bitmap 133, 16 wide, mask 0x808000), full-row
    // selection and header drag-and-drop; once.
    void InitImageList();
    // The header gets the column menu of the mode; it stays the list's.
    void SubclassHeader(int mode);
    CReportHeaderCtrl* GetReportHeader() const { return m_header.get(); }

    // Message the parent gets on a double click (wParam 0, lParam the
    // marked row's data).
    static constexpr UINT kRowChosen = 0x465;
    // The menu of the column-editing header and its commands.
    static constexpr UINT kColumnMenu = 7014;

protected:
    void PreSubclassWindow() override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void TakeLibraryLook();

    CImageList m_images;
    std::unique_ptr<CReportHeaderCtrl> m_header;
};

// The host's caption catalogue (its link item 7): catalogue names ("联动分析",
// ...) to captions by command id.
using HostCaptionCatalogue = std::map<CString, std::map<uint32_t, CString>>;
