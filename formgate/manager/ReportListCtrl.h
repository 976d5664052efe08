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
#include "platform/controls/HeaderCtrl.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/MessageMap.h"

class CMenu;

class CReportHeaderCtrl : public CHeaderCtrl {
public:
    enum Mode : int {
        kColumnEditing = 0,  // 增加新列, 编辑本列, 删除本列 on the third column on
        kLinkedColumns = 1,  // the columns of linked analysis
    };
    explicit CReportHeaderCtrl(int mode) : m_mode(mode) {}
    int GetMode() const { return m_mode; }

    // The column under a screen point: the first whose rectangle holds it,
    // the number of columns right of the last.
    int ColumnAt(CPoint screen) const;
    // The linked-analysis popup from a caption table (command id to
    // caption): 11271 first, then the ids 11223-11270 in their submenus
    // (A股, B股, H股, 其他), each made when its first item comes. False when
    // nothing went in.
    static bool BuildLinkedMenu(CMenu& popup, const std::map<uint32_t, CString>& captions);

protected:
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int m_mode;
};

class CReportListCtrl : public CListCtrl {
public:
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
