/*
 * Shows the stocks of a list as stars, placed by two freely chosen columns, and can write them out
 * as text. If a column needs quotes, MakeRequest asks for them and OnAnswer passes the records to
 * BuildPoints; otherwise BuildPoints works from the stock records alone. Pushed records refill
 * single stars, and SortAndShow puts each result in order and gives it to the figure. m_points and
 * m_stocks run in parallel, the same index meaning the same stock, so they must be changed
 * together. The axis choice and the menu's item lists are kept in the program profile.
 */
#include "draw/panes/CutStarField.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <numeric>

#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "core/StockCode.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/QuoteColumns.h"
#include "draw/base/RequestGrouping.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Geometry.h"
#include "platform/base/Profile.h"
#include "platform/controls/WinDialogs.h"
#include "platform/controls/WinMenu.h"
#include "platform/gdi/DC.h"
#include "platform/window/Wnd.h"
#include "platform/window/WinUser.h"

namespace {

// Each section maps menu command numbers to column items and keeps the chosen item under
// "Current".
constexpr const char* kXSection = "星空图X";
constexpr const char* kYSection = "星空图Y";
constexpr int kChangeItem = 10057;  // 涨幅%
constexpr UINT kStarMenu = 26039;
constexpr uint16_t kPushedQuotes = 0x0A01;
constexpr int kPushQuoteOffset = 192;  // the quote record inside a pushed record
constexpr size_t kPushQuoteSize = 106;

// The key is both the entry's name in the profile and the menu command that selects the item.
struct AxisItem {
    UINT key;
    int item;
};

// One key per item: the list of the horizontal axis has nine entries.
constexpr AxisItem kDefaultXItems[] = {{29400, 11151}, {29401, 11172}, {29402, 11174}, {29403, 11173},
                                       {29404, 11181}, {29405, 11182}, {29407, 11190}, {29408, 11192},
                                       {29409, 11199}};
constexpr AxisItem kDefaultYItems[] = {{29421, 10055}, {29422, 10056}, {29423, 10050}, {29424, 10057},
                                       {29425, 10051}, {29426, 10052}, {29427, 10067}, {29428, 10070},
                                       {29429, 10071}, {29430, 10072}};

struct Caption {
    int item;
    const char* text;
};
constexpr Caption kCaptions[] = {{11151, "总股本(万)"}, {11172, "总资产(千)"}, {11174, "固定资产"},
                                 {11173, "流动资产"},   {11181, "股东权益"},   {11182, "主营收入"},
                                 {11190, "利润总额"},   {11192, "净利润"},     {11199, "净资收益率%"},
                                 {11157, "流通A股"},    {10049, "现价"},       {10048, "今开"},       {10055, "买入"},
                                 {10056, "卖出"},       {10050, "涨跌"},       {10057, "涨幅%"},
                                 {10051, "总手"},       {10052, "现手"},       {10067, "金额"},
                                 {10070, "振幅"},       {10071, "委比"},       {10072, "委差"}};

// An item without a caption shows its number, so one added to the profile by hand still gets a
// label: 12345 becomes "12345".
CString CaptionOf(int item)
{
    for (const Caption& c : kCaptions)
        if (c.item == item)
            return c.text;
    CString text;
    text.Format("%d", item);
    return text;
}

// A missing entry reads as 0, which the callers take to mean that the command has no item.
int ProfileInt(const char* section, UINT key)
{
    CString name;
    name.Format("%u", key);
    return static_cast<int>(::GetPrivateProfileInt(section, name, 0, GetProgramProfilePath()));
}

void WriteProfileInt(const char* section, const char* key, int value)
{
    CString text;
    text.Format("%d", value);
    ::WritePrivateProfileString(section, key, text, GetProgramProfilePath());
}

// A section without its list gets the default one.
void EnsureItemList(const char* section, const AxisItem* items, size_t count)
{
    // Only the first key decides. If it is missing or 0, the entire list is written again, over
    // later entries too; if it is there, the list is left as it is, even a shorter one.
    if (ProfileInt(section, items[0].key) != 0)
        return;
    for (size_t i = 0; i < count; ++i) {
        CString key;
        key.Format("%u", items[i].key);
        WriteProfileInt(section, key, items[i].item);
    }
}

int BitCount(uint32_t mask)
{
    int n = 0;
    // Each round clears the lowest set bit, so 1011 in binary goes to 1010, 1000 and 0 and counts
    // 3.
    for (; mask != 0; mask &= mask - 1)
        ++n;
    return n;
}

uint32_t ReadU32(const uint8_t* p)
{
    // A copy avoids a misaligned read, as the field may lie at any address inside the packet.
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// Stars are stocks: indices of Shanghai and Shenzhen and other markets are not.
bool IsStarStock(const StockCode& code)
{
    // By example: 0x1101 is a stock, 0x1100 and 0x110E are indices, 0x2101 belongs to another kind
    // of market. With a second nibble of 0 the lowest nibble does not matter.
    if ((code.m_wMarket & 0xF000) != 0x1000)
        return false;
    const int exchange = (code.m_wMarket >> 8) & 0xF;
    const int sub = code.m_wMarket & 0xF;
    return exchange == 0 || (sub != 0 && sub != 0xE);
}

}  // namespace

CCutStarField::CCutStarField(const RECT* rect, CQKView* view, const CStockInfo* stock)
    : CCutBase(rect, view), m_figure(std::make_unique<CDrawTStarField>(rect))
{
    SetName("[星空图]");
    // The default lists are written before a menu can look up its commands in them.
    EnsureItemList(kXSection, kDefaultXItems, std::size(kDefaultXItems));
    EnsureItemList(kYSection, kDefaultYItems, std::size(kDefaultYItems));
    // The default applies when the profile has no "Current" entry yet.
    m_nXItem = static_cast<int>(::GetPrivateProfileInt(kXSection, "Current", kDefaultX, GetProgramProfilePath()));
    m_nYItem = static_cast<int>(::GetPrivateProfileInt(kYSection, "Current", kDefaultY, GetProgramProfilePath()));
    if (stock != nullptr) {
        m_pStock = std::make_unique<CStockInfo>();
        m_pStock->CopyFrom(stock);
    }
    m_figure->SetView(view);
    m_figure->SetParent(this);
    m_figure->SetPriceScale(1000, 2, FALSE);
    // The figure is given the address of the member vector, not a separate list, so it is told
    // again after a change, as SortAndShow does.
    m_figure->SetPoints(&m_points, m_nXItem, m_nYItem, CaptionOf(m_nXItem), CaptionOf(m_nYItem));
    if (view != nullptr && view->GetStockList() != nullptr) {
        std::vector<CStockInfo*> list;
        CPtrArray* source = view->GetStockList();
        // Null entries are left out here because the request and the building of stars use each
        // list entry without a test. The list holds plain pointers which this pane does not
        // delete, so the records must outlive it.
        for (int i = 0; i < source->GetSize(); ++i)
            if (auto* s = static_cast<CStockInfo*>(source->GetAt(i)))
                list.push_back(s);
        SetStockList(std::move(list), "");
    }
}

// Keeps the present view when none is passed. The figure gets its rectangle before its axis
// positions are worked out, since they depend on it.
BOOL CCutStarField::SetRect(const RECT* rect, CQKView* view)
{
    if (rect == nullptr)
        return FALSE;
    m_rect = m_oldRect = *rect;
    if (view != nullptr)
        m_pView = view;
    m_figure->SetRect(rect, nullptr);
    m_figure->RecalAxisScalePos();
    Repaint();
    return TRUE;
}

// Takes the list by value, so a caller may pass m_list itself, as OnMenuCommand does, without it
// being emptied underway. The old stars go at once; new ones come from here or with the next
// answer.
void CCutStarField::SetStockList(std::vector<CStockInfo*> stocks, const CString& title)
{
    m_list = std::move(stocks);
    m_strTitle = title;
    m_points.clear();
    m_stocks.clear();
    m_figure->m_strIndicatorNames = title;
    // Items without quotes need no answer: the stars come from the list.
    uint32_t quoteMask = 0;
    uint32_t extensionMask = 0;
    // The column list ends with 0.
    const uint16_t columns[] = {static_cast<uint16_t>(m_nXItem), static_cast<uint16_t>(m_nYItem), 0};
    if (!GetColumnFieldMasks(&quoteMask, &extensionMask, columns))
        BuildPoints(nullptr, 0, 0, 0);
    Repaint();
}

// A 0 leaves that axis as it is. The stars keep the values of the old items, so the caller has to
// follow with SetStockList and RequestData.
void CCutStarField::SetAxisItems(int x, int y)
{
    if (x != 0)
        m_nXItem = x;
    if (y != 0)
        m_nYItem = y;
    m_figure->SetPoints(&m_points, m_nXItem, m_nYItem, CaptionOf(m_nXItem), CaptionOf(m_nYItem));
}

// Returns a packet for the caller to send, or null when no quotes are needed or the list is empty.
// In the first case the stars are built on the spot.
void* CCutStarField::MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray*, CPtrArray*, CWordArray*)
{
    *length = 0;
    uint32_t mask1 = 0;
    uint32_t mask2 = 0;
    const uint16_t columns[] = {static_cast<uint16_t>(m_nXItem), static_cast<uint16_t>(m_nYItem), 0};
    if (!GetColumnFieldMasks(&mask1, &mask2, columns)) {
        BuildPoints(nullptr, 0, 0, 0);
        return nullptr;
    }
    if (m_list.empty())
        return nullptr;
    mask1 |= 8;  // the price colours the stars
    // The length is returned as a short: 4000 stocks make 4000 * 8 + 44 = 32044 bytes, below its
    // limit of 32767, while 4091 would already exceed it. Stocks beyond the first 4000 are not
    // asked for.
    const int n = static_cast<int>(std::min<size_t>(m_list.size(), 4000));
    const int size = n * 8 + 44;
    uint8_t* packet = AllocRequestPacket(size);
    // Fields not set below must be zero, among them the stock code when there is no current stock
    // and the last 12 bytes behind the codes.
    std::memset(packet, 0, static_cast<size_t>(size));
    const uint32_t owner = GetOwnerKey();
    const int16_t listKind = 1;
    const uint16_t explicitList = 0x800;
    const uint16_t count = static_cast<uint16_t>(n);
    std::memcpy(packet, &kListAnswer, 2);
    packet[2] = serial;
    // The owner key marks the request as this pane's; OnAnswer drops answers that IsOwnerOf does
    // not accept.
    std::memcpy(packet + 4, &owner, 4);
    if (m_pStock)
        std::memcpy(packet + 8, &m_pStock->m_code, 8);
    std::memcpy(packet + 16, &listKind, 2);
    std::memcpy(packet + 20, &mask1, 4);
    std::memcpy(packet + 24, &mask2, 4);
    std::memcpy(packet + 28, &explicitList, 2);
    std::memcpy(packet + 30, &count, 2);
    // The codes start at byte 32 with 8 bytes each, so the third one stands at 48.
    for (int i = 0; i < n; ++i)
        std::memcpy(packet + 32 + 8 * i, &m_list[static_cast<size_t>(i)]->m_code, 8);
    *length = static_cast<short>(size);
    return packet;
}

void CCutStarField::RequestData()
{
    if (m_pView == nullptr)
        return;
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray stocks;
    const BYTE serial = NextRequestSerial(1);
    short length = 0;
    // MakeRequest may return null after building the stars itself; companion requests can still
    // follow.
    if (void* packet = MakeRequest(nullptr, serial, &length, 0, nullptr, &packets, &lengths)) {
        packets.Add(packet);
        lengths.Add(static_cast<WORD>(length));
    }
    if (m_pStock)
        stocks.Add(m_pStock.get());
    AddCompanionRequests(serial, &stocks, &packets, &lengths);
    // With neither an own packet nor a companion nothing is sent.
    if (packets.GetSize() > 0)
        SendDataRequests(serial, &packets, &lengths, &stocks, 2);
}

void CCutStarField::OnUpdate(void* data, CQKView*, int length)
{
    const auto* answer = static_cast<const uint8_t*>(data);
    if (answer != nullptr && IsAnswerType(answer, kPushedQuotes, length)) {
        OnPush(answer, length);
        return;
    }
    OnAnswer(answer, length);
}

// Refills the stars whose stocks appear in the push and leaves the others alone. Before the first
// stars are built there is nothing to refresh.
void CCutStarField::OnPush(const uint8_t* push, int length)
{
    if (push == nullptr || m_points.empty())
        return;
    bool changed = false;
    for (size_t i = 0; i < m_points.size(); ++i) {
        CStockInfo info;
        info.m_code = m_stocks[i]->m_code;
        CPtrArray records;
        const void* first = nullptr;
        if (FindCodeInAnswerList(push, &first, &info, &records, 0, length) <= 0)
            continue;
        // The newest record of the stock fills its star again.
        const auto* record = static_cast<const uint8_t*>(records[records.GetSize() - 1]);
        // The array holds 28 * 4 = 112 bytes and the copy fills 106, so the last 6 bytes stay
        // zero.
        int32_t quote[28] = {};
        std::memcpy(quote, record + kPushQuoteOffset, kPushQuoteSize);
        const int32_t extension[6] = {};
        const uint16_t flags = m_points[i].flags;
        FillStar(&m_points[i], quote, extension, m_stocks[i]);
        m_points[i].flags = flags;
        changed = true;
    }
    // Sorted once after the loop: sorting inside it would move stars under the running index, and
    // some would be skipped or done twice.
    if (changed)
        SortAndShow();
}

void CCutStarField::OnAnswer(const uint8_t* answer, int length)
{
    if (answer == nullptr || length < 28 || !IsOwnerOf(answer) || !IsAnswerType(answer, kListAnswer, length))
        return;
    // The cap at 2^30 keeps the conversion to int positive for any 32-bit value. The next step
    // limits it to what arrived: an answer of 500 bytes leaves at most 472 for records.
    int bytes = static_cast<int>(std::min<uint32_t>(ReadU32(answer + 24), 1u << 30));
    // Never read past the answer.
    bytes = std::min(bytes, length - 28);
    // The two masks from the answer, not those of the request, describe the record layout, so the
    // records are read as they were sent.
    BuildPoints(answer + 28, bytes, ReadU32(answer + 16), ReadU32(answer + 20));
}

CStockInfo* CCutStarField::ListedStock(const StockCode& code) const
{
    // The stocks asked for first: without stock tables every unknown code
    // would share one placeholder record.
    auto it = std::find_if(m_list.begin(), m_list.end(), [&code](const CStockInfo* s) { return s->m_code == code; });
    return it != m_list.end() ? *it : FindStockByCode(&code, FALSE);
}

// Works out both coordinates from the currently chosen items. The code text stored here is what
// SelectStock compares, and code and name go into the export.
void CCutStarField::FillStar(StarPoint* star, const int32_t* quote, const int32_t* extension,
                             const CStockInfo* stock) const
{
    const int unit = GetStockPriceUnit(&stock->m_code);
    star->x = GetColumnValue(quote, extension, stock, unit, 2, m_nXItem);
    star->y = GetColumnValue(quote, extension, stock, unit, 2, m_nYItem);
    star->code = stock->GetCode();
    star->name = stock->GetName();
}

// Replaces all stars, from an answer's records or, with null records, from the listed stocks
// alone. An empty list leaves everything unchanged.
void CCutStarField::BuildPoints(const uint8_t* records, int length, uint32_t mask1, uint32_t mask2)
{
    if (m_list.empty())
        return;
    m_points.clear();
    m_stocks.clear();
    if (records != nullptr) {
        // A record is an 8-byte head plus 4 bytes for each mask bit: three bits in mask1 and one
        // in mask2 make 8 + 12 + 4 = 24. The limits to 28 and 6 bits match the sizes of quote and
        // extension, so unpacking cannot write beyond them.
        const int recordSize = 8 + 4 * BitCount(mask1 & 0x0FFFFFFF) + 4 * BitCount(mask2 & 0x3F);
        // A star and its stock enter together, only for the records taken,
        // so the two lists never drift apart.
        for (int at = 0; at + recordSize <= length && m_points.size() < m_list.size(); at += recordSize) {
            int32_t quote[28] = {};
            int32_t extension[6] = {};
            int32_t head[2] = {};
            UnpackMaskedFields(records + at, mask1 & 0x0FFFFFFF, mask2 & 0x3F, quote, extension, head);
            StockCode code{};
            // The 8-byte head of a record is the stock code.
            std::memcpy(&code, head, sizeof(code));
            // A record passed over here still advances the position by its full size, so the
            // following ones stay aligned.
            if (!IsStarStock(code))
                continue;
            CStockInfo* stock = ListedStock(code);
            if (stock == nullptr)
                continue;
            StarPoint star;
            FillStar(&star, quote, extension, stock);
            m_points.push_back(star);
            m_stocks.push_back(stock);
        }
    } else {
        for (CStockInfo* stock : m_list) {
            // No column needs a quote in this branch, so zeros stand in for the fields.
            const int32_t quote[28] = {};
            const int32_t extension[6] = {};
            StarPoint star;
            FillStar(&star, quote, extension, stock);
            m_points.push_back(star);
            m_stocks.push_back(stock);
        }
    }
    // A current stock that still has a star stays selected. Otherwise the first star takes over,
    // in the order of the records because sorting comes afterwards, and SelectStock makes its
    // stock the current one.
    if (!SelectStock(m_pStock.get()) && !m_stocks.empty())
        SelectStock(m_stocks.front());
    SortAndShow();
}

// Sorts a list of positions instead of the stars, then copies both lists in that order: x values
// of 5, 1 and 3 give the positions 1, 2, 0. Stars with equal x keep their order.
void CCutStarField::SortAndShow()
{
    // Stars and their stocks are sorted together, by x ascending; the
    // selection flag travels with its star.
    std::vector<size_t> order(m_points.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return m_points[a].x < m_points[b].x; });
    std::vector<StarPoint> points;
    std::vector<CStockInfo*> stocks;
    for (size_t i : order) {
        points.push_back(m_points[i]);
        stocks.push_back(m_stocks[i]);
    }
    m_points = std::move(points);
    m_stocks = std::move(stocks);
    // The vector's elements have moved to new storage, so the figure has to be given the points
    // again.
    m_figure->SetPoints(&m_points, m_nXItem, m_nYItem, CaptionOf(m_nXItem), CaptionOf(m_nYItem));
    Repaint();
}

// Marks the star with the stock's code and copies its stock into m_pStock. When no star matches,
// nothing changes and the result is FALSE, on which BuildPoints relies for its fallback.
BOOL CCutStarField::SelectStock(const CStockInfo* stock)
{
    if (stock == nullptr)
        return FALSE;
    auto it = std::find_if(m_points.begin(), m_points.end(),
                           [stock](const StarPoint& p) { return p.code == stock->GetCode(); });
    if (it == m_points.end())
        return FALSE;
    // The mark is taken from all stars first, so that one at most carries it.
    for (StarPoint& p : m_points)
        p.flags = static_cast<uint16_t>(p.flags & ~0x100);
    it->flags |= 0x100;
    // The star's position is used in the second list as well, which works only while the two run
    // in parallel.
    const CStockInfo* chosen = m_stocks[static_cast<size_t>(it - m_points.begin())];
    if (!m_pStock)
        m_pStock = std::make_unique<CStockInfo>();
    // Avoids copying a record onto itself.
    if (m_pStock.get() != chosen)
        m_pStock->CopyFrom(chosen);
    Repaint();
    return TRUE;
}

// Turns a menu command into an axis choice, stores it and loads the stars anew. A command in an
// axis range without a profile entry changes no axis but still counts as handled.
int CCutStarField::OnMenuCommand(UINT command, LPARAM)
{
    if (command >= kStarXFirst && command <= kStarXLast) {
        const int item = ProfileInt(kXSection, command);
        if (item != 0) {
            SetAxisItems(item, 0);
            WriteProfileInt(kXSection, "Current", item);
        }
    } else if (command >= kStarYFirst && command <= kStarYLast) {
        const int item = ProfileInt(kYSection, command);
        if (item != 0) {
            SetAxisItems(0, item);
            WriteProfileInt(kYSection, "Current", item);
        }
    } else if (command == kStarPriceField || command == kStarChangeField) {
        // The two preset commands set both axes at once; they differ only in the vertical item.
        SetAxisItems(kDefaultX, command == kStarPriceField ? kDefaultY : kChangeItem);
        WriteProfileInt(kXSection, "Current", m_nXItem);
        WriteProfileInt(kYSection, "Current", m_nYItem);
    } else {
        return 0;
    }
    // After the axes are set, since both calls derive the needed fields from the chosen items.
    // Passing the same list again clears the stars of the old axes.
    SetStockList(m_list, m_strTitle);
    RequestData();
    return 1;
}

// Finds the commands to mark by comparing the profile's items with the chosen ones. At most one
// per axis is taken, even if an item is listed twice, and a preset is added when both axes match
// it.
std::vector<UINT> CCutStarField::CheckedCommands() const
{
    std::vector<UINT> checked;
    for (UINT c = kStarXFirst; c <= kStarXLast; ++c)
        if (ProfileInt(kXSection, c) == m_nXItem) {
            checked.push_back(c);
            break;
        }
    for (UINT c = kStarYFirst; c <= kStarYLast; ++c)
        if (ProfileInt(kYSection, c) == m_nYItem) {
            checked.push_back(c);
            break;
        }
    if (m_nXItem == kDefaultX && m_nYItem == kDefaultY)
        checked.push_back(kStarPriceField);
    if (m_nXItem == kDefaultX && m_nYItem == kChangeItem)
        checked.push_back(kStarChangeField);
    return checked;
}

// Used for its effect on the menu alone: it sets the marks and returns null, so no text is
// supplied.
std::unique_ptr<CString> CCutStarField::GetMenuItemText(void* menu)
{
    auto* popup = static_cast<HMENU>(menu);
    if (popup == nullptr)
        return nullptr;
    // The axes' lists take the place of their placeholders when they open
    // (the frame fills them from the profile); the fields are marked here.
    for (const UINT c : CheckedCommands()) {
        if (c >= kStarXFirst && c <= kStarXLast)
            ::CheckMenuRadioItem(popup, kStarXFirst, kStarXLast, c, MF_BYCOMMAND);
        else
            ::CheckMenuItem(popup, c, MF_BYCOMMAND | MF_CHECKED);
    }
    return nullptr;
}

int CCutStarField::GetContextMenuId(UINT, int x, int y)
{
    const RECT plot = PlotRect();
    // Outside the plot the result is -1, for no menu.
    return ::PtInRect(&plot, POINT{x, y}) ? static_cast<int>(kStarMenu) : -1;
}

RECT CCutStarField::PlotRect() const { return m_figure->StarArea(); }

void CCutStarField::MoveCursorTo(POINT p)
{
    m_cursor = p;
    Repaint();
}

BOOL CCutStarField::OnMouseMove(UINT, int x, int y, void*)
{
    // Leaving the plot keeps the cross at its last place; the result FALSE says the move was not
    // used.
    const RECT plot = PlotRect();
    if (!::PtInRect(&plot, POINT{x, y}))
        return FALSE;
    MoveCursorTo(POINT{x, y});
    return TRUE;
}

// Moves the cross by one pixel, or by 80 with Shift held, and keeps it in the reduced area.
int CCutStarField::OnKeyDown(UINT key, UINT, UINT)
{
    RECT area = PlotRect();
    ::InflateRect(&area, -8, -8);
    // In a plot too small for the margin the bounds would cross, and std::clamp is undefined when
    // its lower bound exceeds the upper.
    if (area.left >= area.right || area.top >= area.bottom)
        return 0;
    const int step = (::GetKeyState(VK_SHIFT) & 0x8000) ? 80 : 1;
    // A negative x means there is no cross yet; it starts in the upper left corner and the key
    // then moves it from there.
    POINT p = m_cursor.x < 0 ? POINT{area.left, area.top} : m_cursor;
    switch (key) {
    case VK_LEFT: p.x -= step; break;
    case VK_RIGHT: p.x += step; break;
    case VK_UP: p.y -= step; break;
    case VK_DOWN: p.y += step; break;
    case VK_HOME: p.x = area.left; break;
    case VK_END: p.x = area.right; break;
    default: return 0;
    }
    // The cursor never comes closer than 8 pixels to the plot's border.
    p.x = std::clamp(p.x, area.left, area.right);
    // With a plot from 100 to 500 the area runs from 108 to 492, so a step of 80 from 450 ends at
    // 492 instead of 530.
    p.y = std::clamp(p.y, area.top, area.bottom);
    MoveCursorTo(p);
    return 1;
}

void CCutStarField::Draw(CDC* dc, const RECT* area)
{
    if (dc == nullptr || !IsVisible())
        return;
    // Without an area the whole pane is drawn. The cross comes after the figure so that it stays
    // visible on top.
    m_figure->Draw(dc, area != nullptr ? area : &m_rect);
    DrawCross(dc);
}

void CCutStarField::DrawCross(CDC* dc) const
{
    const RECT plot = PlotRect();
    // Covers a cursor not yet set as well as one left outside after the plot has become smaller.
    if (!::PtInRect(&plot, m_cursor))
        return;
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, GetPublicData()->ColorOf(5));
    CPen* old = dc->SelectObject(&pen);
    // The lines stop one pixel inside the plot, so they do not paint over its frame.
    dc->MoveTo(m_cursor.x, plot.top + 1);
    dc->LineTo(m_cursor.x, plot.bottom - 1);
    dc->MoveTo(plot.left + 1, m_cursor.y);
    dc->LineTo(plot.right - 1, m_cursor.y);
    // Selects the old pen again before pen goes out of scope and is deleted.
    dc->SelectObject(old);
}

CString CCutStarField::ExportText() const
{
    // The weekday in the export's own language, whatever the process locale.
    static const char* const kWeekdays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    const std::time_t now = std::time(nullptr);
    // localtime returns a shared buffer that a later call may overwrite, so it is used up right
    // below. Its years count from 1900 and its months from 0, hence the two additions.
    const std::tm* local = std::localtime(&now);
    CString when;
    when.Format("%04d-%02d-%02d %s %02d:%02d", local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                kWeekdays[local->tm_wday % 7], local->tm_hour, local->tm_min);
    CString text;
    text.Format("标    题:星空图数据文本导出文件\r\n导出时间:%s\r\n分类名称:%s; 总:%d个\r\n横轴(X) :%s\r\n纵轴(Y) :%s\r\n\r\n"
                "代码   \t名称   \t\t横轴数值\t纵轴数值\r\n",
                when.GetString(), m_strTitle.GetString(), static_cast<int>(m_stocks.size()),
                CaptionOf(m_nXItem).GetString(), CaptionOf(m_nYItem).GetString());
    // One line for each of the list's stars that has a stock.
    const size_t n = std::min(m_points.size(), m_stocks.size());
    for (size_t i = 0; i < n; ++i) {
        const StarPoint& p = m_points[i];
        if (m_stocks[i] == nullptr)
            continue;
        CString line;
        line.Format("%s\t%s\t%.2f\t%.2f\r\n", p.code.GetString(), p.name.GetString(), p.x, p.y);
        text += line;
    }
    return text;
}

// Format 2 is left to the base class; other values write the text export. Returns 1 once the file
// is written and -1 when there are no stars or writing fails.
int CCutStarField::SaveAs(CString path, int format, CWnd* owner)
{
    if (format == 2)
        return CCutBase::SaveAs(path, format, owner);
    if (m_points.empty() || m_stocks.empty()) {
        // The message needs a window to belong to; without an owner only the result tells of the
        // failure.
        if (owner != nullptr) {
            CString text;
            text.Format("没有任何%s数据", "星空图");
            owner->MessageBox(text, "星空图", MB_ICONERROR);
        }
        return -1;
    }
    // Text files for other programs keep the system's GBK, as the K-line export does.
    const std::string bytes = Utf8ToGbk(ExportText().GetString());
    if (!ReplaceFileContent(path.GetString(), bytes.data(), bytes.size())) {
        // A full disk or a lost share: the user learns why, no success is
        // claimed, and an earlier file of that name stays as it was.
        const auto error = static_cast<LONG>(::GetLastError());
        CFileException(CFileException::OsErrorToException(error), error, path).ReportError();
        return -1;
    }
    return 1;
}

void RegisterStarFieldPane()
{
    RegisterPaneCreator(PaneClass::StarField, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        RECT r{};
        // Without a view the rectangle stays all zero, and SetRect supplies the real one later.
        if (args.view != nullptr)
            args.view->GetDrawRect(&r);
        return new CCutStarField(&r, args.view, args.stock);
    });
}
