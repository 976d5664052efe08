#pragma once
// A market of a few stocks with day bars written to the data root, a user
// block holding them, the engine's tables with the built-in library, and a
// screening started the way the formula library starts one: "Compile Data"
// 30074 to the page frame, answered stock by stock to a screening window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "comm/local/HistoryFiles.h"
#include "core/FolderTable.h"
#include "core/KLineRecord.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/ScreeningRecords.h"
#include "formula/engine/SharedRecords.h"
#include "frames/CalcHost.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "platform/window/WinApp.h"
#include "reports/calc/BatchCalc.h"
#include "tests/comm/local/LocalTestSupport.h"
#include "tests/formula/EngineTables.h"
#include "tests/frames/TestMarkets.h"
#include "tests/support/MessageLoop.h"

namespace screening_test {

inline constexpr uint16_t kMarketType = 0x1101;
inline constexpr const char* kBlockName = "测试股";

// One stock's closes; open, high and low follow from them.
struct StockBars {
    StockBars(std::string c, std::vector<double> close, std::vector<double> open = {})
        : code(std::move(c)), closes(std::move(close)), opens(std::move(open))
    {
    }
    std::string code;
    std::vector<double> closes;
    std::vector<double> opens;  // empty: the previous close (the first bar: the close)
};

// The bar dates: weekdays from 2026-01-05 on.
inline std::vector<int32_t> BarDates(size_t count)
{
    std::vector<int32_t> dates;
    int64_t time = DateToTime(20260105);
    while (dates.size() < count) {
        const int32_t date = TimeToDate(time);
        std::tm t{};
        const auto seconds = static_cast<std::time_t>(time);
        localtime_r(&seconds, &t);
        if (t.tm_wday != 0 && t.tm_wday != 6)
            dates.push_back(date);
        time += 86400;
    }
    return dates;
}

// The screening window of the library as a test sees it: the stocks it was
// told were selected, the indices of every stock reported, and the end.
class ScreeningWindowRecorder : public CWnd {
public:
    std::vector<std::string> selected;
    std::vector<int> reported;
    std::vector<int> totals;
    int ended = 0;
    LPARAM endFlags = -1;
    // Called at every stock message (after recording it).
    std::function<void()> onStock;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != RWM_COMPILE_DATA)
            return CWnd::WindowProc(message, wParam, lParam);
        if (wParam == 4 || wParam == 99) {
            const auto* progress = reinterpret_cast<const ScreeningProgress*>(lParam);
            reported.push_back(progress->index);
            totals.push_back(progress->total);
            if (wParam == 4 && progress->hit && progress->hit->stock)
                selected.push_back(progress->hit->stock->m_code.GetCode().Trim().GetString());
            if (onStock)
                onStock();
        } else if (wParam == 5) {
            ++ended;
            endFlags = lParam;
        }
        return 0;
    }
};

// The program's host window as the calculation asks it for a stock's
// finance block ("Compile Data" 0x10005): every item 1, the one at `field`
// the stock's value; no block for a stock without one.
class FinanceBlockHost : public CWnd {
public:
    explicit FinanceBlockHost(int field) : m_field(field) {}
    std::map<std::string, float> values;  // by code

protected:
    // One block for every answer, valid until the next, as the program's
    // answers are: lanes evaluating side by side must each read theirs in
    // turn.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != RWM_COMPILE_DATA || wParam != 0x10005)
            return CWnd::WindowProc(message, wParam, lParam);
        const auto* code = reinterpret_cast<const StockCode*>(lParam);
        auto it = values.find(code->GetCode().Trim().GetString());
        if (it == values.end())
            return 0;
        std::fill(std::begin(m_block), std::end(m_block), 1.0f);
        m_block[m_field] = it->second;
        return reinterpret_cast<LRESULT>(m_block);
    }

private:
    int m_field;
    float m_block[40] = {};
};

class ScreeningFixture : public ::testing::Test, protected EngineTables {
protected:
    void SetUp() override
    {
        AfxWinInit();
        local_test::ResetDataRoot();
        InstallEngineTables([](CSymbolMap*& table) { RegisterBuiltinFunctions(&table); });
        InstallBatchCalculation();
        ASSERT_TRUE(window.CreateEx(0, nullptr, "screening", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        ScreeningWindow() = &window;
        ranges.Add(&range);
    }
    void TearDown() override
    {
        testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; });
        ScreeningWindow() = nullptr;
        SetCalcHooks({});
        window.DestroyWindow();
        ClearStockSignals(false);
        RemoveEngineTables();
        FreeAllMarkets();
    }

    // The stocks in the market table, their day files and the block.
    void AddStocks(const std::vector<StockBars>& stocks)
    {
        std::vector<const char*> codes;
        for (const StockBars& s : stocks)
            codes.push_back(s.code.c_str());
        AddTestMarket(0x1100, {{kMarketType, codes}});
        // Prices are kept in thousandths, as the quote server gives them.
        if (SubMarketInfo* info = GetSubMarketInfo(kMarketType))
            info->m_nPriceUnit = 1000;
        const std::filesystem::path blocks(ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_MARKET_BLOCK))));
        std::filesystem::create_directories(blocks);
        std::ofstream block(blocks / (std::string(kBlockName) + ".blk"), std::ios::binary | std::ios::trunc);
        const int32_t magic = 888;
        block.write(reinterpret_cast<const char*>(&magic), 4);
        for (const StockBars& s : stocks) {
            StockCode code{};
            code.Set(kMarketType, s.code.c_str());
            block.write(reinterpret_cast<const char*>(&code), sizeof code);
            WriteDayBars(code, s);
        }
        std::ofstream(blocks / "UsrDefblock.def") << "[自定义板块]\n" << kBlockName << "=1\n";
    }

    static void WriteDayBars(const StockCode& code, const StockBars& s)
    {
        const std::vector<int32_t> dates = BarDates(s.closes.size());
        std::vector<KLineRecord> bars(s.closes.size());
        for (size_t i = 0; i < bars.size(); ++i) {
            const double close = s.closes[i];
            const double open = i < s.opens.size() ? s.opens[i] : (i > 0 ? s.closes[i - 1] : close);
            KLineRecord& b = bars[i];
            b = KLineRecord{};
            b.m_nDate = dates[i];
            b.m_nOpen = static_cast<int32_t>(std::lround(open * 1000));
            b.m_nClose = static_cast<int32_t>(std::lround(close * 1000));
            b.m_nHigh = std::max(b.m_nOpen, b.m_nClose);
            b.m_nLow = std::min(b.m_nOpen, b.m_nClose);
            b.m_nVolume = 1000;
            b.m_nAmount = 10000;
        }
        int16_t period = 1;
        const CString path = GetHistoryFilePath(&code, 0x0010, 0, "", &period);
        std::filesystem::create_directories(std::filesystem::path(ToNativePath(path.GetString())).parent_path());
        local_test::WriteBars(path, bars);
    }

    void AddFormula(const char* name, uint8_t type, const char* source)
    {
        auto* formula = new CExpression;
        formula->SetName(name);
        formula->SetType(type);
        formula->SetSource(source);
        auto* entry = new CExpValue;
        entry->SetData(formula);
        m_formulas->AddFormula(formula->GetKey(), entry);
    }

    // Sends the request as the library does and waits for the end of the
    // run; the frame's answer.
    LRESULT Screen(ScreeningRequest& request, WPARAM code = 30074)
    {
        request.ranges = &ranges;
        window.selected.clear();
        window.reported.clear();
        window.ended = 0;
        const LRESULT started = frame.OnCompileData(code, reinterpret_cast<LPARAM>(&request));
        if (started == 1) {
            EXPECT_TRUE(testing_support::PumpUntil([this] { return window.ended > 0; }, std::chrono::seconds(60)));
        }
        EXPECT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
        return started;
    }

    std::vector<std::string> ScreenOne(ConditionItem& item, uint16_t extraFlags = 0, int32_t date = 0, int32_t days = 0)
    {
        ScreeningRequest request;
        request.flags = static_cast<uint16_t>(kScreenSingle | extraFlags);
        request.condition = &item;
        request.date = date;
        request.days = days;
        EXPECT_EQ(Screen(request), 1);
        return window.selected;
    }

    static ConditionItem Condition(const char* formula, int32_t type, const char* line, int kind,
                                   const char* value1 = "", const char* value2 = "")
    {
        ConditionItem item;
        item.formulaName = formula;
        item.type = type;
        item.period = 6;  // 日线
        item.lineName = line;
        item.op.code = static_cast<uint8_t>(kind);
        item.op.value1 = value1;
        item.op.value2 = value2;
        return item;
    }

    CQKChildFrame frame;
    ScreeningWindowRecorder window;
    StockRangeItem range{kBlockName, -1};
    CPtrArray ranges;
};

}  // namespace screening_test
