/*
 * Plays the host for the formula engine in tests: a window that is never shown receives the
 * engine's data requests and answers them from tables a test has filled. The window procedure
 * forwards a request to the current MarketHost, whose Answer picks the table by request code. Most
 * answers are pointers into that object's storage, so they hold only while it lives and the entry
 * is not replaced. The current host and the request target are global, so one host is meant to be
 * alive at a time, created before the formulas that need it. EvaluateWithOwnSource stands apart:
 * it parses and runs one formula on the caller's source and copies the result out.
 */
#include "tests/formula/builtins/MarketHost.h"

#include <cmath>
#include <cstring>

#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"

namespace builtin_test {

namespace {

// The host that answers, or null. While it is null, the window procedure passes messages on to the
// default handling.
MarketHost* g_current = nullptr;

// Codes sit in fields of six characters that may lack a terminator, so the length is bounded at
// six. Trailing blanks are dropped to match the map keys: "2A01  " becomes "2A01".
std::string CodeText(const char* six)
{
    std::string code(six, strnlen(six, 6));
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    return code;
}

LRESULT MarketHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != GetFormulaMessages().compileData || !g_current)
        return ::DefWindowProcA(window, message, wParam, lParam);
    return g_current->Answer(static_cast<int32_t>(wParam), reinterpret_cast<const void*>(lParam));
}

}  // namespace

MarketHost::MarketHost()
{
    AfxWinInit();
    // A window class can be registered once per process under a given name, so the static keeps
    // later hosts from trying again and failing.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &MarketHostProc;
        wc.lpszClassName = "BuiltinMarketHost";
        return ::RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    m_placeholder.m_code.Set(0x1101, "600000");
    m_placeholder.m_nRefPrice = 99999;
    m_window = ::CreateWindowExA(0, "BuiltinMarketHost", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    EXPECT_NE(m_window, nullptr);
    // The object becomes current only after its window exists, and before requests are directed to
    // that window.
    g_current = this;
    SetDataRequestTarget(m_window);
}

MarketHost::~MarketHost()
{
    // Taken down in reverse: requests stop and the object is no longer current before its window
    // goes, so messages sent during destruction do not reach Answer.
    SetDataRequestTarget(nullptr);
    g_current = nullptr;
    if (m_window)
        ::DestroyWindow(m_window);
}

MarketHost* MarketHost::Current() { return g_current; }

void MarketHost::SetFinance(const std::string& code, double tradableShares, double earnings)
{
    std::vector<float> block(40, 0.0f);
    const uint32_t present = 1;
    // The first slot holds the integer 1 as raw bits. Assigning it would store the float 1.0, a
    // different bit pattern, hence the copy.
    std::memcpy(&block[0], &present, sizeof present);
    // 2000 shares are stored as 20.
    block[9] = static_cast<float>(tradableShares / 100.0);  // item 11157, hundreds of shares
    block[35] = static_cast<float>(earnings);                // item 11195
    m_finance[code] = block;
}

void MarketHost::AddStock(const std::string& code, int32_t previousClose)
{
    auto stock = std::make_unique<CStockInfo>();
    stock->m_code.Set(0x1101, code.c_str());
    stock->m_nRefPrice = previousClose;
    // Stocks are held by pointer, so an address already handed out stays valid as the table grows.
    // Adding the same code again frees the earlier stock.
    m_stocks[code] = std::move(stock);
}

void MarketHost::SetIndexBars(const std::vector<Bar>& bars)
{
    // Records start zeroed, so the bytes not written below stay 0.
    m_indexBars.assign(bars.size() * kBarRecordSize, 0);
    for (size_t i = 0; i < bars.size(); ++i) {
        const Bar& b = bars[i];
        // Six 32-bit fields fill the first 24 bytes of a record, and the volume follows at offset
        // 24. Prices are rounded to thousandths, 10.5 becoming 10500, because a decimal price
        // times 1000 can land just under the whole number; the amount is simply cut.
        const int32_t fields[] = {b.date,
                                  static_cast<int32_t>(std::llround(b.open * 1000)),
                                  static_cast<int32_t>(std::llround(b.high * 1000)),
                                  static_cast<int32_t>(std::llround(b.low * 1000)),
                                  static_cast<int32_t>(std::llround(b.close * 1000)),
                                  static_cast<int32_t>(b.amount)};
        std::memcpy(m_indexBars.data() + i * kBarRecordSize, fields, sizeof fields);
        const auto volume = static_cast<uint32_t>(b.volume);
        std::memcpy(m_indexBars.data() + i * kBarRecordSize + 24, &volume, 4);
    }
    // The list points into the byte buffer, so it is set after the buffer has its final size and
    // is replaced together with it.
    m_barList = {m_indexBars.data(), static_cast<int32_t>(bars.size())};
}

intptr_t MarketHost::Answer(int32_t code, const void* lparam)
{
    // A null parameter gets 0 for every request code, the fixed price unit and decimals included.
    if (!lparam)
        return 0;
    switch (code) {
    case COMPILE_DATA_FINANCE: {
        ++financeRequests;
        auto it = m_finance.find(CodeText(static_cast<const StockCode*>(lparam)->m_szCode));
        return it == m_finance.end() ? 0 : reinterpret_cast<intptr_t>(it->second.data());
    }
    case COMPILE_DATA_STOCK_BY_CODE: {
        // An unknown code gets the placeholder stock, as the stock tables give it.
        auto it = m_stocks.find(CodeText(static_cast<const char*>(lparam)));
        return reinterpret_cast<intptr_t>(it == m_stocks.end() ? &m_placeholder : it->second.get());
    }
    case COMPILE_DATA_CODE_INFO: {
        const std::string text = CodeText(static_cast<const StockCode*>(lparam)->m_szCode);
        // Codes are noted in the order asked, repeats included, so a test can check which index
        // was wanted.
        indexCodes.push_back(text);
        // The lookup inserts an empty entry for a new code. The stock made for it is kept, so a
        // later lookup by code finds it instead of the placeholder.
        auto& stock = m_stocks[text];
        if (!stock) {
            stock = std::make_unique<CStockInfo>();
            stock->m_code.Set(text == "2A01" ? 0x1200 : 0x1100, text.c_str());
        }
        return reinterpret_cast<intptr_t>(stock.get());
    }
    case COMPILE_DATA_BARS:
        // Without index bars the answer is 0 rather than a pointer to an empty list.
        return m_barList.count > 0 ? reinterpret_cast<intptr_t>(&m_barList) : 0;
    case COMPILE_DATA_PRICE_UNIT:
        return m_priceUnit;
    case COMPILE_DATA_DECIMALS:
        return 3;
    default:
        return 0;
    }
}

Evaluation EvaluateWithOwnSource(const std::string& text, CQKDataSource* source, uint32_t flags, int32_t bar)
{
    // The error list is global, so it is emptied first and the count after parsing covers this
    // text alone.
    ClearCompileErrors();
    OwnSourceFormula formula(source);
    formula.ParseFormula(CString(text));
    EXPECT_EQ(GetCompileErrorCount(), 0) << "compiling " << text;
    // Parsing made the formula afresh; its holder is set again for the run.
    CQKDataSource* held = source;
    // The formula gets the address of the holder, not the source itself, so held has to stay in
    // scope while Evaluate runs.
    formula.SetSourceSlot(&held);
    Evaluation e;
    ExprResult record(flags);
    record.barIndex = bar;
    e.value = formula.Evaluate(formula.GetRoot(), &record);
    e.flags = record.flags;
    e.scalar = record.scalar.value;
    e.hasSeries = record.series != nullptr;
    // The values are copied out because the record is local. A null series ends the loop at once
    // and leaves the copy empty, which hasSeries tells apart from a series with no elements.
    for (int32_t i = 0; record.series && i < record.count; ++i)
        e.series.push_back(record.series[i].value);
    return e;
}

}  // namespace builtin_test
