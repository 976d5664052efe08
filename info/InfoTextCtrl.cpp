/*
 * Shows information texts in a read-only rich-edit view, colours and scrolls them, and passes
 * keys, clicks and menu commands on to the windows around it. Answer packets arrive in OnCommData,
 * which hands the text to the parent when that implements IInfoTextOwner and otherwise shows it
 * through SetText. The owner is looked up anew at each use, so the view also works under a parent
 * without that interface. Auto-scrolling goes from a menu command through StartAutoScroll to
 * OnTimer; they share m_nScrollStep, whose sign is the direction and whose 0 means stopped.
 */
#include "info/InfoTextCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "comm/Packet.h"
#include "core/SplitString.h"
#include "core/StockCode.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "info/InfoRequests.h"
#include "platform/controls/Dialog.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/PrintInfo.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "controls/PymBaseDialog.h"
#include "platform/window/WinApp.h"

IMPLEMENT_DYNCREATE(CInfoTextCtrl, CRichEditView)

BEGIN_MESSAGE_MAP(CInfoTextCtrl, CRichEditView)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CHAR()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_MESSAGE(WM_INFO_TEXT_CONTROL, OnTextControl)
    ON_MESSAGE(11026, OnIgnored)
END_MESSAGE_MAP()

namespace {

constexpr const char* kMarginSection = "信息浏览-设置";
constexpr const char* kMarginKey = "szPageMargin";
constexpr UINT_PTR kScrollTimer = 1;
// Left, top, right and bottom in twips, 1440 to the inch.
const CRect kDefaultMargins(612, 1440, 1179, 1440);
constexpr UINT kContextMenu = 7003;
constexpr UINT kSelectAllCommand = 32789;
constexpr UINT kCopyCommand = 32790;
constexpr UINT kMemoCommand = 10019;

// A static inside the function is built on first use, so the command can be set before this file's
// own globals are initialised.
InfoTextMemoCommand& MemoCommand()
{
    static InfoTextMemoCommand command;
    return command;
}

// The help-mode bit of the public data's option flags (the frame's 帮助 turns
// it on; the next click explains what it lands on).
constexpr uint32_t kHelpModeFlag = 0x10000000;

bool InHelpMode()
{
    const CPublicData* data = GetPublicData();
    return data && (data->m_dwStyleId & kHelpModeFlag) != 0;
}

COLORREF PublicColor(int id, COLORREF fallback)
{
    CPublicData* data = GetPublicData();
    CColorItem* item = data ? data->GetColorItem(id) : nullptr;
    return item ? item->m_crColor : fallback;
}

// The default margins stand in for a missing program object, a missing profile entry and an entry
// of the wrong size.
CRect LoadMargins()
{
    CWinApp* app = AfxGetApp();
    LPBYTE bytes = nullptr;
    UINT size = 0;
    if (!app || !app->GetProfileBinary(kMarginSection, kMarginKey, &bytes, &size))
        return kDefaultMargins;
    // The profile call allocates the buffer and leaves it to the caller; taking ownership here
    // frees it on both returns below.
    std::unique_ptr<BYTE[]> owned(bytes);
    // Four 32-bit values make 16 bytes; another size must not reach the copy, which reads exactly
    // that many.
    if (size != 16)
        return kDefaultMargins;
    int32_t v[4];
    std::memcpy(v, bytes, sizeof v);
    return CRect(v[0], v[1], v[2], v[3]);
}

}  // namespace

CInfoTextCtrl::CInfoTextCtrl() : m_rectPageMargin(LoadMargins()) { SetMargins(m_rectPageMargin); }

// Stores the margins as the same 16 bytes, in the same order, that LoadMargins reads back for the
// next view.
CInfoTextCtrl::~CInfoTextCtrl()
{
    if (CWinApp* app = AfxGetApp()) {
        const int32_t v[4] = {m_rectPageMargin.left, m_rectPageMargin.top, m_rectPageMargin.right,
                              m_rectPageMargin.bottom};
        app->WriteProfileBinary(kMarginSection, kMarginKey, reinterpret_cast<LPBYTE>(const_cast<int32_t*>(v)), 16);
    }
}

BOOL CInfoTextCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_MAXIMIZE;
    return CRichEditView::PreCreateWindow(cs);
}

// Null without a parent and also when the parent does not implement the interface, so callers have
// to test the result.
IInfoTextOwner* CInfoTextCtrl::Owner() const { return dynamic_cast<IInfoTextOwner*>(GetParent()); }

int CInfoTextCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CRichEditView::OnCreate(lpCreateStruct) == -1)
        return -1;
    GetRichEditCtrl().SetReadOnly(TRUE);
    ModifyStyle(0, WS_BORDER);
    // The first argument removes the extended styles, the second then sets the client edge, which
    // is left as the sole one.
    ModifyStyleEx(0xFFFFFFFF, WS_EX_CLIENTEDGE);
    ApplyColors();
    return 0;
}

void CInfoTextCtrl::SetText(const char* text)
{
    SetWindowText(text ? text : "");
    // Must come before ApplyColors, which restores the selection it finds: the new text then stays
    // at its start.
    GetRichEditCtrl().SetSel(0, 0);
    ApplyColors();
}

CString CInfoTextCtrl::GetText() const
{
    CString text;
    GetWindowText(text);
    return text;
}

// Missing fields count as 0, so "255,128" gives RGB(255, 128, 0). An empty text returns false and
// leaves color as it was, which lets the callers preset their fallback.
bool CInfoTextCtrl::ParseColorText(const CString& text, COLORREF& color)
{
    if (text.IsEmpty())
        return false;
    CStringArray fields;
    SplitString(text, ",", fields);
    auto field = [&](int i) { return i < fields.GetSize() ? std::atoi(fields[i]) : 0; };
    color = RGB(field(0), field(1), field(2));
    return true;
}

COLORREF CInfoTextCtrl::TextColor() const
{
    // The public colour is set first and stays in force when the owner does not ask for the
    // company page colours or the profile holds no text for them.
    COLORREF color = PublicColor(84, RGB(255, 255, 0));
    IInfoTextOwner* owner = Owner();
    if (owner && owner->UsesCompanyPageColors() && AfxGetApp())
        ParseColorText(AfxGetApp()->GetProfileString("system", "F10前景颜色", ""), color);
    return color;
}

COLORREF CInfoTextCtrl::BackgroundColor() const
{
    COLORREF color = PublicColor(83, RGB(0, 0, 0));
    IInfoTextOwner* owner = Owner();
    if (owner && owner->UsesCompanyPageColors() && AfxGetApp())
        ParseColorText(AfxGetApp()->GetProfileString("system", "F10背景颜色", ""), color);
    return color;
}

void CInfoTextCtrl::ApplyColors()
{
    // Colours can only be applied to an existing window; before creation the call does nothing,
    // and OnCreate makes up for it.
    if (!::IsWindow(m_hWnd))
        return;
    CRichEditCtrl& edit = GetRichEditCtrl();
    edit.SetBackgroundColor(FALSE, BackgroundColor());
    CPublicData* data = GetPublicData();
    CFontItem* font = data ? data->GetFontItem(2009) : nullptr;
    if (font && font->GetFont())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetFont()->GetSafeHandle()), TRUE);
    CHARFORMAT2 format{};
    format.cbSize = sizeof format;
    edit.GetDefaultCharFormat(format);
    // Without effect bits the colour given below replaces the automatic system colour, and bold is
    // switched off. The mask keeps size and typeface out of the change.
    format.dwEffects = 0;
    format.dwMask = CFM_COLOR | CFM_BOLD;
    format.crTextColor = TextColor();
    edit.SetDefaultCharFormat(format);
    // The default format does not recolour text already there, so the whole text is selected for
    // the second call and the user's selection is put back afterwards.
    CHARRANGE keep{};
    edit.GetSel(keep);
    edit.SetSel(0, -1);
    edit.SetSelectionCharFormat(format);
    edit.SetSel(keep);
}

// Milliseconds between two scroll steps. Single-line steps take one second; page steps take the
// option's seconds, so "5" gives 5000. A value of 0 or less, or one that is no number, is
// rewritten to "1" in the option itself.
UINT CInfoTextCtrl::ScrollInterval(int step)
{
    if (step == 1 || step == -1)
        return 1000;
    CPublicData* data = GetPublicData();
    COptionItem* option = data ? data->FindOptionItem(26165) : nullptr;
    if (!option)
        return 1000;
    const int seconds = std::atoi(option->m_strValue);
    if (seconds <= 0) {
        option->m_strValue = "1";
        return 1000;
    }
    return static_cast<UINT>(seconds) * 1000;
}

// Replaces a running scroll: the old timer goes first, and a step of 0 leaves it stopped. The step
// must be set before the timer, since OnTimer reads it.
void CInfoTextCtrl::StartAutoScroll(int step)
{
    m_nScrollStep = step;
    KillTimer(kScrollTimer);
    if (step != 0)
        SetTimer(kScrollTimer, ScrollInterval(step), nullptr);
}

// With top set, tells whether the first line is visible. Otherwise it tests whether the lines from
// the first visible one on fit the window: of 40 lines with 30 scrolled past, at a line height of
// 15, the rest needs 150 and fits a client height of 200.
bool CInfoTextCtrl::IsScrolledToEnd(bool top)
{
    CRichEditCtrl& edit = GetRichEditCtrl();
    const int first = edit.GetFirstVisibleLine();
    if (top)
        return first == 0;
    CHARFORMAT2 format{};
    format.cbSize = sizeof format;
    edit.GetDefaultCharFormat(format);
    // Twips of the character height plus offset, at 16 per pixel line.
    const int lineHeight = std::max(1, static_cast<int>((format.yHeight + format.yOffset) / 16));
    CRect client;
    GetClientRect(&client);
    return (edit.GetLineCount() - first) * lineHeight <= client.Height();
}

// A height of 240 without offset gives 24 per line, so a rectangle 480 high holds 20 lines. When
// that comes to no full line, 10 is returned, so callers get a positive count.
int CInfoTextCtrl::LinesPerPage()
{
    CHARFORMAT2 format{};
    format.cbSize = sizeof format;
    GetRichEditCtrl().GetDefaultCharFormat(format);
    CRect rect;
    GetRichEditCtrl().SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    const int per = static_cast<int>((format.yHeight + format.yOffset) / 10);
    const int lines = per > 0 ? rect.Height() / per : 0;
    return lines > 0 ? lines : 10;
}

void CInfoTextCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kScrollTimer) {
        CRichEditView::OnTimer(nIDEvent);
        return;
    }
    // A hidden view keeps its timer but does not move, and scrolling goes on once it is visible
    // again.
    if (!IsWindowVisible())
        return;
    GetRichEditCtrl().LineScroll(m_nScrollStep);
    // Tested after the scroll, so the timer ends in the same tick that reaches the edge.
    if (m_nScrollStep == 0 || (m_nScrollStep < 0 && IsScrolledToEnd(true)) ||
        (m_nScrollStep > 0 && IsScrolledToEnd(false))) {
        m_nScrollStep = 0;
        KillTimer(kScrollTimer);
    }
}

void CInfoTextCtrl::OnDestroy()
{
    CRichEditView::OnDestroy();
    m_nScrollStep = 0;
}

void CInfoTextCtrl::OnSize(UINT nType, int cx, int cy)
{
    CRichEditView::OnSize(nType, cx, cy);
    // The text rectangle starts 10 pixels from the left and 5 from the top; it is in client
    // coordinates and must follow each new size.
    CRect format(10, 5, cx, cy);
    GetRichEditCtrl().SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
}

// Leaves the page. A dialog two levels up is closed, unless it answers the query message with
// 30872; in the other cases the parent gets an Escape key.
void CInfoTextCtrl::RunBack()
{
    CWnd* parent = GetParent();
    CWnd* grand = parent ? parent->GetParent() : nullptr;
    if (grand && grand->SendMessage(WM_USER + 10, 30872, 0) != 30872 && grand->IsKindOf(RUNTIME_CLASS(CDialog))) {
        grand->SendMessage(WM_CLOSE);
        // Closing the dialog may destroy this window too, so nothing of it is touched after the
        // message.
        return;
    }
    if (parent)
        parent->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
}

void SetInfoTextMemoCommand(InfoTextMemoCommand command) { MemoCommand() = std::move(command); }

// Tries the view's own commands first, then the base class, then the owner's window menus and last
// the parent frame. TRUE ends the search at the first taker.
BOOL CInfoTextCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    switch (id) {
    case ID_INFO_SCROLL_LINE_UP: StartAutoScroll(-1); return TRUE;
    case ID_INFO_SCROLL_LINE_DOWN: StartAutoScroll(1); return TRUE;
    // The added 1 makes the step at least 2 lines, so ScrollInterval cannot mistake a page scroll
    // for a line scroll.
    case ID_INFO_SCROLL_PAGE_UP: StartAutoScroll(-(LinesPerPage() + 1)); return TRUE;
    case ID_INFO_SCROLL_PAGE_DOWN: StartAutoScroll(LinesPerPage() + 1); return TRUE;
    case ID_INFO_STOP_SCROLL: StartAutoScroll(0); return TRUE;
    case ID_INFO_APPLY_FORMAT:
    case ID_INFO_APPLY_BACKGROUND: ApplyColors(); return TRUE;
    case ID_INFO_BACK: RunBack(); return TRUE;
    case kSelectAllCommand: GetRichEditCtrl().SetSel(0, -1); return TRUE;
    case kCopyCommand: GetRichEditCtrl().Copy(); return TRUE;
    case kMemoCommand:
        // Without a memo handler the command still counts as taken and does not travel on to the
        // frame.
        if (MemoCommand())
            MemoCommand()(this, GetRichEditCtrl().GetSelText());
        return TRUE;
    default:
        break;
    }
    if (CRichEditView::OnCommand(wParam, lParam))
        return TRUE;
    // lParam is 0 for menu and accelerator commands; notifications from a control carry its window
    // handle and are not offered to the owner.
    if (IInfoTextOwner* owner = Owner(); owner && lParam == 0 && owner->RunWindowMenuCommand(id))
        return TRUE;
    // The window menus' other commands belong to the page frame.
    static bool forwarding = false;
    CFrameWnd* frame = GetParentFrame();
    // If the frame's handling sends the command back here, the flag makes this call return FALSE
    // instead of forwarding it again without end. The flag is static, so it holds across instances
    // of the view.
    if (forwarding || lParam != 0 || !frame)
        return FALSE;
    forwarding = true;
    const BOOL taken = frame->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    forwarding = false;
    return taken;
}

BOOL CInfoTextCtrl::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (ctrl && (pMsg->wParam == 'A' || pMsg->wParam == 'C')) {
            // These ids are not in the switch of OnCommand, so they go on to the base class there.
            SendMessage(WM_COMMAND, pMsg->wParam == 'A' ? ID_EDIT_SELECT_ALL : ID_EDIT_COPY);
            return TRUE;
        }
        // OnKeyDown handles Escape as well, because a key message sent directly to the window does
        // not pass through here.
        if (pMsg->wParam == VK_ESCAPE) {
            RunBack();
            return TRUE;
        }
    }
    return CRichEditView::PreTranslateMessage(pMsg);
}

void CInfoTextCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_RETURN) {
        // Packs the repeat count and the flags back into the low and high words they occupied in
        // the original message.
        if (CWnd* frame = GetParentFrame())
            frame->SendMessage(WM_KEYDOWN, nChar, MAKELONG(nRepCnt, nFlags));
        return;
    }
    if (nChar == VK_ESCAPE) {
        RunBack();
        return;
    }
    if ((nChar >= VK_F1 && nChar <= VK_F6) || nChar == VK_F12) {
        // The page keys go to the owner and end here even without one; the base class does not see
        // them.
        if (IInfoTextOwner* owner = Owner())
            owner->RunPageKey(nChar);
        return;
    }
    CRichEditView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CInfoTextCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    // In help mode the press is swallowed, so it neither moves the caret nor starts a selection;
    // OnLButtonUp then shows the help.
    if (InHelpMode())
        return;
    // The focus passes through the parent before it ends in this view, so the parent notices the
    // click.
    if (CWnd* parent = GetParent())
        parent->SetFocus();
    CRichEditView::OnLButtonDown(nFlags, point);
    SetFocus();
}

void CInfoTextCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    // Help mode is reported only when the public data exists, which is why the code below uses its
    // pointer without a test.
    if (!InHelpMode()) {
        CRichEditView::OnLButtonUp(nFlags, point);
        return;
    }
    // The help of the company pages where the button came up; the next
    // click is an ordinary one again.
    GetPublicData()->m_dwStyleId &= ~kHelpModeFlag;
    CPoint screen = point;
    ClientToScreen(&screen);
    tidemark::ui::ShowCaptionHelp(screen, tidemark::ui::ReadHelpText("[个股资料]"));
}

BOOL CInfoTextCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // Over the text an arrow, or the help cursor, takes the place of the edit control's own;
    // returning TRUE keeps the base class from setting another.
    if (nHitTest == HTCLIENT) {
        ::SetCursor(::LoadCursor(nullptr, InHelpMode() ? IDC_HELP : IDC_ARROW));
        return TRUE;
    }
    return CRichEditView::OnSetCursor(pWnd, nHitTest, message);
}

void CInfoTextCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // The parent gets the point in this window's client coordinates, not converted to its own.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_LBUTTONDBLCLK, nFlags, MAKELPARAM(point.x, point.y));
    CRichEditView::OnLButtonDblClk(nFlags, point);
}

void CInfoTextCtrl::OnChar(UINT nChar, UINT, UINT)
{
    // The text is read-only: typed characters go to the program (the
    // keyboard wizard takes codes), a TAB also to the page.
    constexpr LPARAM kForwarded = -65536;
    if (nChar == VK_TAB) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_CHAR, VK_TAB, kForwarded);
    }
    // Sending to this window itself would enter OnChar again without end, hence the comparison. A
    // TAB that went to the parent is sent here too.
    if (CWnd* main = AfxGetMainWnd(); main && main != this)
        main->SendMessage(WM_CHAR, nChar, kForwarded);
}

void CInfoTextCtrl::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    CRichEditView::OnPrint(pDC, pInfo);
    // The margin lines are drawn in the preview alone and do not appear on paper.
    if (!pDC || !pInfo || !pInfo->m_bPreview)
        return;
    // The margins as dotted lines in the text colour, twips to the device.
    const int dpiX = std::max(1, pDC->GetDeviceCaps(LOGPIXELSX));
    const int dpiY = std::max(1, pDC->GetDeviceCaps(LOGPIXELSY));
    // At 96 dots per inch 1440 twips become 96 and 612 become 40, the fraction being cut off.
    const auto x = [&](long twips) { return static_cast<int>(twips * dpiX / 1440); };
    const auto y = [&](long twips) { return static_cast<int>(twips * dpiY / 1440); };
    CPen pen(PS_DOT, 1, TextColor());
    CPen* old = pDC->SelectObject(&pen);
    // The bottom margin is measured up from the paper's lower edge, and below the right one in
    // from its right edge, so both are subtracted from the paper size.
    for (const int row : {y(m_rectPageMargin.top), y(m_sizePaper.cy - m_rectPageMargin.bottom)}) {
        pDC->MoveTo(0, row);
        pDC->LineTo(10000, row);
    }
    for (const int column : {x(m_rectPageMargin.left), x(m_sizePaper.cx - m_rectPageMargin.right)}) {
        pDC->MoveTo(column, 0);
        pDC->LineTo(column, 10000);
    }
    // The pen is destroyed at the end of this method and must not be selected in the device at
    // that moment.
    pDC->SelectObject(old);
}

// Loads the menu and greys what would have no effect now. The popup belongs to the menu passed in,
// which the caller must keep alive while it is shown.
bool CInfoTextCtrl::BuildContextMenu(CMenu& menu)
{
    if (!menu.LoadMenu(kContextMenu))
        return false;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return false;
    CRichEditCtrl& edit = GetRichEditCtrl();
    auto grey = [&](UINT id, bool off) { popup->EnableMenuItem(id, MF_BYCOMMAND | (off ? MF_GRAYED : MF_ENABLED)); };
    grey(kCopyCommand, edit.GetSelectionType() == SEL_EMPTY);
    // A text that fits the window is at its top and its end at once, which greys the four scroll
    // entries together.
    const bool top = IsScrolledToEnd(true);
    const bool end = IsScrolledToEnd(false);
    grey(ID_INFO_SCROLL_LINE_UP, top);
    grey(ID_INFO_SCROLL_PAGE_UP, top);
    grey(ID_INFO_SCROLL_LINE_DOWN, end);
    grey(ID_INFO_SCROLL_PAGE_DOWN, end);
    if (IInfoTextOwner* owner = Owner())
        owner->AddWindowMenus(popup);
    return true;
}

HMENU CInfoTextCtrl::GetContextMenu(WORD, void*, CHARRANGE*)
{
    // The menu is shown here, with its commands coming to this window.
    CMenu menu;
    if (BuildContextMenu(menu)) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        // The call returns when the menu closes, so the local menu lives long enough; the choice
        // arrives as a command in OnCommand.
        menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
    }
    // With no menu handle returned, the base class has nothing to show a second time.
    return nullptr;
}

// Takes complete answers only. The packet starts with the type in bytes 0 and 1, the serial in
// byte 2 and the owner key in bytes 4 to 7; type and key decide where the text goes.
LRESULT CInfoTextCtrl::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    if (!event || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData || event->m_nTotal < kInfoAnswerData)
        return 0;
    // An answer with another serial than the current one is dropped, so it cannot overwrite the
    // text on show.
    if (event->m_pData[2] != NextRequestSerial(0))
        return 0;
    uint16_t type = 0;
    uint32_t owner = 0;
    // Copied rather than read through a cast pointer, since the packet bytes need not be aligned
    // for these types.
    std::memcpy(&type, event->m_pData, 2);
    std::memcpy(&owner, event->m_pData + 4, 4);
    IInfoTextOwner* view = Owner();
    CString text = InfoAnswerText(event);
    switch (type) {
    case 0x0502:
        // Type 0x0502 covers two answers: with its own number as the key it is a text to show,
        // with another key it is an item list, which is dropped when there is no owner.
        if (owner != 0x0502) {
            if (view)
                view->OnItemListAnswer(80, event);
        } else if (view) {
            view->ShowContent(text, -1, nullptr);
        } else {
            SetText(text);
        }
        break;
    case 0x0503:
        // An answer without text (a second source that holds no such file)
        // leaves the text another answer brought.
        if (text.IsEmpty())
            break;
        // The key must be that of the present owner; a view without an owner accepts key 0
        // instead. Other answers are left alone.
        if (view && owner == view->GetOwnerKey())
            view->ShowContent(text, -1, nullptr);
        else if (!view && owner == 0)
            SetText(text);
        break;
    case 0x0504:
        // This type goes straight into the view, even when an owner exists.
        SetText(text);
        break;
    default:
        break;
    }
    return 0;
}

// wParam decides how lParam is read: not at all for clearing, as a stock code, or for the
// remaining values as a zero-terminated text. The code and the text are copied, so the sender's
// memory is needed only during the call.
LRESULT CInfoTextCtrl::OnTextControl(WPARAM wParam, LPARAM lParam)
{
    if (wParam == kInfoTextClear) {
        SetText("");
        return 0;
    }
    // Tested after the clear command, which needs no pointer.
    if (!lParam)
        return 0;
    IInfoTextOwner* owner = Owner();
    if (wParam == kInfoTextTabInts) {
        // Two ints: the page's stock code, which its tab strip shows.
        StockCode code{};
        std::memcpy(&code, reinterpret_cast<const void*>(lParam), sizeof code);
        if (owner)
            owner->SetTabStripStock(code);
        return 0;
    }
    m_strTabText = reinterpret_cast<const char*>(lParam);
    // The strip gets the text with "^" appended, "News" as "News^", while the member keeps it
    // without.
    if (owner)
        owner->SetTabStripItemText(m_strTabText + "^");
    return 0;
}
