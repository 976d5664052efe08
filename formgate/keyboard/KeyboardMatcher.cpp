/*
 * Builds the wizard's lines for a typed text from command items, formulas and stocks. The index
 * constructor copies the host's stock records into upper-cased entries, KeyboardStockSearch::Run
 * picks the matching entries, and AppendStockLines turns them into lines; BuildKeyboardLines does
 * the whole in one call. Apart from BuildKeyboardLines, the matching functions expect the text
 * already upper-cased. A search remembers its last complete pass, so the same object should serve
 * successive texts to gain from narrowing.
 */
#include "formgate/keyboard/KeyboardMatcher.h"

#include <algorithm>
#include <cstdio>

#include "core/StockInfo.h"
#include "formgate/keyboard/StockTextMatch.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"

namespace {

// How many stocks a search examines between two looks at abandoned().
constexpr size_t kAbandonCheckEvery = 64;

// The format must take two strings when c is null and three otherwise.
std::string Format(const char* format, const char* a, const char* b, const char* c = nullptr)
{
    char buffer[512];
    const int n = c ? std::snprintf(buffer, sizeof buffer, format, a, b, c) : std::snprintf(buffer, sizeof buffer, format, a, b);
    // snprintf returns the length the full text would need, or a negative number on error: 600 is
    // clamped to the 511 characters that fit, and -1 gives an empty string.
    return std::string(buffer, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
}

bool IsListedKind(uint8_t type)
{
    return type == kFormulaTechnical || type == kFormulaScreening || type == kFormulaTradingSystem ||
           type == kFormulaColourKLine;
}

}  // namespace

KeyboardStockIndex::KeyboardStockIndex(const std::vector<KeyboardItem>& ranges)
{
    // One allocation for the market's stocks, made at start-up: growing by
    // doubling would touch fresh pages for every size on the way.
    size_t stocks = 0;
    // Counts with the same limits as the filling loop below: first 10 and count 5 in an array of
    // 12 give 2, and first 20 gives -8, raised to 0. Null records are counted too, so the sum may
    // be a little high.
    for (const KeyboardItem& range : ranges) {
        if (range.stocks && range.first >= 0)
            stocks += static_cast<size_t>(std::max<int64_t>(
                std::min<int64_t>(int64_t{range.first} + range.count, range.stocks->GetSize()) - range.first, 0));
    }
    m_entries.reserve(stocks);
    for (const KeyboardItem& range : ranges) {
        if (!range.stocks || range.first < 0)
            continue;
        // The sum is made in 64 bits so that a huge count cannot overflow; an end at or below
        // first simply gives no entries.
        const int64_t end = std::min<int64_t>(int64_t{range.first} + range.count, range.stocks->GetSize());
        for (int64_t i = range.first; i < end; ++i) {
            const auto* stock = static_cast<const CStockInfo*>(range.stocks->GetAt(static_cast<INT_PTR>(i)));
            if (!stock)
                continue;
            // The name is decoded from its stored form once, for its key and its line.
            const CString name = stock->GetName();
            const CString pinyin = stock->GetPinyin();
            m_entries.push_back({stock->m_code, stock->m_code.m_wMarket, UpperAscii(stock->GetCode().GetString()),
                                 UpperAscii(name.GetString()), UpperAscii(pinyin.GetString()),
                                 StockLineText(*stock, name, pinyin)});
        }
    }
}

void KeyboardStockSearch::SetIndex(std::shared_ptr<const KeyboardStockIndex> index)
{
    m_index = std::move(index);
    // The hits are entry numbers of the old index and would point at other stocks, or past the
    // end, in a new one.
    m_haveLast = false;
    m_lastHits.clear();
}

// Every stock that holds a longer text holds the shorter one, except across
// the short-code rule of the Shenzhen market, which compares a two-character
// "00" whole but a longer one without its "00".
bool KeyboardStockSearch::CanNarrow(std::string_view text) const
{
    if (!m_haveLast || m_lastText.empty() || !text.starts_with(m_lastText))
        return false;
    // After "0" or "00", the text "000" scans all entries; after "000", "0000" may use the earlier
    // hits.
    return !(m_lastText.size() <= 2 && text.starts_with("00") && text.size() > 2);
}

bool KeyboardStockSearch::Run(std::string_view text, std::vector<const KeyboardStockIndex::Entry*>& out,
                              const std::function<bool()>& abandoned)
{
    out.clear();
    // No index counts as a complete pass with no stocks, and nothing is remembered from it.
    if (!m_index)
        return true;
    const auto& entries = m_index->Entries();
    std::vector<uint32_t> leading;
    std::vector<uint32_t> inside;
    size_t examined = 0;
    auto examine = [&](uint32_t i) {
        const KeyboardStockIndex::Entry& e = entries[i];
        // The result is used as a position: 0 is a match at the start, above 0 one further inside,
        // and a negative value no match.
        const int at = MatchStockText({e.code, e.name, e.pinyin}, e.market, text);
        if (at == 0)
            leading.push_back(i);
        else if (at > 0)
            inside.push_back(i);
        // False ends the scan. The counter moves only when abandoned is set, so the question is
        // put at the 64th stock examined, the 128th and so on.
        return !(abandoned && ++examined % kAbandonCheckEvery == 0 && abandoned());
    };
    if (CanNarrow(text)) {
        // An abandoned pass returns before anything is remembered, so m_lastText and m_lastHits
        // still describe the last complete pass and stay fit for narrowing.
        for (uint32_t i : m_lastHits)
            if (!examine(i))
                return false;
    } else {
        for (uint32_t i = 0; i < entries.size(); ++i)
            if (!examine(i))
                return false;
    }
    // Leading matches go first, each group in entry order: with entry 5 leading and 3 and 9
    // inside, out holds 5, 3, 9.
    out.reserve(leading.size() + inside.size());
    for (uint32_t i : leading)
        out.push_back(&entries[i]);
    for (uint32_t i : inside)
        out.push_back(&entries[i]);

    m_lastText.assign(text);
    m_lastHits.clear();
    m_lastHits.reserve(leading.size() + inside.size());
    // Merged back to ascending order, here 3, 5, 9, so that a narrowed pass visits stocks in the
    // same order as a full scan. Both inputs are already ascending, as std::merge requires.
    std::merge(leading.begin(), leading.end(), inside.begin(), inside.end(), std::back_inserter(m_lastHits));
    m_haveLast = true;
    return true;
}

std::string CommandLineText(const KeyboardCommandItem& item)
{
    // Short codes are padded on the left, so "60" gets four blanks before it; codes longer than
    // six characters are not cut.
    return Format("%6s %s", item.code.GetString(), item.name.GetString());
}

std::string FormulaLineText(const CExpression& formula)
{
    CString name = formula.GetName();
    name.MakeUpper();
    return Format("%6s %s", name.GetString(), formula.GetFullName().GetString());
}

std::string StockLineText(const CStockInfo& stock) { return StockLineText(stock, stock.GetName(), stock.GetPinyin()); }

std::string StockLineText(const CStockInfo& stock, const CString& name, const CString& pinyin)
{
    // Code and pinyin are cut for display only, to six and four characters; matching uses the
    // index entry's own pinyin, which is not shortened to four.
    const std::string code = stock.GetCode().Left(6).GetString();
    return Format("%6s %s %s", code.c_str(), name.GetString(), std::string(pinyin.GetString()).substr(0, 4).c_str());
}

void MatchCommandItems(std::string_view text, const std::vector<std::shared_ptr<const KeyboardCommandItem>>& items,
                       std::vector<KeyboardLine>& out)
{
    for (const auto& item : items) {
        // Codes are compared as stored against the upper-cased text.
        if (!std::string_view(item->code.GetString()).starts_with(text))
            continue;
        KeyboardLine line;
        line.kind = item->link ? kKeyboardLinkedCommand : kKeyboardCommand;
        // The line shares ownership, so its item stays valid even if it is taken out of the list
        // meanwhile.
        line.item = item;
        line.text = CommandLineText(*item);
        out.push_back(std::move(line));
    }
}

void MatchFormulas(std::string_view text, const CSymbolMap* formulas, std::vector<KeyboardLine>& out)
{
    if (!formulas)
        return;
    formulas->ForEach([&](const CString&, CValue* value) {
        // The table also holds values that are not formulas; these must be passed over before
        // GetFormula is used.
        if (!value || !value->TestFlags(kValueIsExpValue) || value->TestFlags(kValueConditionList))
            return;
        CExpression* formula = value->GetFormula();
        if (!formula || formula->TestFlags(kFormulaNoKeyboard) || !IsListedKind(formula->GetType()))
            return;
        if (!UpperAscii(formula->GetName().GetString()).starts_with(text))
            return;
        KeyboardLine line;
        line.kind = kKeyboardFormula;
        // Keeps the name as the formula gives it, not the upper-cased copy used for comparing,
        // since LineFormula looks it up by this name and type.
        line.formulaName = formula->GetName();
        line.formulaType = formula->GetType();
        line.text = FormulaLineText(*formula);
        out.push_back(std::move(line));
    });
}

CExpression* LineFormula(const KeyboardLine& line, const CSymbolMap* formulas)
{
    CValue* value = nullptr;
    if (line.kind != kKeyboardFormula || !LookupFormula(formulas, line.formulaName, line.formulaType, value))
        return nullptr;
    // The checks made when the line was listed are repeated, because the entry may have been
    // replaced or flagged since.
    if (!value || !value->TestFlags(kValueIsExpValue) || value->TestFlags(kValueConditionList))
        return nullptr;
    CExpression* formula = value->GetFormula();
    return formula && !formula->TestFlags(kFormulaNoKeyboard) && formula->GetType() == line.formulaType ? formula
                                                                                                       : nullptr;
}

void AppendStockLines(const std::vector<const KeyboardStockIndex::Entry*>& stocks, std::vector<KeyboardLine>& out)
{
    out.reserve(out.size() + stocks.size());
    for (const KeyboardStockIndex::Entry* entry : stocks) {
        KeyboardLine line;
        line.kind = kKeyboardStock;
        line.stockCode = entry->stockCode;
        // Code and text are copied, so the lines no longer need the index once this returns.
        line.text = entry->line;
        out.push_back(std::move(line));
    }
}

std::vector<KeyboardLine> BuildKeyboardLines(std::string_view text,
                                             const std::vector<std::shared_ptr<const KeyboardCommandItem>>& items,
                                             const CSymbolMap* formulas, KeyboardStockSearch& stocks)
{
    const std::string upper = UpperAscii(text);
    std::vector<KeyboardLine> lines;
    // Every code and name begins with an empty text, so without this return all command items and
    // listed formulas would appear.
    if (upper.empty())
        return lines;
    MatchCommandItems(upper, items, lines);
    MatchFormulas(upper, formulas, lines);
    std::vector<const KeyboardStockIndex::Entry*> found;
    // Without an abandoned function the search always completes, so its return value needs no
    // check.
    stocks.Run(upper, found);
    AppendStockLines(found, lines);
    return lines;
}
