#pragma once
// What the table tests share: a Shanghai market with an index and a few
// stocks (price unit 100, two decimals, sessions 9:30-11:30 and 13:00-15:00),
// answer packets built field by field, channel events around them, and a
// window-backed view that paints one table and passes mouse input to it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/tables/DrawRTable.h"
#include "tests/support/TempDir.h"
#include "platform/base/DataRoot.h"
#include "platform/gdi/DC.h"
#include "platform/window/Wnd.h"
#include "platform/window/WinUser.h"

namespace tables_test {

// One data root for the test program, below a folder of its own.
inline const testing_support::TempDir& UseTestDataRoot()
{
    static testing_support::TempDir root;
    static const bool set = [] {
        SetDataRoot(root.str());
        return true;
    }();
    (void)set;
    return root;
}

struct MarketStock {
    uint16_t type;
    const char* code;
    const char* name;
    int32_t refPrice;
};

// One market (0x1100 unless told: sub-market 0 the indices, 1 the stocks),
// replacing every other.
inline void InstallMarket(std::initializer_list<MarketStock> stocks, uint16_t marketKey = 0x1100, int16_t priceUnit = 100,
                          int16_t decimals = 2)
{
    FreeAllMarkets();
    auto* m = new CMarketData(marketKey);
    m->m_nTradeDate = 20240506;
    CPtrArray* array = m->AllocMarketStocks(static_cast<int>(stocks.size()));
    int i = 0;
    for (const MarketStock& s : stocks) {
        auto* info = static_cast<CStockInfo*>(array->GetAt(i));
        info->m_code.Set(s.type, s.code);
        info->SetName(s.name);
        info->m_nRefPrice = s.refPrice;
        m->AddStockKeys(s.code, "", "", i);
        SubMarketInfo& rec = m->m_subMarkets[s.type & 0xF];
        if (rec.m_nStockCount == 0) {
            std::snprintf(rec.m_szName, sizeof(rec.m_szName), "sub%d", s.type & 0xF);
            rec.m_wType = s.type;
            rec.m_nFirstIndex = static_cast<int16_t>(i);
            rec.m_nPriceUnit = priceUnit;
            rec.m_nDecimals = decimals;
            rec.m_nLastMinute = 239;
            rec.m_sessions[0] = {570, 690};
            rec.m_sessions[1] = {780, 900};
        }
        ++rec.m_nStockCount;
        m->m_nSubMarkets = static_cast<int16_t>(std::max<int>(m->m_nSubMarkets, (s.type & 0xF) + 1));
        ++i;
    }
    ASSERT_TRUE(AddMarket(m));
}

inline void Put16(std::vector<uint8_t>& p, size_t at, uint16_t v) { std::memcpy(p.data() + at, &v, 2); }
inline void Put32(std::vector<uint8_t>& p, size_t at, uint32_t v) { std::memcpy(p.data() + at, &v, 4); }
inline void PutI32(std::vector<uint8_t>& p, size_t at, int32_t v) { std::memcpy(p.data() + at, &v, 4); }
inline void PutF(std::vector<uint8_t>& p, size_t at, float v) { std::memcpy(p.data() + at, &v, 4); }
inline void PutCode(std::vector<uint8_t>& p, size_t at, const StockCode& c) { std::memcpy(p.data() + at, &c, 8); }

// An answer header: type, serial, the code at 8.
inline std::vector<uint8_t> Answer(uint16_t type, BYTE serial, const StockCode& code, size_t size)
{
    std::vector<uint8_t> p(size, 0);
    Put16(p, 0, type);
    p[2] = serial;
    PutCode(p, 8, code);
    return p;
}

// One quote record: code, trade data (24 bytes), the block 192 bytes in.
struct QuoteRecord {
    StockCode code;
    std::vector<uint8_t> trade = std::vector<uint8_t>(24, 0);
    std::vector<uint8_t> block;
};

// A 0x0201 (or pushed 0x0A01) answer of the records.
inline std::vector<uint8_t> QuoteAnswer(uint16_t type, BYTE serial, const std::vector<QuoteRecord>& records)
{
    size_t size = 20;
    for (const auto& r : records)
        size += 192 + r.block.size();
    std::vector<uint8_t> p = Answer(type, serial, records.empty() ? StockCode{} : records[0].code, size);
    Put32(p, 16, static_cast<uint32_t>(records.size()));
    size_t at = 20;
    for (const auto& r : records) {
        PutCode(p, at, r.code);
        // An empty trade or block has no buffer: memcpy must not be handed its null.
        if (!r.trade.empty())
            std::memcpy(p.data() + at + 8, r.trade.data(), std::min<size_t>(r.trade.size(), 24));
        if (!r.block.empty())
            std::memcpy(p.data() + at + 192, r.block.data(), r.block.size());
        at += 192 + r.block.size();
    }
    return p;
}

// A packet as the view hands it on, with its length.
struct Delivery {
    const uint8_t* data;
    int length;
};
inline Delivery Event(const std::vector<uint8_t>& packet)
{
    return Delivery{packet.data(), static_cast<int>(packet.size())};
}

// The market table's record of a stock of the installed market.
inline CStockInfo* FindStock(uint16_t type, const char* code)
{
    StockCode c;
    c.Set(type, code);
    return FindStockByCodeOnly(&c);
}

// The visible text of a cell (its marker removed).
inline std::string Visible(const CDrawRTable& table, int col, int row)
{
    std::string text = table.CellText(col, row).GetString();
    return text.empty() ? text : text.substr(1);
}

// A window that paints one table on black and gives it the mouse: what a
// pane does for its tables.
class TableHostView : public CQKView {
public:
    class HostWnd : public CWnd {
    public:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            int x = static_cast<short>(LOWORD(lParam));
            int y = static_cast<short>(HIWORD(lParam));
            if (table) {
                switch (message) {
                case WM_PAINT: {
                    PAINTSTRUCT ps;
                    HDC hdc = ::BeginPaint(m_hWnd, &ps);
                    CDC* dc = CDC::FromHandle(hdc);
                    RECT client{};
                    ::GetClientRect(m_hWnd, &client);
                    dc->FillSolidRect(&client, RGB(0, 0, 0));
                    table->Draw(dc, &client);
                    ::EndPaint(m_hWnd, &ps);
                    return 0;
                }
                case WM_MOUSEMOVE: table->OnMouseMove(static_cast<UINT>(wParam), x, y, view); return 0;
                case WM_LBUTTONDBLCLK: table->OnLButtonDblClk(1, x, y, view); return 0;
                case WM_RBUTTONUP: table->OnRButtonUp(static_cast<UINT>(wParam), x, y, view, nullptr); return 0;
                case WM_MOUSEWHEEL:
                    table->OnMouseWheel(0, static_cast<short>(HIWORD(wParam)), x, y);
                    return 0;
                default: break;
                }
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
        CDrawRTable* table = nullptr;
        CQKView* view = nullptr;
    };

    TableHostView(int width, int height)
    {
        wnd.view = this;
        wnd.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "tables", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                     nullptr, 0);
    }
    ~TableHostView() override { wnd.DestroyWindow(); }
    HWND GetSafeHwnd() override { return wnd.GetSafeHwnd(); }
    void Host(CDrawRTable* table) { wnd.table = table; }
    HostWnd wnd;
};

}  // namespace tables_test
