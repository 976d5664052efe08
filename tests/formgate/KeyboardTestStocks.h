#pragma once
// Stocks, ranges and formulas for the keyboard wizard's tests.

#include <memory>
#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/Array.h"

namespace keyboard_test {

struct StockRow {
    uint16_t market;
    const char* code;
    const char* name;
    const char* pinyin;
};

// One market's stock array and the range over all of it.
class TestMarket {
public:
    explicit TestMarket(const std::vector<StockRow>& rows)
    {
        for (const StockRow& row : rows) {
            auto stock = std::make_unique<CStockInfo>();
            stock->m_code.Set(row.market, row.code);
            stock->SetName(row.name);
            std::strncpy(stock->m_szPinyin, row.pinyin, sizeof stock->m_szPinyin - 1);
            m_array.Add(stock.get());
            m_stocks.push_back(std::move(stock));
        }
    }
    KeyboardItem Range(int first = 0, int count = -1) const
    {
        KeyboardItem item;
        item.first = first;
        item.count = count < 0 ? static_cast<int32_t>(m_stocks.size()) : count;
        item.stocks = &m_array;
        return item;
    }
    const CStockInfo* At(size_t i) const { return m_stocks[i].get(); }

private:
    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    CPtrArray m_array;
};

// A formula table of its own; entries are deleted with it.
class TestFormulas {
public:
    ~TestFormulas() { CSymbolMap::DeleteAll(&table, false); }
    CExpression* Add(const char* name, uint8_t type, const char* describe = "", uint32_t flags = 0)
    {
        auto* formula = new CExpression;
        formula->SetName(name);
        formula->SetType(type);
        formula->SetFullName(describe);
        formula->SetFlags(flags);
        auto* entry = new CExpValue;
        entry->SetData(formula);
        table.SetAt(FormulaKey(name, type), entry);
        return formula;
    }
    CSymbolMap table;
};

}  // namespace keyboard_test
