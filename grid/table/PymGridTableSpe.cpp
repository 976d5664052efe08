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

namespace {

int g_rowsPerRanking = 9;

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
    SetColumnIDs({10047, 10049, 10067}, 0);
    m_rankingColumnId = 10067;
}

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
    if (market & 0x40)
        market = 0x1301;
    int rows = 9;
    if (m_hWnd && GetParent() && GetParent()->GetParent()) {
        CRect client;
        GetClientRect(&client);
        const int height = std::max(GetDefaultRowHeight(), 1);
        rows = static_cast<int>((client.Height() - 0.5) / height) - 1;
        if (rows <= 0)
            rows = 9;
    }
    g_rowsPerRanking = rows;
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

int CPymGridTableSpe::FillRanking(const uint8_t* section, size_t length)
{
    if (!m_panel || !section || length < 24 || ReadAt<uint16_t>(section, 16) != m_panel->bit)
        return 0;
    const int available = static_cast<int>((length - 24) / 16);
    const int n = std::min({static_cast<int>(ReadAt<uint16_t>(section, 18)), g_rowsPerRanking, available});
    SetRecords({});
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
            records.push_back(stock);
            items.push_back(item);
        }
    }
    if (records.empty())
        return 0;
    SetRecords(records);
    const int m = GetDrawLibGlobal() ? 1 : 10000;
    const int priceColumn = FindColumnIndex(10049), rankColumn = FindColumnIndex(m_rankingColumnId);
    for (size_t k = 0; k < records.size(); ++k) {
        const int row = GetFixedRowCount() + static_cast<int>(k);
        const CStockInfo* stock = records[k];
        int32_t unit;
        int16_t decimals;
        GetPriceFormat(stock, &unit, &decimals);
        int32_t price = ReadAt<int32_t>(items[k], 8);
        if (price == 0)
            price = stock->m_nRefPrice;
        SetCellText(row, priceColumn, FormatNumberText(price, stock->m_nRefPrice, unit, decimals, 0), 0x11);
        const int32_t v = ReadAt<int32_t>(items[k], 12);
        CString text;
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

bool CPymGridTableSpe::DrawHeaderTitle(CDC* dc, const CRect& rect, CFont* font)
{
    if (!m_panel || !m_panel->title)
        return false;
    CFont* old = dc->SelectObject(font);
    dc->SetTextColor(GridColor(kColorHeaderText));
    CRect r = rect;
    dc->DrawText(m_panel->title, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(old);
    return true;
}
