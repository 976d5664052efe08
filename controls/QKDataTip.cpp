/*
 * Shows a floating text tip and decides when it appears, where it stands and when it goes.
 * ShowDataTip settles the text and passes it to the global tip, which GetDataTip makes when
 * needed. Show stores and measures the request and normally starts a timer; FireShowTimer leads to
 * ShowNow, which places the window and makes it the current tip. From then on the keyboard and
 * mouse hooks may hide it. The colours, hooks, flip margins and both tip pointers are shared
 * through Shared().
 */
#include "controls/QKDataTip.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <strings.h>

#include "core/FolderTable.h"
#include "platform/base/Profile.h"
#include "platform/controls/Button.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/GuiThread.h"
#include "platform/window/WinApp.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymButton.h"

namespace {

constexpr UINT kPinnedBitmap = 28594;
constexpr UINT kUnpinnedBitmap = 28595;
constexpr UINT kCloseBitmap = 140;
constexpr const char* kPinTip = "打开总是显示锁定";
constexpr const char* kUnpinTip = "取消总是显示锁定";
// Height of the strip beside an anchored tip in which the mouse may move without hiding it.
constexpr int kAnchorBand = 20;

// A variable because a registered id is known only at run time and ON_REGISTERED_MESSAGE refers to
// the variable itself.
UINT g_openDataTip = tidemark::ui::OpenDataTipMessage();

// Process-wide state shared by all tips.
struct TipShared {
    COLORREF defaultColors[4] = {::GetSysColor(COLOR_INFOBK), ::GetSysColor(COLOR_INFOTEXT),
                                 ::GetSysColor(COLOR_INFOBK), ::GetSysColor(COLOR_INFOTEXT)};
    // Pointers, not values: a caller's variable given as a style colour is read again at each use,
    // so it must outlive the tips.
    COLORREF* colors[4] = {&defaultColors[0], &defaultColors[1], &defaultColors[2], &defaultColors[3]};
    HBRUSH classBrush = nullptr;
    bool classRegistered = false;
    CSize cell{6, 12};
    // 10 when the tip was pushed back from the right or bottom edge, else 0; the mouse hook widens
    // its tolerance on that side by it.
    short flipX = 0;
    short flipY = 0;
    HHOOK keyboardHook = nullptr;
    HHOOK mouseHook = nullptr;
    int instances = 0;
    CQKDataTip* tip = nullptr;      // the global tip
    CQKDataTip* current = nullptr;  // the shown one
    // The style's fonts, as they stood when set before the global tip was
    // made: it takes them when first asked for.
    std::unique_ptr<CFont> pendingTextFont;
    std::unique_ptr<CFont> pendingTitleFont;
};

TipShared& Shared()
{
    static TipShared shared;
    return shared;
}

// The negative height asks for characters 12 units high, not a line cell of 12. On failure the
// result is null and the tip draws without selecting a font of its own.
std::unique_ptr<CFont> MakeArial(bool bold)
{
    auto font = std::make_unique<CFont>();
    if (!font->CreateFont(-12, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial"))
        return nullptr;
    return font;
}

// The tip owns its copy, so the caller may free the font it passed. A missing, empty or unreadable
// font gives null.
std::unique_ptr<CFont> CopyFont(CFont* from)
{
    LOGFONT logFont{};
    if (!from || !from->GetSafeHandle() || !from->GetLogFont(&logFont))
        return nullptr;
    auto font = std::make_unique<CFont>();
    return font->CreateFontIndirect(&logFont) ? std::move(font) : nullptr;
}

// The given colours become the tips' shared ones, and copies of the given
// fonts replace `textOut` and `titleOut`.
void KeepStyle(CFont* textFont, CFont* titleFont, std::array<COLORREF*, 4> colors, std::unique_ptr<CFont>& textOut,
               std::unique_ptr<CFont>& titleOut)
{
    TipShared& shared = Shared();
    for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i])
            shared.colors[i] = colors[i];
    // A failed copy leaves the earlier font in place. The copy is finished before the old font is
    // freed, so the tip's own font may be passed in.
    if (textFont)
        if (auto copy = CopyFont(textFont))
            textOut = std::move(copy);
    if (titleFont)
        if (auto copy = CopyFont(titleFont))
            titleOut = std::move(copy);
}

LRESULT DataTipKeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    TipShared& shared = Shared();
    // The hook sees keys going down and coming up, and either hides the tip. F1 and Shift leave it
    // standing.
    if (code >= 0 && wParam != VK_F1 && wParam != VK_SHIFT && shared.current)
        shared.current->Hide();
    return ::CallNextHookEx(shared.keyboardHook, code, wParam, lParam);
}

}  // namespace

LRESULT DataTipMouseHook(int code, WPARAM wParam, LPARAM lParam);

BEGIN_MESSAGE_MAP(CDataTipEdit, CEdit)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

void CDataTipEdit::OnLButtonDown(UINT, CPoint point)
{
    // The press becomes a title-bar press on the tip, so dragging the text moves the whole window.
    // The edit's own handling is not called, and so no selection starts. WM_NCLBUTTONDOWN takes
    // screen coordinates, hence the conversion.
    if (CWnd* tip = GetParent()) {
        ClientToScreen(&point);
        tip->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    }
}

BOOL CDataTipEdit::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    // TRUE ends the handling, which would otherwise bring back the edit's text cursor.
    return TRUE;
}

// Lines shown before the body needs a scroll bar.
int CQKDataTip::s_maxLines = kMaxLines;
// Milliseconds between request and display: a tip at the mouse waits 800, an anchored one 250.
UINT CQKDataTip::s_freeDelay = 800;
UINT CQKDataTip::s_anchoredDelay = 250;

IMPLEMENT_DYNCREATE(CQKDataTip, CWnd)

BEGIN_MESSAGE_MAP(CQKDataTip, CWnd)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_COMMAND_RANGE(4096, 4352, OnButtonCommand)
    ON_REGISTERED_MESSAGE(g_openDataTip, OnOpenDataTip)
END_MESSAGE_MAP()

CQKDataTip::CQKDataTip()
{
    TipShared& shared = Shared();
    // The registered window class keeps using this brush, so it must not be freed with a tip.
    if (!shared.classBrush)
        shared.classBrush = ::CreateSolidBrush(::GetSysColor(COLOR_INFOBK));
    if (!shared.classRegistered) {
        WNDCLASSA wc{};
        wc.style = CS_SAVEBITS | CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = shared.classBrush;
        wc.lpszClassName = "CQKDataTip";
        // The program and the formula library each carry this code: the
        // second one to make a tip finds the class already there.
        WNDCLASSA existing{};
        if (!::GetClassInfoA(nullptr, wc.lpszClassName, &existing) && !::RegisterClassA(&wc))
            AfxThrowResourceException();
        shared.classRegistered = true;
    }
    // Both hooks cover only the thread that makes the first tip; input to windows of other threads
    // does not pass through them.
    if (!shared.keyboardHook)
        shared.keyboardHook = ::SetWindowsHookExA(WH_KEYBOARD, DataTipKeyboardHook, nullptr, ::GetCurrentThreadId());
    if (!shared.mouseHook)
        shared.mouseHook = ::SetWindowsHookExA(WH_MOUSE, DataTipMouseHook, nullptr, ::GetCurrentThreadId());
    ++shared.instances;
    m_textFont = MakeArial(false);
    m_titleFont = MakeArial(true);
}

// The tip stops being current first, so that a hook running during the teardown finds nothing to
// hide.
CQKDataTip::~CQKDataTip()
{
    TipShared& shared = Shared();
    if (shared.current == this)
        shared.current = nullptr;
    if (m_hWnd)
        DestroyWindow();
    DeleteButtons();
    // The last tip removes the hooks and clears their handles, which lets a later tip install them
    // anew. The window class stays registered.
    if (--shared.instances == 0) {
        if (shared.keyboardHook)
            ::UnhookWindowsHookEx(shared.keyboardHook);
        if (shared.mouseHook)
            ::UnhookWindowsHookEx(shared.mouseHook);
        shared.keyboardHook = shared.mouseHook = nullptr;
    }
}

// These give references into the shared style, so writing through one changes the colour for all
// tips.
COLORREF& CQKDataTip::GetBackColor() { return *Shared().colors[0]; }
COLORREF& CQKDataTip::GetTextColor() { return *Shared().colors[1]; }
COLORREF& CQKDataTip::GetTitleBackColor() { return *Shared().colors[2]; }
COLORREF& CQKDataTip::GetTitleTextColor() { return *Shared().colors[3]; }

CQKDataTip* CQKDataTip::Current() { return Shared().current; }

// Makes the window hidden and without height; each Show gives it a size and ShowNow a place. The
// window has no owner, and the first argument is not used. FALSE means the tip window itself could
// not be made.
BOOL CQKDataTip::Create(CWnd*, DWORD flags)
{
    m_flags = flags;
    m_width = kMinWidth;
    m_height = 0;
    m_bodyBrush.DeleteObject();
    m_bodyBrush.CreateSolidBrush(GetBackColor());
    if (!CreateEx(WS_EX_TOOLWINDOW, "CQKDataTip", "", WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER, 0, 0, kMinWidth, 0,
                  nullptr, nullptr))
        return FALSE;
    m_created = TRUE;
    m_body.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE,
                  CRect(0, kTitleHeight, kMinWidth, kTitleHeight), this, CDataTipEdit::kId);
    if (m_textFont)
        m_body.SetFont(m_textFont.get());
    CreateButton(kPinButton);
    CreateButton(kCloseButton);
    return TRUE;
}

// Asking twice for an id gives the same button, and an unknown id gives null. The map owns the
// button, so the pointer is good until DeleteButtons.
CWnd* CQKDataTip::CreateButton(UINT id)
{
    if (auto it = m_buttons.find(id); it != m_buttons.end())
        return it->second.get();
    if (id != kPinButton && id != kCloseButton)
        return nullptr;
    auto button = std::make_unique<CPymButton>();
    CRect rect(0, 0, kButtonSize, kButtonSize);
    if (id == kCloseButton) {
        CRect client;
        GetClientRect(&client);
        rect.OffsetRect(client.right - kButtonSize, 0);
    }
    button->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, this, id);
    button->SetBitmaps(id == kPinButton ? kUnpinnedBitmap : kCloseBitmap, 0);
    button->SetBorderStyle(CPymButton::kBorderFlat);
    button->SetBackColorRef(&GetTitleBackColor());
    button->SetTooltipText(id == kPinButton ? kPinTip : "关闭提示");
    return m_buttons.emplace(id, std::move(button)).first->second.get();
}

void CQKDataTip::DeleteButtons()
{
    for (auto& [id, button] : m_buttons)
        if (button->m_hWnd)
            button->DestroyWindow();
    m_buttons.clear();
}

// The timer has to be killed while the window handle is still valid, and the hooks must lose this
// tip before its window goes.
BOOL CQKDataTip::DestroyWindow()
{
    if (m_showTimer && m_hWnd)
        KillTimer(m_showTimer);
    m_showTimer = 0;
    if (Shared().current == this)
        Shared().current = nullptr;
    m_created = FALSE;
    return CWnd::DestroyWindow();
}

// The flag and m_pinToggle always change together. The button's picture shows the present state,
// while its tooltip names what a click would do next.
void CQKDataTip::SetPinned(bool pinned)
{
    m_pinToggle = pinned ? TRUE : FALSE;
    if (pinned)
        m_flags |= DATATIP_PINNED;
    else
        m_flags &= ~DATATIP_PINNED;
    if (auto it = m_buttons.find(kPinButton); it != m_buttons.end() && it->second->m_hWnd) {
        it->second->SetBitmaps(pinned ? kPinnedBitmap : kUnpinnedBitmap, 0);
        it->second->SetTooltipText(pinned ? kUnpinTip : kPinTip);
        it->second->Invalidate(TRUE);
    }
}

void CQKDataTip::OnButton(UINT id)
{
    if (id == kPinButton) {
        SetPinned(!IsPinned());
    } else if (id == kCloseButton) {
        SetPinned(false);
        Hide();
    }
    if (auto it = m_buttons.find(id); it != m_buttons.end() && it->second->m_hWnd)
        it->second->Invalidate(TRUE);
}

// A null argument leaves its setting alone. Fonts are copied, whereas for colours the caller's
// addresses are kept.
void CQKDataTip::SetStyle(CFont* textFont, CFont* titleFont, COLORREF* background, COLORREF* text,
                          COLORREF* titleBackground, COLORREF* titleText)
{
    KeepStyle(textFont, titleFont, {background, text, titleBackground, titleText}, m_textFont, m_titleFont);
    if (m_textFont && textFont && m_hWnd) {
        SetFont(m_textFont.get());
        m_body.SetFont(m_textFont.get());
        CClientDC dc(this);
        CFont* old = dc.SelectObject(m_textFont.get());
        // A first cell size from one letter; Measure replaces the height with that of the real
        // text.
        Shared().cell = dc.GetTextExtent("A", 1);
        dc.SelectObject(old);
        m_bodyBrush.DeleteObject();
        m_bodyBrush.CreateSolidBrush(GetBackColor());
    }
}

// Works in a fixed order: the text gives the width, the body gets that width, and only then are
// its lines counted, as the edit wraps by its width.
void CQKDataTip::Measure()
{
    m_body.SetWindowText(m_text);
    // The longest piece between carriage returns sets the width.
    std::string all = m_text.GetString();
    std::string longest;
    // Pieces are compared by bytes, not pixels, and a line feed stays with the piece after it:
    // "ab\r\ncdef" gives "ab" and "\ncdef", and the second wins with 5 bytes.
    for (size_t from = 0;;) {
        const size_t to = all.find('\r', from);
        std::string piece = all.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (piece.size() > longest.size())
            longest = piece;
        if (to == std::string::npos)
            break;
        from = to + 1;
    }
    CClientDC dc(this);
    CFont* old = m_textFont ? dc.SelectObject(m_textFont.get()) : nullptr;
    const CSize extent = dc.GetTextExtent(longest.c_str(), static_cast<int>(longest.size()));
    if (old)
        dc.SelectObject(old);
    const int halfDesktop = ::GetSystemMetrics(SM_CXSCREEN) / 2;
    // On a screen 1920 wide a line of 2000 pixels is held to 960 and wraps, provided kMinWidth is
    // smaller. The inner max keeps the upper limit from falling below the lower one, which
    // std::clamp does not allow.
    m_width = std::clamp(static_cast<int>(extent.cx) + 16, kMinWidth, std::max(kMinWidth, halfDesktop));
    // An empty text measures 0 high; the floor of 1 keeps the body from collapsing.
    Shared().cell.cy = std::max<LONG>(extent.cy, 1);
    m_body.SetWindowPos(nullptr, 0, 0, m_width + 4, Shared().cell.cy * s_maxLines, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int lines = static_cast<int>(m_body.SendMessage(EM_GETLINECOUNT));
    m_body.ShowScrollBar(SB_VERT, lines > s_maxLines);
    // Three lines of height 12 give 36 plus kTitleHeight, if s_maxLines allows three; further
    // lines are reached by scrolling.
    m_height = std::min(lines, s_maxLines) * Shared().cell.cy + kTitleHeight;
    // Zeros mean the stored point. An anchored tip gets its size in ShowNow.
    if (!IsAnchored())
        Reposition(0, 0);
}

void CQKDataTip::LayoutBody()
{
    CRect client;
    GetClientRect(&client);
    m_client = client;
    // The window is created with no height, so the space below the title can come out negative and
    // is held at 0.
    m_body.MoveWindow(0, kTitleHeight, client.Width(), std::max(0, client.Height() - kTitleHeight));
}

// Sizes the window for the measured text, and moves it too unless it is pinned. The offsets may
// still be those of the previous request; ShowNow places the tip again before it is seen.
void CQKDataTip::Reposition(int x, int y)
{
    if (!m_hWnd)
        return;
    if (x == 0 && y == 0) {
        x = m_pointX;
        y = m_pointY;
    }
    // A pinned tip stays where the user put it. Its title may have changed, so the band is
    // redrawn.
    if (IsPinned()) {
        SetWindowPos(nullptr, 0, 0, m_width, m_height + 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CRect band(0, 0, m_width, kTitleHeight);
        InvalidateRect(&band);
    } else {
        // For the point (100, 200), a size of 120 by 60 and offsets of 14, the rectangle grows to
        // (96, 198)-(224, 262) and moves to (110, 212)-(238, 276).
        CRect rect(x, y, x + m_width, y + m_height);
        rect.InflateRect(4, 2);
        rect.OffsetRect(m_offsetX, m_offsetY);
        SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    LayoutBody();
}

// Chooses the distance between mouse and tip: 14 pixels right and down when that fits the owner's
// window, or the screen without one, and a shift back inside otherwise.
void CQKDataTip::DecideFlip(CWnd* owner)
{
    CRect bounds;
    if (owner && owner->m_hWnd)
        owner->GetWindowRect(&bounds);
    else
        bounds.SetRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    CRect rect(m_pointX, m_pointY, m_pointX + m_width + 14, m_pointY + m_height + 14);
    rect.InflateRect(4, 2);
    TipShared& shared = Shared();
    // With a mouse at x = 950, a width of 120 and a bound of 1000, rect.right is 950 + 120 + 14 +
    // 4 = 1088 and the offset becomes 1000 - 1088 - 12 = -100. The tip then starts at 846.
    if (rect.right > bounds.right) {
        m_offsetX = bounds.right - rect.right - 12;
        shared.flipX = 10;
    } else {
        m_offsetX = 14;
        shared.flipX = 0;
    }
    if (rect.bottom > bounds.bottom) {
        m_offsetY = bounds.bottom - rect.bottom - 12;
        shared.flipY = 10;
    } else {
        m_offsetY = 14;
        shared.flipY = 0;
    }
}

// Takes a request and normally only starts the delay; a sticky one shows at once. The title, text
// and point are stored even when there is no window yet.
void CQKDataTip::Show(int x, int y, const CString& title, const CString& text, CWnd* owner, DWORD flags)
{
    // The pin belongs to the tip and not to the request, so it is carried over from the old flags.
    m_flags = flags | (m_flags & DATATIP_PINNED);
    if ((flags & DATATIP_STICKY) && !IsPinned())
        SetPinned(true);
    // The caller's point counts only for an anchored request with x of at least 1; all others use
    // the mouse position.
    if (!((m_flags & DATATIP_ANCHORED) && x >= 1)) {
        POINT cursor{};
        if (!::GetCursorPos(&cursor))
            return;
        x = cursor.x;
        y = cursor.y;
    }
    // Repeated requests from a resting mouse end here; otherwise each would restart the delay.
    // Only the point is compared, so a new text at the same point is not taken unless the request
    // is sticky.
    if (x == m_pointX && y == m_pointY && !(flags & DATATIP_STICKY))
        return;
    m_pointX = x;
    m_pointY = y;
    m_title = title;
    m_text = text;
    m_owner = owner;
    if (!m_hWnd)
        return;
    Measure();
    if (flags & DATATIP_STICKY) {
        ShowNow();
        return;
    }
    // A pinned tip in view received its new text in Measure and needs no delay.
    if (IsPinned() && IsWindowVisible())
        return;
    // Each new point starts the wait afresh, so the tip comes only when the mouse rests.
    if (m_showTimer)
        KillTimer(m_showTimer);
    m_showTimer = 0;
    if (!IsAnchored())
        DecideFlip(owner);
    // The object's address serves as the timer id, and OnTimer leaves other ids to the base class.
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(this);
    m_showTimer = SetTimer(id, IsAnchored() ? s_anchoredDelay : s_freeDelay, nullptr);
}

void CQKDataTip::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != reinterpret_cast<UINT_PTR>(this)) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    FireShowTimer();
}

// The timer repeats by nature, so it is killed to fire just once.
void CQKDataTip::FireShowTimer()
{
    if (m_showTimer)
        KillTimer(m_showTimer);
    m_showTimer = 0;
    POINT cursor{};
    // A free tip appears only if the mouse is still exactly where it was at the request; an
    // anchored tip does not depend on the mouse.
    if (IsAnchored() || (::GetCursorPos(&cursor) && cursor.x == m_pointX && cursor.y == m_pointY))
        ShowNow();
}

// Places the window, shows it and makes it the current tip, hiding another current one first so
// that the hooks have a single tip to watch.
void CQKDataTip::ShowNow()
{
    if (!m_hWnd)
        return;
    TipShared& shared = Shared();
    if (shared.current && shared.current != this)
        shared.current->Hide();
    CWnd* main = AfxGetMainWnd();
    // Without a main window the screen bounds the tip; an empty rectangle
    // would push an anchored tip off the screen.
    CRect area(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    if (main && main->m_hWnd)
        main->GetClientRect(&area);
    int x = m_pointX;
    int y = m_pointY;
    if (IsAnchored()) {
        const int w = m_width;
        const int h = m_height;
        CRect r;
        // The flag says which part of the tip lies on the point. With x = 200 and a width of 120,
        // DATATIP_H_END spans 80 to 200, DATATIP_H_CENTRE 140 to 260, and neither flag 200 to 320.
        // The vertical flags work the same way.
        if (m_flags & DATATIP_H_END)
            r.left = x - w, r.right = x;
        else if (m_flags & DATATIP_H_CENTRE)
            r.left = x - w / 2, r.right = x + w / 2;
        else
            r.left = x, r.right = x + w;
        if (m_flags & DATATIP_V_ABOVE)
            r.top = y - h, r.bottom = y;
        else if (m_flags & DATATIP_V_CENTRE)
            r.top = y - h / 2, r.bottom = y + h / 2;
        else
            r.top = y, r.bottom = y + h;
        // Moves an overhanging tip back with 2 pixels to spare: a right edge of 320 against a
        // limit of 300 gives -22 and ends at 298.
        m_offsetX = r.left < area.left ? area.left - r.left + 2 : (r.right > area.right ? area.right - r.right - 2 : 0);
        m_offsetY = r.top < area.top ? area.top - r.top + 2 : (r.bottom > area.bottom ? area.bottom - r.bottom - 2 : 0);
        SetWindowPos(nullptr, 0, 0, m_width + 8, m_height + 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        LayoutBody();
        x = r.left;
        y = r.top;
    }
    // The same 4 and 2 pixels by which Reposition inflates its rectangle.
    x += -4 + m_offsetX;
    y += -2 + m_offsetY;
    const int limitW = main && main->m_hWnd ? area.Width() : ::GetSystemMetrics(SM_CXSCREEN);
    const int limitH = main && main->m_hWnd ? area.Height() : ::GetSystemMetrics(SM_CYSCREEN);
    // Comes down to x = limitW - m_width - 2, a last bound for free and anchored tips alike; the
    // height is treated in the same way.
    if (x + m_width + 2 > limitW)
        x -= x + m_width + 2 - limitW;
    if (y + m_height + 2 > limitH)
        y -= y + m_height + 2 - limitH;
    // The size is already set, and the tip must not take the activation from the window being
    // used.
    SetWindowPos(&wndTop, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Invalidate();
    shared.current = this;
}

// Also cancels a tip still waiting for its timer, and drops the pin, so the next request starts
// unpinned.
void CQKDataTip::Hide()
{
    if (!m_hWnd)
        return;
    if (IsWindowVisible())
        ShowWindow(SW_HIDE);
    if (m_showTimer)
        KillTimer(m_showTimer);
    m_showTimer = 0;
    if (IsPinned() || m_pinToggle)
        SetPinned(false);
    if (Shared().current == this)
        Shared().current = nullptr;
}

// Only the title band is painted here; the text below is drawn by the edit control.
void CQKDataTip::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect band(client.left, client.top, client.right, client.top + kTitleHeight);
    dc.FillSolidRect(&band, GetTitleBackColor());
    CFont* old = m_titleFont ? dc.SelectObject(m_titleFont.get()) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetTitleTextColor());
    dc.DrawText(m_title, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old)
        dc.SelectObject(old);
}

HBRUSH CQKDataTip::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // A read-only edit asks for its colours as a static control, not as an edit, so the body is
    // recognised by its handle as well.
    if (nCtlColor == CTLCOLOR_EDIT || (pWnd && pWnd->m_hWnd == m_body.m_hWnd)) {
        pDC->SetTextColor(GetTextColor());
        pDC->SetBkColor(GetBackColor());
        return m_bodyBrush;
    }
    return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CQKDataTip::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (cx == 0 && cy == 0)
        return;
    // The close button follows the right edge when the width changes; the pin button stays at the
    // left.
    if (auto it = m_buttons.find(kCloseButton); it != m_buttons.end() && it->second->m_hWnd)
        it->second->MoveWindow(cx - kButtonSize, 0, kButtonSize, kButtonSize);
}

// Lets the title band drag the window, by the same message the body posts.
void CQKDataTip::OnLButtonDown(UINT, CPoint point)
{
    Default();
    ClientToScreen(&point);
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

LRESULT CQKDataTip::OnOpenDataTip(WPARAM wParam, LPARAM lParam)
{
    // Must match what the sender passes in lParam, the leading field included, since it sets where
    // caption starts. ShowDataTip sends the same message to a dialog with a plain CString to fill.
    struct Request {
        DWORD unused;
        CString caption;
        CString text;
    };
    auto* request = reinterpret_cast<Request*>(lParam);
    if (!request || request->text.IsEmpty())
        return 0;
    // Without the anchored flag the zeros are ignored and the tip goes to the mouse.
    Show(0, 0, request->caption, request->text, reinterpret_cast<CWnd*>(wParam), 0);
    return 1;
}

// Hides the current tip when the mouse leaves its surroundings or clicks outside it. Moves are
// tested against the widened nearRect, clicks against the window alone. Pinned and sticky tips are
// left alone.
LRESULT DataTipMouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    TipShared& shared = Shared();
    CQKDataTip* tip = shared.current;
    if (code >= 0 && tip && tip->m_hWnd && wParam != WM_LBUTTONDBLCLK && !tip->IsPinned() &&
        !(tip->GetFlags() & DATATIP_STICKY)) {
        const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        CRect window;
        tip->GetWindowRect(&window);
        CRect nearRect = window;
        // The strip is added on the side facing the anchor: below a tip that stands above it,
        // above one that hangs below it. A vertically centred tip gets none.
        if (tip->IsAnchored()) {
            if (tip->GetFlags() & DATATIP_V_ABOVE)
                nearRect.bottom += kAnchorBand;
            else if (!(tip->GetFlags() & DATATIP_V_CENTRE))
                nearRect.top -= kAnchorBand;
        } else {
            // Brings the mouse's starting point inside. At x = 100 with offset 14 the window
            // starts at 110 and the tolerance at 95. With a negative offset the edge moves inward
            // instead: 846 less -99 is 945, still left of a mouse at 950.
            nearRect.left -= tip->m_offsetX + 1;
            nearRect.top -= tip->m_offsetY + 1;
            nearRect.right += shared.flipX;
            nearRect.bottom += shared.flipY;
        }
        const UINT message = static_cast<UINT>(wParam);
        const bool move = message == WM_NCMOUSEMOVE || message == WM_MOUSEMOVE;
        const bool click = (message >= 0x00A1 && message <= 0x00A5) ||
                           (message >= WM_LBUTTONDOWN && message <= WM_RBUTTONUP && message != WM_LBUTTONDBLCLK);
        if (info && ((move && !nearRect.PtInRect(info->pt)) || (click && !window.PtInRect(info->pt))))
            tip->Hide();
    }
    return ::CallNextHookEx(shared.mouseHook, code, wParam, lParam);
}

CQKDataTip* GetDataTip()
{
    // Made, and remade, by the GUI thread whatever thread asks (a dialog's
    // own thread): a window goes with the thread that made it, and the one
    // tip must outlive the dialog that asked for it first.
    CQKDataTip* found = nullptr;
    // The lambda writes to a local by reference, and the result is read right after the call.
    tidemark::window::RunOnGuiThread([&found] {
        TipShared& shared = Shared();
        // The tip object can outlast its window; it is then deleted and a new one made below.
        if (shared.tip && !shared.tip->m_hWnd) {
            delete shared.tip;
            shared.tip = nullptr;
        }
        if (!shared.tip) {
            auto tip = std::make_unique<CQKDataTip>();
            // On failure the unique_ptr frees the tip, and the caller gets null.
            if (!tip->Create(AfxGetMainWnd(), 0))
                return;
            shared.tip = tip.release();
            // The colours went into the shared state when the style was set, so only the fonts are
            // passed on.
            if (shared.pendingTextFont || shared.pendingTitleFont)
                shared.tip->SetStyle(shared.pendingTextFont.get(), shared.pendingTitleFont.get(), nullptr, nullptr,
                                     nullptr, nullptr);
            shared.pendingTextFont.reset();
            shared.pendingTitleFont.reset();
        }
        found = shared.tip;
    });
    return found;
}

// A later GetDataTip makes a new tip. Fonts still waiting are dropped, while the shared colour
// pointers stay as they are.
void DestroyDataTip()
{
    TipShared& shared = Shared();
    delete shared.tip;
    shared.tip = nullptr;
    shared.current = nullptr;
    shared.pendingTextFont.reset();
    shared.pendingTitleFont.reset();
}

void SetDataTipStyle(CFont* textFont, CFont* titleFont, COLORREF* background, COLORREF* text,
                     COLORREF* titleBackground, COLORREF* titleText)
{
    TipShared& shared = Shared();
    if (shared.tip && shared.tip->m_hWnd) {
        shared.tip->SetStyle(textFont, titleFont, background, text, titleBackground, titleText);
        return;
    }
    // The style comes at start-up, long before a tip shows: the tip's
    // window, its hooks and the measure of its font wait for the first tip.
    // The fonts are copied now, so it shows them as they are now.
    KeepStyle(textFont, titleFont, {background, text, titleBackground, titleText}, shared.pendingTextFont,
              shared.pendingTitleFont);
}

// Restyles an existing tip and shows nothing. Without a tip window the style is dropped, not kept
// for later as SetDataTipStyle does.
void ShowDataTipAt(CFont* textFont, CFont* titleFont, COLORREF* background, COLORREF* text,
                   COLORREF* titleBackground, COLORREF* titleText)
{
    if (Shared().tip && Shared().tip->m_hWnd)
        Shared().tip->SetStyle(textFont, titleFont, background, text, titleBackground, titleText);
}

namespace {

const CString& DialogTipPath()
{
    static const CString path = GetFolderPath(FOLDER_SETTING) + "DialogTip.cfg";
    return path;
}

}  // namespace

// Returns the tip when a request was passed to it, which does not mean it is visible yet, and null
// when hiding or when there is nothing to show. The strings come by value because missing ones are
// filled in here.
CQKDataTip* ShowDataTip(int x, int y, CString caption, CString text, DWORD flags, CWnd* window, BOOL hide)
{
    if (hide) {
        // Uses the existing tip only, so hiding never creates one.
        if (Shared().tip && Shared().tip->m_hWnd)
            Shared().tip->Hide();
        return nullptr;
    }
    CQKDataTip* tip = GetDataTip();
    if (!tip)
        return nullptr;
    if (!(flags & DATATIP_CONTROL_TIP)) {
        tip->Show(x, y, caption, text, window, flags);
        return tip;
    }
    if (!window || !window->m_hWnd)
        return nullptr;
    if (caption.IsEmpty())
        window->GetWindowText(caption);
    if (text.IsEmpty()) {
        CString section;
        // The parent fills in the section name under which its tips are kept. SendMessage waits
        // for the answer, so the address of a local will do; a parent that leaves it empty gets no
        // tip.
        if (HWND parent = ::GetParent(window->m_hWnd))
            ::SendMessageA(parent, g_openDataTip, 0, reinterpret_cast<LPARAM>(&section));
        if (section.IsEmpty())
            return nullptr;
        CString key;
        key.Format("%i", window->GetDlgCtrlID());
        char value[256] = {};
        ::GetPrivateProfileStringA(section, key, "", value, sizeof value, DialogTipPath());
        text = value;
        // An entry without text is written with the caption as a placeholder. A button "OK" with
        // id 1 gets 1=OK, and the comparison below treats a text equal to the caption, in any case
        // of letters, as no tip until someone edits the file.
        if (text.IsEmpty())
            ::WritePrivateProfileStringA(section, key, caption, DialogTipPath());
        if (strcasecmp(text.GetString(), caption.GetString()) == 0)
            text.Empty();
    }
    if (text.IsEmpty())
        return nullptr;
    // The main window is passed as owner, so DecideFlip keeps the tip within that window, not
    // within the small control.
    tip->Show(x, y, caption, text, AfxGetMainWnd(), flags);
    return tip;
}
