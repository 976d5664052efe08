#include "formgate/manager/ReportListCtrl.h"

#include <array>

#include "formgate/entry/ControlColorScheme.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/controls/Menu.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT kImagesBitmap = 133;
constexpr COLORREF kImagesMask = 0x808000;
constexpr uint32_t kDeleteColumn = 11271;

// The submenus of the linked-analysis columns, by id range.
struct LinkedRange {
    uint32_t first;
    uint32_t last;
    const char* title;
};
constexpr std::array<LinkedRange, 4> kLinkedRanges{{
    {11223, 11236, "A股"}, {11237, 11250, "B股"}, {11251, 11264, "H股"}, {11265, 11270, "其他"}}};

// The captions of linked analysis in the host's catalogue, or null.
const std::map<uint32_t, CString>* LinkedCaptions()
{
    const auto* catalogue = static_cast<const HostCaptionCatalogue*>(GetHostColumnGroups());
    if (!catalogue)
        return nullptr;
    const auto found = catalogue->find(CString("联动分析"));
    return found == catalogue->end() ? nullptr : &found->second;
}

// The linked-analysis popup from a caption table (command id to caption):
// 11271 first, then the ids 11223-11270 in their submenus (A股, B股, H股,
// 其他), each made when its first item comes. False when nothing went in.
bool BuildLinkedMenu(CMenu& popup, const std::map<uint32_t, CString>& captions)
{
    bool any = false;
    if (const auto first = captions.find(kDeleteColumn); first != captions.end()) {
        popup.AppendMenu(MF_STRING, kDeleteColumn, first->second);
        any = true;
    }
    for (const LinkedRange& range : kLinkedRanges) {
        CMenu sub;
        bool made = false;
        for (auto at = captions.lower_bound(range.first); at != captions.end() && at->first <= range.last; ++at) {
            if (!made)
                made = sub.CreatePopupMenu() != FALSE;
            sub.AppendMenu(MF_STRING, at->first, at->second);
        }
        if (made) {
            popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), range.title);
            any = true;
        }
    }
    return any;
}

// The header's right click on a column of the list: the menu of the mode,
// its commands going to the list's parent.
void ShowColumnMenu(CWnd* list, int mode, int column, CPoint screen)
{
    CWnd* target = list->GetParent();
    if (!target)
        return;
    const UINT compileData = GetFormulaMessages().compileData;
    if (mode == CReportListCtrl::kColumnEditing) {
        // The first two columns are the list's own.
        if (column <= 1)
            return;
        CMenu menu;
        if (!menu.LoadMenu(CReportListCtrl::kColumnMenu))
            return;
        CMenu* popup = menu.GetSubMenu(0);
        if (!popup)
            return;
        target->SendMessage(compileData, 10, column);
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, screen.x, screen.y, target);
        return;
    }
    const std::map<uint32_t, CString>* captions = LinkedCaptions();
    CMenu popup;
    if (!captions || captions->empty() || !popup.CreatePopupMenu() || !BuildLinkedMenu(popup, *captions))
        return;
    target->SendMessage(compileData, 10, column);
    popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, screen.x, screen.y, target);
}

}  // namespace

// ---- the list ----

BEGIN_MESSAGE_MAP(CReportListCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CReportListCtrl::~CReportListCtrl()
{
    if (m_hWnd)
        DestroyWindow();
}

void CReportListCtrl::InitImageList()
{
    if (!m_images.GetSafeHandle() && m_images.Create(kImagesBitmap, 16, 0, kImagesMask))
        SetImageList(&m_images, LVSIL_SMALL);
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
}

void CReportListCtrl::TakeLibraryLook()
{
    InitImageList();
    // The library's scheme, once the host has given one.
    const ControlColorScheme& scheme = GetLibraryColorScheme();
    if (scheme.brushes[7])
        SetBkColor(scheme.GroupColour(7));
}

// Dialog lists are subclassed, never created here: they take the look then.
void CReportListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    TakeLibraryLook();
}

int CReportListCtrl::OnCreate(LPCREATESTRUCT create)
{
    if (CListCtrl::OnCreate(create) == -1)
        return -1;
    TakeLibraryLook();
    return 0;
}

void CReportListCtrl::SubclassHeader(int mode)
{
    const auto handle = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    if (!handle || m_header)
        return;
    auto own = std::make_unique<CReportHeaderCtrl>();
    if (!own->SubclassWindow(handle))
        return;
    own->SetColumnMenu([this, mode](int column, CPoint screen) { ShowColumnMenu(this, mode, column, screen); });
    m_header = std::move(own);
}

void CReportListCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    const int mark = GetSelectionMark();
    if (mark >= 0)
        if (CWnd* parent = GetParent())
            parent->SendMessage(kRowChosen, 0, static_cast<LPARAM>(GetItemData(mark)));
    CListCtrl::OnLButtonDblClk(flags, point);
}

void CReportListCtrl::OnDestroy()
{
    CListCtrl::OnDestroy();
    if (m_header && m_header->m_hWnd)
        m_header->UnsubclassWindow();
    m_header.reset();
}
