/*
 * Shows the values under the chart cursor as a narrow column of labels and texts, in a popup or a
 * child window. SetContent is the way in: it sets the mode, copies the texts and invalidates, and
 * OnPaint draws the rows from that copy. The mode sits in the low byte of m_nState and selects the
 * labels, row count and colours, while pinned and collapsed are flags in the same word. Create
 * must run first, because AutoSize measures the text height that later resizing multiplies. Mouse
 * presses collapse or move the box, and keys are passed on to the active page.
 */
#include "frames/CutPageBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/MemDC.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "controls/PymButton.h"

namespace {

constexpr int kFontItem = 2015;
constexpr int kColorBackground = 4;
constexpr int kColorFixedText = 5;
constexpr int kColorLabel = 7;
constexpr int kColorCurrentVolume = 13;
constexpr int kColorAmount = 14;
constexpr int kColorTime = 15;
// All bits set, which no RGB colour has; it is handed to DrawTextInRect for rows without a fixed
// colour.
constexpr COLORREF kSignColor = static_cast<COLORREF>(-1);
constexpr COLORREF kYellow = 0x00FFFF;
constexpr UINT kCursorBox = 28541;
constexpr UINT kPinnedBitmap = 28594;
constexpr UINT kUnpinnedBitmap = 28595;
constexpr int kImageExpanded = 99;
constexpr int kImageCollapsed = 100;
// A month-day-hour-minute stamp is at most this; larger numbers are dates.
constexpr long kLastMinuteStamp = 12319999;

// Entry k labels m_texts[k], so the order here must match the order in which callers fill the
// texts.
constexpr const char* kBarLabels[] = {"时间", "开盘", "最高", "最低", "收盘", "总量", "金额", "涨跌", "换手", "净值"};
// Differs from kBarLabels in the tenth entry alone.
constexpr const char* kInterestLabels[] = {"时间", "开盘", "最高", "最低", "收盘",
                                           "总量", "金额", "涨跌", "换手", "利息"};
constexpr const char* kIndexLabels[] = {"时间", "指数", "涨跌", "手数"};
constexpr const char* kTickLabels[] = {"时间", "最新", "涨跌", "跳动量"};
constexpr const char* kMinuteLabels[] = {"时间", "最新", "涨跌", "均价", "手数"};

// Net value and interest count as bar modes, since they share the first nine rows.
bool IsBarMode(int mode) { return (mode & (CCutPageBox::kModeBar | CCutPageBox::kModeNetValue |
                                           CCutPageBox::kModeInterest)) != 0; }

COLORREF Color(int id) { return GetPublicData()->ColorOf(id); }

CFont* BoxFont() { return GetPublicData()->FontOf(kFontItem); }

CQKChildFrame* ActiveFrame() { return dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); }

}  // namespace

IMPLEMENT_DYNAMIC(CCutPageBox, CWnd)

BEGIN_MESSAGE_MAP(CCutPageBox, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_SYSKEYDOWN()
    ON_WM_CHAR()
    ON_WM_SYSCOMMAND()
    ON_WM_MOVING()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_BN_CLICKED(kPinButtonId, OnPinButton)
END_MESSAGE_MAP()

CCutPageBox::CCutPageBox(CWnd* parent, BOOL child) : m_pStock(std::make_unique<CStockInfo>()), m_bChild(child)
{
    m_texts.SetSize(9);
    m_nState |= kPinned;
    // A popup starts without an owner view and gets one through SetRowsMode.
    m_pOwnerView = child ? parent : nullptr;
    RegisterWindowClass(parent, "CCutPageBox");
}

CCutPageBox::~CCutPageBox()
{
    // The window must not outlive the object that handles its messages.
    if (m_hWnd)
        DestroyWindow();
}

void CCutPageBox::RegisterWindowClass(CWnd* parent, const CString& className)
{
    WNDCLASSA existing{};
    // The class is registered once; later boxes find it and share the background colour of the
    // first.
    if (::GetClassInfoA(AfxGetInstanceHandle(), className, &existing))
        return;
    m_pBackground = std::make_unique<CBrush>();
    m_pBackground->CreateSolidBrush(parent ? Color(kColorBackground) : RGB(0, 0, 0));
    WNDCLASSA wc{};
    // The plain default procedure is enough, as the window framework hooks its own in when the
    // window is created.
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kCursorBox));
    if (!wc.hCursor)
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    // The class outlives any one box: its brush is the class's.
    wc.hbrBackground = static_cast<HBRUSH>(m_pBackground->Detach());
    wc.lpszClassName = className;
    if (!::RegisterClassA(&wc))
        AfxThrowResourceException();
}

BOOL CCutPageBox::Create(CWnd* reference, CWnd* parent, const CString& className)
{
    m_pParent = parent ? parent : CWnd::GetDesktopWindow();
    CRect rect(0, 0, 0, 0);
    DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER;
    if (m_bChild) {
        style = WS_CHILD | WS_CLIPSIBLINGS;
        // A child is placed in client coordinates, a popup in screen coordinates, hence the two
        // different rectangles.
        if (reference)
            reference->GetClientRect(&rect);
    } else if (reference) {
        reference->GetWindowRect(&rect);
    }
    // The box begins 30 below the reference's top and gives up the same height: 400 becomes 370,
    // and 20 becomes 0 rather than negative.
    const int height = std::max(0, rect.Height() - 30);
    if (!CWnd::CreateEx(0, className, "", style, rect.left, rect.top + 30, 71, height,
                        m_bChild ? m_pParent->m_hWnd : nullptr, nullptr))
        return FALSE;
    if (CFont* font = BoxFont())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), 0);
    // Replaces the provisional width and height with measured ones, which needs the font sent just
    // before; the resize also shows the window.
    AutoSize(FALSE);
    return TRUE;
}

int CCutPageBox::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_pPinButton = std::make_unique<CPymButton>();
    m_pPinButton->Create("", WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 0, 0), this, kPinButtonId);
    m_pPinButton->SetBitmaps((m_nState & kPinned) ? kPinnedBitmap : kUnpinnedBitmap, 0);
    m_pPinButton->SetTooltipText("固定");
    m_pPinButton->ShowWindow(SW_HIDE);
    return 0;
}

void CCutPageBox::OnPinButton()
{
    m_nState ^= kPinned;
    if (m_pPinButton)
        m_pPinButton->SetBitmaps((m_nState & kPinned) ? kPinnedBitmap : kUnpinnedBitmap, 0);
}

// Each label takes two rows, its own and one for the value: 9 labels need 18, 4 need 8, 10 need 20
// and 5 need 10.
int CCutPageBox::RowsOfMode(int mode)
{
    if (mode & kModeBar)
        return 18;
    if (mode & kModeIndex)
        return 8;
    if (mode & (kModeNetValue | kModeInterest))
        return 20;
    if (mode & kModeTick)
        return 8;
    return 10;
}

// Returns the number of labels and points *labels at a static table the caller must not free.
int CCutPageBox::LabelsOfMode(int mode, const char* const** labels)
{
    if (IsBarMode(mode)) {
        *labels = (mode & kModeInterest) && !(mode & kModeNetValue) ? kInterestLabels : kBarLabels;
        // The tenth label belongs to net value and interest; a plain bar stops at nine.
        return (mode & (kModeNetValue | kModeInterest)) ? 10 : 9;
    }
    if (mode & kModeIndex) {
        *labels = kIndexLabels;
        return 4;
    }
    if (mode & kModeTick) {
        *labels = kTickLabels;
        return 4;
    }
    *labels = kMinuteLabels;
    return 5;
}

int CCutPageBox::AutoSize(BOOL keepHidden)
{
    if (!m_hWnd)
        return 0;
    CClientDC dc(this);
    CFont* old = BoxFont() ? dc.SelectObject(BoxFont()) : nullptr;
    // An eight-digit date sets the least width, so short texts do not make the box narrower.
    CSize sample = dc.GetTextExtent("19990909");
    int width = sample.cx;
    int height = sample.cy;
    for (INT_PTR i = 0; i < m_texts.GetSize(); ++i) {
        const CSize size = dc.GetTextExtent(m_texts[i]);
        width = std::max<int>(width, size.cx);
        // The last measured text with a height wins; empty texts leave the earlier value.
        if (size.cy > 0)
            height = size.cy;
    }
    if (old)
        dc.SelectObject(old);
    m_nTextWidth = width;
    m_nTextHeight = height;
    const int mode = GetMode();
    const int lines = (mode & kModeBar) ? 18 : (mode & kModeMinute) ? 10 : (mode & kModeIndex) ? 8 : 1;
    // A text width of 64 and height of 16 in bar mode ask for 66 by 290 (16 * 18 + 2).
    const CSize wanted(width + 2, height * lines + 2);
    CRect window;
    GetWindowRect(&window);
    // A collapsed box keeps its small size; the new measures are stored all the same.
    if (window.Size() != wanted && !IsCollapsed()) {
        UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
        // keepHidden matters only while the box is hidden; otherwise the resize shows it too.
        if (!(keepHidden && !IsWindowVisible()))
            flags |= SWP_SHOWWINDOW;
        SetWindowPos(nullptr, 0, 0, wanted.cx, wanted.cy, flags);
    }
    return 0;
}

void CCutPageBox::SetRowsMode(int mode, CWnd* owner, int)
{
    if (owner && owner != m_pOwnerView)
        m_pOwnerView = owner;
    // A mode with none of these bits leaves the rows as they are, though a new owner has already
    // been taken.
    if (!(mode & 0x77))
        return;
    // Replaces just the low byte, so the flags above it survive a change of mode.
    m_nState = (m_nState & ~0xFF) | (mode & 0xFF);
    if (!m_hWnd || IsCollapsed())
        return;
    // With a text height of 16, index mode gives 16 * 8 + 2 = 130.
    const int height = m_nTextHeight * RowsOfMode(mode) + 2;
    CRect window;
    GetWindowRect(&window);
    if (m_pOwnerView && height != window.Height())
        SetWindowPos(nullptr, 0, 0, window.Width(), height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CCutPageBox::SetContent(CStringArray* texts, const CStockInfo* stock, int mode, CWnd* owner, int extra)
{
    if (!m_hWnd)
        return;
    // Raised without activation, so the page keeps the keyboard while the box follows it.
    SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // No texts means there is nothing to show: the box hides but keeps its old content and mode.
    if (!texts || texts->GetSize() == 0) {
        if (IsWindowVisible())
            ShowWindow(SW_HIDE);
        return;
    }
    CWnd* main = AfxGetMainWnd();
    // While the main window is hidden or minimised the update is dropped, so the box does not pop
    // up alone on the desktop.
    if (main && (!main->IsWindowVisible() || main->IsIconic()))
        return;
    SetRowsMode(mode, owner, extra);
    if (!IsWindowVisible())
        ShowWindow(SW_SHOWNOACTIVATE);
    // The box's own array needs no copy; the call ends here with mode and visibility brought up to
    // date.
    if (texts == &m_texts)
        return;
    m_texts.Copy(*texts);
    // Without a stock the previous one stays.
    if (stock)
        m_pStock->CopyFrom(stock);
    // No erase is needed, since OnPaint covers the whole client area itself.
    Invalidate(FALSE);
}

void CCutPageBox::ShowBox(BOOL show)
{
    if (!m_hWnd)
        return;
    if (show && !IsWindowVisible()) {
        ShowWindow(SW_SHOWNOACTIVATE);
        SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else if (!show && IsWindowVisible()) {
        ShowWindow(SW_HIDE);
    }
    if (m_nShown != (show ? 1 : 0)) {
        m_nShown = show ? 1 : 0;
        Invalidate(FALSE);
    }
}

CRect CCutPageBox::CornerRect() const
{
    CRect client;
    GetClientRect(&client);
    // Painting, presses and the cursor all use this one rectangle, so the drawn button and its
    // active area agree.
    return CRect(client.right - kCornerSize, client.top, client.right, client.top + kCornerSize);
}

void CCutPageBox::DrawTimeRow(CDC* dc, const CString& text, int right, int y, bool barMode)
{
    // The first character is not shown in a stamp and not part of the number.
    const CString shown = text.GetLength() > 0 ? text.Mid(1) : CString();
    const long n = std::atol(shown);
    const COLORREF timeColor = Color(kColorTime);
    // A stamp of 03151430 reads as 3151430 and is drawn in two colours; a date such as 20240315 is
    // above the limit and goes to the common text routine.
    if (barMode && n <= kLastMinuteStamp) {
        const int w = static_cast<int>(dc->GetTextExtent(shown).cx);
        CString day;
        CString minute;
        // Reading the number lost the leading zero and four-digit padding restores it: 3151430
        // gives "0315" and "1430".
        day.Format("%04ld", n / 10000);
        minute.Format("%04ld", n % 10000);
        dc->SetTextColor(timeColor);
        dc->TextOut(right - w + 2, y, day);
        dc->SetTextColor(kYellow);
        // The second half starts in the middle of the full width: with right = 100 and w = 64 the
        // halves begin at 38 and 70.
        dc->TextOut(right - w / 2 + 2, y, minute);
        return;
    }
    GetPublicData()->DrawTextInRect(dc, text, right + 2, y, timeColor, FALSE, TRUE, FALSE, TRUE, right + 2, 0, 0,
                                    kSignColor);
}

void CCutPageBox::DrawContent(CDC* dc, int left, int top, int right, int bottom, int, int rows, int)
{
    if (!dc || rows <= 0)
        return;
    CFont* old = BoxFont() ? dc->SelectObject(BoxFont()) : nullptr;
    const int mode = GetMode();
    const bool bar = IsBarMode(mode);
    const char* const* labels = nullptr;
    const int labelCount = LabelsOfMode(mode, &labels);
    CPublicData* data = GetPublicData();
    for (int r = 0; r < rows; ++r) {
        // Multiplying before dividing keeps rounding from adding up: at height 100 and 18 rows,
        // row 9 starts 50 down, not 45.
        const int y = top + 2 + r * (bottom - top) / rows;
        // A label and its value share k: row 4 draws label 2 and row 5 draws text 2.
        const int k = r / 2;
        if (r % 2 == 0) {
            if (k < labelCount) {
                dc->SetTextColor(Color(kColorLabel));
                dc->TextOut(left + 1, y, labels[k]);
            }
            continue;
        }
        // Callers may pass fewer texts than the mode has labels; the value row then stays blank.
        if (k >= m_texts.GetSize() || m_texts[k].IsEmpty())
            continue;
        const CString& text = m_texts[k];
        if (r == 1) {
            DrawTimeRow(dc, text, right, y, bar);
            continue;
        }
        COLORREF color = kSignColor;
        BOOL marker = FALSE;
        BOOL keep = FALSE;
        // The row is odd here and shows text (r - 1) / 2, so the same number can mean different
        // values in different modes.
        switch (r) {
        case 5:
            // The third value is the change in the other modes but the high price in bar modes,
            // which gets no marker.
            marker = !bar;
            break;
        case 7:
            // In index mode the fourth value is the volume; elsewhere it keeps the sign colour.
            if (mode & kModeIndex)
                color = Color(kColorCurrentVolume);
            break;
        case 9:
            // The fifth value is the closing price in bar modes and the volume in minute mode.
            if (!bar)
                color = Color(kColorCurrentVolume);
            break;
        case 11:
            color = Color(kColorCurrentVolume);
            break;
        case 13:
            color = Color(kColorAmount);
            break;
        case 17:
        // The ninth and tenth values, turnover and net value or interest, have no up or down
        // colour.
        case 19:
            color = Color(kColorFixedText);
            keep = TRUE;
            break;
        default:
            break;
        }
        data->DrawTextInRect(dc, text, right + 2, y, color, marker, TRUE, keep, TRUE, right + 2, 0, 0, kSignColor);
    }
    if (old)
        dc->SelectObject(old);
}

void CCutPageBox::OnPaint()
{
    CPaintDC paint(this);
    // Everything is drawn in memory and copied at once, which avoids flicker as the box follows
    // the cursor.
    CMemDC dc(&paint);
    CRect client;
    GetClientRect(&client);
    auto* view = dynamic_cast<CQKBaseView*>(m_pOwnerView);
    if (view && ::IsWindow(view->m_hWnd))
        view->DrawBackground(dc, client);
    else
        dc->FillSolidRect(&client, Color(kColorBackground));
    // Inverting the background keeps the frame visible on any colour scheme: black gives white.
    const COLORREF frame = Color(kColorBackground) ^ 0x00FFFFFF;
    dc->Draw3dRect(&client, frame, frame);
    dc->SetBkMode(TRANSPARENT);
    if (!IsCollapsed()) {
        CRect inner = client;
        inner.DeflateRect(3, 3);
        inner.OffsetRect(-1, 0);
        DrawContent(dc, inner.left, inner.top, inner.right, inner.bottom, 1, RowsOfMode(GetMode()), 0);
    }
    const CRect corner = CornerRect();
    // Without the shared image list a small outlined square marks the corner.
    if (CImageList* images = GetPublicData()->m_pImageList)
        images->Draw(dc, IsCollapsed() ? kImageCollapsed : kImageExpanded, corner.TopLeft(), ILD_TRANSPARENT);
    else
        dc->Draw3dRect(corner.left + 3, corner.top + 3, kCornerSize - 6, kCornerSize - 6, frame, frame);
}

void CCutPageBox::ToggleCollapsed()
{
    if (!m_hWnd)
        return;
    CRect window;
    GetWindowRect(&window);
    CWnd* parent = GetParent();
    if (m_bChild && parent)
        parent->ScreenToClient(&window);
    if (!IsCollapsed()) {
        // Expanding uses just the width and height of this rectangle, so a box moved while
        // collapsed opens where it now stands.
        m_savedRect = window;
        m_nState |= kCollapsed;
        SetWindowPos(nullptr, 0, 0, kCollapsedWidth, kCollapsedHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        m_nState &= ~kCollapsed;
        SetWindowPos(nullptr, 0, 0, m_savedRect.Width(), m_savedRect.Height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Invalidate(FALSE);
}

void CCutPageBox::PressAt(UINT, CPoint point, bool left)
{
    // The corner answers to either mouse button; elsewhere only the left one does anything.
    if (CornerRect().PtInRect(point)) {
        ToggleCollapsed();
        return;
    }
    // The box has no title bar; posing as a caption press makes Windows run its own move loop.
    if (left)
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CCutPageBox::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    PressAt(nFlags, point, true);
}

void CCutPageBox::OnRButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnRButtonDown(nFlags, point);
    PressAt(nFlags, point, false);
}

void CCutPageBox::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    // Clicking or dragging the box takes activation from the page, so it is given back to the
    // page's view.
    if (CQKChildFrame* frame = ActiveFrame())
        if (CQKBaseView* view = frame->GetActiveBaseView())
            frame->SetActiveView(view);
}

void CCutPageBox::OnMouseMove(UINT nFlags, CPoint point)
{
    CWnd::OnMouseMove(nFlags, point);
    if (!m_pPinButton)
        return;
    // The corner shows the arrow, the rest the box cursor, with the arrow again when that resource
    // does not load.
    HCURSOR cursor = CornerRect().PtInRect(point) ? nullptr
                                                  : ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kCursorBox));
    ::SetCursor(cursor ? cursor : ::LoadCursorA(nullptr, IDC_ARROW));
}

void CCutPageBox::KeyToPage(UINT message, UINT key, bool activateView)
{
    CQKChildFrame* frame = ActiveFrame();
    if (!frame)
        return;
    CWnd* target = frame->GetFocusedView();
    // A live focused view gets both the focus and the key; otherwise the active base view gets the
    // key, activated first if asked.
    if (target && ::IsWindow(target->m_hWnd)) {
        target->SetFocus();
    } else {
        CQKBaseView* view = frame->GetActiveBaseView();
        if (!view)
            return;
        if (activateView)
            frame->SetActiveView(view);
        target = view;
    }
    // The lParam is a fixed value, so the repeat count and scan code of the real key do not reach
    // the view.
    target->SendMessage(message, key, 0xFFFF0000);
}

void CCutPageBox::OnKeyDown(UINT nChar, UINT, UINT) { KeyToPage(WM_KEYDOWN, nChar, true); }

// Alt combinations arrive at the page as ordinary key-downs and do not change the active view.
void CCutPageBox::OnSysKeyDown(UINT nChar, UINT, UINT) { KeyToPage(WM_KEYDOWN, nChar, false); }

void CCutPageBox::OnChar(UINT nChar, UINT, UINT)
{
    CQKChildFrame* frame = ActiveFrame();
    if (!frame)
        return;
    MSG message{};
    // The message names the page frame, not the box, so the wizard treats the character as typed
    // on the page.
    message.hwnd = frame->m_hWnd;
    message.message = WM_CHAR;
    message.wParam = nChar;
    CQKChildFrame::OnKeyToWizard(frame, &message);
}

void CCutPageBox::OnSysCommand(UINT nID, LPARAM lParam)
{
    // Windows uses the low four bits of the command itself, so they are masked off before
    // comparing.
    if ((nID & 0xFFF0) == SC_RESTORE) {
        if (CQKChildFrame* frame = ActiveFrame())
            frame->ShowWindow(SW_SHOWMAXIMIZED);
        return;
    }
    CWnd::OnSysCommand(nID, lParam);
}

void CCutPageBox::OnMoving(UINT side, LPRECT rect)
{
    CWnd::OnMoving(side, rect);
    // A child may be moved freely in its parent, but its background comes from the owner view and
    // is drawn afresh.
    if (m_bChild) {
        Invalidate(FALSE);
        return;
    }
    RECT work{};
    if (!rect || !::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        return;
    // Pushes the rectangle back inside the work area: left at -30 gives +30, a right edge 30 too
    // far gives -30. Windows moves the box to the changed rectangle, whose size stays the same.
    const int dx = std::max(0L, static_cast<long>(work.left - rect->left)) -
                   std::max(0L, static_cast<long>(rect->right - work.right));
    const int dy = std::max(0L, static_cast<long>(work.top - rect->top)) -
                   std::max(0L, static_cast<long>(rect->bottom - work.bottom));
    ::OffsetRect(rect, dx, dy);
}

void CCutPageBox::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // The rows are spread over the whole height, so any new size moves all of them.
    Invalidate(FALSE);
}

void CCutPageBox::OnDestroy()
{
    KillTimer(reinterpret_cast<UINT_PTR>(this));
    CWnd::OnDestroy();
}
