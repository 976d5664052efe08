#pragma once
// What the keyboard wizard lists for a typed text: command items whose code
// begins with it, formulas whose name begins with it, then the stocks whose
// code, name or initials begin with it, then the stocks that hold it further
// inside. No sorting and no limit.
//
// The stocks are the large source (thousands of them on every keystroke).
// KeyboardStockIndex keeps each stock's texts upper-cased once, and
// KeyboardStockSearch narrows a longer text from the previous text's hits:
// whatever holds "600" also holds "60".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/StockCode.h"
#include "formgate/keyboard/KeyboardCommandItems.h"
#include "formula/engine/SharedRecords.h"

class CExpression;
class CStockInfo;
class CSymbolMap;

// Kinds of a list line.
enum KeyboardLineKind : int16_t {
    kKeyboardCommand = 0,        // command item without a page link
    kKeyboardStock = 2,
    kKeyboardFormula = 3,
    kKeyboardLinkedCommand = 5,  // command item with a page link
};

struct KeyboardLine {
    int16_t kind = kKeyboardCommand;
    // A stock by its key, never by the host's record: a market reload
    // replaces the records while the wizard shows its lines.
    StockCode stockCode{};
    // A formula by its name and kind, looked up when the line is chosen:
    // a new text for the formula replaces its object while the lines stand.
    CString formulaName;
    uint8_t formulaType = 0;
    std::shared_ptr<const KeyboardCommandItem> item;
    std::string text;
};

// The stocks of the host's ranges in range order, then array order (a stock
// in two ranges is there twice), with their texts ready for matching.
class KeyboardStockIndex {
public:
    KeyboardStockIndex() = default;
    explicit KeyboardStockIndex(const std::vector<KeyboardItem>& ranges);

    // Read from the host's records once, when the index is made; nothing
    // of them is kept.
    struct Entry {
        StockCode stockCode;
        uint16_t market;
        std::string code;    // at most six characters
        std::string name;    // upper-cased, trailing blanks cut
        std::string pinyin;  // upper-cased initials
        std::string line;    // the list line, made once
    };
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

// Matches texts against one index; remembers the last complete result so a
// text that extends it scans only the earlier hits.
class KeyboardStockSearch {
public:
    void SetIndex(std::shared_ptr<const KeyboardStockIndex> index);
    const std::shared_ptr<const KeyboardStockIndex>& Index() const { return m_index; }

    // The matching stocks (leading matches, then inner ones) for an
    // upper-cased text; false when abandoned() said so on the way (checked
    // every few stocks), with `out` then left incomplete.
    bool Run(std::string_view text, std::vector<const KeyboardStockIndex::Entry*>& out,
             const std::function<bool()>& abandoned = {});

private:
    bool CanNarrow(std::string_view text) const;

    std::shared_ptr<const KeyboardStockIndex> m_index;
    bool m_haveLast = false;
    std::string m_lastText;
    std::vector<uint32_t> m_lastHits;  // entry numbers, ascending
};

// The line texts ("%6s %s", and "%6s %s %s" for stocks).
std::string CommandLineText(const KeyboardCommandItem& item);
std::string FormulaLineText(const CExpression& formula);
std::string StockLineText(const CStockInfo& stock);
// The same with the stock's name and pinyin as GetName and GetPinyin give them.
std::string StockLineText(const CStockInfo& stock, const CString& name, const CString& pinyin);

// Command items and formulas matching an upper-cased text, in that order.
void MatchCommandItems(std::string_view text, const std::vector<std::shared_ptr<const KeyboardCommandItem>>& items,
                       std::vector<KeyboardLine>& out);
void MatchFormulas(std::string_view text, const CSymbolMap* formulas, std::vector<KeyboardLine>& out);
void AppendStockLines(const std::vector<const KeyboardStockIndex::Entry*>& stocks, std::vector<KeyboardLine>& out);
// The formula a formula line names, as the table holds it now; null when it
// is gone or no longer one the wizard lists.
CExpression* LineFormula(const KeyboardLine& line, const CSymbolMap* formulas);

// The whole list for a typed text (upper-cased here), as one call.
std::vector<KeyboardLine> BuildKeyboardLines(std::string_view text,
                                             const std::vector<std::shared_ptr<const KeyboardCommandItem>>& items,
                                             const CSymbolMap* formulas, KeyboardStockSearch& stocks);
