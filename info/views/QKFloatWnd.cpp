/*
 * Shows pushed commentary in one small floating window. ShowCommentary makes the window when
 * needed and passes the packet to AddCommentPacket, which parses it, checks the user's settings
 * and adds the items not yet listed. An item lives both as an Entry in m_entries and as a list box
 * string under the same index; measuring, drawing and hit testing go from that index to the Entry.
 * Clicking an entry whose `more` is 1 opens the provider's stored file in the forum page. The
 * window deletes itself when destroyed and clears g_window through the creator slot.
 */
#include "info/views/QKFloatWnd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "comm/Packet.h"
#include "comm/local/CommentaryStore.h"
#include "comm/local/InfoServiceParts.h"
#include "core/DateValues.h"
#include "core/RunLog.h"
#include "core/SplitString.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "info/InfoRecordFile.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/InfoTreeDisp.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr uint16_t kCommentaryType = 0x0A08;
// Bytes before an item's text: date at 0, time at 4, title in 8 to 71, `more` at 72 and text
// length at 74.
constexpr int kItemHead = 76;
constexpr int kCaptionStrip = 22;

// A static inside a function is made on first use, so the opener can be set or read at any point
// of the start-up.
CQKFloatWnd::SettingsOpener& Opener()
{
    static CQKFloatWnd::SettingsOpener opener;
    return opener;
}
constexpr int kButtonWidth = 26;
constexpr int kButtonGap = 6;
constexpr COLORREF kEntryBack = RGB(92, 138, 229);
constexpr UINT kHandCursor = 28541;

// The window resets this through its creator slot when it goes, so a non-null value refers to a
// living object.
CQKFloatWnd* g_window = nullptr;

// Copies the bytes because packet fields need not be aligned for T. The caller must have checked
// that offset plus size lies within the buffer.
template <class T>
T Get(const uint8_t* p, int offset)
{
    T value{};
    std::memcpy(&value, p + offset, sizeof value);
    return value;
}

HCURSOR HandCursor() { return ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kHandCursor)); }

}  // namespace

// Returns false as soon as an item would pass the end of the packet; `items` then holds those read
// so far, and the caller must not use them as complete. A count of zero or less is a valid packet
// without items.
bool ParseCommentaryPacket(const uint8_t* packet, int length, uint16_t& provider, std::vector<CommentaryItem>& items)
{
    items.clear();
    if (!packet || length < 20 || Get<uint16_t>(packet, 0) != kCommentaryType)
        return false;
    provider = Get<uint16_t>(packet, 16);
    const int count = Get<int16_t>(packet, 18);
    int at = 20;
    for (int i = 0; i < count; ++i) {
        if (at + kItemHead > length)
            return false;
        const uint8_t* item = packet + at;
        const int n = Get<uint16_t>(item, 74);
        // An empty text still takes its terminating byte.
        const int size = kItemHead + std::max(n, 1);
        // With text lengths 0 and 10 the items take 77 and 86 bytes, start at 20 and 97, and need
        // a packet of 183 bytes.
        if (at + size > length)
            return false;
        CommentaryItem parsed;
        parsed.date = Get<int32_t>(item, 0);
        parsed.time = Get<int32_t>(item, 4);
        parsed.title = ReadGbkField(reinterpret_cast<const char*>(item + 8), 64).c_str();
        parsed.more = Get<uint16_t>(item, 72);
        parsed.text = ReadGbkField(reinterpret_cast<const char*>(item + kItemHead), static_cast<size_t>(n)).c_str();
        items.push_back(std::move(parsed));
        at += size;
    }
    return true;
}

CString CommentaryHeader(int32_t date, int32_t time)
{
    CString header;
    header.Format("%s\r\n", FormatDateTimeText(date, time).GetString());
    return header;
}

CString CommentaryBody(const CommentaryItem& item)
{
    CString body;
    // Here the text is not shown: the title and a prompt stand in for it, and a click leads to the
    // stored item.
    if (item.more == 1)
        body.Format("%s...\r\n(点击查看更多)\r\n", item.title.GetString());
    else
        body.Format("%s\r\n", item.text.GetString());
    return body;
}

// --- the list ----------------------------------------------------------------------

const CFloatCommentList::Entry* CFloatCommentList::EntryOf(int index) const
{
    // The sign is tested before the cast, so the -1 a list box uses for no item gives NULL.
    return index >= 0 && index < static_cast<int>(m_entries.size()) ? m_entries[static_cast<size_t>(index)].get()
                                                                    : nullptr;
}

const CFloatCommentList::Entry* CFloatCommentList::EntryAt(CPoint point) const
{
    // ItemFromPoint names the nearest item even for a point beyond the entries, so the flag has to
    // decide.
    BOOL outside = TRUE;
    const UINT index = ItemFromPoint(point, outside);
    return outside ? nullptr : EntryOf(static_cast<int>(index));
}

// DT_CALCRECT wraps the text and sets the rectangle's height without drawing. Font and width must
// agree with DrawItem, hence the 2 pixels taken off for its left inset; otherwise lines would
// break elsewhere and be cut off. The minimum of 10 keeps the width usable while the list is still
// tiny.
int CFloatCommentList::TextHeight(const CString& text) const
{
    CClientDC dc(const_cast<CFloatCommentList*>(this));
    CFont* old = m_font ? dc.SelectObject(m_font) : nullptr;
    CRect client;
    GetClientRect(&client);
    CRect rect(0, 0, std::max(10, client.Width() - 2), 0);
    dc.DrawText(text, &rect, DT_WORDBREAK | DT_CALCRECT | DT_LEFT);
    if (old)
        dc.SelectObject(old);
    return std::max(1, rect.Height());
}

void CFloatCommentList::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    const Entry* entry = EntryOf(static_cast<int>(item->itemID));
    // 16 is a fallback for an index without an entry.
    item->itemHeight = entry ? static_cast<UINT>(TextHeight(entry->header + entry->body)) : 16;
}

void CFloatCommentList::DrawItem(LPDRAWITEMSTRUCT item)
{
    // An empty list box can ask for item -1 to be drawn; there is no entry for it.
    const Entry* entry = EntryOf(static_cast<int>(item->itemID));
    if (!entry)
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect rect = item->rcItem;
    // The last entry's blue reaches the list's foot.
    if (static_cast<int>(item->itemID) == GetCount() - 1) {
        CRect client;
        GetClientRect(&client);
        rect.bottom = std::max(rect.bottom, client.bottom);
    }
    dc->FillSolidRect(&rect, kEntryBack);
    CFont* old = m_font ? dc->SelectObject(m_font) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    // The text keeps to the item's own rectangle, not the stretched one used for the background.
    CRect text = item->rcItem;
    text.left += 2;
    dc->DrawText(entry->header + entry->body, &text, DT_WORDBREAK | DT_LEFT);
    if (old)
        dc->SelectObject(old);
}

// --- the window ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CQKFloatWnd, CPymBaseDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
    ON_LBN_SELCHANGE(IDC_FLOAT_COMMENT_LIST, OnListClick)
END_MESSAGE_MAP()

CQKFloatWnd::CQKFloatWnd(UINT templateId, CWnd* parent, CQKFloatWnd** creatorSlot)
    : CPymBaseDialog(templateId, parent), m_creatorSlot(creatorSlot)
{
}

// Covers a window deleted without PostNcDestroy, as after a failed Create. The comparison keeps it
// from clearing a slot that already holds another window.
CQKFloatWnd::~CQKFloatWnd()
{
    if (m_creatorSlot && *m_creatorSlot == this)
        *m_creatorSlot = nullptr;
}

BOOL CQKFloatWnd::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // Character height 12 (not cell height), regular weight.
    LOGFONT logFont{};
    logFont.lfHeight = -12;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(logFont.lfFaceName, "宋体");
    m_font = std::make_unique<CFont>();
    // Without the font m_font stays null; the code that selects it tests for that and falls back
    // to the default.
    if (!m_font->CreateFontIndirect(&logFont))
        m_font.reset();
    m_list.SubclassDlgItem(IDC_FLOAT_COMMENT_LIST, this);
    // The list only borrows the font, which this window owns.
    m_list.m_font = m_font.get();
    if (m_font)
        m_list.SetFont(m_font.get());
    // The lower right of the desktop.
    const int right = ::GetSystemMetrics(SM_CXSCREEN);
    const int bottom = ::GetSystemMetrics(SM_CYSCREEN);
    // On a 1920 by 1080 screen the window starts at 1720, 830 and ends 30 pixels above the foot.
    SetWindowPos(nullptr, right - 200, bottom - 250, 200, 220, SWP_NOZORDER | SWP_NOACTIVATE);
    FitList();
    return TRUE;
}

void CQKFloatWnd::FitList()
{
    // Sizing can happen before OnInitDialog has attached the list.
    if (!::IsWindow(m_list.m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    client.top += kCaptionStrip;
    m_list.MoveWindow(&client);
}

void CQKFloatWnd::OnSize(UINT nType, int cx, int cy)
{
    CPymBaseDialog::OnSize(nType, cx, cy);
    FitList();
}

// Counts from the right edge: in a client area 200 wide, button 0 spans 172 to 198, button 1 140
// to 166 and button 2 108 to 134. Painting, clicks and the cursor share this, so they agree on the
// places.
CRect CQKFloatWnd::CaptionButton(int fromRight) const
{
    CRect client;
    GetClientRect(&client);
    const int right = client.right - 2 - fromRight * (kButtonWidth + kButtonGap);
    return CRect(right - kButtonWidth, 2, right, kCaptionStrip - 2);
}

void CQKFloatWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect strip(client.left, client.top, client.right, client.top + kCaptionStrip);
    dc.FillSolidRect(&strip, ::GetSysColor(COLOR_ACTIVECAPTION));
    CFont* old = m_font ? dc.SelectObject(m_font.get()) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_CAPTIONTEXT));
    CRect title = strip;
    title.left += 4;
    // The title ends 2 pixels before the leftmost button and gets an ellipsis if it is longer.
    title.right = CaptionButton(2).left - 2;
    dc.DrawText(m_caption, &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    // Page, settings, close: drawn with the 2-pixel pen of the button text.
    CPen pen(PS_SOLID, 2, ::GetSysColor(COLOR_BTNTEXT));
    CPen* oldPen = dc.SelectObject(&pen);
    // The order follows CaptionButton's numbering, and OnLButtonDown relies on the same numbers: 0
    // closes, 1 opens the settings, 2 the page.
    static const char* const kLabels[] = {"×", "设", "页"};
    for (int i = 0; i < 3; ++i) {
        CRect button = CaptionButton(i);
        dc.FillSolidRect(&button, ::GetSysColor(COLOR_BTNFACE));
        dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
        dc.DrawText(kLabels[i], &button, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    // The pen must leave the device context before it is destroyed, because GDI does not delete a
    // selected object.
    dc.SelectObject(oldPen);
    if (old)
        dc.SelectObject(old);
}

void CQKFloatWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (CaptionButton(0).PtInRect(point)) {
        // This destroys the window and deletes the object, so nothing may touch a member
        // afterwards.
        OnCancel();
        return;
    }
    // The settings and page buttons act on the active page frame; without one the click is used up
    // and does nothing.
    auto* frame = DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
    if (CaptionButton(1).PtInRect(point)) {
        if (frame && Opener())
            Opener()(frame);
        return;
    }
    if (CaptionButton(2).PtInRect(point)) {
        // Posted rather than sent, so the page command runs after this handler has returned.
        if (frame)
            frame->PostMessage(WM_COMMAND, ID_COMMENTARY_PAGE, 0);
        return;
    }
    if (point.y < kCaptionStrip) {
        // The strip is the window's caption: it drags the window.
        SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
        return;
    }
    CPymBaseDialog::OnLButtonDown(nFlags, point);
}

BOOL CQKFloatWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint point;
    ::GetCursorPos(&point);
    // The hand marks entries that a click can open. Returning TRUE keeps default handling from
    // setting the cursor again.
    if (pWnd == &m_list) {
        m_list.ScreenToClient(&point);
        const CFloatCommentList::Entry* entry = m_list.EntryAt(point);
        ::SetCursor(entry && entry->more == 1 ? HandCursor() : ::LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    }
    ScreenToClient(&point);
    for (int i = 0; i < 3; ++i)
        if (CaptionButton(i).PtInRect(point)) {
            ::SetCursor(HandCursor());
            return TRUE;
        }
    return CPymBaseDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CQKFloatWnd::OnListClick()
{
    // The notification carries no position, so the cursor is tested against the entries; a click
    // below the last one opens nothing.
    CPoint point;
    ::GetCursorPos(&point);
    m_list.ScreenToClient(&point);
    if (const CFloatCommentList::Entry* entry = m_list.EntryAt(point); entry && entry->more == 1)
        OpenEntry(*entry);
    // With no entry left selected, another click on the same one is a selection change again.
    m_list.SetCurSel(-1);
}

void CQKFloatWnd::OpenEntry(const CFloatCommentList::Entry& entry)
{
    // The store keeps a provider the settings do not name under "none",
    // while the caption then reads "实时解盘": the file follows the store.
    const CString name = m_provider.IsEmpty() ? CString("none") : m_provider;
    // The name becomes part of a path, so anything but a plain file name ends here.
    if (!IsPlainFileName(name))
        return;
    const CString path = GetFavoritesFolder("实时解盘") + "\\" + name + ".fav";
    const std::vector<InfoRecord> records = LoadInfoRecordFile(path);
    if (records.empty())
        return;
    const InfoRecord* found = nullptr;
    for (const InfoRecord& record : records) {
        // The record's date and time are read at bytes 3 and 7, which are not aligned, hence Get.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        if (Get<int32_t>(bytes, 3) == entry.date && Get<int32_t>(bytes, 7) == entry.time) {
            found = &record;
            break;
        }
    }
    InfoMineSource source;
    source.caption = m_caption;
    // Without a match the whole file is still shown, with no current item. `records` backs the
    // pointers in `source` and must live until the call below returns.
    source.current = found ? &found->title : nullptr;
    source.texts = {m_caption, path, CString(), CString()};
    source.favourites = records.data();
    source.count = static_cast<int>(records.size());
    ShowInfoInForumPage(source, 0);
}

void CQKFloatWnd::SetSettingsOpener(SettingsOpener opener) { Opener() = std::move(opener); }

// The setting lists the providers switched off: with "3; 7" the ids 3 and 7 give 0 and any other
// gives 1. An empty setting shows them all.
int CQKFloatWnd::IsProviderShown(int providerId)
{
    CWinApp* app = AfxGetApp();
    const CString off = app ? app->GetProfileString("UserData", "实时解盘", "") : CString();
    CStringArray ids;
    SplitString(off, ";", ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CString id = ids[i];
        id.Trim();
        if (!id.IsEmpty() && std::atoi(id) == providerId)
            return 0;
    }
    return 1;
}

// A result of 0 makes ShowCommentary leave an existing window alone, or destroy one it has just
// made for this packet.
int CQKFloatWnd::AddCommentPacket(const uint8_t* packet, int length)
{
    if (!packet || length < 2 || Get<uint16_t>(packet, 0) != kCommentaryType)
        return 1;
    uint16_t provider = 0;
    std::vector<CommentaryItem> items;
    if (!ParseCommentaryPacket(packet, length, provider, items)) {
        WriteErrorLog("Tidemark", "QKFloatWnd", __LINE__, "实时解盘数据长度不符, 已丢弃");
        return 0;
    }
    if (items.empty())
        return 0;
    CWinApp* app = AfxGetApp();
    if (app && app->GetProfileInt("UserData", "RealtimeInfoOpen", 1) == 0)
        return 0;
    // The provider's id is inside the packet, so this test has to follow the parse.
    if (!IsProviderShown(provider))
        return 0;
    bool added = false;
    // AddItem stands first so that it runs for each item; the other way round, the first success
    // would skip the rest.
    for (const CommentaryItem& item : items)
        added = AddItem(item) || added;
    // Nothing new: the window stays as it is, where the user left it.
    if (!added)
        return 0;
    // Reached only when something was added, so the caption names the provider of the latest
    // packet with new items.
    GetCommentaryProvider(m_provider, provider, nullptr, nullptr);
    m_caption = m_provider.IsEmpty() ? CString("实时解盘") : m_provider;
    Invalidate();
    return 1;
}

bool CQKFloatWnd::AddItem(const CommentaryItem& item)
{
    auto entry = std::make_unique<CFloatCommentList::Entry>();
    entry->date = item.date;
    entry->time = item.time;
    entry->header = CommentaryHeader(item.date, item.time);
    entry->more = item.more;
    entry->body = CommentaryBody(item);
    // The same item pushed again (by each connection that carries it) is
    // listed once.
    const bool listed = std::any_of(m_list.m_entries.begin(), m_list.m_entries.end(), [&](const auto& e) {
        return e->date == entry->date && e->time == entry->time && e->more == entry->more && e->body == entry->body;
    });
    if (listed)
        return false;
    const CString body = entry->body;
    // The entry goes in before AddString because the list may measure the new item during that
    // call and looks it up by index. The indexes agree only while the list box keeps the order of
    // insertion.
    m_list.m_entries.push_back(std::move(entry));
    if (::IsWindow(m_list.m_hWnd)) {
        const int index = m_list.AddString(body);
        const auto* added = m_list.m_entries.back().get();
        // Sets the height outright for header and body together, at the list's present width.
        m_list.SetItemHeight(index, static_cast<UINT>(m_list.TextHeight(added->header + added->body)));
        ShowNewest();
    }
    return true;
}

// Scrolls only as far as the newest entry needs: the entries above it stay
// in view while they fit.
void CQKFloatWnd::ShowNewest()
{
    CRect client;
    m_list.GetClientRect(&client);
    const int count = m_list.GetCount();
    int top = count;
    int height = 0;
    // Walks up from the newest entry while the heights fit. With a client height of 200 and
    // heights 60, 80, 90, 50, it takes 50 and 90, stops at 80 since 220 is too much, and puts
    // entry 2 on top. The test on `top` accepts the newest entry even if it alone is taller than
    // the list.
    while (top > 0) {
        const int next = m_list.GetItemHeight(top - 1);
        if (top < count && height + next > client.Height())
            break;
        height += next;
        --top;
    }
    m_list.SetTopIndex(top);
}

// The window is modeless: the base class's cancel would end the dialog without destroying it.
void CQKFloatWnd::OnCancel() { DestroyWindow(); }

// The last call the window receives, so the object can go here. It must therefore have been made
// with new, and `delete this` has to stay the final statement.
void CQKFloatWnd::PostNcDestroy()
{
    if (m_creatorSlot && *m_creatorSlot == this)
        *m_creatorSlot = nullptr;
    delete this;
}

CQKFloatWnd* GetCommentaryWindow() { return g_window; }

void ShowCommentary(CQKChildFrame& frame, CommEvent* event)
{
    if (!event || !event->m_pData)
        return;
    // The total counts when it is given, otherwise the bytes received so far.
    const int length = event->m_nTotal > 0 ? event->m_nTotal : event->m_nReceived;
    // Noted before a window is made or shown, so that the focus can be handed back at the end.
    HWND foreground = ::GetForegroundWindow();
    bool created = false;
    if (!g_window) {
        CWnd* parent = ::IsWindow(frame.m_hWnd) ? &frame : nullptr;
        auto* window = new CQKFloatWnd(IDD_FLOAT_COMMENT, parent, &g_window);
        // The constructor only stores the slot's address; the pointer is set here.
        g_window = window;
        if (!window->Create(IDD_FLOAT_COMMENT, parent)) {
            g_window = nullptr;
            delete window;
            return;
        }
        created = true;
    }
    if (!g_window->AddCommentPacket(event->m_pData, length)) {
        // Destroying it also resets g_window, by way of PostNcDestroy.
        if (created)
            g_window->DestroyWindow();
        return;
    }
    // A minimised window is restored first; the calls after it show and raise the window without
    // activating it.
    if (g_window->IsIconic())
        g_window->ShowWindow(SW_RESTORE);
    g_window->ShowWindow(SW_SHOWNOACTIVATE);
    g_window->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (foreground && ::IsWindow(foreground))
        ::SetForegroundWindow(foreground);
}
