/*
 * Runs a modeless window with a big-order grid and two edits for its size class. ShowWindowFor
 * makes it on first use and finds it again through s_instance. The grid holds the class:
 * OnInitDialog copies it into the edits, and OnApply sets it again once ClassError passes it,
 * stores it in the profile and requests the data anew. PreTranslateMessage hands keys typed
 * outside the edits to the grid.
 */
#include "reports/analysis/DlgMassData.h"

#include <memory>

#include "platform/controls/MessageBox.h"
#include "platform/window/WinApp.h"

namespace {

constexpr int kInset = 8;
constexpr int kGapAboveEdits = 24;
constexpr int kLargestClass = 30000;

}  // namespace

CDlgMassData* CDlgMassData::s_instance = nullptr;

BEGIN_MESSAGE_MAP(CDlgMassData, CPymBaseDialog)
    ON_BN_CLICKED(kApplyButton, OnApply)
END_MESSAGE_MAP()

CDlgMassData::CDlgMassData(CWnd* parent, CDlgMassData** instance) : CPymBaseDialog(kTemplateId, parent)
{
    if (instance)
        SetOwnerLink(instance);
}

CDlgMassData* CDlgMassData::ShowWindowFor(CWnd* page)
{
    if (!s_instance) {
        // Owned by the page's top-level window, above which it stays.
        CWnd* owner = page ? page->GetTopLevelParent() : nullptr;
        // Until release() this pointer owns the object, so a failed Create deletes it, s_instance
        // stays null and the next call tries again.
        auto window = std::make_unique<CDlgMassData>(owner, &s_instance);
        if (!window->Create(kTemplateId, owner))
            return nullptr;
        // The window owns itself now: it deletes itself when it closes.
        s_instance = window.release();
    }
    s_instance->AnimatedShowWindow(SW_SHOWNORMAL);
    return s_instance;
}

BOOL CDlgMassData::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CRect area;
    GetClientRect(&area);
    area.DeflateRect(kInset, kInset);
    if (CWnd* edit = GetDlgItem(kBeginEdit)) {
        CRect place;
        edit->GetWindowRect(&place);
        ScreenToClient(&place);
        // With the edit's top at 300 the grid ends at 276; without the edit it fills the whole
        // inset area.
        area.bottom = place.top - kGapAboveEdits;
    }
    m_grid.Create(area, this, kGridId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    m_grid.RequestMassData(true);
    ShowGridClass();
    m_grid.SetFocus();
    // FALSE keeps the focus just given to the grid; TRUE would let the dialog manager move it.
    return FALSE;
}

void CDlgMassData::ShowGridClass()
{
    SetDlgItemInt(kBeginEdit, static_cast<UINT>(m_grid.GetClassBegin()), FALSE);
    SetDlgItemInt(kEndEdit, static_cast<UINT>(m_grid.GetClassEnd()), FALSE);
}

const char* CDlgMassData::ClassError(int begin, int end)
{
    // 10 to 10 fails here, 3 to 10 fails the range test below, and 4 to 30000 passes.
    if (begin >= end)
        return "您设置的区间不是有效区间，右区间必须大于左区间！";
    if (begin <= 3 || end > kLargestClass)
        return "您设置的区间不是有效区间，有效区间为：〔4 - 30000 百手〕";
    return nullptr;
}

void CDlgMassData::OnApply()
{
    BOOL beginRead = FALSE;
    BOOL endRead = FALSE;
    // Text that is no number reads as 0, which ClassError refuses at either end.
    const int begin = static_cast<int>(GetDlgItemInt(kBeginEdit, &beginRead, FALSE));
    const int end = static_cast<int>(GetDlgItemInt(kEndEdit, &endRead, FALSE));
    if (begin == m_grid.GetClassBegin() && end == m_grid.GetClassEnd())
        return;
    if (const char* error = ClassError(begin, end)) {
        MessageBox(error, "错误", MB_OK | MB_ICONERROR);
        ShowGridClass();
        return;
    }
    // ClassError has held both values within 4 to 30000, so they fit an int16_t.
    m_grid.SetClass(static_cast<int16_t>(begin), static_cast<int16_t>(end));
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileInt("UserData", "MassClassBegin", begin);
        app->WriteProfileInt("UserData", "MassClassEnd", end);
    }
    m_grid.RequestMassData(true);
    m_grid.InvalidateGrid();
}

void CDlgMassData::OpenFocusStock()
{
    // Enter as a double click on the focus row: the page opens its stock
    // with the grid's stocks to page through.
    m_grid.OnLButtonDblClk(VK_RETURN, CPoint(-1, -1));
}

BOOL CDlgMassData::PreTranslateMessage(MSG* message)
{
    const bool key = message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST;
    if (!key || message->wParam == VK_ESCAPE)
        return CPymBaseDialog::PreTranslateMessage(message);
    // What is typed into the class edits stays there.
    for (UINT id : {kBeginEdit, kEndEdit})
        if (CWnd* edit = GetDlgItem(id); edit && message->hwnd == edit->m_hWnd)
            return CPymBaseDialog::PreTranslateMessage(message);
    if (!::IsWindow(m_grid.m_hWnd))
        return CPymBaseDialog::PreTranslateMessage(message);
    if (message->message == WM_KEYDOWN) {
        m_grid.SetFocus();
        if (message->wParam == VK_RETURN) {
            OpenFocusStock();
            return TRUE;
        }
    }
    // TRUE after the send keeps the key from also being dispatched to the control it was meant
    // for.
    m_grid.SendMessage(message->message, message->wParam, message->lParam);
    return TRUE;
}
