#pragma once
// A host window for the market, index, statement and sector tests: it
// answers the engine's data requests from tables the test fills - finance
// blocks and stock records by code, the day bars of the index, price units -
// and counts what it was asked.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "formula/engine/Expression.h"
#include "tests/formula/builtins/BuiltinTestSupport.h"

namespace builtin_test {

class MarketHost {
public:
    MarketHost();
    ~MarketHost();
    MarketHost(const MarketHost&) = delete;
    MarketHost& operator=(const MarketHost&) = delete;

    // The finance block of a code: tradable shares (item 11157, in shares)
    // and earnings per share (item 11195).
    void SetFinance(const std::string& code, double tradableShares, double earnings);
    // A stock the host knows, with its previous close in price units.
    void AddStock(const std::string& code, int32_t previousClose);
    // The index bars the host answers (any index code), prices in units of 1000.
    void SetIndexBars(const std::vector<Bar>& bars);
    void SetPriceUnit(int32_t unit) { m_priceUnit = unit; }

    // What the host was asked.
    std::vector<std::string> indexCodes;
    int financeRequests = 0;

    static MarketHost* Current();
    intptr_t Answer(int32_t code, const void* lparam);

private:
    HWND m_window = nullptr;
    int32_t m_priceUnit = 1000;
    std::map<std::string, std::vector<float>> m_finance;
    std::map<std::string, std::unique_ptr<CStockInfo>> m_stocks;
    CStockInfo m_placeholder;
    std::vector<uint8_t> m_indexBars;
    struct BarList {
        const void* data;
        int32_t count;
    } m_barList{};
};

// Evaluates a one-expression formula whose own data source (the one its
// holder gives, as a chart's or a report's) is the source given.
Evaluation EvaluateWithOwnSource(const std::string& text, CQKDataSource* source, uint32_t flags = 0,
                                 int32_t bar = 0);

// A formula object whose own data source is the one given, for direct calls.
class OwnSourceFormula : public CExpression {
public:
    explicit OwnSourceFormula(CQKDataSource* source) : m_source(source) { SetSourceSlot(&m_source); }

private:
    CQKDataSource* m_source;
};

}  // namespace builtin_test
