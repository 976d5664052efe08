/*
 * Shows one ranking of a page that places several such grids side by side. SetRankingPanel ties a
 * grid to its panel; BuildRankingRequest then asks for all nine rankings in one packet, and
 * FillRanking takes the answer section whose bit is the panel's. The row count worked out for the
 * request is shared by the grids and also limits the fill, so the request comes first. The rest
 * handles input: focus passes between sibling grids so that one row on the page holds it, and F5
 * and the menu hand over to the double click and the page frame.
 */
#include "grid/table/PymGridTableSpe.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/HostLinks.h"
#include "grid/control/GridStyle.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/controls/Menu.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/window/WinApp.h"

namespace {

// One value for all grids of this class: BuildRankingRequest sets it from the grid that sends, and
// FillRanking reads it in the grids that receive.
int g_rowsPerRanking = 9;

// Copies the bytes out because a field in a packet need not lie at an address aligned for T.
template <typename T>
T ReadAt(const uint8_t* base, size_t offset)
{
    T value{};
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

}  // namespace

IMPLEMENT_DYNCREATE(CPymGridTableSpe, CQKGridTable)

BEGIN_MESSAGE_MAP(CPymGridTableSpe, CQKGridTable)
    ON_WM_CREATE()
END_MESSAGE_MAP()

int CPymGridTableSpe::OnCreate(LPCREATESTRUCT cs)
{
    if (CQKGridTable::OnCreate(cs) == -1)
        return -1;
    m_defaultRowHeight = 21;
    return 0;
}

// The bits are not in the order of the kinds: kind 3 has bit 0x002 and kind 1 has 0x004. Together
// the nine bits make 0x1FF, the mask BuildRankingRequest sends. The grid pointer stays null until
// SetRankingPanel.
std::vector<RankingPanelInfo> MakeRankingPanels()
{
    return {
        {"今日涨幅排名", 0, 0, 0x001, nullptr},   {"5分钟涨幅排名", 1, 0, 0x004, nullptr},
        {"今日委比前几名", 2, 0, 0x010, nullptr}, {"今日跌幅排名", 3, 0, 0x002, nullptr},
        {"5分钟跌幅排名", 4, 0, 0x008, nullptr},  {"今日委比后几名", 5, 0, 0x020, nullptr},
        {"今日震幅排名", 6, 0, 0x040, nullptr},   {"今日量比排名", 7, 0, 0x080, nullptr},
        {"今日总金额排名", 8, 0, 0x100, nullptr},
    };
}

int CPymGridTableSpe::RowsPerRanking() { return g_rowsPerRanking; }
void CPymGridTableSpe::SetRowsPerRanking(int rows) { g_rowsPerRanking = rows; }

CPymGridTableSpe::CPymGridTableSpe()
{
    // FillRanking looks up 10049 and m_rankingColumnId by id to write its texts, so both must be
    // among these columns.
    SetColumnIDs({10047, 10049, 10067}, 0);
    m_rankingColumnId = 10067;
}

// Only the pointer is kept, so the panel must live as long as the grid uses it. With a null panel
// no request is built and no section is taken.
void CPymGridTableSpe::SetRankingPanel(RankingPanelInfo* panel)
{
    m_panel = panel;
    if (panel)
        panel->grid = this;
}

std::vector<uint8_t> CPymGridTableSpe::BuildRankingRequest(uint16_t market, uint8_t serial, uint32_t ownerKey)
{
    if (!m_panel)
        return {};
    // Any market with bit 0x40 set is asked for as 0x1301.
    if (market & 0x40)
        market = 0x1301;
    int rows = 9;
    if (m_hWnd && GetParent() && GetParent()->GetParent()) {
        CRect client;
        GetClientRect(&client);
        const int height = std::max(GetDefaultRowHeight(), 1);
        // With rows of 21 pixels, a client height of 211 gives 10 - 1 = 9 rows, while 210 gives
        // only 8, because the half pixel makes an exact fit count one less. The height is at least
        // 1, so the division cannot fail, and a window too small for a row falls back to 9.
        rows = static_cast<int>((client.Height() - 0.5) / height) - 1;
        if (rows <= 0)
            rows = 9;
    }
    g_rowsPerRanking = rows;
    // Fields sit at fixed offsets and the bytes not written stay zero. The market goes in twice,
    // at 8 and at 20.
    std::vector<uint8_t> packet(36, 0);
    const auto put16 = [&packet](size_t at, uint16_t v) { std::memcpy(packet.data() + at, &v, 2); };
    put16(0, 0x0205);
    packet[2] = serial;
    std::memcpy(packet.data() + 4, &ownerKey, 4);
    put16(8, market);
    put16(16, 2);
    put16(20, market);
    put16(22, static_cast<uint16_t>(rows));
    put16(24, 0x1FF);
    return packet;
}

const CStockInfo* CPymGridTableSpe::FindRankedStock(const StockCode& code)
{
    return FindStockByCode(&code, FALSE);
}

// A section has a 24-byte head, with the ranking bit at 16 and the item count at 18, followed by
// 16-byte items: code first, price at 8, ranking value at 12. A section of another ranking returns
// 0 and leaves the table alone, so the same section can be offered to several grids.
int CPymGridTableSpe::FillRanking(const uint8_t* section, size_t length)
{
    if (!m_panel || !section || length < 24 || ReadAt<uint16_t>(section, 16) != m_panel->bit)
        return 0;
    // The refill keeps the focus row where the user put it.
    const GridCellID focus = GetFocusCell();
    const int available = static_cast<int>((length - 24) / 16);
    // Only whole items inside the given length count: 64 bytes hold (64 - 24) / 16 = 2 items, even
    // if the head announces nine. This keeps the reads below within the section.
    const int n = std::min({static_cast<int>(ReadAt<uint16_t>(section, 18)), g_rowsPerRanking, available});
    // The table is emptied before the count is tested, so an empty ranking clears the old rows.
    SetRecordsFromArray({});
    ReloadRows();
    if (n < 1)
        return 0;
    std::vector<const CStockInfo*> records;
    std::vector<const uint8_t*> items;
    for (int k = 0; k < n; ++k) {
        const uint8_t* item = section + 24 + 16 * k;
        StockCode code;
        std::memcpy(&code, item, sizeof(code));
        if (code.m_wMarket == 0)
            continue;
        if (const CStockInfo* stock = FindRankedStock(code)) {
            // Both lists grow together, so items[k] belongs to records[k] and to data row k even
            // when unknown codes were skipped.
            records.push_back(stock);
            items.push_back(item);
        }
    }
    if (records.empty())
        return 0;
    SetRecordsFromArray(records);
    ReloadRows();
    // The focus returns by position, not by stock. If the new ranking is too short for that row,
    // none is selected.
    if (IsValid(focus.row, focus.col)) {
        SetRowsSelected(focus.row, focus.row, true);
        SetFocusCell(focus.row, focus.col);
    }
    const int m = GetDrawLibGlobal() ? 1 : 10000;
    const int priceColumn = FindColumnIndex(10049), rankColumn = FindColumnIndex(m_rankingColumnId);
    for (size_t k = 0; k < records.size(); ++k) {
        const int row = GetFixedRowCount() + static_cast<int>(k);
        const CStockInfo* stock = records[k];
        int32_t unit;
        int16_t decimals;
        GetPriceFormat(stock, &unit, &decimals);
        // A zero price is replaced by the reference price, so the cell shows that price instead of
        // 0.
        int32_t price = ReadAt<int32_t>(items[k], 8);
        if (price == 0)
            price = stock->m_nRefPrice;
        SetCellText(row, priceColumn, FormatNumberText(price, stock->m_nRefPrice, unit, decimals, 0), 0x11);
        const int32_t v = ReadAt<int32_t>(items[k], 12);
        CString text;
        // Kinds 0 to 6 get a percent sign, 7 and 8 do not. Any other kind leaves the text empty
        // and the cell is written blank.
        switch (m_panel->kind) {
        case 0: case 3: text = FormatNumberText(v * m, 0, 1000, decimals, kPercentSign); break;
        case 1: case 4: text = FormatNumberText(v * m, 0, 100, decimals, kPercentSign); break;
        case 2: case 5: case 6: text = FormatNumberText(v * m, 0, 100, 2, kPercentSign); break;
        case 7: case 8: text = FormatNumberText(v, 0, 100, 2, 0); break;
        default: break;
        }
        SetCellText(row, rankColumn, text, 0x11);
    }
    ExpandColumnsToFit();
    InvalidateGrid();
    return static_cast<int>(records.size());
}

// Takes the base class's range and replaces just its last row; rect stays as the base set it.
void CPymGridTableSpe::GetVisibleNonFixedCellRange(GridCellRange* range, CRect* rect)
{
    CQKGridCtrl::GetVisibleNonFixedCellRange(range, rect);
    const GridCellID topLeft = GetTopLeftNonFixedCell();
    const int h = GetRowHeight(topLeft.row);
    if (h <= 0)
        return;
    CRect client;
    GetGridClientRect(&client);
    // The 4 lets a last row cut off by up to four pixels still count as visible. With 21-pixel
    // rows, a 21-pixel header, first row 1 and a client bottom of 206, (206 - 21 - 21 + 4) / 21 =
    // 8 gives row 9; at 205 it gives row 8.
    range->maxRow = std::min(topLeft.row + (client.bottom - h - GetFixedRowHeight() + 4) / h, GetRowCount() - 1);
}

void CPymGridTableSpe::ReloadRowsFromRecords()
{
    // A copy, so the list handed to SetRecords is not the grid's own.
    const std::vector<const CStockInfo*> records = GetRowRecords();
    SetRecords(records);
}

int CPymGridTableSpe::OnRefresh(const ReportRequestParam* param, const std::vector<const CStockInfo*>* records)
{
    // A null list keeps the present rows, while an empty one clears them.
    if (records) {
        SetRecordsFromArray(*records);
        ReloadRows();
    }
    if (GetGridFlags() & GGF_EXPAND_COLUMNS)
        ExpandColumnsToFit();
    return CQKGridTable::OnRefresh(param, records);
}

// Rows without a record are skipped, so a position in the list is not always a row number less the
// header.
int CPymGridTableSpe::CollectRecords(std::vector<const CStockInfo*>* list)
{
    if (!list)
        return 0;
    list->clear();
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row)
        if (const CStockInfo* record = GetRowRecord(row))
            list->push_back(record);
    return static_cast<int>(list->size());
}

bool CPymGridTableSpe::DrawHeaderTitle(CDC* dc, const CRect& rect, CFont* font)
{
    if (!m_panel || !m_panel->title)
        return false;
    CFont* old = dc->SelectObject(font);
    dc->SetTextColor(GridColor(kColorHeaderText));
    CRect r = rect;
    dc->DrawText(m_panel->title, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The old font goes back so that the caller's font is not left selected in the device context.
    dc->SelectObject(old);
    return true;
}

namespace {

constexpr UINT kRankingF5 = 116;
// The owner-drawn popup's flags for a page menu opened by a right click.
constexpr UINT kPageMenuFlags = 2049;

// The active page frame: the main window's active child.
CWnd* ActivePageFrame()
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    return main ? main->MDIGetActive() : nullptr;
}

bool IsLive(const CWnd* window) { return window && ::IsWindow(window->m_hWnd); }

}  // namespace

void CPymGridTableSpe::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_F5) {
        // F5 takes the path of a double click, with 116 in place of the mouse flags so that the
        // receiver can tell them apart. The point is (0, 0), so the position means nothing here.
        SendMessage(WM_LBUTTONDBLCLK, kRankingF5, 0);
        return;
    }
    CQKGridTable::OnKeyDown(key, repeat, flags);
}

void CPymGridTableSpe::OnLButtonDown(UINT flags, CPoint point)
{
    // The base goes first, so this grid has its new focus row before the siblings are cleared.
    CQKGridTable::OnLButtonDown(flags, point);
    // The page's focus row lives in one grid: the sibling that held it
    // gives it up.
    CWnd* parent = GetParent();
    if (!parent)
        return;
    for (CWnd* sibling = parent->GetWindow(GW_CHILD); sibling; sibling = sibling->GetWindow(GW_HWNDNEXT)) {
        auto* grid = dynamic_cast<CQKGridTable*>(sibling);
        // Key 0 only takes the focus away from the sibling; the row clicked here stays as the base
        // set it.
        if (grid && grid != this && grid->IsValid(grid->GetFocusCell().row, grid->GetFocusCell().col))
            MoveFocusBetweenGrids(grid, 0);
    }
}

// Returns 1 when the focus moved here. An arrow key leaves the previous grid only at its edge:
// Down on its last row leads to the first data row here, Up on its first data row to the last one
// here. Elsewhere it returns 0 and changes nothing. A previous grid without data rows lets any key
// through.
int CPymGridTableSpe::MoveFocusBetweenGrids(CWnd* previousWindow, UINT key)
{
    auto* previous = dynamic_cast<CQKGridTable*>(previousWindow);
    // The cast gives null for a null window or one of another class, and IsLive rejects that.
    if (!ActivePageFrame() || previousWindow == this || !IsLive(this) || !IsLive(previous))
        return 0;
    const GridCellID from = previous->GetFocusCell();
    if (!previous->IsValid(from.row, from.col))
        return 0;
    const int firstData = previous->GetFixedRowCount();
    if (previous->GetRowCount() > firstData) {
        const bool allowed = key == 0 || (key == VK_DOWN && from.row == previous->GetRowCount() - 1) ||
                             (key == VK_UP && from.row == firstData);
        if (!allowed)
            return 0;
    }
    previous->SetRowsSelected(from.row, from.row, false);
    previous->SetFocusCell(-1, -1);
    // If this grid has no data rows, it still takes the window focus, but no row is selected.
    if (key != 0 && GetRowCount() > GetFixedRowCount()) {
        const int last = GetRowCount() - 1;
        int row = key == VK_UP ? last : key == VK_DOWN ? GetFixedRowCount() : std::min(from.row, last);
        // Keeps the column out of the fixed ones; the upper limit is applied when the focus cell
        // is set, as this grid may have fewer columns.
        const int column = std::max(from.col, GetFixedColumnCount());
        if (!IsCellVisible(row, column))
            ScrollToRow(row, column, 0, 0);
        SetRowsSelected(row, row, true);
        SetFocusCell(row, std::min(column, GetColumnCount() - 1));
    }
    previous->InvalidateGrid();
    InvalidateGrid();
    SetFocus();
    return 1;
}

// FALSE means that no menu could be shown; closing it without a choice still returns TRUE.
BOOL CPymGridTableSpe::ShowGridMenu(CPoint screenPoint, GridCellID)
{
    CWnd* frame = ActivePageFrame();
    CMenu menu;
    if (!frame || !menu.CreatePopupMenu())
        return FALSE;
    struct Item {
        UINT id;
        const char* text;
    };
    static constexpr Item kGroups[][2] = {
        {{30219, "返回\tEsc"}, {0, nullptr}},
        {{30223, "分时走势\tF5"}, {30222, "技术分析\tF5"}},
        {{30224, "个股资料\tF10"}, {0, nullptr}},
        {{30255, "所属板块...\tCtrl+R"}, {30208, "加入到板块...\tCtrl+Z"}},
    };
    for (const auto& group : kGroups) {
        if (menu.GetMenuItemCount() > 0)
            menu.AppendMenu(MF_SEPARATOR);
        // A null text marks an unused slot in a group of one.
        for (const Item& item : group)
            if (item.text)
                menu.AppendMenu(MF_STRING, item.id, item.text);
    }
    const UINT chosen = TrackMenu(frame, &menu, screenPoint, kPageMenuFlags);
    menu.DestroyMenu();
    // The frame is tested again because it may have closed while the menu was open. Posting lets
    // the command run after this function has returned.
    if (chosen != 0 && IsLive(frame))
        frame->PostMessage(WM_COMMAND, chosen, 0);
    return TRUE;
}
