/*
 * Runs the ticker windows, docked or floating, which share one settings record, column list, font
 * and image list. New content goes through BuildItems, which collects the lines, and then
 * LayoutTickerItems, which measures them and draws them all into one long strip bitmap. After that
 * the timer and dragging only change an offset into the strip, and OnPaint copies the visible
 * part. Quote answers redraw single lines inside the strip. The main window is asked by message
 * for stocks, price units and decimals.
 */
#include "info/views/DynNewsWnd.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/RequestGrouping.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/BlockTree.h"
#include "grid/columns/ColumnCatalogue.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/ScollSetSheet.h"
#include "platform/base/Time.h"
#include "platform/controls/Menu.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "controls/PymButton.h"

namespace {

constexpr UINT kMenuResource = 115;
constexpr int kCaptionHeight = 20;
constexpr int kButtonWidth = 17;
constexpr int kMinimumFloatingWidth = 300;
constexpr COLORREF kImageMask = RGB(0, 0x80, 0x80);  // 0x00808000
constexpr UINT kAnnouncementFileAnswer = 0x0505;
// Codes sent to the main window with RWM_COMPILE_DATA. They are a separate set from the codes
// OnCompileData receives under the same message: 1 asks the host to choose a block, while 1
// received here opens the menu.
constexpr WPARAM kHostChooseBlock = 1;
constexpr WPARAM kHostQuotesChanged = 43;
constexpr WPARAM kHostBlockStocks = 80;
constexpr WPARAM kHostPriceUnit = 0x10002;
constexpr WPARAM kHostDecimals = 0x10003;

// State common to all tickers. `windows` owns them and `windowList` holds the same pointers for
// callers, so both lists must change together. `moving` is cleared while the pointer rests on a
// line. `armed` remembers the first of two clicks when a single click does not open.
struct Shared {
    DynNewsSettings settings{};
    bool loaded = false;
    std::vector<int> columns;
    std::unique_ptr<CFont> font;
    std::unique_ptr<CImageList> images;
    bool imagesMade = false;
    std::vector<std::unique_ptr<DynNewsWnd>> windows;
    std::vector<DynNewsWnd*> windowList;
    CWnd* mainWindow = nullptr;
    CWnd* dockedParent = nullptr;
    std::unique_ptr<CWnd> hiddenOwner;
    DynNewsCaptionPainter painter;
    bool moving = true;
    bool armed = false;
};

Shared& S()
{
    static Shared shared;
    return shared;
}

// Also accepts a null pointer, so callers can pass shared windows that were never set.
bool IsLive(const CWnd* window) { return window && window->m_hWnd && ::IsWindow(window->m_hWnd); }

void EnsureSettings()
{
    Shared& s = S();
    if (s.loaded)
        return;
    s.loaded = true;
    // The defaults go in first because the load changes nothing when the profile holds no usable
    // value.
    ResetDynNewsSettings(s.settings);
    LoadDynNewsSettings(AfxGetApp(), s.settings);
}

// Null when the font could not be made; callers then leave the device context's own font selected.
CFont* SharedFont() { return S().font ? S().font.get() : nullptr; }

// The size of one "A" is the unit for column widths and line heights. If measuring fails, 7 x 14
// keeps both from becoming zero.
CSize MeasureA(CDC& dc)
{
    const CSize size = dc.GetTextExtent("A", 1);
    return size.cx > 0 ? size : CSize(7, 14);
}

// A value drawn by the colour of its mark: rises red, falls green.
void DrawQuoteCellText(CDC& dc, const CString& text, CRect cell, COLORREF plain, UINT format)
{
    CString shown = text;
    COLORREF colour = plain;
    if (!shown.IsEmpty()) {
        // The mark picks the colour, and a '+' or blank is then cut off. "+1.25" shows as 1.25 in
        // red, "-0.30" keeps its minus and is green, " 12.50" shows as 12.50 in the plain colour,
        // and the placeholder " -" shows as a plain "-".
        const char mark = shown.GetString()[0];
        if (mark == '+')
            colour = RGB(255, 0, 0);
        else if (mark == '-' && shown != " -" && shown.GetLength() > 1)
            colour = RGB(0, 192, 0);
        if (mark == '+' || mark == ' ')
            shown = shown.Mid(1);
    }
    dc.SetTextColor(colour);
    dc.DrawText(shown, &cell, format);
}

// The height the floating window's caption and borders take.
int FrameHeight(CWnd& wnd)
{
    CRect window;
    wnd.GetWindowRect(&window);
    CRect client;
    wnd.GetClientRect(&client);
    return window.Height() - client.Height();
}

}  // namespace

BEGIN_MESSAGE_MAP(DynNewsWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_SIZING()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
END_MESSAGE_MAP()

DynNewsSettings& DynNewsWnd::Settings()
{
    EnsureSettings();
    return S().settings;
}

std::vector<int>& DynNewsWnd::Columns() { return S().columns; }

const std::vector<DynNewsWnd*>& DynNewsWnd::Windows() { return S().windowList; }

BOOL DynNewsWnd::Save() { return SaveDynNewsSettings(AfxGetApp(), Settings(), S().columns); }

// The old font is replaced only once the new one exists; on failure the shared font is dropped.
// Strips already drawn keep their look until they are laid out again.
BOOL DynNewsWnd::RecreateFont()
{
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(&Settings().font)) {
        S().font.reset();
        return FALSE;
    }
    S().font = std::move(font);
    return TRUE;
}

DynNewsWnd::DynNewsWnd()
{
    Shared& s = S();
    DynNewsSettings& settings = Settings();
    settings.step = 3;
    if (!s.font)
        RecreateFont();
    if (!s.imagesMade) {
        // Set before the attempt, so a failed load is not repeated for each new ticker. Without
        // the list, MeasureItem and DrawItem both leave out the room for an image.
        s.imagesMade = true;
        auto images = std::make_unique<CImageList>();
        if (images->Create(28601, 16, 1, kImageMask))
            s.images = std::move(images);
    }
    // An empty first slot means that no columns are stored. The defaults are written into the
    // record first, so the shared vector is read from the record in either case.
    if (settings.columns[0] == '\0')
        WriteDynNewsColumns(settings, DefaultDynNewsColumns());
    s.columns = ReadDynNewsColumns(settings);
}

DynNewsWnd::~DynNewsWnd()
{
    // Destroying the window here, while this class's members still exist, lets OnDestroy run and
    // save the pending announcements.
    if (IsLive(this))
        DestroyWindow();
}

bool DynNewsWnd::IsFloating() const { return Settings().Has(DYNNEWS_FLOATING); }

int DynNewsWnd::LineHeight()
{
    if (!IsLive(this))
        return 22;
    CClientDC dc(this);
    CFont* old = SharedFont() ? dc.SelectObject(SharedFont()) : nullptr;
    const int height = MeasureA(dc).cy + 8;
    if (old)
        dc.SelectObject(old);
    return height;
}

BOOL DynNewsWnd::CreateTickerWindow(CWnd* dockedParent)
{
    const DynNewsSettings& settings = Settings();
    CRect rect(settings.floatRect[0], settings.floatRect[1], settings.floatRect[2], settings.floatRect[3]);
    if (rect.IsRectEmpty())
        rect = CRect(0, 0, 300, 26);
    // Without a live parent the ticker becomes a popup even when the floating flag is off, since a
    // child window needs a parent.
    if (IsFloating() || !IsLive(dockedParent)) {
        Shared& s = S();
        // The popup is owned by this hidden window and not by the main window, because the system
        // hides owned windows when their owner is minimised. The owner is made once and shared by
        // later popups.
        if (!IsLive(s.hiddenOwner.get())) {
            s.hiddenOwner = std::make_unique<CWnd>();
            s.hiddenOwner->CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
        }
        // Created without WS_VISIBLE: CreateDynNewsWnd and ToggleFloating show the popup after
        // they have placed it.
        return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, "", WS_POPUP | WS_THICKFRAME | WS_CLIPCHILDREN,
                        rect, s.hiddenOwner.get(), 0);
    }
    return Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, dockedParent, 0);
}

int DynNewsWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_button = std::make_unique<CPymButton>();
    m_button->SetBitmaps(10105, 0);
    m_button->SetBorderStyle(CPymButton::kBorderFlat);
    if (m_button->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(1, 0, 16, 16), this, kButtonId))
        m_button->SetTooltipText("操作");
    return 0;
}

void DynNewsWnd::OnDestroy()
{
    StopTimer();
    // ToggleFloating destroys and creates the window again. Saving here lets BuildItems load the
    // same announcements back from the file.
    FlushPendingAnnouncements(DynNewsAnnouncementsPath().GetString(), m_pending, true);
    if (m_button && IsLive(m_button.get()))
        m_button->DestroyWindow();
    CWnd::OnDestroy();
}

// A period of 0 starts nothing, which is how scrolling is switched off. Setting a timer with an id
// already in use replaces the old timer, so repeated starts do not add up.
void DynNewsWnd::StartTimer()
{
    const int32_t period = Settings().period;
    if (period > 0 && IsLive(this))
        m_timer = SetTimer(kScrollTimer, static_cast<UINT>(period), nullptr);
}

void DynNewsWnd::StopTimer()
{
    if (m_timer && IsLive(this))
        KillTimer(kScrollTimer);
    // A non-zero m_timer is the mark of a running ticker that layout, press and quote handling
    // test, so it is cleared even when the window is already gone.
    m_timer = 0;
}

// Sent, not posted: the host has finished with `data` when this returns, so callers may pass the
// address of a local variable.
void DynNewsWnd::NotifyHost(WPARAM code, LPARAM data)
{
    if (CWnd* main = S().mainWindow; IsLive(main))
        main->SendMessage(RWM_COMPILE_DATA, code, data);
}

void DynNewsWnd::BuildItems()
{
    const DynNewsSettings& settings = Settings();
    // Announcement lines point at records in m_pending, so the old lines go before anything below
    // can refill that list.
    m_items.clear();
    if (settings.Has(DYNNEWS_NEWS))
        AppendNewsItems((GetFolderPath(FOLDER_SETTING) + "dynnews.ini").GetString(), m_items);
    m_requestStocks.RemoveAll();
    if (settings.Has(DYNNEWS_QUOTES)) {
        m_requestBlock = settings.BlockName();
        // The host fills m_requestStocks through this record during the call. The same list later
        // supplies the codes for the quote request in OnCompileData.
        HostBlockRecord request{m_requestBlock, &m_requestStocks};
        NotifyHost(kHostBlockStocks, reinterpret_cast<LPARAM>(&request));
        AppendQuoteItems(m_requestStocks, S().columns, m_items);
    } else {
        m_requestBlock.Empty();
    }
    if (settings.Has(DYNNEWS_ANNOUNCEMENTS)) {
        // The file is read only when nothing is pending, so announcements received since then are
        // not replaced by a reload.
        if (m_pending.empty())
            LoadPendingAnnouncements(DynNewsAnnouncementsPath().GetString(), DYNNEWS_NEWEST_ANNOUNCEMENTS, m_pending);
        AppendAnnouncementItems(m_pending, m_items);
    }
}

// Sets the line's rectangle in strip coordinates, starting at the top left of `base`. Its width
// must match what DrawItem uses up, or the cells no longer fit.
void DynNewsWnd::MeasureItem(CDC& dc, DynNewsItem& item, const CRect& base)
{
    item.rect = base;
    const CSize a = MeasureA(dc);
    if (item.HasValues()) {
        // Each column gets ten "A" widths. With 7 columns and an "A" of 7 pixels that is 490, and
        // with the extra 1 and the 16 for the image 507.
        item.rect.right = item.rect.left + a.cx * static_cast<int>(S().columns.size()) * 10;
        item.rect.bottom = item.rect.top + a.cy;
    } else {
        dc.DrawText(item.text, &item.rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    item.rect.right += 1;
    if (item.image >= 0 && S().images)
        item.rect.right += 16;
}

void DynNewsWnd::DrawItem(CDC& dc, const DynNewsItem& item)
{
    const DynNewsSettings& settings = Settings();
    CRect r = item.rect;
    if (item.image >= 0 && S().images) {
        S().images->Draw(&dc, item.image, CPoint(r.left, r.top + (r.Height() - 16) / 2), ILD_TRANSPARENT);
        // Takes off the same 17 pixels that MeasureItem added. For the line of 507 this leaves
        // 490, or 70 for each of 7 cells.
        r.left += 16 + 1;
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(settings.textColor);
    const UINT lineFormat = settings.IsMultiLine() ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
    if (!item.HasValues()) {
        dc.DrawText(item.text, &r, item.extraFlags | lineFormat | DT_NOPREFIX);
        return;
    }
    const std::vector<int>& columns = S().columns;
    const int cells = std::max<int>(1, static_cast<int>(columns.size()));
    const int width = r.Width() / cells;
    for (int i = 0; i < cells; ++i) {
        CRect cell(r.left + i * width, r.top, r.left + (i + 1) * width, r.bottom);
        // The first cell shows the line's own text whatever id heads the list, so the name column
        // belongs at the front.
        if (i == 0) {
            dc.SetTextColor(settings.textColor);
            dc.DrawText(item.text, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            continue;
        }
        const auto found = item.values.find(columns[static_cast<size_t>(i)]);
        DrawQuoteCellText(dc, found != item.values.end() ? found->second : CString(" -"), cell, settings.textColor,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

// Measures all lines, redraws the whole strip and places the offset just after line `keep`; -1
// puts the strip at its start. Everything is done again on each call, so quote updates use the
// cheaper path in TakeQuotes.
void DynNewsWnd::LayoutTickerItems(int keep)
{
    if (!IsLive(this))
        return;
    // Must be read before StopTimer clears m_timer, because it decides at the end whether the
    // timer starts again.
    const bool ran = m_timer != 0;
    StopTimer();
    const DynNewsSettings& settings = Settings();
    const bool multi = settings.IsMultiLine();
    CRect base = m_client;
    if (multi)
        base.bottom = 5000;
    else
        base.right = 5000;

    CClientDC dc(this);
    CFont* old = SharedFont() ? dc.SelectObject(SharedFont()) : nullptr;
    for (size_t i = 0; i < m_items.size(); ++i) {
        DynNewsItem& item = *m_items[i];
        MeasureItem(dc, item, base);
        if (multi)
            base.top = item.rect.bottom + settings.gap;
        else
            base.left = item.rect.right + settings.gap;
    }
    // The strip's length is its length up to and with the last item.
    m_total = OffsetAfter(static_cast<int>(m_items.size()) - 1);
    m_offset = OffsetAfter(keep);

    const int clientWidth = std::max(1, m_client.Width());
    const int clientHeight = std::max(1, m_client.Height());
    m_stripSize = multi ? CSize(clientWidth, std::max(1, m_total)) : CSize(std::max(1, m_total), clientHeight);
    m_verticalOffset = 0;
    // Lines are drawn at the top of the strip and the strip is shifted when painted. A client
    // height of 26 with a text 14 high gives (26 - 14) / 2 = 6 pixels.
    if (!multi && !m_items.empty())
        m_verticalOffset = static_cast<int16_t>((clientHeight + m_client.top - m_items.back()->rect.bottom) / 2);
    m_strip.DeleteObject();
    m_strip.CreateCompatibleBitmap(&dc, m_stripSize.cx, m_stripSize.cy);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* oldBitmap = memory.SelectObject(&m_strip);
    CFont* oldFont = SharedFont() ? memory.SelectObject(SharedFont()) : nullptr;
    memory.FillSolidRect(0, 0, m_stripSize.cx, m_stripSize.cy, settings.backColor);
    for (const auto& item : m_items)
        DrawItem(memory, *item);
    if (oldFont)
        memory.SelectObject(oldFont);
    // A bitmap can be selected into only one device context at a time. It is released here because
    // OnPaint and TakeQuotes select the same strip.
    memory.SelectObject(oldBitmap);
    if (old)
        dc.SelectObject(old);
    // Remembers what the strip was drawn for, so that StripServesClient can tell whether a later
    // size still fits it.
    m_laidOut = m_client;
    m_laidOutSettings = settings;
    m_laidOutColumns = S().columns;
    // The strip scrolls from its first layout on; only a press that holds
    // it keeps it still.
    if (ran || !m_pressed)
        StartTimer();
    Invalidate();
}

int DynNewsWnd::OffsetAfter(int keep) const
{
    if (keep < 0 || keep >= static_cast<int>(m_items.size()))
        return 0;
    const DynNewsSettings& settings = Settings();
    const bool multi = settings.IsMultiLine();
    int total = 0;
    for (size_t i = 0; i <= static_cast<size_t>(keep); ++i) {
        const CRect& rect = m_items[i]->rect;
        total += multi ? rect.bottom + settings.gap - rect.top : rect.right + settings.gap - rect.left;
        // The last line gets 20 pixels more. In a floating multi-line window the lines start below
        // the caption, at 20, so this also keeps the last one inside the bitmap: a single line
        // from 20 to 34 with a gap of 5 gives 14 + 5 + 20 = 39.
        if (i + 1 == m_items.size())
            total += 20;
    }
    return total;
}

bool DynNewsWnd::StripServesClient() const
{
    // Colours, font, gap and mode as drawn (a changed font is drawn at the
    // next sizing, as before).
    if (!m_strip.m_hObject || m_laidOut.IsRectEmpty() ||
        std::memcmp(&m_laidOutSettings, &Settings(), sizeof(DynNewsSettings)) != 0 || m_laidOutColumns != S().columns)
        return false;
    if (m_laidOutSettings.IsMultiLine())
        return m_laidOut == m_client;  // lines wrap at the client's width
    // One line measures its items from the client's left and top and is as
    // high as the client: its width only shows more or less of the strip.
    return m_laidOut.left == m_client.left && m_laidOut.top == m_client.top &&
           m_laidOut.Height() == m_client.Height();
}

void DynNewsWnd::Refresh(WPARAM, LPARAM)
{
    BuildItems();
    LayoutTickerItems(-1);
}

TickerView DynNewsWnd::View() const
{
    TickerView view;
    view.offset = m_offset;
    view.total = m_total;
    view.client = m_client;
    view.multiLine = Settings().IsMultiLine();
    view.floating = IsFloating();
    view.gap = Settings().gap;
    return view;
}

// Probes near the top in the middle of the client area. A miss gives -1, which sends the strip
// back to its start.
int DynNewsWnd::ItemKeptInView()
{
    return TickerHitTest(m_items, View(), CPoint(m_client.left + m_client.Width() / 2, m_client.top + 3));
}

// The area that moves a floating window: the caption bar without the button in multi-line mode, a
// 30 x 30 corner at the left in single-line mode. A docked ticker has none.
bool DynNewsWnd::InCaption(CPoint point) const
{
    if (!IsFloating())
        return false;
    CRect client;
    GetClientRect(&client);
    if (Settings().IsMultiLine())
        return CRect(client.left, client.top, client.right - kButtonWidth, client.top + kCaptionHeight).PtInRect(point);
    return CRect(client.left, client.top, client.left + 30, client.top + 30).PtInRect(point);
}

void DynNewsWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    CRect client;
    GetClientRect(&client);
    // m_client is the part where the strip shows. The caption is taken off the top in floating
    // multi-line mode; in all other modes the button's 17 pixels come off the right.
    m_client = client;
    if (IsFloating() && Settings().IsMultiLine()) {
        m_client.top += kCaptionHeight;
        if (m_button && IsLive(m_button.get()))
            m_button->MoveWindow(client.right - kButtonWidth, client.top, kButtonWidth, kCaptionHeight);
    } else {
        m_client.right -= kButtonWidth;
        if (m_button && IsLive(m_button.get()))
            m_button->MoveWindow(client.right - kButtonWidth, client.top, kButtonWidth, client.Height());
    }
    // Taken before any layout, because the hit test depends on the current rectangles and offset.
    const int keep = ItemKeptInView();
    // The frame's bars are placed several times while it comes up, each
    // time sizing the ticker: a size the strip still serves keeps it.
    if (StripServesClient()) {
        m_offset = OffsetAfter(keep);
        Invalidate();
        return;
    }
    LayoutTickerItems(keep);
}

void DynNewsWnd::OnSizing(UINT nSide, LPRECT rect)
{
    CWnd::OnSizing(nSide, rect);
    if (!IsFloating() || !rect)
        return;
    // The system passes the outer window rectangle, so the frame is taken off before the line
    // height is compared and added back afterwards. With a line of 22 and a frame of 16, a
    // single-line window is held at 38.
    const int frame = FrameHeight(*this);
    const int line = LineHeight();
    int height = rect->bottom - rect->top - frame;
    height = Settings().IsMultiLine() ? std::max(height, line) : line;
    rect->bottom = rect->top + height + frame;
    if (rect->right - rect->left < kMinimumFloatingWidth)
        rect->right = rect->left + kMinimumFloatingWidth;
}

void DynNewsWnd::OnWindowPosChanged(WINDOWPOS* pos)
{
    CWnd::OnWindowPosChanged(pos);
    if (!IsFloating() || !IsLive(this))
        return;
    CRect window;
    GetWindowRect(&window);
    DynNewsSettings& settings = Settings();
    // Only the shared record changes here; the position reaches the profile with the next Save.
    settings.floatRect[0] = window.left;
    settings.floatRect[1] = window.top;
    settings.floatRect[2] = window.right;
    settings.floatRect[3] = window.bottom;
}

// OnPaint covers the whole client area from an off-screen canvas, so erasing first would only add
// flicker.
BOOL DynNewsWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void DynNewsWnd::OnPaint()
{
    CPaintDC dc(this);
    const DynNewsSettings& settings = Settings();
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&dc, std::max(1, client.Width()), std::max(1, client.Height()));
    CBitmap* oldCanvas = memory.SelectObject(&canvas);
    memory.FillSolidRect(&client, settings.backColor);

    const bool multi = settings.IsMultiLine();
    if (IsFloating() && multi && S().painter) {
        const CRect strip(client.left, client.top, client.right - kButtonWidth + 1, client.top + kCaptionHeight);
        memory.FillSolidRect(&strip, ::GetSysColor(COLOR_BTNFACE));
        S().painter(&memory, strip, 1);
    }
    // A ticker without lines has a total of 0 and shows only the background.
    if (m_strip.GetSafeHandle() && m_total > 0) {
        CDC source;
        source.CreateCompatibleDC(&dc);
        CBitmap* oldStrip = source.SelectObject(&m_strip);
        if (multi) {
            for (const StripPiece& piece : VisibleStripPieces(m_offset, m_total, m_client.Height()))
                memory.BitBlt(m_client.left, m_client.top + piece.to, m_client.Width(), piece.length, &source, 0,
                              piece.from, SRCCOPY);
        } else {
            // At offset 250 of a strip of 300, a client 100 wide gets strip pixels 250 to 299 at
            // its left and pixels 0 to 49 right after them.
            for (const StripPiece& piece : VisibleStripPieces(m_offset, m_total, m_client.Width()))
                memory.BitBlt(m_client.left + piece.to, m_verticalOffset, piece.length, m_client.Height(), &source,
                              piece.from, 0, SRCCOPY);
        }
        source.SelectObject(oldStrip);
    }
    if (IsFloating() && !multi) {
        if (HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(10111) : nullptr)
            ::DrawIconEx(memory.GetSafeHdc(), 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
    }
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldCanvas);
}

// Moves the strip by one step, then looks for a line under the pointer. The result is kept in
// `moving`, which is read on a later tick, so a strip stops after the tick that finds the pointer
// on a line.
void DynNewsWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kScrollTimer) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    Shared& s = S();
    const DynNewsSettings& settings = Settings();
    if (!IsWindowVisible())
        return;
    if (s.moving)
        m_offset = AdvanceTickerOffset(m_offset, settings.step, m_total, settings.direction);
    CPoint screen;
    ::GetCursorPos(&screen);
    CPoint point = screen;
    ScreenToClient(&point);
    bool resting = false;
    // WindowFromPoint rules out a pointer that is over another window lying on top of the ticker.
    if (m_client.PtInRect(point) && ::WindowFromPoint(screen) == m_hWnd && !InCaption(point)) {
        const int index = TickerHitTest(m_items, View(), point);
        resting = index >= 0;
        ::SetCursor(::LoadCursor(nullptr, resting ? IDC_HAND : IDC_ARROW));
        s.moving = !resting;
    } else {
        s.moving = true;
    }
    if (!resting)
        InvalidateRect(&m_client, FALSE);
}

void DynNewsWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    if (InCaption(point))
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
    if (m_pressed && (nFlags & MK_LBUTTON) && Settings().dragScroll) {
        const bool multi = Settings().IsMultiLine();
        m_offset = DragTickerOffset(m_anchor, multi ? point.y : point.x, m_total);
        Invalidate();
        UpdateWindow();
    }
    CWnd::OnMouseMove(nFlags, point);
}

void DynNewsWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Acting as a press on a title bar hands the move to the system. m_pressed stays false, so a
    // button release that still arrives opens nothing.
    if (InCaption(point)) {
        ::PostMessageA(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
        return;
    }
    const DynNewsSettings& settings = Settings();
    m_pressTime = ::GetTickCount();
    m_pressPoint = point;
    // Kept because drag mode stops the timer below; OnLButtonUp starts it again only if it was
    // running.
    m_timerRanAtPress = m_timer != 0;
    m_anchor = 0;
    if (settings.dragScroll) {
        StopTimer();
        if (settings.IsMultiLine() && m_total > m_client.Height())
            m_anchor = point.y + m_offset;
        else if (m_total > m_client.Width())
            m_anchor = point.x + m_offset;
        Invalidate();
    }
    m_pressed = true;
    // With the mouse captured, the release arrives here even when the pointer has left the window.
    SetCapture();
    CWnd::OnLButtonDown(nFlags, point);
}

void DynNewsWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_pressed) {
        CWnd::OnLButtonUp(nFlags, point);
        return;
    }
    // Cleared before the line is opened, so that a layout done in the meantime may start the
    // timer.
    m_pressed = false;
    Shared& s = S();
    const DynNewsSettings& settings = Settings();
    bool open = true;
    // In two-click mode the first release only arms and the next one opens, then the cycle starts
    // over.
    if (!settings.singleClick && !s.armed) {
        s.armed = true;
        open = false;
    } else {
        s.armed = false;
    }
    // With drag scrolling on, a press held for 100 ms or more counts as a drag and opens nothing.
    if (open && settings.dragScroll && ::GetTickCount() - m_pressTime >= 100)
        open = false;
    if (open)
        OpenItem(TickerHitTest(m_items, View(), point));
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The window may be gone after opening a line, or a layout may already have started the timer,
    // so both are checked.
    if (m_timerRanAtPress && IsLive(this) && !m_timer)
        StartTimer();
    // The strip goes on in the direction in which it was pulled. A press at x = 200 released at
    // 150 moved towards later lines, so it runs forward; released at 260 it runs backward.
    if (IsLive(this) && point != m_pressPoint) {
        DynNewsSettings& changed = Settings();
        if (changed.IsMultiLine())
            changed.direction = point.y > m_pressPoint.y ? DYNNEWS_BACKWARD : DYNNEWS_FORWARD;
        else
            changed.direction = point.x >= m_pressPoint.x ? DYNNEWS_BACKWARD : DYNNEWS_FORWARD;
    }
}

void DynNewsWnd::OnRButtonDown(UINT, CPoint) { ShowContextMenu(); }

BOOL DynNewsWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kButtonId) {
        ShowContextMenu();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

// What happens depends on the line: announcements go to the information browser, quote lines
// select their stock in the main window, and news lines send their link. An index of -1, from a
// click between lines, does nothing.
void DynNewsWnd::OpenItem(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    const DynNewsItem& item = *m_items[static_cast<size_t>(index)];
    CWnd* main = S().mainWindow;
    if (!IsLive(main))
        return;
    if (item.kind == DYNNEWS_KIND_ANNOUNCEMENT) {
        if (item.record)
            OpenAnnouncement(*item.record);
        return;
    }
    DragDataRecord record;
    record.Reset();
    if (item.stock) {
        record.SetStock(&item.stock->m_code);
        // A floating ticker can be used while the main window is minimised or behind others, so
        // that window is brought forward before the stock is selected.
        if (IsFloating()) {
            if (main->IsIconic())
                main->ShowWindow(SW_RESTORE);
            main->SetForegroundWindow();
        }
        tidemark::window::SendPayload<drag::SelectStock>(main->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
        return;
    }
    // A link naming an in-process action ("#number[#argument]"): the program
    // binds no action to any number.
    if (item.link.IsEmpty() || item.link.GetString()[0] == '#')
        return;
    record.SetText(item.link.Left(255));
    tidemark::window::SendPayload<drag::OpenLink>(main->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
}

// An announcement opens in the information browser on its record, with
// the kept announcements to page through; the record alone when the file
// holds none.
void DynNewsWnd::OpenAnnouncement(const InfoRecord& record)
{
    const CString path = DynNewsAnnouncementsPath();
    const std::vector<InfoRecord> kept = LoadInfoRecordFile(path.GetString());
    // Records have no key of their own here, so the clicked one is found by comparing all its
    // bytes.
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const InfoRecord& candidate) {
        return std::memcmp(&candidate, &record, sizeof record) == 0;
    });
    InfoMineSource source;
    source.caption = "当前实时公告";
    source.texts = {"当前实时公告", path, "", ""};
    if (kept.empty()) {
        source.current = &record.title;
        source.favourites = &record;
        source.count = 1;
    } else {
        // `source` only points into `kept`, so these pointers are good until this method returns.
        // If the file no longer holds the record, no current title is given.
        source.current = found != kept.end() ? &found->title : nullptr;
        source.favourites = kept.data();
        source.count = static_cast<int>(kept.size());
    }
    OpenInfoItem(S().mainWindow, source, 0, 0);
}

void DynNewsWnd::ShowContextMenu()
{
    CMenu menu;
    if (!menu.LoadMenu(kMenuResource))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    const DynNewsSettings& settings = Settings();
    auto check = [&](UINT id, bool on) { popup->CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
    check(kCmdNews, settings.Has(DYNNEWS_NEWS));
    check(kCmdQuotes, settings.Has(DYNNEWS_QUOTES));
    check(kCmdMultiLine, settings.IsMultiLine());
    check(kCmdFloating, IsFloating());
    check(kCmdAnnouncements, settings.Has(DYNNEWS_ANNOUNCEMENTS));

    CMenu columnMenu;
    if (ColumnGroup* group = FindColumnGroup("股票行情字段")) {
        columnMenu.CreatePopupMenu();
        const std::vector<int>& selected = S().columns;
        for (int id : selected) {
            if (id != DYNNEWS_COLUMN_NAME)
                columnMenu.AppendMenu(MF_STRING | MF_CHECKED, kCmdFirstColumn + (id - 10000), GetColumnCaption(id));
        }
        for (uint16_t id : group->Order()) {
            // The name column and four others are not offered. Selected columns are skipped
            // because they are already listed above with a check mark.
            const bool left = id == 10047 || id == 10058 || id == 10068 || id == 10073 || id == 10074;
            if (left || !group->Holds(id) || std::find(selected.begin(), selected.end(), id) != selected.end())
                continue;
            // RunCommand recognises a column command only by this range, so an id outside it could
            // not be handled.
            if (id < kCmdFirstColumn || id > kCmdLastColumn)
                continue;
            columnMenu.AppendMenu(MF_STRING, id, GetColumnCaption(id));
        }
        // Detach hands the submenu to the popup, which destroys it along with itself. Otherwise
        // the local CMenu would destroy it as well.
        popup->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(columnMenu.Detach()), "股票行情列设置");
    }
    if (!IsFloating())
        popup->RemoveMenu(1, MF_BYPOSITION);
    CMenu announcements;
    if (!m_pending.empty()) {
        announcements.CreatePopupMenu();
        for (size_t i = 0; i < m_pending.size(); ++i)
            announcements.AppendMenu(MF_STRING, kCmdFirstAnnouncement + i, m_pending[i]->title.Title());
        popup->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(announcements.Detach()), "查看当前实时公告");
    }
    CPoint at;
    ::GetCursorPos(&at);
    // With TPM_RETURNCMD the choice comes back as the return value, and 0 means that the menu was
    // closed without one.
    const UINT command = popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, this);
    if (command)
        RunCommand(command);
}

// Cases that end in `break` reach the Save at the bottom. The settings sheet saves for itself
// after OK, while opening an announcement or an unknown command changes nothing worth saving.
void DynNewsWnd::RunCommand(UINT command)
{
    DynNewsSettings& settings = Settings();
    auto relayout = [&] {
        BuildItems();
        LayoutTickerItems(-1);
    };
    switch (command) {
    case kCmdNews:
        settings.flags ^= DYNNEWS_NEWS;
        relayout();
        NotifyHost(kHostQuotesChanged, 0);
        break;
    case kCmdQuotes:
        if (!settings.Has(DYNNEWS_QUOTES)) {
            settings.flags |= DYNNEWS_QUOTES;
            // The lines are not rebuilt here: a block name comes in through OnCompileData with
            // code 2, which stores it and rebuilds them.
            NotifyHost(kHostChooseBlock, reinterpret_cast<LPARAM>(this));
        } else {
            settings.flags &= static_cast<uint16_t>(~DYNNEWS_QUOTES);
            relayout();
        }
        NotifyHost(kHostQuotesChanged, 0);
        break;
    case kCmdMultiLine:
        // Both mode bits are cleared and the opposite one is set, so 0x0902 becomes 0x0901. From
        // here on IsMultiLine gives the new mode.
        settings.flags = static_cast<uint16_t>((settings.flags & ~(DYNNEWS_MULTI_LINE | DYNNEWS_SINGLE_LINE)) |
                                               (settings.IsMultiLine() ? DYNNEWS_SINGLE_LINE : DYNNEWS_MULTI_LINE));
        if (IsFloating()) {
            CRect window;
            GetWindowRect(&window);
            const int frame = FrameHeight(*this);
            const int lines = settings.IsMultiLine() ? 4 : 1;
            // With a line of 22 and a frame of 16, multi-line mode gives 4 x 22 + 16 + 20 = 124
            // pixels, single-line mode 38.
            SetWindowPos(nullptr, 0, 0, window.Width(), lines * LineHeight() + frame + (settings.IsMultiLine() ? kCaptionHeight : 0),
                         SWP_NOMOVE | SWP_NOZORDER);
        }
        relayout();
        break;
    case kCmdFloating:
        ToggleFloating();
        break;
    case kCmdActivateMain:
        if (CWnd* main = S().mainWindow; IsLive(main)) {
            // Hiding the main window below leaves it both minimised and hidden, so either state
            // calls for a restore.
            if (main->IsIconic() || !main->IsWindowVisible())
                main->ShowWindow(SW_RESTORE);
            main->SetForegroundWindow();
        }
        break;
    case kCmdHideMain:
        if (CWnd* main = S().mainWindow; IsLive(main)) {
            main->ShowWindow(SW_MINIMIZE);
            main->ShowWindow(SW_HIDE);
        }
        break;
    case kCmdExitMain:
        if (CWnd* main = S().mainWindow; IsLive(main))
            main->PostMessage(WM_CLOSE, 0, 0);
        break;
    case kCmdSettings:
        if (RunTickerSettingsSheet(this) == IDOK) {
            Save();
            if (IsFloating())
                FitFloatingSize(!settings.IsMultiLine());
            LayoutTickerItems(-1);
        }
        return;
    case kCmdAnnouncements:
        settings.flags ^= DYNNEWS_ANNOUNCEMENTS;
        relayout();
        NotifyHost(kHostQuotesChanged, 0);
        break;
    default:
        if (command >= kCmdFirstAnnouncement && command < kCmdFirstAnnouncement + m_pending.size()) {
            // The distance from kCmdFirstAnnouncement is the index in m_pending, as numbered by
            // ShowContextMenu.
            if (IsLive(S().mainWindow))
                OpenAnnouncement(*m_pending[command - kCmdFirstAnnouncement]);
            return;
        }
        if (command >= kCmdFirstColumn && command <= kCmdLastColumn) {
            std::vector<int>& columns = S().columns;
            // The command number is the column id itself. A selected column is removed; a new one
            // goes to the end unless 27 are already chosen.
            const int id = static_cast<int>(command);
            const auto found = std::find(columns.begin(), columns.end(), id);
            if (found != columns.end())
                columns.erase(found);
            else if (static_cast<int>(columns.size()) < DYNNEWS_MAX_COLUMNS)
                columns.push_back(id);
            for (auto& item : m_items) {
                if (!item->stock)
                    continue;
                // Values already received are carried over, so only a newly added column shows "
                // -" until the next quote.
                std::map<int, CString> values;
                for (int column : columns) {
                    const auto kept = item->values.find(column);
                    values[column] = kept != item->values.end() ? kept->second : CString(" -");
                }
                item->values = std::move(values);
            }
            LayoutTickerItems(ItemKeptInView());
            break;
        }
        return;
    }
    Save();
}

void DynNewsWnd::FitFloatingSize(bool exactHeight)
{
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    const int line = LineHeight();
    // A single line fixes the height exactly. Several lines keep the present height unless it is
    // less than one line.
    const int height = exactHeight ? line : std::max(client.Height(), line);
    const int width = std::max(window.Width(), kMinimumFloatingWidth);
    SetWindowPos(nullptr, 0, 0, width, height + FrameHeight(*this), SWP_NOMOVE | SWP_NOZORDER);
}

// A window's child or popup style is chosen at creation, so the window is destroyed and created
// anew under the same object.
void DynNewsWnd::ToggleFloating()
{
    Shared& s = S();
    DynNewsSettings& settings = Settings();
    const bool toFloating = !IsFloating();
    CRect window;
    GetWindowRect(&window);
    const bool stored = settings.floatRect[2] > settings.floatRect[0] && settings.floatRect[3] > settings.floatRect[1];
    const CPoint corner = stored ? CPoint(settings.floatRect[0], settings.floatRect[1]) : window.TopLeft();
    // Measured before DestroyWindow, since without a live window LineHeight can only return its
    // fixed 22.
    const int line = LineHeight();
    DestroyWindow();
    if (toFloating) {
        settings.flags |= DYNNEWS_FLOATING;
        const int height = settings.IsMultiLine() ? 4 * line + kCaptionHeight : line;
        // The flag and rectangle are set before CreateTickerWindow, which reads both. A corner of
        // 100, 50 with four lines of 22 gives 100, 50, 500, 158.
        CRect rect(corner.x, corner.y, corner.x + 400, corner.y + height);
        settings.floatRect[0] = rect.left;
        settings.floatRect[1] = rect.top;
        settings.floatRect[2] = rect.right;
        settings.floatRect[3] = rect.bottom;
        if (!CreateTickerWindow(nullptr))
            return;
        // Without a stored position the corner was only that of the docked window, so the popup is
        // centred.
        if (!stored)
            CenterWindow();
        SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        SetForegroundWindow();
    } else {
        settings.flags &= static_cast<uint16_t>(~DYNNEWS_FLOATING);
        if (!CreateTickerWindow(s.dockedParent))
            return;
    }
    BuildItems();
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    if (IsLive(s.dockedParent)) {
        // The size message makes the dock parent arrange its children again, now that the ticker
        // has left it or come back.
        s.dockedParent->SendMessage(WM_SIZE, SIZE_RESTORED, 0);
        s.dockedParent->Invalidate();
    }
    if (!toFloating && IsLive(s.mainWindow))
        s.mainWindow->SetForegroundWindow();
    Save();
}

void DynNewsWnd::TakeQuotes(const uint8_t* packet, int length)
{
    std::unique_ptr<CClientDC> clientDc;
    CDC memory;
    CBitmap* oldBitmap = nullptr;
    CFont* oldFont = nullptr;
    ForEachTickerQuote(packet, length, [&](const StockCode& code, const uint8_t* record) {
        DynNewsItem* item = nullptr;
        // Searched from the end, so if a stock stands on two lines, the last one takes the quote.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if ((*it)->stock && std::memcmp(&(*it)->stock->m_code, &code, sizeof code) == 0) {
                item = it->get();
                break;
            }
        }
        if (!item)
            return;
        QuoteInputs in;
        in.record = record;
        in.prevClose = item->stock->m_nRefPrice;
        in.volumeBase = item->stock->m_nAvgVolume5;
        if (CWnd* main = S().mainWindow; IsLive(main)) {
            StockCode asked = code;
            const LRESULT unit = main->SendMessage(RWM_COMPILE_DATA, kHostPriceUnit, reinterpret_cast<LPARAM>(&asked));
            // An answer of 0 or less falls back to 1000. Without a live main window, the defaults
            // of QuoteInputs, 1000 and 2 decimals, stay in use.
            in.priceUnit = unit > 0 ? static_cast<int32_t>(unit) : 1000;
            in.decimals =
                static_cast<int16_t>(main->SendMessage(RWM_COMPILE_DATA, kHostDecimals, reinterpret_cast<LPARAM>(&asked)));
        }
        in.minutesPerDay = GetMinutesPerDay(code.m_wMarket);
        in.currentMinute = GetCurrentMinuteIndex(code.m_wMarket);
        for (auto& [id, text] : item->values) {
            // The name column is skipped because DynNewsColumnValue gives an empty text for it;
            // its cell is drawn from the line's own text.
            if (id != DYNNEWS_COLUMN_NAME)
                text = DynNewsColumnValue(id, in);
        }
        // The new values are already stored, so the next layout draws them even if no strip exists
        // yet.
        if (!m_strip.GetSafeHandle())
            return;
        // Only this line is drawn again into the strip.
        if (!clientDc) {
            clientDc = std::make_unique<CClientDC>(this);
            memory.CreateCompatibleDC(clientDc.get());
            oldBitmap = memory.SelectObject(&m_strip);
            if (SharedFont())
                oldFont = memory.SelectObject(SharedFont());
        }
        memory.FillSolidRect(&item->rect, Settings().backColor);
        DrawItem(memory, *item);
    });
    if (clientDc) {
        if (oldFont)
            memory.SelectObject(oldFont);
        memory.SelectObject(oldBitmap);
    }
    // With the timer running, repainting is left to the ticks. A stopped ticker has to ask for it
    // here.
    if (!m_timer)
        Invalidate();
}

// 20 bytes are the least that holds the type at offset 0 and the count at offset 16, both read
// below. Fields are copied out with memcpy because the packet guarantees no alignment.
LRESULT DynNewsWnd::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    if (!event || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData || event->m_nTotal < 20)
        return 0;
    const uint8_t* packet = event->m_pData;
    uint16_t type = 0;
    std::memcpy(&type, packet, sizeof type);
    const DynNewsSettings& settings = Settings();
    if (type == 0x0A03 || type == 0x0201) {
        int16_t count = 0;
        std::memcpy(&count, packet + 16, sizeof count);
        if (count != 0)
            TakeQuotes(packet, event->m_nTotal);
        return 0;
    }
    // The file name stands at offset 224, and 12 bytes are the least that holds "dynnews.ini" and
    // its NUL. The length search stops at 64 bytes or at the packet's end.
    if (type == kAnnouncementFileAnswer && settings.Has(DYNNEWS_NEWS) && event->m_nTotal >= 224 + 12) {
        const CString name(std::string(reinterpret_cast<const char*>(packet + 224),
                                       strnlen(reinterpret_cast<const char*>(packet + 224),
                                               static_cast<size_t>(std::min(event->m_nTotal - 224, 64))))
                               .c_str());
        if (name.CompareNoCase("dynnews.ini") == 0) {
            BuildItems();
            LayoutTickerItems(-1);
        }
        return 0;
    }
    if (type == 0x0502 && settings.Has(DYNNEWS_ANNOUNCEMENTS)) {
        if (TakeAnnouncementList(event, DynNewsAnnouncementsPath().GetString(), m_pending)) {
            // The pending records have just been replaced and the old announcement lines point at
            // the former ones, so the lines are rebuilt at once.
            BuildItems();
            LayoutTickerItems(-1);
        }
        return 0;
    }
    if (type == 0x0A02 && IsFloating() && settings.IsMultiLine() && S().painter) {
        CRect client;
        GetClientRect(&client);
        CRect strip(client.left, client.top, client.right - kButtonWidth, client.top + kCaptionHeight);
        InvalidateRect(&strip, FALSE);
    }
    return 0;
}

// Requests from the host: 1 opens the menu, 2 sets the quote block by name, 3 returns a quote
// request packet, and 7 appends the stock codes to the caller's vector and returns their number.
LRESULT DynNewsWnd::OnCompileData(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case 1:
        ShowContextMenu();
        return 0;
    case 2:
        if (const auto* name = reinterpret_cast<const CString*>(lParam)) {
            Settings().SetBlockName(name->Left(32));
            BuildItems();
            LayoutTickerItems(-1);
            NotifyHost(kHostQuotesChanged, 0);
            Save();
        }
        return 0;
    case 3: {
        auto* serial = reinterpret_cast<uint16_t*>(lParam);
        std::vector<StockCode> codes;
        for (int i = 0; i < m_requestStocks.GetSize(); ++i)
            codes.push_back(static_cast<const CStockInfo*>(m_requestStocks[i])->m_code);
        const std::vector<uint8_t> request = BuildTickerQuoteRequest(
            codes, serial ? static_cast<uint8_t>(*serial & 0xFF) : 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd)));
        if (request.empty())
            return 0;
        uint8_t* packet = AllocRequestPacket(static_cast<int>(request.size()));
        std::memcpy(packet, request.data(), request.size());
        // The serial's variable is used both ways: it brings the serial in and takes the packet's
        // size out. Three stocks make 28 + 24 = 52 bytes.
        if (serial)
            *serial = static_cast<uint16_t>(request.size());
        return reinterpret_cast<LRESULT>(packet);
    }
    case 7: {
        auto* codes = reinterpret_cast<std::vector<StockCode>*>(lParam);
        if (!codes)
            return 0;
        for (int i = 0; i < m_requestStocks.GetSize(); ++i)
            codes->push_back(static_cast<const CStockInfo*>(m_requestStocks[i])->m_code);
        return m_requestStocks.GetSize();
    }
    default:
        return 0;
    }
}

// The shared list owns the new ticker; the returned pointer is good until DestroyDynNewsWnds
// removes it. Null means that no window could be created, and nothing is added to the lists.
DynNewsWnd* CreateDynNewsWnd(CWnd* parent, CWnd* mainWindow, DynNewsCaptionPainter painter)
{
    Shared& s = S();
    s.mainWindow = mainWindow;
    // The first ticker's parent and painter are kept for all later ones until DestroyDynNewsWnds
    // clears the parent. The main window, in contrast, is replaced on each call.
    if (!s.dockedParent) {
        s.dockedParent = parent;
        s.painter = std::move(painter);
    }
    auto ticker = std::make_unique<DynNewsWnd>();
    if (!ticker->CreateTickerWindow(parent))
        return nullptr;
    const DynNewsSettings& settings = DynNewsWnd::Settings();
    const bool stored = settings.floatRect[2] > settings.floatRect[0] && settings.floatRect[3] > settings.floatRect[1];
    if (ticker->IsFloating() && !stored && settings.IsMultiLine()) {
        ticker->SetWindowPos(nullptr, 0, 0, 300, 4 * ticker->LineHeight() + 26, SWP_NOMOVE | SWP_NOZORDER);
        ticker->CenterWindow();
    }
    if (ticker->IsFloating())
        ticker->ShowWindow(SW_SHOW);
    ticker->BuildItems();
    CRect client;
    ticker->GetClientRect(&client);
    ticker->OnSize(SIZE_RESTORED, client.Width(), client.Height());
    DynNewsWnd* made = ticker.get();
    s.windowList.push_back(made);
    s.windows.push_back(std::move(ticker));
    return made;
}

// With a window given, only that ticker goes and the settings are not saved. With null, the
// settings are saved and all tickers and shared window pointers are dropped.
void DestroyDynNewsWnds(DynNewsWnd* window)
{
    Shared& s = S();
    if (window) {
        const auto found = std::find_if(s.windows.begin(), s.windows.end(),
                                        [&](const std::unique_ptr<DynNewsWnd>& w) { return w.get() == window; });
        if (IsLive(window))
            window->DestroyWindow();
        // The plain pointer leaves the public list before the owner is erased, so the list does
        // not keep an address that has been freed.
        s.windowList.erase(std::remove(s.windowList.begin(), s.windowList.end(), window), s.windowList.end());
        if (found != s.windows.end())
            s.windows.erase(found);
        return;
    }
    if (s.loaded)
        DynNewsWnd::Save();
    for (auto& ticker : s.windows) {
        if (IsLive(ticker.get()))
            ticker->DestroyWindow();
    }
    s.windows.clear();
    s.windowList.clear();
    // The owner goes after the popups, since destroying an owner window also destroys the windows
    // it owns.
    if (IsLive(s.hiddenOwner.get()))
        s.hiddenOwner->DestroyWindow();
    s.hiddenOwner.reset();
    // The windows the tickers stood in may go next: the next ticker names its own.
    s.mainWindow = nullptr;
    s.dockedParent = nullptr;
}

// A running timer keeps the period it was started with, so a changed period takes effect only
// through this stop and start.
void DynNewsWnd::RestartTimer(bool restart)
{
    StopTimer();
    if (restart)
        StartTimer();
    if (IsLive(this))
        Invalidate();
}

void RestartTickerTimers(bool restart)
{
    for (DynNewsWnd* ticker : S().windowList) {
        if (ticker && IsLive(ticker))
            ticker->RestartTimer(restart);
    }
}
