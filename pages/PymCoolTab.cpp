/*
 * Draws and runs a tab strip: fixed items at the left, then the tabs, then the right items, or a
 * child list box in their place while list mode is on. Painting comes first in the flow: OnPaint
 * has LayoutItems store a rectangle in each item, and the hit tests and drawing helpers read those
 * stored rectangles. The mouse handlers turn a hit into a registered window message, which Notify
 * sends to the parent. The bits of m_dwStyle choose between layouts and modes, while
 * m_firstVisible, m_nCurSel and m_hot decide what is shown and highlighted.
 */
#include "pages/PymCoolTab.h"

#include <algorithm>
#include <cstring>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "platform/base/Archive.h"
#include "platform/frame/View.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "pages/CoolTabButton.h"
#include "pages/PageColors.h"
#include "pages/PopupListBox.h"
#include "pages/QKTabManagerView.h"

namespace {

constexpr COLORREF kLightBack = RGB(255, 255, 255);
constexpr COLORREF kDarkBack = RGB(0x48, 0x48, 0x48);
constexpr COLORREF kHighlightBack = RGB(0xD4, 0xD0, 0xC8);
constexpr COLORREF kHighlightText = RGB(255, 0, 0);
constexpr COLORREF kTabText = RGB(0xF7, 0xF3, 0xE9);
constexpr COLORREF kBand = RGB(0x88, 0xA4, 0xBE);
constexpr COLORREF kEdge = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kFixedItemText = RGB(0xFF, 0xFF, 0x00);

// The bit plays two parts in BuildMarketTabs: set in the flags it asks for the item, and it then
// becomes the item's id. Changing a bit here therefore also changes the id the owner sees.
struct MarketShortcut {
    DWORD bit;
    const char* text;
};
constexpr MarketShortcut kMarketShortcuts[] = {
    {0x1, "沪深"},  {0x2, "港股"},  {0x8, "期货"},     {0x10, "外汇"},    {0x20, "板块"},
    {0x40, "自定"}, {0x80, "排名"}, {0x1000, "^"}, {0x2000000, "指标"}, {0x4000000, "模板"},
};

// Same double use of the bit as for the left items. The icon is an index into the public image
// list that DrawIcon draws from.
struct RightShortcut {
    DWORD bit;
    const char* text;
    int icon;
};
constexpr RightShortcut kRightShortcuts[] = {
    {0x4000, "操", 43}, {0x400000, "原", 45}, {0x200000, "大", 102}, {0x2000, "关", 49},
};

constexpr int kTabFontId = 2008;  // "Tab标签文本"
constexpr COLORREF kStockCodeColorFallback = RGB(0xFF, 0xFF, 0x00);
constexpr int kStockCodeColorId = 27;  // the report's code text

// Rows from top to bottom shading from one colour into the other.
void FillGradient(CDC& dc, const CRect& rect, COLORREF from, COLORREF to)
{
    // Dividing by height - 1 makes the last row land exactly on the end colour: a channel going
    // from 100 to 200 over 5 rows takes 100, 125, 150, 175 and 200. A single row would divide by
    // zero, hence the floor of 1.
    const int height = rect.Height();
    if (height <= 0 || rect.Width() <= 0)
        return;
    for (int y = 0; y < height; ++y) {
        const auto mix = [&](int a, int b) { return a + (b - a) * y / std::max(1, height - 1); };
        const COLORREF colour = RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                                    mix(GetBValue(from), GetBValue(to)));
        dc.FillSolidRect(rect.left, rect.top + y, rect.Width(), 1, colour);
    }
}

}  // namespace

// The system hands out one id per string, so a window that registers the same text recognises the
// message. The static keeps the id after the first call.
UINT CoolTabChangeMessage()
{
    static const UINT message = ::RegisterWindowMessageA("BCGM_ONCHANGE_ACTIVE_TAB");
    return message;
}

UINT CoolTabRightUpMessage()
{
    static const UINT message = ::RegisterWindowMessageA("BCGM_ONRBUP_ACTIVE_TAB");
    return message;
}

IMPLEMENT_DYNCREATE(CPymCoolTab, CWnd)

BEGIN_MESSAGE_MAP(CPymCoolTab, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONUP()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CoolTabColours CoolTabColours::Read()
{
    // The numbers stand in when a key is missing. They are COLORREF values with blue in the high
    // byte, so 0x1E1EDB is red 0xDB, green 0x1E and blue 0x1E, not the order used in web colours.
    const CString path = GetAdvanceFilePath();
    CoolTabColours colours;
    colours.gradient = ReadIniIntOr("Tab设置", "页签使用高级模式显示", 0, path);
    colours.tabsOnTop = ReadIniIntOr("Tab设置", "报价TAB顶部显示", 0, path);
    colours.backStart = static_cast<COLORREF>(ReadIniIntOr("Tab设置", "背景开始颜色", 0x1E1EDB, path));
    colours.backEnd = static_cast<COLORREF>(ReadIniIntOr("Tab设置", "背景终止颜色", 0x111182, path));
    colours.selStart = static_cast<COLORREF>(ReadIniIntOr("Tab设置", "选中开始颜色", 0x7FDEFC, path));
    colours.selEnd = static_cast<COLORREF>(ReadIniIntOr("Tab设置", "选中终止颜色", 0x11B0E4, path));
    return colours;
}

// Font record and colours are fetched once, at construction. Painting works from these copies and
// does not go back to the settings file.
CPymCoolTab::CPymCoolTab(DWORD style)
    : m_dwStyle(style), m_fontTable(GetPublicData()->GetFontItem(kTabFontId)), m_colours(CoolTabColours::Read())
{
}

CPymCoolTab::~CPymCoolTab()
{
    // One object may stand under both of its ids: it goes once.
    std::vector<CObject*> owned;
    // The map owns its objects. They are gathered without repeats before the first delete, so an
    // object stored under two ids is not deleted twice; empty slots are skipped.
    for (const auto& [id, object] : m_itemWindows)
        if (object && std::ranges::find(owned, object) == owned.end())
            owned.push_back(object);
    for (CObject* object : owned)
        delete object;
}

// Measuring and painting both take their font from here, which keeps the computed widths in step
// with the drawn text. The public index bar font serves when the table has no font.
CFont* CPymCoolTab::StripFont() const
{
    if (m_fontTable && m_fontTable->GetFont())
        return m_fontTable->GetFont();
    return PublicFont(kIndexBarFontId);
}

// The dc must already have the strip's font selected. EnsureVisible repeats the 12 pixels of
// padding for the fixed items, so the two must change together or scrolling will disagree with the
// layout.
int CPymCoolTab::FixedItemWidth(CDC& dc, const CoolTabItem& item) const
{
    return dc.GetTextExtent(item.text).cx + 12;
}

BOOL CPymCoolTab::Create(CWnd* parent, DWORD windowStyle, UINT id)
{
    // The class library's window class for a window without one: double
    // clicks arrive as such, so a double click on a tab is reported (-2).
    const LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
    if (!CWnd::Create(windowClass, "", windowStyle | WS_CHILD, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    // Runs after the window has been created; a failed creation returns before it.
    CreateButtons();
    return TRUE;
}

// Returns null without a parent or when the window cannot be made, and the half-made strip is then
// deleted. On success the pointer is released, so the strip no longer has an owner inside this
// function.
CPymCoolTab* CreateCoolTab(CWnd* parent, DWORD style)
{
    auto strip = std::make_unique<CPymCoolTab>(style);
    if (!parent || !strip->Create(parent, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN))
        return nullptr;
    return strip.release();
}

int CPymCoolTab::InsertItem(UINT mask, int index, LPCSTR text, int image, LPARAM data, DWORD style)
{
    // In list mode data is the address of a list record, and mask, index, text, image and style
    // are ignored. The result is whatever the list box's AddItem returns.
    if (IsListMode())
        return m_listBox->AddItem(reinterpret_cast<const uint8_t*>(data));
    auto item = std::make_unique<CoolTabItem>();
    item->style = style;
    if (mask & TCIF_TEXT)
        item->text = text ? text : "";
    if (mask & TCIF_IMAGE)
        item->id = image;
    if (mask & TCIF_PARAM)
        item->data = data;
    // A negative index inserts at the front and one past the end appends, so the returned index
    // can differ from the one asked for.
    index = std::clamp(index, 0, TabCount());
    m_items.insert(m_items.begin() + index, std::move(item));
    // Keeps the same tab current after the shift: with tab 2 current, inserting at 1 or 2 makes it
    // 3, while inserting at 3 leaves it at 2. With no current tab, -1 stays -1.
    if (m_nCurSel >= index)
        ++m_nCurSel;
    if (::IsWindow(m_hWnd))
        Invalidate();
    return index;
}

// Gives null in list mode and for an index out of range; SetItem, SetItemText, SetItemData and
// OnPaint rely on that as their range check. The record stays owned by the strip and is gone once
// its tab is deleted.
CoolTabItem* CPymCoolTab::GetItemRecord(int index)
{
    if (IsListMode())
        return nullptr;
    return index >= 0 && index < TabCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

BOOL CPymCoolTab::GetItem(int index, TCITEM* item) const
{
    if (IsListMode()) {
        // Only the record behind a list item can be read.
        if (!item || index < 0 || index >= m_listBox->GetCount())
            return FALSE;
        if (item->mask & TCIF_PARAM)
            item->lParam = static_cast<LPARAM>(m_listBox->GetItemData(index));
        return TRUE;
    }
    if (!item || index < 0 || index >= TabCount())
        return FALSE;
    const CoolTabItem& tab = *m_items[static_cast<size_t>(index)];
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // Copies at most cchTextMax - 1 bytes and then ends the string: a buffer of 5 receives
        // "ABCD" from "ABCDEF". A null buffer or a size of zero skips the text without failing the
        // call.
        size_t size = std::min<size_t>(static_cast<size_t>(tab.text.GetLength()), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, tab.text.GetString(), size);
        item->pszText[size] = '\0';
    }
    if (item->mask & TCIF_IMAGE)
        item->iImage = tab.id;
    if (item->mask & TCIF_PARAM)
        item->lParam = tab.data;
    return TRUE;
}

BOOL CPymCoolTab::SetItem(int index, const TCITEM* item)
{
    if (IsListMode())
        return FALSE;
    CoolTabItem* tab = GetItemRecord(index);
    if (!tab || !item)
        return FALSE;
    // A null or empty caption becomes the placeholder here, whereas SetItemText stores it as an
    // empty string.
    if (item->mask & TCIF_TEXT)
        tab->text = item->pszText && item->pszText[0] ? item->pszText : "未知";
    if (item->mask & TCIF_IMAGE)
        tab->id = item->iImage;
    if (item->mask & TCIF_PARAM)
        tab->data = item->lParam;
    if (::IsWindow(m_hWnd))
        Invalidate();
    return TRUE;
}

BOOL CPymCoolTab::DeleteItem(int index)
{
    if (IsListMode())
        return FALSE;
    if (index < 0 || index >= TabCount())
        return FALSE;
    m_items.erase(m_items.begin() + index);
    // Deleting the current tab leaves none selected, and the parent is not told. Deleting one
    // before it moves the index down: with tab 3 current, removing tab 1 makes it 2.
    if (m_nCurSel == index)
        m_nCurSel = -1;
    else if (m_nCurSel > index)
        --m_nCurSel;
    if (::IsWindow(m_hWnd))
        Invalidate();
    return TRUE;
}

void CPymCoolTab::DeleteAllItems()
{
    if (IsListMode()) {
        m_listBox->ResetContent();
        return;
    }
    m_items.clear();
    m_firstVisible = 0;
    m_nCurSel = -1;
    // Clears the two bits that HitTestArrows looks at, so neither "more" area answers once the
    // tabs are gone. The fixed and right items stay.
    m_dwStyle &= ~0x3u;
    if (::IsWindow(m_hWnd))
        Invalidate();
}

int CPymCoolTab::SetCurSel(int index, BOOL notify)
{
    // In list mode the list box's own result is returned and the parent gets no message, whatever
    // notify says.
    if (IsListMode())
        return m_listBox->SetCurSel(index);
    const int previous = m_nCurSel;
    // An index out of range clears the selection. EnsureVisible then does nothing, and a requested
    // notification still goes out, carrying -1.
    m_nCurSel = index >= 0 && index < TabCount() ? index : -1;
    EnsureVisible(m_nCurSel);
    if (::IsWindow(m_hWnd))
        Invalidate();
    if (notify)
        Notify(CoolTabChangeMessage(), static_cast<WPARAM>(m_nCurSel), kCoolTabSelect);
    return previous;
}

CString CPymCoolTab::GetItemText(int index) const
{
    return index >= 0 && index < TabCount() ? m_items[static_cast<size_t>(index)]->text : CString();
}

BOOL CPymCoolTab::SetItemText(int index, LPCSTR text)
{
    CoolTabItem* tab = GetItemRecord(index);
    if (!tab)
        return FALSE;
    tab->text = text ? text : "";
    if (::IsWindow(m_hWnd))
        Invalidate();
    return TRUE;
}

// An index out of range gives 0, which a caller cannot tell from a tab whose data is 0.
LPARAM CPymCoolTab::GetItemData(int index) const
{
    return index >= 0 && index < TabCount() ? m_items[static_cast<size_t>(index)]->data : 0;
}

BOOL CPymCoolTab::SetItemData(int index, LPARAM data)
{
    CoolTabItem* tab = GetItemRecord(index);
    if (!tab)
        return FALSE;
    tab->data = data;
    return TRUE;
}

int CPymCoolTab::FindItem(LPCSTR text, BOOL noCase) const
{
    for (int i = 0; i < TabCount(); ++i) {
        const CString& own = m_items[static_cast<size_t>(i)]->text;
        if (noCase ? own.CompareNoCase(text) == 0 : own == text)
            return i;
    }
    return -1;
}

// Renames the first tab holding this data and stops; later tabs with the same data keep their
// captions. In list mode SetItemText refuses, so the result is FALSE even on a match.
BOOL CPymCoolTab::SetItemTextByData(LPARAM data, LPCSTR text)
{
    for (int i = 0; i < TabCount(); ++i) {
        if (m_items[static_cast<size_t>(i)]->data == data)
            return SetItemText(i, text);
    }
    return FALSE;
}

int CPymCoolTab::FindItemByData(LPARAM data) const
{
    // In list mode the list box's records are searched, never the tab array.
    if (IsListMode()) {
        for (int i = 0; i < m_listBox->GetCount(); ++i)
            if (static_cast<LPARAM>(m_listBox->GetItemData(i)) == data)
                return i;
        return -1;
    }
    const auto found = std::find_if(m_items.begin(), m_items.end(), [data](const auto& item) { return item->data == data; });
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

BOOL CPymCoolTab::InsertFixedItem(int id, LPCSTR text, LPARAM data, DWORD itemStyle)
{
    const CString name = text ? text : "";
    // A duplicate means the same id and the same caption, ignoring case. The same id under another
    // caption is accepted as a further item.
    for (const auto& item : m_fixed)
        if (item->id == id && item->text.CompareNoCase(name) == 0)
            return FALSE;
    auto item = std::make_unique<CoolTabItem>();
    item->style = itemStyle;
    item->id = id;
    item->text = name;
    item->data = data;
    m_fixed.push_back(std::move(item));
    if (::IsWindow(m_hWnd))
        Invalidate();
    return TRUE;
}

// Command items all share one id and are told apart by the command kept in extra. Unlike
// InsertFixedItem, there is no check for duplicates.
void CPymCoolTab::AddCommandItem(DWORD itemStyle, LPCSTR caption, LPCSTR command)
{
    auto item = std::make_unique<CoolTabItem>();
    item->style = itemStyle;
    item->id = kCoolTabCommandItemId;
    item->text = caption ? caption : "";
    item->extra = command ? command : "";
    m_fixed.push_back(std::move(item));
    if (::IsWindow(m_hWnd))
        Invalidate();
}

// Looks through both the left and the right row, which lets BuildMarketTabs run again with the
// same flags without adding anything twice.
BOOL CPymCoolTab::HasFixedItem(int id) const
{
    const auto same = [id](const auto& item) { return item->id == id; };
    return std::ranges::any_of(m_fixed, same) || std::ranges::any_of(m_right, same);
}

BOOL CPymCoolTab::SetFixedItemText(int id, LPCSTR text)
{
    // The left row is searched first and the first item with the id is renamed. Its width follows
    // at the next paint, when the items are laid out again.
    for (auto* row : {&m_fixed, &m_right}) {
        for (auto& item : *row) {
            if (item->id == id) {
                item->text = text ? text : "";
                if (::IsWindow(m_hWnd))
                    Invalidate();
                return TRUE;
            }
        }
    }
    return FALSE;
}

CoolTabItem* CPymCoolTab::GetFixedItem(int index)
{
    return index >= 0 && index < GetFixedItemCount() ? m_fixed[static_cast<size_t>(index)].get() : nullptr;
}

void CPymCoolTab::DeleteFixedItems()
{
    m_fixed.clear();
    if (::IsWindow(m_hWnd))
        Invalidate();
}

// Uses the rectangles of the last layout. PtInRect leaves out the right and bottom edges, so a
// point on the border shared by two neighbours belongs to the right-hand one.
int CPymCoolTab::HitTestFixedItem(CPoint point) const
{
    for (int i = 0; i < GetFixedItemCount(); ++i)
        if (m_fixed[static_cast<size_t>(i)]->rect.PtInRect(point))
            return i;
    return -1;
}

// Adds the items whose bits are set in flags and which are not there yet. The object is stored,
// and from then on owned by the strip, when the 0x400000 or the 0x200000 item is newly added.
void CPymCoolTab::BuildMarketTabs(DWORD flags, CObject* object)
{
    for (const MarketShortcut& shortcut : kMarketShortcuts) {
        if (!(flags & shortcut.bit) || HasFixedItem(static_cast<int>(shortcut.bit)))
            continue;
        // The first shortcut alone takes over the 0x100000 bit from the flags as its item style;
        // the others get a style of 0.
        const DWORD style = shortcut.bit == 0x1 && (flags & 0x100000) ? 0x100000 : 0;
        InsertFixedItem(static_cast<int>(shortcut.bit), shortcut.text, 0, style);
    }
    for (const RightShortcut& shortcut : kRightShortcuts) {
        if (!(flags & shortcut.bit) || HasFixedItem(static_cast<int>(shortcut.bit)))
            continue;
        auto item = std::make_unique<CoolTabItem>();
        item->id = static_cast<int>(shortcut.bit);
        item->text = shortcut.text;
        item->icon = shortcut.icon;
        m_right.push_back(std::move(item));
        if (shortcut.bit == 0x400000 || shortcut.bit == 0x200000) {
            CObject*& slot = m_itemWindows[shortcut.bit];
            // An object being replaced is deleted only if no other id still points to it. With
            // flags 0x600000 and empty slots, both ids end up holding the same object, and the
            // destructor accounts for that.
            if (slot && slot != object && std::ranges::none_of(m_itemWindows, [&](const auto& e) {
                    return e.first != shortcut.bit && e.second == slot;
                }))
                delete slot;
            slot = object;
        }
    }
    if (::IsWindow(m_hWnd))
        Invalidate();
}

CoolTabItem* CPymCoolTab::GetRightItem(int index)
{
    return index >= 0 && index < GetRightItemCount() ? m_right[static_cast<size_t>(index)].get() : nullptr;
}

CObject* CPymCoolTab::GetItemWindow(UINT id) const
{
    // Uses find rather than the index operator, which would add an empty entry for an unknown id.
    // The strip keeps ownership of the object returned.
    const auto found = m_itemWindows.find(id);
    return found == m_itemWindows.end() ? nullptr : found->second;
}

int CPymCoolTab::GetRightItemsWidth()
{
    // Without right items there is nothing to measure, and without a window there is no dc to
    // measure with, so just the button row and its margin count.
    if (m_right.empty() || !::IsWindow(m_hWnd))
        return m_buttonRowWidth + 4;
    CClientDC dc(this);
    CFont* old = dc.SelectObject(StripFont());
    const int width = RightItemsWidth(dc);
    dc.SelectObject(old);
    return width;
}

// The dc must have the strip's font selected. With a button row of 40 and captions 20 and 14
// pixels wide, the result is 44 + 32 + 26 = 102. LayoutItems and EnsureVisible both subtract it,
// so they agree on where the tabs must end.
int CPymCoolTab::RightItemsWidth(CDC& dc) const
{
    int width = m_buttonRowWidth + 4;
    for (const auto& item : m_right)
        width += FixedItemWidth(dc, *item);
    return width;
}

int CPymCoolTab::HitTestRightItem(CPoint point) const
{
    for (int i = 0; i < GetRightItemCount(); ++i)
        if (m_right[static_cast<size_t>(i)]->rect.PtInRect(point))
            return i;
    return -1;
}

// Returns 2 for the right "more" area, 1 for the left one and 0 for neither; only x is compared.
// In a client 300 wide, area 2 covers x 292 to 299. With the first visible tab starting at 60,
// area 1 covers x 36 to 43.
int CPymCoolTab::HitTestArrows(CPoint point) const
{
    CRect client;
    GetClientRect(&client);
    if ((m_dwStyle & 0x2) && point.x >= client.right - 8 && point.x < client.right)
        return 2;
    if ((m_dwStyle & 0x1) && m_firstVisible >= 0 && m_firstVisible < TabCount()) {
        const int left = m_items[static_cast<size_t>(m_firstVisible)]->rect.left - 24;
        if (point.x >= left && point.x < left + 8)
            return 1;
    }
    return 0;
}

void CPymCoolTab::SetStock(const StockCode& stock)
{
    m_stock = stock;
    if (::IsWindow(m_hWnd))
        Invalidate();
}

BOOL CPymCoolTab::ApplyFont()
{
    if (!::IsWindow(m_hWnd))
        return FALSE;
    CFont* font = StripFont();
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr), TRUE);
    if (IsWindowVisible()) {
        // EnsureVisible leaves the start alone when all tabs up to the current one fit. Going back
        // to 0 first lets a narrower font bring earlier tabs into view again.
        m_firstVisible = 0;
        EnsureVisible(m_nCurSel);
    }
    Invalidate();
    return TRUE;
}

void CPymCoolTab::SetLinkedStrip(CPymCoolTab* strip)
{
    // Passing the strip already held must do nothing: otherwise its window would be destroyed and
    // reset would delete the very object being set.
    if (strip == m_linked.get())
        return;
    // The old strip's window is destroyed while its object is still whole; reset then deletes the
    // object and takes over the new one.
    if (m_linked && ::IsWindow(m_linked->m_hWnd))
        m_linked->DestroyWindow();
    m_linked.reset(strip);
}

void CPymCoolTab::ShowLinkedStrip(BOOL show, CWnd* pageView)
{
    // Set before the page is sent its size message, so a layout done in response already gets the
    // new height from CalcTabExtent.
    m_linkedShown = show ? 1 : 0;
    if (m_linked && ::IsWindow(m_linked->m_hWnd)) {
        m_linked->ShowWindow(show ? SW_SHOW : SW_HIDE);
        m_linked->EnableWindow(show);
    }
    // The page lays itself out again around the strips.
    if (pageView && ::IsWindow(pageView->m_hWnd)) {
        CRect client;
        pageView->GetClientRect(&client);
        // The size is unchanged, so Windows would send no WM_SIZE by itself; sending one makes the
        // page run its layout code.
        pageView->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
}

// The width is that of one letter plus 1, not of the whole strip; the height is the useful part.
// List mode gives -1 for both. The call also sets m_rows when style bit 0x4000 is on, and
// LayoutItems later uses that value.
CSize CPymCoolTab::CalcTabExtent()
{
    if (IsListMode())
        return CSize(-1, -1);
    int width = 6;
    int height = 12;
    if (::IsWindow(m_hWnd)) {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(StripFont());
        const CSize size = dc.GetTextExtent("A", 1);
        width = size.cx;
        height = size.cy;
        dc.SelectObject(old);
    }
    height += 4;
    // Two rows of tabs past 9 tabs on a small screen (12 otherwise).
    if (m_dwStyle & 0x4000) {
        // Ten tabs take two rows on a screen 800 pixels wide but one row on a wider screen. With a
        // padded height of 16, one row gives 16 + 4 = 20 and two rows give 8 + 32 = 40.
        const int threshold = ::GetSystemMetrics(SM_CXSCREEN) <= 800 ? 9 : 12;
        m_rows = TabCount() > threshold ? 2 : 1;
        height = m_rows == 2 ? height / 2 + 2 * height : height + height / 4;
    }
    // The linked strip adds its own height, including that of any strip linked to it in turn. Both
    // the flag and the strip are needed, since ShowLinkedStrip sets the flag even when there is no
    // strip.
    if (m_linkedShown && m_linked)
        height += m_linked->CalcTabExtent().cy;
    return CSize(width + 1, height);
}

// Writes the caption, a marker byte and, after a marker of 1, the page itself; the loading half of
// Serialize reads in this same order. Under a tab manager the item's data must be null or a live
// window, because the cast looks into the object.
void CPymCoolTab::SerializeItem(CArchive& ar, int index)
{
    const CoolTabItem& item = *m_items[static_cast<size_t>(index)];
    ar << item.text;
    auto* manager = dynamic_cast<CQKTabManagerView*>(GetParent());
    CWnd* window = reinterpret_cast<CWnd*>(item.data);
    if (manager && DYNAMIC_DOWNCAST(CView, window)) {
        ar << static_cast<BYTE>(1);
        manager->SerializeHostedPage(ar, window);
    } else {
        ar << static_cast<BYTE>(0);
    }
}

void CPymCoolTab::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const int count = TabCount();
        if (count < 2) {
            ar << static_cast<BYTE>(0);
            return;
        }
        // The current tab is left out, and the count says so: of 5 tabs with tab 2 current, a
        // count of 4 is written, followed by tabs 0, 1, 3 and 4. With no current tab all 5 are
        // written.
        ar << static_cast<BYTE>(1) << (m_nCurSel >= 0 && m_nCurSel < count ? count - 1 : count);
        for (int i = 0; i < count; ++i)
            if (i != m_nCurSel)
                SerializeItem(ar, i);
        return;
    }
    BYTE any = 0;
    ar >> any;
    if (!any)
        return;
    int count = 0;
    ar >> count;
    // Bounds the count from the archive before it drives the loop, so damaged data ends in an
    // archive exception.
    if (count < 0 || count > 4096)
        AfxThrowArchiveException(CArchiveException::badIndex);
    auto* manager = dynamic_cast<CQKTabManagerView*>(GetParent());
    for (int i = 0; i < count; ++i) {
        // The strip keeps nothing: the view rebuilds its pages as they are read.
        CoolTabItem item;
        BYTE hasPage = 0;
        ar >> item.text >> hasPage;
        if (!hasPage)
            continue;
        // The page's data follows in the archive and its length is not known here. Without a
        // manager to read it, the next caption would be taken from the middle of the page, so
        // loading stops.
        if (!manager)
            AfxThrowArchiveException(CArchiveException::badClass);
        manager->ReadHostedPage(ar, item.text);
    }
}

BOOL CPymCoolTab::GetIdealRect(LPRECT rect)
{
    if (!rect)
        return FALSE;
    *rect = CRect(0, 0, 0, 0);
    // The rectangle has already been emptied, so a caller that ignores the result gets a zero size
    // in list mode or for a strip without items.
    if (IsListMode() || (m_items.empty() && m_fixed.empty() && m_right.empty()))
        return FALSE;
    const CSize extent = CalcTabExtent();
    *rect = CRect(0, 0, extent.cx, extent.cy + extent.cy / 5);
    return TRUE;
}

int CPymCoolTab::GetIdealHeight()
{
    if (!::IsWindow(m_hWnd))
        return 18;
    CClientDC dc(this);
    CFont* old = nullptr;
    if (CFont* font = StripFont())
        old = dc.SelectObject(font);
    const int height = dc.GetTextExtent("A", 1).cy;
    if (old)
        dc.SelectObject(old);
    return height + 6;
}

// Gives the items the rectangles that drawing and hit testing use until the next call. The dc must
// have the strip's font selected, since widths come from its text measurements. An empty rectangle
// means the tab is neither drawn nor hit.
void CPymCoolTab::LayoutItems(CDC& dc)
{
    CRect client;
    GetClientRect(&client);
    // The band takes two rows on the client's side, one more in its frame.
    if (m_dwStyle & 0x20000)
        client.DeflateRect(0, 2, 0, 3);
    else
        client.top += 3;
    int x = client.left + 2;
    // Fixed items first, then the tabs after the last of them.
    for (auto& item : m_fixed) {
        const int width = FixedItemWidth(dc, *item);
        item->rect = CRect(x, client.top, x + width, client.bottom);
        x += width;
    }
    if (!m_fixed.empty())
        x += 2 * m_nGap;
    // Room for the right items and the button row is set aside first. With a right edge of 400, a
    // button row of 40 and right items 32 and 26 wide, the limit is 298: the items take 298 to 330
    // and 330 to 356, leaving 44 for buttons and margin.
    const int limit = client.right - RightItemsWidth(dc);
    // The right items from there on, in the first row of a two-row strip.
    const int firstRowBottom = (m_dwStyle & 0x4000) ? client.top + client.Height() / std::max(1, m_rows) : client.bottom;
    int right = limit;
    for (auto& item : m_right) {
        const int width = FixedItemWidth(dc, *item);
        item->rect = CRect(right, client.top, right + width, firstRowBottom);
        right += width;
    }
    if (m_dwStyle & 0x4000) {
        // Two rows: the tabs share each row's width, the second row starts
        // at the tab (count + 1) / rows.
        const int rows = std::max(1, m_rows);
        // Adding 1 before dividing gives the odd tab to the first row: 13 tabs in two rows make 7
        // per row, tabs 0 to 6 above and 7 to 12 below.
        const int perRow = std::max(1, (TabCount() + 1) / rows);
        const int rowHeight = client.Height() / rows;
        const int width = std::max(1, (limit - x - 2) / perRow);
        for (int i = 0; i < TabCount(); ++i) {
            CoolTabItem& item = *m_items[static_cast<size_t>(i)];
            item.arrowWidth = HasArrow(item) ? dc.GetTextExtent(ArrowText()).cx : 0;
            const int row = std::min(i / perRow, rows - 1);
            const int left = x + 2 + (i - row * perRow) * width;
            item.rect = CRect(left, client.top + row * rowHeight, left + width, client.top + (row + 1) * rowHeight);
        }
        return;
    }
    if (m_dwStyle & 0x2000) {
        // Fixed-width tabs share the row and always start at the first.
        m_firstVisible = 0;
        // The space is split evenly and the remainder stays unused: 300 pixels for 7 tabs give 42
        // each and leave 6. When less than a pixel remains per tab, they all get empty rectangles.
        const int width = (limit - x) / std::max(1, TabCount());
        for (int i = 0; i < TabCount(); ++i) {
            CoolTabItem& item = *m_items[static_cast<size_t>(i)];
            item.arrowWidth = HasArrow(item) ? dc.GetTextExtent(ArrowText()).cx : 0;
            item.rect = width >= 1 ? CRect(x + i * width, client.top, x + (i + 1) * width, client.bottom) : CRect();
        }
        return;
    }
    // Tabs before the first visible one and past the buttons are not shown.
    for (int i = 0; i < TabCount(); ++i) {
        CoolTabItem& item = *m_items[static_cast<size_t>(i)];
        // Must be set before TabWidth is called, which adds it to the caption's width.
        item.arrowWidth = HasArrow(item) ? dc.GetTextExtent(ArrowText()).cx : 0;
        const int width = TabWidth(dc, item);
        // Only the left edge is compared with the limit, so the last tab shown may reach into the
        // right items. OnLButtonDown tests those before the tabs, so they win a click there.
        if (i < m_firstVisible || x >= limit) {
            item.rect.SetRectEmpty();
            continue;
        }
        item.rect = CRect(x, client.top, x + width, client.bottom);
        x += width + 1;
    }
}

// Relies on the arrowWidth stored by the last layout and on the strip's font being selected in the
// dc.
int CPymCoolTab::TabWidth(CDC& dc, const CoolTabItem& item) const
{
    return dc.GetTextExtent(item.text).cx + 8 + item.arrowWidth;
}

// Scrolls by changing m_firstVisible; the tabs move at the next paint. Returns -1 for a bad index
// or a missing window, and 1 otherwise.
int CPymCoolTab::EnsureVisible(int index)
{
    if (index < 0 || index >= TabCount() || !::IsWindow(m_hWnd))
        return -1;
    if (m_dwStyle & (0x2000 | 0x4000))
        return 1;  // every tab has its place
    if (index < m_firstVisible) {
        m_firstVisible = index;
        return 1;
    }
    CClientDC dc(this);
    CFont* old = nullptr;
    if (CFont* font = StripFont())
        old = dc.SelectObject(font);
    CRect client;
    GetClientRect(&client);
    // Repeats the left margin, fixed item widths and gap of LayoutItems. If the two drift apart, a
    // tab reported as visible can end up cut off.
    int start = client.left + 2;
    for (const auto& item : m_fixed)
        start += dc.GetTextExtent(item->text).cx + 12;
    if (!m_fixed.empty())
        start += 2 * m_nGap;
    const int room = client.right - RightItemsWidth(dc) - start;
    // Walk back from the tab: where the tabs up to it no longer fit, the
    // row starts after that tab (never after the tab itself).
    int used = 0;
    for (int k = index; k >= 0; --k) {
        // The extra pixel is the gap LayoutItems leaves between tabs. With room for 200 and tabs
        // taking 60 each, asking for tab 5 adds up 60, 120, 180 and 240; tab 2 is the one that no
        // longer fits, so the row starts at tab 3.
        used += TabWidth(dc, *m_items[static_cast<size_t>(k)]) + 1;
        if (used > room) {
            m_firstVisible = std::min(k + 1, index);
            break;
        }
    }
    if (old)
        dc.SelectObject(old);
    return 1;
}

int CPymCoolTab::HitTestTab(CPoint point) const
{
    for (int i = 0; i < TabCount(); ++i) {
        if (m_items[static_cast<size_t>(i)]->rect.PtInRect(point))
            return i;
    }
    return -1;
}

// OnPaint fills the whole client area itself, so erasing beforehand would only cause flicker.
BOOL CPymCoolTab::OnEraseBkgnd(CDC*) { return TRUE; }

void CPymCoolTab::OnPaint()
{
    // Must be constructed in list mode too: it validates the update region, and without that
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (IsListMode())
        return;  // the list box shows the items
    CRect client;
    GetClientRect(&client);
    const bool dark = (m_dwStyle & 0x8000) != 0;
    const bool above = (m_dwStyle & 0x20000) != 0;
    const bool gradient = m_colours.gradient == 1;
    if (gradient)
        FillGradient(dc, client, m_colours.backStart, m_colours.backEnd);
    else
        dc.FillSolidRect(&client, dark ? kDarkBack : kLightBack);
    // The coloured band along the edge toward the client, lined in black.
    const int bandTop = above ? client.bottom - 3 : client.top;
    // Three black rows are laid down first and two are then covered by the band colour. The black
    // row left over is the one facing the tabs: the top row when the band is at the bottom, the
    // lowest when it is at the top.
    dc.FillSolidRect(client.left, bandTop, client.Width(), 3, RGB(0, 0, 0));
    dc.FillSolidRect(client.left, above ? bandTop + 1 : bandTop, client.Width(), 2, kBand);
    CFont* old = nullptr;
    if (CFont* font = StripFont())
        old = dc.SelectObject(font);
    // Needs the font selected just above. Laying out on each paint is why the methods that change
    // items need only invalidate the window.
    LayoutItems(dc);
    dc.SetBkMode(TRANSPARENT);
    for (const auto& item : m_fixed) {
        CRect rect = item->rect;
        if (item->icon >= 0) {
            DrawIcon(dc, *item);
        } else {
            dc.SetTextColor(kFixedItemText);
            dc.DrawText(item->text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        dc.FillSolidRect(rect.right - 1, rect.top + 2, 1, std::max(0, rect.Height() - 4), kEdge);
    }
    // The stock's code under the first left item, one item high, 3 pixels below it.
    if (!m_fixed.empty() && m_stock.m_wMarket != 0) {
        const CRect first = m_fixed.front()->rect;
        CRect band(first.left, first.bottom + 3, first.right, first.bottom + 3 + first.Height());
        dc.SetTextColor(PublicColor(kStockCodeColorId, kStockCodeColorFallback));
        dc.DrawText(m_stock.GetCode(), &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Skips the tabs without a place, and holds back the current and the hot tab, which are drawn
    // afterwards.
    for (int i = 0; i < TabCount(); ++i)
        if (i != m_nCurSel && i != m_hot && !m_items[static_cast<size_t>(i)]->rect.IsRectEmpty())
            DrawTab(dc, *m_items[static_cast<size_t>(i)], false);
    // The current and the hot tab on top of their neighbours.
    if (CoolTabItem* current = GetItemRecord(m_nCurSel))
        DrawTab(dc, *current, true);
    // A tab that is both hot and current has been drawn already. GetItemRecord turns -1 or an
    // index past the end into null, so nothing is drawn for those.
    if (CoolTabItem* hot = m_hot != m_nCurSel ? GetItemRecord(m_hot) : nullptr)
        DrawTab(dc, *hot, true);
    for (const auto& item : m_right) {
        if (item->icon >= 0)
            DrawIcon(dc, *item);
        else
            DrawTab(dc, *item, false);
    }
    if (old)
        dc.SelectObject(old);
}

void CPymCoolTab::DrawIcon(CDC& dc, const CoolTabItem& item)
{
    CImageList* images = GetPublicData()->m_pImageList;
    if (!images || item.rect.IsRectEmpty())
        return;
    // The 16-pixel image centred in the item.
    const CPoint at(item.rect.left + (item.rect.Width() - 16) / 2, item.rect.top + (item.rect.Height() - 16) / 2);
    // An item 40 pixels wide starting at x 100 gets its image at 112. An item narrower than 16
    // pixels lets the image stick out on both sides.
    images->Draw(&dc, item.icon, at, ILD_TRANSPARENT);
}

void CPymCoolTab::DrawTab(CDC& dc, const CoolTabItem& item, bool highlight)
{
    CRect rect = item.rect;
    if (rect.IsRectEmpty())
        return;
    const bool dark = (m_dwStyle & 0x8000) != 0;
    const bool gradient = m_colours.gradient == 1;
    if (highlight && gradient) {
        // The current tab shades in the selected colours, its text black.
        CRect shade(rect.left, rect.top, rect.right - item.arrowWidth, rect.bottom + 1);
        FillGradient(dc, shade, m_colours.selStart, m_colours.selEnd);
        dc.SetTextColor(RGB(0, 0, 0));
    } else if (highlight) {
        dc.Draw3dRect(&rect, (m_dwStyle & 0x20000) ? kLightBack : RGB(0, 0, 0), RGB(0, 0, 0));
        CRect inside = rect;
        inside.DeflateRect(1, 1);
        dc.FillSolidRect(&inside, kHighlightBack);
        dc.SetTextColor(kHighlightText);
    } else {
        dc.FillSolidRect(rect.right - 1, rect.top + 2, 1, std::max(0, rect.Height() - 4), kEdge);
        // Pale text on the dark or shaded strip, black on a light one.
        dc.SetTextColor(dark || gradient ? kTabText : RGB(0, 0, 0));
    }
    if (item.icon >= 0) {
        DrawIcon(dc, item);
        return;
    }
    // Caption and arrow are centred as one string; TabWidth has already made room for the arrow in
    // the free-width layout.
    const CString label = item.arrowWidth ? item.text + ArrowText() : item.text;
    dc.DrawText(label, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CPymCoolTab::Notify(UINT message, WPARAM wParam, int code)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    // The parent gets a pointer to this member, valid while the strip lives. A nested notification
    // overwrites it, so a handler should read the code before doing anything that makes the strip
    // notify again.
    m_notify = CoolTabNotify{code, this};
    parent->SendMessage(message, wParam, reinterpret_cast<LPARAM>(&m_notify));
}

// Hits are tried in a fixed order: left items, right items, then tabs. For tabs wParam carries the
// index, but for right items it carries the item's address, so the receiver must check the code
// before using it.
void CPymCoolTab::OnLButtonDown(UINT, CPoint point)
{
    if (const int fixed = HitTestFixedItem(point); fixed >= 0) {
        ActivateFixedItem(*m_fixed[static_cast<size_t>(fixed)], kCoolTabFixedItem);
        return;
    }
    // A right item only tells the parent (大 repaints first).
    if (const int right = HitTestRightItem(point); right >= 0) {
        CoolTabItem& item = *m_right[static_cast<size_t>(right)];
        if (item.id & 0x200000)
            InvalidateRect(&item.rect);
        Notify(CoolTabChangeMessage(), reinterpret_cast<WPARAM>(&item), kCoolTabFixedItem);
        return;
    }
    const int index = HitTestTab(point);
    if (index < 0)
        return;
    // A click that the arrow handles ends here, leaving the current tab as it was.
    if (OnArrowClick(*m_items[static_cast<size_t>(index)], point))
        return;
    // Has to be worked out before the next line overwrites the old selection.
    const bool again = index == m_nCurSel;
    m_nCurSel = index;
    Invalidate();
    // Clicking the current tab again is not reported unless the tab's own style has 0x2000. That
    // is the item's style, unrelated to the strip's 0x2000 bit for equal widths.
    if (again && !(m_items[static_cast<size_t>(index)]->style & 0x2000))
        return;
    // A selection, then the same tab as chosen: the owner opens the page on
    // the first and activates it on the second.
    Notify(CoolTabChangeMessage(), static_cast<WPARAM>(index), kCoolTabSelect);
    Notify(CoolTabChangeMessage(), static_cast<WPARAM>(index), kCoolTabDoubleClick);
}

// Windows delivers the first press of a double click as an ordinary button-down, so OnLButtonDown
// has already run for it. This adds one further double-click notice.
void CPymCoolTab::OnLButtonDblClk(UINT, CPoint point)
{
    const int index = HitTestTab(point);
    if (index < 0)
        return;
    m_nCurSel = index;
    Invalidate();
    Notify(CoolTabChangeMessage(), static_cast<WPARAM>(index), kCoolTabDoubleClick);
}

void CPymCoolTab::OnRButtonUp(UINT, CPoint point)
{
    // A "more" area offers the tabs hidden on its side.
    if (const int area = HitTestArrows(point); area != 0) {
        // The range ends one past its last tab. On the right it starts at m_endIndex, or at the
        // last tab if that index is not valid; on the left it covers the tabs before the first
        // visible one.
        const int first = area == 2 ? (m_endIndex >= 0 && m_endIndex < TabCount() ? m_endIndex : TabCount() - 1) : 0;
        const int last = area == 2 ? TabCount() : m_firstVisible;
        // The menu's answer is one more than the tab's index, so 0 means nothing was picked and 3
        // stands for tab 2.
        if (const int choice = ShowTabListMenu(first, last); choice > 0) {
            EnsureVisible(choice - 1);
            // m_nCurSel is not changed here; the parent is told of the choice, and changing the
            // selection is left to it.
            Notify(CoolTabChangeMessage(), static_cast<WPARAM>(choice - 1), kCoolTabSelect);
        }
        return;
    }
    if (HitTestRightItem(point) >= 0)
        return;  // the right items take no right button
    if (const int fixed = HitTestFixedItem(point); fixed >= 0) {
        ActivateFixedItem(*m_fixed[static_cast<size_t>(fixed)], kCoolTabFixedItemRight);
        return;
    }
    const int index = HitTestTab(point);
    if (index < 0) {
        Notify(CoolTabRightUpMessage(), static_cast<WPARAM>(kCoolTabEmptyArea), kCoolTabEmptyArea);
        return;
    }
    // The tab becomes current first; the owner learns which one was before.
    const int previous = m_nCurSel;
    m_nCurSel = index;
    Invalidate();
    // The code field carries the index of the tab that was current before, or -1 if there was
    // none, instead of one of the kCoolTab codes.
    Notify(CoolTabRightUpMessage(), static_cast<WPARAM>(index), previous);
}

// Count and selection come from the list box in list mode; the tab array and m_nCurSel are not
// consulted, and keep what they held.
int CPymCoolTab::GetItemCount() const { return IsListMode() ? m_listBox->GetCount() : TabCount(); }

int CPymCoolTab::GetCurSel() const { return IsListMode() ? m_listBox->GetCurSel() : m_nCurSel; }

BOOL CPymCoolTab::IsListMode() const
{
    // The style bit alone is not enough: until the list box has a live window the strip goes on
    // working with its tab array.
    return m_listBox && ::IsWindow(m_listBox->m_hWnd) && (m_dwStyle & 0x1000);
}

BOOL CPymCoolTab::SetListMode(BOOL on)
{
    if (on)
        m_dwStyle |= 0x1000;
    else
        m_dwStyle &= ~0x1000u;
    // Once made, the list box is kept and merely shown or hidden, so its lines survive a switch to
    // tabs and back. It is fitted to the client area when it is shown again.
    if (m_listBox && ::IsWindow(m_listBox->m_hWnd)) {
        m_listBox->ShowWindow(on ? SW_SHOW : SW_HIDE);
        if (on) {
            CRect client;
            GetClientRect(&client);
            m_listBox->MoveWindow(&client);
        }
        Invalidate();
        return TRUE;
    }
    // Turning list mode off before a list box was ever made returns FALSE, although the style bit
    // has been cleared.
    if (!on)
        return FALSE;
    auto box = std::make_unique<CQKListBoxIndex>();
    CRect client;
    if (::IsWindow(m_hWnd))
        GetClientRect(&client);
    if (!::IsWindow(m_hWnd) ||
        !box->Create(WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT |
                         LBS_OWNERDRAWFIXED,
                     client, this, 1001)) {
        // Takes back the bit set at the top, so a failed creation leaves the strip in tab mode.
        // The box becomes a member only after its window exists.
        m_dwStyle &= ~0x1000u;
        return FALSE;
    }
    m_listBox = std::move(box);
    return TRUE;
}

void CPymCoolTab::OnMouseMove(UINT, CPoint point)
{
    // Fixed and right items take precedence, so a tab lying partly under one of them does not
    // light up there.
    const int hot = HitTestFixedItem(point) >= 0 || HitTestRightItem(point) >= 0 ? -1 : HitTestTab(point);
    if (hot != m_hot) {
        m_hot = hot;
        Invalidate();
    }
    // Sent on each mouse move over a tab, not just when the hot tab changes, with the address of
    // the tab's record rather than its index.
    if (hot >= 0)
        Notify(CoolTabChangeMessage(), reinterpret_cast<WPARAM>(m_items[static_cast<size_t>(hot)].get()),
               kCoolTabHover);
    // A leave request is used up once WM_MOUSELEAVE arrives, so it is renewed on every move.
    // Without it the highlight would stay after the pointer has left the strip.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&track);
}

// Clears the highlight without telling the parent; no notice marks the end of a hover.
void CPymCoolTab::OnMouseLeave()
{
    if (m_hot != -1) {
        m_hot = -1;
        Invalidate();
    }
}
