/*
 * Paints and runs a status bar: up to four index fields, a market-breadth box, three icons and a
 * clock that doubles as a progress bar. Layout and painting feed each other: PaintTicker measures
 * the texts and stores the field ends in m_boundaries, RecalcLayout places the rectangles from
 * them, and the mouse handlers hit-test against the result. Quotes arrive through
 * UpdateIndexTicker, which rewrites the field texts that the next paint draws. Timers turn the
 * ticker pages, advance the clock and blink the alarm icon. Settings are read in the constructor,
 * and the ticker set is saved when the window goes.
 */
#include "pages/QKStatusBarWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "comm/CommDataManager.h"
#include "core/FolderTable.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/StockCode.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Time.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/ImageList.h"
#include "comm/Packet.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "controls/DialogBarBase.h"
#include "controls/GifAnimStatic.h"
#include "controls/MenuXP.h"
#include "controls/QKDataTip.h"
#include "pages/PageColors.h"
#include "pages/PageFrameBase.h"
#include "pages/PopupListBox.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/DlgIndexUserDef.h"

namespace {

CQKStatusBarWnd* g_statusBar = nullptr;
CQKStatusBarWnd::MenuTracker g_menuTracker;
std::function<void(CWnd*)> g_infoIconOpener;
const UINT g_compileData = CompileDataMessage();

constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kProgressGrey = RGB(0x81, 0x81, 0x81);

// Characters as the layout counts them: GBK bytes, a Chinese character two.
int TextCells(const CString& text) { return static_cast<int>(GbkByteLength(text.GetString())); }

// A zero width would collapse the widths that RecalcLayout multiplies from it, so a failed
// measurement falls back to 6 by 12.
CSize MeasureA(CDC& dc)
{
    CSize size = dc.GetTextExtent("A", 1);
    return size.cx > 0 ? size : CSize(6, 12);
}

// A 3-D frame with both edges in the button-shadow colour.
void ShadowFrame(CDC& dc, const CRect& rect)
{
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    dc.Draw3dRect(&rect, shadow, shadow);
}

}  // namespace

// Windows gives the same number for the same string in all programs of the session, so a sender
// only has to register the same text. The static keeps it to one registration.
UINT CompileDataMessage()
{
    static const UINT message = ::RegisterWindowMessageA("Compile Data");
    return message;
}

CQKStatusBarWnd* GetStatusBarWnd() { return g_statusBar; }

BEGIN_MESSAGE_MAP(CQKStatusBarWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_INITMENUPOPUP()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_WM_MENUCHAR()
    ON_REGISTERED_MESSAGE(g_compileData, OnCompileData)
END_MESSAGE_MAP()

void CQKStatusBarWnd::SetMenuTracker(MenuTracker tracker) { g_menuTracker = std::move(tracker); }

void CQKStatusBarWnd::SetInfoIconOpener(std::function<void(CWnd*)> opener) { g_infoIconOpener = std::move(opener); }

CQKStatusBarWnd::CQKStatusBarWnd(int mode) : m_nMode(mode), m_ticker(std::make_unique<IndexTickerSet>())
{
    const CString advance = GetAdvanceFilePath();
    m_nShowBreadth = ReadIniIntOr("状态条设置", "Status_RedGreen", 0, advance);
    m_nShowInfo = ReadIniIntOr("状态条设置", "Status_DispInfo", 0, advance);
    m_nShowAlarm = ReadIniIntOr("状态条设置", "Status_DispAlarm", 0, advance);
    m_ticker->Load(GetIndexTickerPath());
    // The bar built last is the one GetStatusBarWnd returns. The destructor clears the pointer
    // only if it still points at itself, so deleting an older bar leaves a newer one registered.
    g_statusBar = this;
}

CQKStatusBarWnd::~CQKStatusBarWnd()
{
    if (g_statusBar == this)
        g_statusBar = nullptr;
}

BOOL CQKStatusBarWnd::Create(CWnd* parent, const RECT& rect, UINT id)
{
    // WS_CLIPCHILDREN matters here: OnPaint fills the whole client area, and without the style it
    // would paint over the home picture and the information window.
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}


int CQKStatusBarWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    SetWindowText("离线状态");
    m_faceColor = ::GetSysColor(COLOR_BTNFACE);
    // Only mode 1 has a clock, a client title read from the profile and, in OnPaint, anything
    // beyond the plain background. A title set before creation wins over the profile.
    if (m_nMode == 1) {
        SetTimer(kClockTimer, 1000, nullptr);
        if (m_strClientTitle.IsEmpty())
            m_strClientTitle = ReadIniStringOr("CLIENT_TITLE", "状态条", "", GetProgramProfilePath());
    }
    StartRotation();
    CreateHomePicture();
    return 0;
}

void CQKStatusBarWnd::CreateHomePicture()
{
    // A "home.gif" of the settings folder stands in the client title's place.
    const CString path = GetFolderPath(FOLDER_SETTING) + "home.gif";
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return;
    // The font is selected only to size the picture: it spans seven widths of "A" plus 4 pixels,
    // so an "A" of 8 pixels gives 60.
    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetPublicData()->FontOf(2001));
    const int aWidth = dc.GetTextExtent("A", 1).cx;
    dc.SelectObject(old);
    CRect client;
    GetClientRect(&client);
    auto picture = std::make_unique<CGifAnimStatic>();
    const CRect place(client.left + 2, client.top + 5, client.left + 2 + 7 * aWidth + 4, client.bottom + 1);
    if (!picture->Create("", 0x10000007, place, this))
        return;
    if (!picture->Load(path.GetString())) {
        // The child window already exists when loading fails, so it is destroyed before the object
        // is dropped. m_homePicture is set only on full success, because OnPaint draws the text
        // title while it is null.
        picture->DestroyWindow();
        return;
    }
    picture->Draw();
    m_homePicture = std::move(picture);
}

void CQKStatusBarWnd::StartRotation()
{
    // A reference into the ticker set, so the correction below is also what OnDestroy saves. A
    // stored 500 becomes 2000, and 0 leaves the rotation off.
    int& interval = m_ticker->m_nIntervalMs;
    if (interval >= 1 && interval <= 999)
        interval = 2000;
    if (interval != 0 && ::IsWindow(m_hWnd))
        SetTimer(kRotationTimer, static_cast<UINT>(interval), nullptr);
}

void CQKStatusBarWnd::OnDestroy()
{
    // A damaged ticker file the user has not replaced is left as it was.
    if (!m_ticker->m_bDamagedSource)
        m_ticker->Save(GetIndexTickerPath());
    KillTimer(kClockTimer);
    KillTimer(kRotationTimer);
    KillTimer(kBlinkTimer);
    CWnd::OnDestroy();
}

void CQKStatusBarWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout(FALSE);
}

BOOL CQKStatusBarWnd::FitParentHeight(int height)
{
    auto* bar = dynamic_cast<CDialogBarBase*>(GetParent());
    // A FALSE return tells RecalcLayout to go on with the present size. After TRUE the frame has
    // laid out its bars again, so the client rectangle must be read afresh.
    if (!bar || !bar->SetContentHeight(height))
        return FALSE;
    if (CFrameWnd* frame = bar->GetParentFrame(); frame && ::IsWindow(frame->m_hWnd))
        frame->RecalcLayout();
    return TRUE;
}

// Works out all the rectangles that painting and hit testing use. noResize keeps the present
// height; it is TRUE for the second pass after a height change and for calls made from painting,
// so that neither starts another resize.
void CQKStatusBarWnd::RecalcLayout(BOOL noResize)
{
    if (!::IsWindow(m_hWnd))
        return;
    CClientDC dc(this);
    CFont* old = nullptr;
    if (CFont* font = PublicFont(kIndexBarFontId))
        old = dc.SelectObject(font);
    const CSize a = MeasureA(dc);
    if (old)
        dc.SelectObject(old);
    // The bar follows the index font: a larger font makes it taller.
    if (!noResize && FitParentHeight(a.cy + 8)) {
        RecalcLayout(TRUE);
        return;
    }

    CRect client;
    GetClientRect(&client);
    client.top += 2;
    client.bottom += 1;

    m_rectTitle = CRect(client.left, client.top, client.left, client.bottom);
    // Example: a title of two Chinese characters counts as 4 cells, so with an "A" of 8 pixels the
    // box is 4 * 8 + 4 = 36 wide.
    if (!m_strClientTitle.IsEmpty())
        m_rectTitle.right = client.left + TextCells(m_strClientTitle) * a.cx + 4;
    // The right edge comes from the last PaintTicker. Before anything has been measured, max keeps
    // the rectangle from turning inside out.
    m_rectTicker = CRect(m_rectTitle.right, client.top - 2, std::max<int>(m_rectTitle.right, m_boundaries[3]),
                         client.bottom);

    // Nine widths of "A" hold the eight characters of HH:MM:SS with some margin. The icons are
    // placed leftwards from here, so the clock must come first.
    m_rectClock = CRect(client.right - 9 * a.cx, 0, client.right, client.bottom);
    int iconWidth = 20 + (m_nShowInfo ? 20 : 0) + (m_nShowAlarm ? 20 : 0);
    m_rectIcons = CRect(m_rectClock.left - iconWidth, client.top + 1, m_rectClock.left - 1, client.bottom - 1);

    m_rectInfo = CRect(m_rectTicker.right + 1, 4, m_rectIcons.left - 2, client.bottom - 5);
    // When the ticker leaves no room before the icons, the strip starts just past the second field
    // and lies over the later ones.
    if (m_rectInfo.right <= m_rectInfo.left)
        m_rectInfo.left = m_boundaries[1] + 1;
    m_rectBreadth = CRect(m_rectTicker.right, client.top + 3, m_rectTicker.right + m_nBreadthWidth + 1, client.bottom);
    // An empty rectangle is the sign, for PaintTicker and OnPaint, that the breadth box is not
    // shown. It also gives its width back to the information window below.
    if (m_nShowBreadth == 0 && IsInfoStripShown())
        m_rectBreadth.SetRectEmpty();
    if (IsInfoWindowChild()) {
        CRect place = m_rectInfo;
        place.right -= m_rectBreadth.Width();
        m_pInfoWindow->MoveWindow(&place, TRUE);
    }
    Invalidate();
}

bool CQKStatusBarWnd::IsInfoWindowChild() const
{
    // The window may have been destroyed or belong to another parent. In either case the bar must
    // not move it or leave space for it.
    return m_pInfoWindow && ::IsWindow(m_pInfoWindow->m_hWnd) && ::GetParent(m_pInfoWindow->m_hWnd) == m_hWnd;
}

bool CQKStatusBarWnd::IsInfoStripShown() const
{
    return IsInfoWindowChild() && m_pInfoWindow->IsWindowVisible() && !m_ticker->m_bShowThird &&
           !m_ticker->m_bShowFourth;
}

void CQKStatusBarWnd::PaintCaptionStrip(CDC* dc, const CRect& strip, int)
{
    if (!dc)
        return;
    dc->FillSolidRect(&strip, ::GetSysColor(COLOR_BTNFACE));
    // The time is taken from the registered bar, so the strip can be painted on a DC other than
    // the bar's own. Before the first clock tick the text is empty and only the background is
    // filled.
    if (const CQKStatusBarWnd* bar = GetStatusBarWnd(); bar && !bar->m_clockText.IsEmpty()) {
        CRect text = strip;
        text.left += 4;
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
        dc->DrawText(bar->m_clockText, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
}

// OnPaint fills the whole client area itself, so erasing first would only add flicker.
BOOL CQKStatusBarWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CQKStatusBarWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_faceColor);
    if (m_nMode != 1)
        return;
    CFont* old = nullptr;
    if (CFont* font = PublicFont(kIndexBarFontId))
        old = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);

    // The ticker goes first because it renews m_boundaries, and the frames and the information box
    // below are placed from them.
    PaintTicker(dc);
    for (int field = 0; field < 4; ++field) {
        int left = field == 0 ? m_rectTicker.left : m_boundaries[static_cast<size_t>(field - 1)];
        int right = m_boundaries[static_cast<size_t>(field)];
        // Hidden fields end where the last drawn field ends, which gives them no width and so no
        // frame.
        if (right > left)
            ShadowFrame(dc, CRect(left, 3, right - 1, m_rectTicker.bottom - 4));
    }
    const bool bothHidden = !m_ticker->m_bShowThird && !m_ticker->m_bShowFourth;
    CRect info(m_boundaries[3] - (IsInfoWindowChild() && m_pInfoWindow->IsWindowVisible() ? 2 : 0), 3,
               m_rectIcons.left - 1, m_rectTicker.bottom - 4);
    // Leaves room for the breadth box, which PaintBreadth starts 129 pixels left of the icons.
    if (bothHidden)
        info.right -= 129;
    if (info.right > info.left)
        ShadowFrame(dc, info);
    if (bothHidden && !m_rectBreadth.IsRectEmpty())
        PaintBreadth(dc, m_rectBreadth);
    PaintIcons(dc);
    PaintClock(dc);
    if (!m_homePicture && !m_strClientTitle.IsEmpty() && !m_rectTitle.IsRectEmpty()) {
        dc.SetTextColor(PublicColor(PageColorIds::kStatusText, RGB(0, 0, 0)));
        CRect title = m_rectTitle;
        dc.DrawText(m_strClientTitle, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ShadowFrame(dc, CRect(m_rectTitle.left, m_rectTitle.top, m_rectTitle.right - 1, m_rectTitle.bottom));
    }
    if (old)
        dc.SelectObject(old);
}

// Draws the texts from left to right, each starting where the one before ended, and records where
// each field ends. Five items make a field: name, price, change, percentage and amount.
void CQKStatusBarWnd::PaintTicker(CDC& dc)
{
    if (!m_bItemsMade)
        ResetTickerTexts();
    CRect area = m_rectTicker;
    if (!m_rectBreadth.IsRectEmpty())
        area.right = m_rectBreadth.right - 2;
    // The fourth field counts only when the third is shown: 10, 15 or 20 items.
    int count = !m_ticker->m_bShowThird ? 10 : (!m_ticker->m_bShowFourth ? 15 : 20);
    int x = area.left + 3;
    const int top = area.top - 2;
    std::array<int, 4> boundaries = m_boundaries;
    for (int i = 0; i < count; ++i) {
        // The percentage is kept in m_items but not drawn.
        if (i % 5 == 3)
            continue;
        const TickerItem& item = m_items[static_cast<size_t>(i)];
        COLORREF color = RGB(0, 0, 0);
        // The first character put in by UpdateIndexTicker picks the colour. A minus is green even
        // for an item with its own colour, whereas a plus gives red only to items without one. The
        // rest, such as "=", stay black.
        if (item.text.GetLength() > 0 && item.text[0] == '-')
            color = kGreen;
        else if (item.hasColor)
            color = item.color;
        else if (item.text.GetLength() > 0 && item.text[0] == '+')
            color = kRed;
        dc.SetTextColor(color);
        CSize size = dc.GetTextExtent(item.text, item.text.GetLength());
        CRect place(x, top, x + size.cx, area.bottom);
        dc.DrawText(item.text, &place, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        x += size.cx;
        // The field's end is taken before the gap is added, so the 7 pixels up to the next field
        // lie outside it.
        if (i % 5 == 4)
            boundaries[static_cast<size_t>(i / 5)] = x;
        x += i % 5 == 0 ? 2 : 7;
    }
    // Fields not drawn end where the last drawn one ends.
    for (int field = count / 5; field < 4; ++field)
        boundaries[static_cast<size_t>(field)] = boundaries[static_cast<size_t>(count / 5 - 1)];
    // The layout depends on the right end of the last field, so only a change there calls for a
    // new one. m_boundaries must be stored first, since RecalcLayout reads it. Its Invalidate
    // brings one more paint, and the repeats stop once the widths hold still.
    const bool moved = boundaries[3] != m_boundaries[3];
    m_boundaries = boundaries;
    if (moved)
        RecalcLayout(TRUE);
}

void CQKStatusBarWnd::PaintBreadth(CDC& dc, CRect area)
{
    // Only the vertical place of the passed rectangle is kept; the box is pinned to the icons. Its
    // frame is drawn even with the bars switched off.
    area.left = m_rectIcons.left - 129;
    area.right = area.left + 128;
    ShadowFrame(dc, CRect(area.left, 3, area.right, m_rectTicker.bottom - 4));
    if (!m_nShowBreadth)
        return;
    // The two bars come to 54 and 56 pixels. The first starts 4 pixels into the box, and the
    // second at 4 + 54 + 6 = 64.
    const int firstWidth = (125 - 12) / 2 - 2;
    const int secondWidth = (125 - 12) / 2;
    int left = area.left + 4;
    for (int index = 0; index < 2; ++index) {
        const int width = index == 0 ? firstWidth : secondWidth;
        const MarketSummary& sum = m_summaries[static_cast<size_t>(index)];
        CRect bar(left, area.top, left + width, area.top + 5);
        CRect back = bar;
        back.InflateRect(2, 1);
        dc.FillSolidRect(&back, RGB(0, 0, 0));
        int red = 0;
        int white = 0;
        // Example for a width of 54: of 100 stocks 60 are up and 30 down, so red is 54 * 60 / 100
        // = 32, white is 54 * 10 / 100 = 5, and green takes the remaining 17 along with what the
        // divisions cut off. The test keeps an empty market from dividing by zero.
        if (sum.total > 0) {
            red = std::max(0, width * sum.up / sum.total);
            white = std::max(0, width * (sum.total - sum.up - sum.down) / sum.total);
        }
        // Counts that do not add up to the total could overrun the bar, so red is cut to the bar
        // and white to what red leaves.
        red = std::min(red, width);
        white = std::min(white, width - red);
        dc.FillSolidRect(bar.left, bar.top, red, bar.Height(), RGB(255, 0, 0));
        dc.FillSolidRect(bar.left + red, bar.top, white, bar.Height(), RGB(255, 255, 255));
        dc.FillSolidRect(bar.left + red + white, bar.top, width - red - white, bar.Height(), RGB(0, 255, 0));
        PaintTrendArrows(dc, sum, CPoint(bar.left, bar.bottom + 2));
        left = bar.right + 6;
    }
}

void CQKStatusBarWnd::PaintTrendArrows(CDC& dc, const MarketSummary& sum, CPoint at)
{
    // The six 6x6 arrows of the trend codes, side by side.
    static CBitmap arrows;
    // Loaded once for the whole run, and a failure is remembered too: the arrows then stay away
    // without further attempts.
    static const bool loaded = arrows.LoadBitmap(10043) != FALSE;
    if (!loaded)
        return;
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return;
    CBitmap* old = memory.SelectObject(&arrows);
    for (size_t i = 0; i < sum.trend.size(); ++i) {
        const int code = sum.trend[i];
        // The codes 1 to 6 pick 6-pixel columns from the bitmap; code 3, for example, starts at x
        // = 12.
        const int column = code >= 1 && code <= 6 ? (code - 1) * 6 : -1;
        dc.BitBlt(at.x + 7 * static_cast<int>(i), at.y, 6, 6, &memory, column, 0, SRCCOPY);
    }
    memory.SelectObject(old);
}

// Draws from the shared image list. IconAt repeats the same offsets, a start of 2 pixels and a
// step of 19, so a change here has to be made there too.
void CQKStatusBarWnd::PaintIcons(CDC& dc)
{
    if (m_rectIcons.IsRectEmpty())
        return;
    CImageList* images = GetPublicData()->m_pImageList;
    if (images) {
        WORD configuredDown = 0;
        const int connected = GetCommDataManager()->CountConnected(&configuredDown);
        int connection = 73;
        // While progress is under way the picture switches with each tenth: 0.42 gives 4, even, so
        // 72, and 0.57 gives 5, odd, so 71. Otherwise 104 stands for some configured connections
        // being down, and 73 for none being up.
        if (connected > 0) {
            if (m_fProgress > 0.0f && m_fProgress != 1.0f)
                connection = static_cast<int>(m_fProgress * 10) % 2 == 0 ? 72 : 71;
            else
                connection = configuredDown > 0 ? 104 : 71;
        }
        const int icons[3] = {connection, m_nBlinkState ? 77 : 35, 9};
        const int y = (m_rectIcons.bottom - 16) / 2;
        for (int i = 0; i < 3; ++i)
            images->Draw(&dc, icons[i], CPoint(m_rectIcons.left + 2 + 19 * i, y), ILD_TRANSPARENT);
    }
    ShadowFrame(dc, m_rectIcons);
}

void CQKStatusBarWnd::PaintClock(CDC& dc)
{
    CRect box = m_rectClock;
    CGdiObject* oldBrush = dc.SelectStockObject(WHITE_BRUSH);
    dc.Rectangle(&box);
    dc.SelectObject(oldBrush);
    // The grey part grows with the progress: 0.5 in a box 72 wide covers 36 pixels. A negative
    // progress skips the cut and leaves the whole box grey. The time is drawn afterwards, so it
    // stays readable on top.
    CRect grey = box;
    if (m_fProgress >= 0.0f)
        grey.right = grey.left + static_cast<int>(m_fProgress * static_cast<float>(box.Width()));
    if (grey.right > grey.left)
        dc.FillSolidRect(&grey, kProgressGrey);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.DrawText(m_clockText, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ShadowFrame(dc, box);
}

void CQKStatusBarWnd::OnTimer(UINT_PTR nIDEvent)
{
    // Timer messages can still arrive while the program shuts down, and the handlers below reach
    // for the active page and the ticker.
    if (CPageFrameBase::IsProgramClosing())
        return;
    switch (nIDEvent) {
    case kRotationTimer:
        RotateTicker();
        break;
    case kClockTimer:
        m_clockText = CTime::GetCurrentTime().Format("%H:%M:%S");
        // The connection state is read only when the icons are painted, so this tick is also what
        // makes a dropped connection show up within about a second.
        InvalidateRect(&m_rectIcons, FALSE);
        InvalidateRect(&m_rectClock, FALSE);
        FollowMarketClass();
        break;
    case kBlinkTimer:
        if (m_nBlink) {
            m_nBlinkState = !m_nBlinkState;
            // The alarm icon is the second of the icons, whichever of them
            // are shown: its own box is painted again.
            const CRect alarm(m_rectIcons.left + 2 + 19, m_rectIcons.top, m_rectIcons.left + 2 + 19 + 16,
                              m_rectIcons.bottom);
            InvalidateRect(&alarm, FALSE);
        }
        break;
    default:
        CWnd::OnTimer(nIDEvent);
    }
}

LRESULT CQKStatusBarWnd::OnCompileData(WPARAM wParam, LPARAM)
{
    // A wParam of zero starts the blinking and anything else ends it. Ending also resets
    // m_nBlinkState, so the icon does not stay stuck in its lit picture.
    if (wParam == 0) {
        m_nBlink = 1;
        SetTimer(kBlinkTimer, 500, nullptr);
    } else {
        m_nBlink = 0;
        m_nBlinkState = 0;
        KillTimer(kBlinkTimer);
        InvalidateRect(&m_rectIcons, TRUE);
    }
    return 0;
}

void CQKStatusBarWnd::SetProgress(float progress)
{
    // Repeated zeros are the idle case and would only cause needless repaints. A first zero after
    // another value still passes, to clear the grey.
    if (progress == 0.0f && m_fProgress == 0.0f)
        return;
    m_fProgress = progress;
    if (!::IsWindow(m_hWnd))
        return;
    // Progress shows in two places: the connection icon at the start of the icon box and the fill
    // of the clock.
    CRect third = m_rectIcons;
    third.right = third.left + m_rectIcons.Width() / 3;
    InvalidateRect(&third, FALSE);
    InvalidateRect(&m_rectClock, FALSE);
}

void CQKStatusBarWnd::ResetTickerTexts()
{
    for (int field = 0; field < 4; ++field) {
        const int base = field * 5;
        // The page is clamped because ApplyIndexSettings calls this while the current page may
        // still be -1, which would index outside the set.
        const IndexTickerSet::Entry& entry =
            m_ticker->At(std::clamp(m_ticker->m_nCurrentPage, 0, IndexTickerSet::kPages - 1), field);
        m_items[static_cast<size_t>(base)].text = " " + entry.stock.GetName();
        m_items[static_cast<size_t>(base + 1)].text = "     —";
        m_items[static_cast<size_t>(base + 2)].text = "    —";
        m_items[static_cast<size_t>(base + 2)].hasColor = 1;
        m_items[static_cast<size_t>(base + 3)].text = "   —%";
        m_items[static_cast<size_t>(base + 4)].text = "    —";
    }
    m_bItemsMade = true;
}

// The active page's menus follow the market class of its stock: a page
// turning from stocks to futures, say, puts up the futures menus.
void CQKStatusBarWnd::FollowMarketClass()
{
    static int lastClass = 0;
    CPageFrameBase* frame = GetActivePageFrame();
    const int marketClass = frame ? frame->CurrentMarketClass() : 0;
    // Called on each clock tick, so the menus are rebuilt only on a real change. A page without a
    // class is passed over and does not reset lastClass. A class other than 0 also proves that
    // frame is not null.
    if (marketClass == 0 || marketClass == lastClass)
        return;
    frame->ApplyFrameMenus(0);
    lastClass = marketClass;
}

void CQKStatusBarWnd::RotateTicker()
{
    int& page = m_ticker->m_nCurrentPage;
    // Starts over at page 0 after the last page, and also from -1, the value ApplyIndexSettings
    // leaves for the first tick.
    page = (page < 0 || page >= IndexTickerSet::kPages - 1) ? 0 : page + 1;
    for (int field = 0; field < IndexTickerSet::kFields; ++field)
        UpdateIndexTicker(&m_ticker->At(page, field).stock.m_code, nullptr);
}

std::vector<StockCode> CQKStatusBarWnd::TickerRequestCodes()
{
    // An empty first entry is taken to mean that nothing has been set up. Defaults that the stock
    // table does not know yet are skipped, and a later call tries again as long as the first entry
    // is still empty.
    if (m_ticker->At(0, 0).IsEmpty()) {
        // The second and fourth fields start with the same index.
        constexpr int kDefaultKeys[IndexTickerSet::kFields] = {18, 27, 16, 27};
        bool filled = false;
        for (int field = 0; field < IndexTickerSet::kFields; ++field) {
            if (const CStockInfo* stock = FindStockByKey(kDefaultKeys[field])) {
                m_ticker->At(0, field).stock.CopyFrom(stock);
                filled = true;
            }
        }
        if (filled && ::IsWindow(m_hWnd)) {
            ResetTickerTexts();
            Invalidate(FALSE);
        }
    }
    // The codes of all pages are collected, not just those of the page on view, so that a page has
    // its quotes when the rotation reaches it. An index entered twice appears twice.
    std::vector<StockCode> codes;
    for (int page = 0; page < IndexTickerSet::kPages; ++page)
        for (int field = 0; field < IndexTickerSet::kFields; ++field)
            if (const IndexTickerSet::Entry& entry = m_ticker->At(page, field); !entry.IsEmpty())
                codes.push_back(entry.stock.m_code);
    return codes;
}

// Stores a new quote, if one is given, in the stock's ticker entry and turns the entry into the
// five texts of its field. Stocks that are unknown or not in the ticker are ignored.
void CQKStatusBarWnd::UpdateIndexTicker(const StockCode* stock, const TickerQuote* quote)
{
    if (!stock || stock->m_wMarket == 0)
        return;
    CStockInfo* known = FindStockByCode(stock, FALSE);
    if (!known)
        return;
    if (!m_bItemsMade)
        ResetTickerTexts();
    int page = 0;
    int field = 0;
    if (!m_ticker->Find(*stock, page, field))
        return;
    IndexTickerSet::Entry& entry = m_ticker->At(page, field);
    if (quote)
        entry.quote = *quote;
    const TickerQuote& q = entry.quote;
    const uint16_t type = stock->m_wMarket;
    double unit = GetStockPriceUnit(stock);
    // Keeps a missing price unit from becoming a zero divisor in the lines below.
    if (unit < 1)
        unit = 1000;
    const int base = field * 5;
    auto item = [&](int offset) -> CString& { return m_items[static_cast<size_t>(base + offset)].text; };

    CString name = known->GetName();
    item(0) = name;
    CString format = "+%.2lf ";
    if ((type & 0xF000) == 0x8000) {
        double value = q.price / unit;
        // Fewer decimals as the value grows, to keep the text about equally long: 6.5 is shown as
        // 6.5000, 123.456 as 123.46 and 12345.6 as 12346.
        int decimals = value >= 10000 ? 0 : value >= 1000 ? 1 : value >= 100 ? 2 : value >= 10 ? 3 : 4;
        format.Format("+%%.%dlf ", decimals);
    }
    item(1).Format(format, q.price / unit);
    const int previous = known->m_nRefPrice;
    // Without a current price or a reference price there is nothing to compare. The change then
    // counts as 0, and the percentage does not divide by zero.
    const bool priced = q.price >= 1 && previous >= 1;
    const int change = priced ? q.price - previous : 0;
    // Only the size is printed; the plus holds the place for the sign set below. Example with a
    // unit of 1000: a price of 2970000 against 3000000 gives a change of 30.00 and 1.00%, and both
    // then get a minus.
    item(2).Format("+%.2lf", std::abs(change) / unit);
    item(3).Format("+%.2lf%%", priced ? std::abs(change) * 100.0 / previous : 0.0);
    if (IsIndexType(type))
        item(4).Format(" %.2lf亿", q.amount * 0.000001);
    else if ((type & 0xF000) == 0x1000 || (type & 0xF000) == 0x2000)
        item(4).Format(" %.2lf万", q.amount * 0.0001);
    else
        item(4) = " ";
    // All three texts begin with a plus, so position 0 can be overwritten safely. PaintTicker
    // reads this character to choose the colour.
    const char direction = change < 0 ? '-' : change == 0 ? '=' : '+';
    for (int offset : {1, 2, 3})
        item(offset).SetAt(0, direction);
    if (::IsWindow(m_hWnd))
        InvalidateRect(&m_rectTicker, FALSE);
}

void CQKStatusBarWnd::UpdateMarketBreadth(const BreadthRecord* first, const BreadthRecord* second)
{
    // Without both records the stored figures stay, and the bar is just painted again.
    if (!first || !second) {
        if (::IsWindow(m_hWnd))
            Invalidate();
        return;
    }
    const BreadthRecord* records[2] = {first, second};
    bool unchanged = true;
    for (int i = 0; i < 2; ++i) {
        const MarketSummary& sum = m_summaries[static_cast<size_t>(i)];
        // Only these three figures decide. If either record differs in one of them, both summaries
        // move on by one trend code, so the market that stood still gets a "no change" code.
        unchanged = unchanged && sum.w44 == records[i]->w44 && sum.w46 == records[i]->w46 && sum.w42 == records[i]->w42;
    }
    if (unchanged)
        return;
    for (int i = 0; i < 2; ++i) {
        MarketSummary& sum = m_summaries[static_cast<size_t>(i)];
        const BreadthRecord& r = *records[i];
        // The old figures must be saved before the next statement overwrites them. That assignment
        // copies the record part alone and leaves the trend history in place.
        sum.previousW44 = sum.w44;
        sum.previousW46 = sum.w46;
        static_cast<BreadthRecord&>(sum) = r;
        uint16_t code = 0;
        // When w42 is below w44 the code follows w46: 5 for a rise, 4 for a fall, 6 for no change.
        // Otherwise it follows w44 with 1, 2 and 3. Example: w42 = 40, w44 = 50 and w46 going from
        // 10 to 12 gives 5.
        if (r.w42 < r.w44)
            code = sum.previousW46 < r.w46 ? 5 : (r.w46 < sum.previousW46 ? 4 : 6);
        else
            code = sum.previousW44 < r.w44 ? 1 : (sum.previousW44 == r.w44 ? 3 : 2);
        // Drops the oldest code and puts the newest last, which is the rightmost arrow.
        std::rotate(sum.trend.begin(), sum.trend.begin() + 1, sum.trend.end());
        sum.trend.back() = code;
    }
    if (::IsWindow(m_hWnd))
        Invalidate();
}

int CQKStatusBarWnd::IconAt(CPoint point) const
{
    if (m_rectIcons.IsRectEmpty() || point.y < m_rectIcons.top || point.y >= m_rectIcons.bottom)
        return -1;
    for (int i = 0; i < 3; ++i) {
        // Each icon takes 16 pixels of its 19-pixel step, so the boxes start at 2, 21 and 40, and
        // a click in a gap between them hits nothing.
        const int left = m_rectIcons.left + 2 + 19 * i;
        if (point.x >= left && point.x < left + 16)
            return i;
    }
    return -1;
}

void CQKStatusBarWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    CPageFrameBase* frame = GetActivePageFrame();
    if (frame && m_rectTitle.PtInRect(point))
        return;
    switch (IconAt(point)) {
    case 0:
        ShowConnectMenu();
        return;
    case 1:
        if (frame)
            frame->SendMessage(WM_COMMAND, 30024, 0);  // 预警列表...
        return;
    case 2:
        // The information prompt list belongs to the information client.
        if (g_infoIconOpener)
            g_infoIconOpener(this);
        return;
    default:
        break;
    }
    // Clicks on the client title and the index names are swallowed.
    if (point.x < m_rectTicker.left)
        return;
    CWnd::OnLButtonDown(nFlags, point);
}

void CQKStatusBarWnd::ShowConnectMenu()
{
    CCommDataManager* comm = GetCommDataManager();
    CMenu menu;
    menu.CreatePopupMenu();
    // A false result means there is no menu to show.
    if (!comm->BuildConnectMenu(&menu, CString(), TRUE))
        return;
    CPageFrameBase* frame = GetActivePageFrame();
    // Both commands are carried out by the page frame, so without one they are greyed. The checks
    // for frame further down guard the same case.
    if (!frame) {
        menu.EnableMenuItem(CONNECT_MENU_SETTINGS, MF_BYCOMMAND | MF_GRAYED);
        menu.EnableMenuItem(CONNECT_MENU_RECONNECT_ALL, MF_BYCOMMAND | MF_GRAYED);
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    UINT command = 0;
    if (g_menuTracker) {
        // The owner-drawn popup shows the submenu of a one-item wrapper.
        CMenu wrapper;
        wrapper.CreateMenu();
        wrapper.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(menu.m_hMenu), "__");
        command = g_menuTracker(this, &wrapper, cursor.x, cursor.y, 0xE81);
        // The popup stays the caller's: taken out before the wrapper goes.
        wrapper.RemoveMenu(0, MF_BYPOSITION);
    } else {
        // TPM_RETURNCMD hands back the chosen command instead of posting it. As with the
        // owner-drawn popup, 0 means that nothing was chosen.
        command = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, cursor.x, cursor.y, this);
    }
    if (command == 0)
        return;
    if (command == CONNECT_MENU_DISCONNECT_ALL) {
        comm->SetKeepAliveTimer(FALSE, -1, FALSE);
        comm->ToggleChannel(-1, nullptr);
    } else if (command == CONNECT_MENU_SETTINGS) {
        if (frame)
            frame->SendMessage(WM_COMMAND, 30232, 0);  // 通讯设置...
    } else if (command == CONNECT_MENU_RECONNECT_ALL) {
        if (frame)
            frame->ReconnectAll();
    } else {
        // The low four bits of a channel's command are its index, so a command ending in
        // hexadecimal 5 means channel 5; the disconnect-all branch passes -1 instead. The text is
        // fetched while the menu still exists.
        CString text;
        menu.GetMenuString(command, text, MF_BYCOMMAND);
        comm->SetKeepAliveTimer(FALSE, static_cast<int>(command & 0xF), FALSE);
        comm->ToggleChannel(static_cast<int>(command & 0xF), &text);
    }
}

void CQKStatusBarWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (pPopupMenu)
        MenuXP_Prepare(this, pPopupMenu->m_hMenu, HasMenuXPProp(this));
}

void CQKStatusBarWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    MenuXP_MeasureItem(lpMeasureItemStruct);
}

void CQKStatusBarWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (!MenuXP_DrawItem(lpDrawItemStruct, m_hWnd))
        CWnd::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

LRESULT CQKStatusBarWnd::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)
{
    // Windows cannot match access keys in owner-drawn items, as it does not know their text, so
    // those menus are searched by MenuXP. Other menus keep the default handling.
    if (pMenu && IsOwnerDrawMenu(pMenu->m_hMenu))
        return MenuXP_MenuChar(pMenu->m_hMenu, nChar, nFlags);
    return CWnd::OnMenuChar(nChar, nFlags, pMenu);
}

int CQKStatusBarWnd::FieldAt(CPoint point) const
{
    if (!m_rectTicker.PtInRect(point))
        return -1;
    // The first field end to the right of the point decides. Hidden fields share the end of the
    // last drawn field, so that field is met first and they are not returned.
    for (int field = 0; field < IndexTickerSet::kFields; ++field) {
        if (point.x < m_boundaries[static_cast<size_t>(field)])
            return field;
    }
    return -1;
}

// Finds the entry whose text a field is showing, which may belong to an earlier page because
// RotateTicker leaves a field alone when its new entry is empty. With page 2 empty and page 1
// filled, page 1's entry is returned. A current page of -1, before the first tick, gives null.
const IndexTickerSet::Entry* CQKStatusBarWnd::ShownEntry(int field)
{
    const int current = m_ticker->m_nCurrentPage;
    if (field < 0 || current < 0 || current >= IndexTickerSet::kPages)
        return nullptr;
    for (int page = current; page >= 0; --page) {
        const IndexTickerSet::Entry& entry = m_ticker->At(page, field);
        if (!entry.IsEmpty())
            return &entry;
    }
    return nullptr;
}

void CQKStatusBarWnd::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    const IndexTickerSet::Entry* entry = GetActivePageFrame() ? ShownEntry(FieldAt(point)) : nullptr;
    if (!entry) {
        CWnd::OnLButtonDblClk(nFlags, point);
        return;
    }
    // The index's chart: the technical-analysis page switched to it.
    const StockCode code = entry->stock.m_code;
    CPageFrameBase* chart = OpenPageByTemplateId(-1, TRUE);
    if (!chart)
        return;
    DragDataRecord record{};
    record.Reset();
    record.SetStock(&code);
    tidemark::window::SendPayload<drag::SelectStock>(chart->m_hWnd, CompileDragDataMessage(), &record);
}

INT_PTR CQKStatusBarWnd::RunIndexDialog(IndexDialogValues& values)
{
    CDlgIndexUserDef dialog(*m_ticker, this);
    // The dialog writes the interval to this local through the pointer. The results go into values
    // only after OK, so cancelling leaves the caller's values as they were.
    int seconds = values.seconds;
    dialog.m_pInterval = &seconds;
    dialog.m_nShowThird = values.showThird;
    dialog.m_nShowFourth = values.showFourth;
    if (dialog.DoModal() != IDOK)
        return IDCANCEL;
    values.seconds = seconds;
    values.showThird = static_cast<uint8_t>(dialog.m_nShowThird != 0);
    values.showFourth = static_cast<uint8_t>(dialog.m_nShowFourth != 0);
    return IDOK;
}

BOOL CQKStatusBarWnd::EditIndexSettings()
{
    IndexDialogValues values;
    // The dialog works in whole seconds: an interval of 2500 is offered as 2, and confirming it
    // stores 2000.
    values.seconds = m_ticker->m_nIntervalMs / 1000;
    values.showThird = m_ticker->m_bShowThird;
    values.showFourth = m_ticker->m_bShowFourth;
    if (RunIndexDialog(values) != IDOK)
        return FALSE;
    ApplyIndexSettings(values);
    return TRUE;
}

void CQKStatusBarWnd::OnRButtonDown(UINT nFlags, CPoint point)
{
    if (m_rectTicker.PtInRect(point))
        EditIndexSettings();
    CWnd::OnRButtonDown(nFlags, point);
}

void CQKStatusBarWnd::ApplyIndexSettings(const IndexDialogValues& values)
{
    // The old timer has to go first, since an interval of 0 sets no new one and the pages would
    // otherwise keep turning.
    KillTimer(kRotationTimer);
    m_ticker->m_nIntervalMs = std::max(values.seconds, 0) * 1000;
    m_ticker->m_bShowThird = values.showThird;
    m_ticker->m_bShowFourth = values.showFourth;
    // The rotation starts over at the first page on its next tick.
    m_ticker->m_nCurrentPage = -1;
    if (m_ticker->m_nIntervalMs > 0)
        SetTimer(kRotationTimer, static_cast<UINT>(m_ticker->m_nIntervalMs), nullptr);
    else
        m_ticker->m_nCurrentPage = 0;
    // The user has now confirmed settings, so the file may be overwritten, both here and later in
    // OnDestroy.
    m_ticker->m_bDamagedSource = false;
    m_ticker->Save(GetIndexTickerPath());
    // Returns the fields to dashes, since they may still show indexes that were just replaced. The
    // quote request at the end brings the figures back.
    ResetTickerTexts();
    RecalcLayout(TRUE);
    Invalidate(FALSE);
    const int serial = NextRequestSerial(1);
    if (CPageFrameBase* frame = GetActivePageFrame())
        frame->RequestMarketQuotes(serial);
}

void CQKStatusBarWnd::ShowIconTip(CPoint screen, const CString& caption, const CString& text)
{
    ShowDataTip(screen.x, screen.y, caption, text, 0x52000000, this, FALSE);
}

void CQKStatusBarWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    CWnd::OnMouseMove(nFlags, point);
    // Index fields have no tip, and a position outside the icons ends the work at the next check.
    if (FieldAt(point) >= 0)
        return;
    const int icon = IconAt(point);
    if (icon < 0)
        return;
    CString caption;
    CString text;
    switch (icon) {
    case 0:
        caption = "连接/断开";
        GetCommDataManager()->GetStatusText(text);
        break;
    case 1:
        caption = "预警";
        text = "鼠标单击图标，打开当前预警信息。";
        break;
    default:
        caption = "信息提示";
        text = "鼠标单击图标，打开信息提示列表。";
        break;
    }
    // Just above the icon.
    CPoint anchor(m_rectIcons.left + 2 + 19 * icon, m_rectIcons.top - 1);
    // The icon offsets are client coordinates, while the tip is placed on the screen.
    ClientToScreen(&anchor);
    ShowIconTip(anchor, caption, text);
}
