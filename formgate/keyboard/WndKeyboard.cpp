/*
 * Runs a popup in which typed keys build a text in the edit and a changed text starts a match in
 * the list. Characters and keys meet in RouteKey, whether they come by message, from the window's
 * own handlers or from a show request, and the sender decides what they mean. Hiding goes through
 * ShowWizard, which empties the edit and passes the activation on before the window disappears.
 * The pinned state keeps the wizard open where a lost focus or Esc would otherwise hide it.
 */
#include "formgate/keyboard/WndKeyboard.h"

#include <string>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/keyboard/KeyboardMessages.h"
#include "platform/base/Utf8Chars.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

BEGIN_MESSAGE_MAP(CWndKeyboard, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_EN_CHANGE(kEditId, OnEditChange)
    ON_BN_CLICKED(kPinId, OnPin)
    ON_BN_CLICKED(kCloseId, OnCloseButton)
    ON_MESSAGE(WM_KEYBOARD_CHAR, OnKeyboardChar)
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kFocusTimer = 1;
constexpr UINT kFocusTimerMs = 800;
constexpr int kTitleHeight = 15;
constexpr int kEditHeight = 22;
constexpr UINT kUnpinnedBitmap = 28595;
constexpr UINT kPinnedBitmap = 28594;
constexpr UINT kCloseBitmap = 140;
constexpr const char* kClassName = "CWndKeyboard";

// Encodes one code point as UTF-8, in one to four bytes: 0x952E gives E9 94 AE, the top four bits
// going into the first byte and six into each of the others.
std::string Utf8Of(unsigned codePoint)
{
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// The code point of the first character of a UTF-8 text (0 when empty).
unsigned FirstCodePoint(const std::string& text)
{
    return text.empty() ? 0u : static_cast<unsigned>(Utf8CharAt(text, 0));
}

// The wizard's own window class, registered once per process (its brush
// lives as long as the class).
void RegisterWizardClass()
{
    WNDCLASSA existing{};
    if (::GetClassInfoA(nullptr, kClassName, &existing))
        return;
    static const HBRUSH brush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = brush;
    wc.lpszClassName = kClassName;
    if (!::RegisterClassA(&wc))
        AfxThrowResourceException();
}

}  // namespace

// Only the list and edit objects are made here; their windows follow in OnCreate, which is why
// some methods test m_hWnd first.
CWndKeyboard::CWndKeyboard()
    : m_list(std::make_unique<CKeyboardList>(this)), m_edit(std::make_unique<CKeyboardEdit>(this))
{
    m_placement.Clear();
}

// The window goes while the members are still alive, because OnDestroy uses the list.
CWndKeyboard::~CWndKeyboard()
{
    if (m_hWnd)
        DestroyWindow();
}

// Returns FALSE without a host or when the window cannot be created, but a failed class
// registration throws instead.
BOOL CWndKeyboard::CreateWizard(HWND host)
{
    if (!host)
        return FALSE;
    m_host = host;
    m_background.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    RegisterWizardClass();
    if (!CreateEx(WS_EX_TOOLWINDOW, kClassName, "键盘精灵", WS_POPUP | WS_BORDER | WS_THICKFRAME, 0, 0, 0, 0, host,
                  nullptr))
        return FALSE;
    ShowWizard(SW_HIDE);
    return TRUE;
}

int CWndKeyboard::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    const CRect button(0, 0, 14, 14);
    m_pin.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, button, this, kPinId);
    m_pin.SetBitmaps(kUnpinnedBitmap, 0);
    m_pin.SetTooltipText("总是显示");
    m_close.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, button, this, kCloseId);
    m_close.SetBitmaps(kCloseBitmap, 0);
    m_close.SetTooltipText("关闭");

    m_list->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NODATA |
                       LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT,
                   CRect(0, 0, 0, 0), this, kListId);
    m_list->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    m_edit->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_UPPERCASE | ES_AUTOHSCROLL | ES_WANTRETURN,
                   CRect(0, 0, 0, 0), this, kEditId);
    m_edit->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    m_edit->LimitText(6);

    // Room for ten lines of nineteen average characters.
    CClientDC dc(m_list.get());
    // The metrics are those of the font selected in the DC, so the list's font goes in first and
    // the old one comes back before the DC is released.
    CFont* old = dc.SelectObject(m_list->GetFont());
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    dc.SelectObject(old);
    const int width = ::GetSystemMetrics(SM_CYVSCROLL) + 4 * ::GetSystemMetrics(SM_CYEDGE) +
                      19 * metrics.tmAveCharWidth + 16;
    const int height = 10 * metrics.tmHeight;
    // With a line height of 16 the window becomes 15 + 160 + 22 = 197 high. The children exist by
    // now, so the resulting size message can lay them out.
    SetWindowPos(nullptr, 0, 0, width + 4, kTitleHeight + height + kEditHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetTimer(kFocusTimer, kFocusTimerMs, nullptr);
    return 0;
}

void CWndKeyboard::OnDestroy()
{
    // A parent gets this message before its children are destroyed, so the list still has its
    // window when matching stops.
    KillTimer(kFocusTimer);
    m_list->StopMatching();
    CWnd::OnDestroy();
}

void CWndKeyboard::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A size message may come before both children have their windows.
    if (!m_list->m_hWnd || !m_edit->m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // In a client area 197 high the list runs from 15 to 175 and the edit from 176 to 197. The
    // lower bound of 0 keeps a very small window from giving the list a negative height.
    m_list->MoveWindow(client.left, client.top + kTitleHeight, client.Width(),
                       std::max(0, client.Height() - kTitleHeight - kEditHeight));
    m_edit->MoveWindow(client.left, client.bottom - 21, client.Width(), 21);
    // The pin stays at the top left, where it was created; only the close button has to follow the
    // right edge.
    m_close.MoveWindow(client.right - 15, client.top, 15, 15);
}

void CWndKeyboard::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Fifteen pixels stay free at either end for the two buttons.
    CRect strip(client.left + 15, client.top, client.right - 15, client.top + kTitleHeight);
    dc.FillRect(&strip, &m_background);
    strip.OffsetRect(0, -1);
    CFont* old = dc.SelectObject(m_list->GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 255));
    dc.DrawText("键盘精灵", -1, &strip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}

void CWndKeyboard::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A press anywhere in the client area drags the window.
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

// Polls the focus instead of reacting to its loss, so the wizard may stay up to about 800 ms after
// the focus has gone elsewhere.
void CWndKeyboard::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kFocusTimer || !IsWindowVisible() || !m_host)
        return;
    // Tested before the pin, so a minimised host hides even a pinned wizard.
    if (::IsIconic(m_host)) {
        ShowWizard(SW_HIDE);
        FocusHost();
        return;
    }
    if (m_pinned)
        return;
    // GetFocus sees only the calling thread's windows: with the focus in another thread it gives
    // NULL, which counts as lost.
    HWND focus = ::GetFocus();
    const bool ours = focus && (focus == m_hWnd || focus == m_list->m_hWnd || focus == m_edit->m_hWnd ||
                                focus == m_pin.m_hWnd || focus == m_close.m_hWnd);
    if (!ours)
        ShowWizard(SW_HIDE);
}

// Passed on as if the list had sent it, because RouteKey adds characters to the edit's text only
// for that sender.
void CWndKeyboard::OnChar(UINT nChar, UINT, UINT) { RouteKey(nChar, m_list.get()); }

void CWndKeyboard::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Shown over a modeless window, the wizard can hold the focus itself
    // rather than its edit: the keys that choose a line go where the edit's go.
    if (nChar == VK_RETURN || nChar == VK_UP || nChar == VK_DOWN || nChar == VK_PRIOR || nChar == VK_NEXT) {
        RouteKey(nChar | kKeyboardVirtualKey, m_edit.get());
        return;
    }
    if (nChar != VK_ESCAPE) {
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    if (m_pinned) {
        EmptyEdit();
        m_list->ClearLastSuccessfulText();
        m_edit->SetFocus();
    } else {
        // With the wizard still visible, FocusOpener leaves an opening dialog alone; the hide that
        // follows then hands it the activation. Without such a dialog the host is focused here.
        FocusOpener();
        ShowWizard(SW_HIDE);
    }
}

void CWndKeyboard::OnEditChange()
{
    // The host's initial text is taken by the first change after it came.
    const std::string initial = PlacementInitialText(m_placement);
    if (!initial.empty()) {
        // Cleared before the text is set, because setting it calls this handler again at once; a
        // text still stored would be set over and over. The nested call finds none and starts the
        // match.
        ClearPlacementInitialText(m_placement);
        m_edit->SetWindowText(initial.c_str());
        return;  // setting the text changes it again
    }
    CString text;
    m_edit->GetWindowText(text);
    m_list->StartMatch(text);
}

void CWndKeyboard::SetPinned(bool pinned)
{
    m_pinned = pinned;
    m_pin.SetBitmaps(pinned ? kPinnedBitmap : kUnpinnedBitmap, 0);
    m_pin.Invalidate();
}

void CWndKeyboard::OnPin()
{
    // Releasing the pin also empties and hides the wizard, whereas setting it leaves both text and
    // window as they are.
    if (m_pinned) {
        SetPinned(false);
        EmptyEdit();
        if (IsWindowVisible())
            ShowWizard(SW_HIDE);
    } else {
        SetPinned(true);
    }
    m_edit->SetFocus();
}

void CWndKeyboard::OnCloseButton()
{
    EmptyEdit();
    if (IsWindowVisible())
        ShowWizard(SW_HIDE);
    // Comes after the hide, unlike in OnKeyDown: FocusOpener brings a dialog forward only once the
    // wizard is invisible.
    FocusOpener();
    SetPinned(false);
}

void CWndKeyboard::EmptyEdit()
{
    // An edit that is already empty is left alone, as another change notice would use up the
    // host's initial text or start a match for nothing.
    if (m_edit->m_hWnd && m_edit->GetWindowTextLength() > 0)
        m_edit->SetWindowText("");
}

void CWndKeyboard::FocusHost()
{
    if (m_host && ::IsWindow(m_host))
        ::SetFocus(m_host);
}

// GA_ROOT follows parents and not owners, so a dialog owned by the host's window is still a root
// of its own and counts as an opener.
HWND CWndKeyboard::OpenerDialog() const
{
    if (!m_receiver || !::IsWindow(m_receiver))
        return nullptr;
    HWND top = ::GetAncestor(m_receiver, GA_ROOT);
    HWND hostTop = m_host && ::IsWindow(m_host) ? ::GetAncestor(m_host, GA_ROOT) : nullptr;
    if (!top || top == m_hWnd || top == hostTop || !::IsWindowVisible(top) || !::IsWindowEnabled(top))
        return nullptr;
    return top;
}

void CWndKeyboard::FocusOpener()
{
    // A dialog that opened the wizard keeps the keys when the wizard goes
    // without a choice, as after one: focused, the host would take the
    // activation from it (and stand over it). Hiding the wizard hands the
    // activation back to the dialog; once hidden, it is handed here.
    HWND dialog = OpenerDialog();
    if (!dialog) {
        FocusHost();
        return;
    }
    if (!IsWindowVisible() && ::GetActiveWindow() != dialog)
        ::SetForegroundWindow(dialog);
}

void CWndKeyboard::LeaveToReceiver()
{
    // Hidden first, so that the hand-over of the activation is done before the focus is set on the
    // target.
    ShowWizard(SW_HIDE);
    HWND target = m_receiver ? m_receiver : m_host;
    if (target && ::IsWindow(target))
        ::SetFocus(target);
}

// The result is not a success flag: it is FALSE when nothing had to change, and otherwise what
// ShowWindow returns, which is whether the window was visible before.
BOOL CWndKeyboard::ShowWizard(int showCommand)
{
    // Done before the visibility test, so a hide request empties the edit even of a wizard that is
    // already hidden.
    if (showCommand == SW_HIDE)
        EmptyEdit();
    const bool visible = IsWindowVisible() != FALSE;
    if ((showCommand == SW_SHOW && visible) || (showCommand == SW_HIDE && !visible))
        return FALSE;
    // Must precede ShowWindow: once hidden, the wizard is no longer the active window and the
    // hand-over would do nothing.
    if (showCommand == SW_HIDE)
        HandActivationToReceiver();
    return ShowWindow(showCommand);
}

void CWndKeyboard::HandActivationToReceiver()
{
    // Hidden while active, the wizard would give the activation to its
    // owner, the main window, which would then take the keys (and stand
    // over a dialog of another owner); the window that opened the wizard,
    // a dialog among them (one may run on a thread of its own), keeps it
    // instead.
    if (::GetActiveWindow() != m_hWnd || !m_receiver || !::IsWindow(m_receiver))
        return;
    HWND top = ::GetAncestor(m_receiver, GA_ROOT);
    if (top && top != m_hWnd && ::IsWindowVisible(top) && ::IsWindowEnabled(top))
        ::SetForegroundWindow(top);
}

LRESULT CWndKeyboard::OnKeyboardChar(WPARAM wParam, LPARAM lParam)
{
    return RouteKey(wParam, reinterpret_cast<CWnd*>(lParam));
}

// Handles a key by its sender, which is only compared and not dereferenced. Esc works for any
// sender; after it, a sender other than the edit or the list gets 0.
LRESULT CWndKeyboard::RouteKey(WPARAM code, CWnd* sender)
{
    // 0x10026 splits into a key with value 0x26, the up arrow, while a plain 0x26 is the character
    // "&". Esc, Return and Backspace have the same number either way.
    const bool key = (code & kKeyboardVirtualKey) != 0;
    const auto value = static_cast<unsigned>(code & ~kKeyboardVirtualKey);
    if (value == VK_ESCAPE) {
        EmptyEdit();
        m_list->ClearLastSuccessfulText();
        FocusOpener();
        if (m_pinned) {
            // A pinned wizard stays open, so its edit takes back the focus that FocusOpener may
            // have given to the host.
            m_edit->SetFocus();
        } else {
            ShowWizard(SW_HIDE);
        }
        return 1;
    }
    if (sender == m_edit.get()) {
        switch (value) {
        case VK_RETURN:
            // The line is chosen before the text goes: emptied first, the
            // list would drop the match still pending for the text as typed
            // and deliver the lines of an earlier, shorter text.
            m_list->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
            EmptyEdit();
            return 1;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
            // Without the key flag these numbers are characters such as "&" or "(", which must not
            // move the selection.
            if (!key)
                return 1;
            if (m_list->GetCount() <= 0)
                return 0;
            // The focus moves to the list for the presses that follow, and the present key is sent
            // on so that it is not lost.
            m_list->SetFocus();
            m_list->SendMessage(WM_KEYDOWN, value, 0);
            return 1;
        default:
            return 1;
        }
    }
    if (sender != m_list.get())
        return 0;
    // Keys are sorted out before characters, since "%" shares the number 0x25 with the left arrow.
    // Left and right go back to the edit, where they can move the caret.
    if (key) {
        if (value == VK_LEFT || value == VK_RIGHT)
            m_edit->SetFocus();
        return 0;  // the list moves its selection itself
    }
    if (value == VK_RETURN) {
        EmptyEdit();
        return 1;
    }
    if (value == VK_BACK) {
        EraseLastCharacter();
        return 1;
    }
    // Drops the remaining control characters, which have no place in the text.
    if (value < 0x20)
        return 0;
    TypeCharacter(value);
    return 1;
}

// Adds the character at the end of the text wherever the caret stands; "a" (97) becomes "A" (65).
void CWndKeyboard::TypeCharacter(unsigned codePoint)
{
    CString text;
    m_edit->GetWindowText(text);
    std::string typed = codePoint >= 'a' && codePoint <= 'z' ? std::string(1, static_cast<char>(codePoint - 32))
                                                             : Utf8Of(codePoint);
    // Set as a whole, so the edit's six-character limit does not apply here.
    m_edit->SetWindowText((text + CString(typed)).GetString());
    // Read back instead of computed, because the change notice may have replaced the text with the
    // host's initial text.
    const int end = m_edit->GetWindowTextLength();
    m_edit->SetSel(end, end);
}

void CWndKeyboard::EraseLastCharacter()
{
    CString text;
    m_edit->GetWindowText(text);
    std::string bytes = text.GetString();
    if (bytes.empty())
        return;
    // Cuts at the start of the last character, not the last byte: "A键" has four bytes and shrinks
    // to one.
    bytes.resize(Utf8PrevChar(bytes, bytes.size()));
    m_edit->SetWindowText(bytes.c_str());
    const int end = m_edit->GetWindowTextLength();
    m_edit->SetSel(end, end);
}

HWND CWndKeyboard::ShowFromRequest(int showCommand, const ExpressRequest* request)
{
    const KeyboardPlacement* placement = request ? request->data.Placement() : nullptr;
    const CString* text = request ? request->text.Caption() : nullptr;
    // Stored before anything is typed, because OnEditChange takes the initial text from it and
    // Place reads its anchors.
    if (placement)
        m_placement = *placement;
    const std::string typed = text ? std::string(text->GetString()) : std::string();
    const unsigned first = FirstCodePoint(typed);
    // Coming out of hiding, with an ASCII character or none, the wizard starts afresh. When it is
    // already visible the character joins the text that is there.
    if (showCommand == SW_SHOW && !IsWindowVisible() && first < 0x80) {
        EmptyEdit();
        m_edit->SetFocus();
        m_list->ClearLastSuccessfulText();
    }
    // Only the first character is routed. A control character acts as it would in the list, so
    // Return empties the edit.
    if (text && first != 0)
        RouteKey(first, m_list.get());
    if (placement) {
        // A request without an owner keeps the earlier receiver.
        if (placement->owner)
            m_receiver = placement->owner;
        // An anchor with left and top both 0 means no position, and a pinned wizard stays where it
        // is.
        if (!m_pinned && (placement->anchor.left != 0 || placement->anchor.top != 0))
            Place(placement->anchor);
    }
    ShowWizard(showCommand);
    return m_hWnd;
}

// Each anchor test that holds fits one side of the target to the wizard's own size; a direction
// without one keeps the target's extent. For a wizard of 180 by 197 and a target from (100, 50) to
// (900, 650), tests 4 and 8 give left 720 and top 453, the lower right corner.
void CWndKeyboard::Place(RECT target)
{
    CRect current;
    GetWindowRect(&current);
    const int w = current.Width();
    const int h = current.Height();
    RECT r = target;
    if (m_placement.TestAnchor(1)) {
        r.right = r.left + w;
        if (r.left < 0)
            r = {0, r.top, w, r.bottom};
    }
    if (m_placement.TestAnchor(2))
        r.bottom = r.top + h;
    if (m_placement.TestAnchor(4)) {
        r.left = r.right - w;
        // A wizard wider than the space to the left of the anchor is pushed back to 0 with its
        // width kept.
        if (r.left < 0) {
            r.left = 0;
            r.right = w;
        }
    }
    if (m_placement.TestAnchor(8)) {
        r.top = r.bottom - h;
        if (r.top < 0) {
            r.top = 0;
            r.bottom = h;
        }
    }
    if (!::EqualRect(&r, &current))
        MoveWindow(&r);
}
