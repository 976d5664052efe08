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
    // A market reload: every stock gets a new record, and the old records'
    // memory holds another stock now (kept, so that reading it is no crash
    // but a wrong answer).
    void Reload()
    {
        m_array.RemoveAll();
        for (auto& stock : m_stocks) {
            auto fresh = std::make_unique<CStockInfo>();
            fresh->m_code = stock->m_code;
            fresh->SetName(stock->GetName());
            std::strncpy(fresh->m_szPinyin, stock->m_szPinyin, sizeof fresh->m_szPinyin - 1);
            stock->m_code.Set(0x1201, "999999");
            m_array.Add(fresh.get());
            m_reused.push_back(std::move(stock));
            stock = std::move(fresh);
        }
    }

private:
    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    std::vector<std::unique_ptr<CStockInfo>> m_reused;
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
