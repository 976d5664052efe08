// Fuzz entry of the HTML editor's text helpers and table edits, as pasted,
// loaded or typed markup reaches them: the 7-bit character-reference form
// goes there and back, the cutting and searching helpers stay inside their
// text, colour and length texts keep their forms, the clipboard block's
// offsets point at its markers, and table edits on any table of whole cells
// never reach a cell that is not there nor leave a span below one.

#include <cstddef>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/FuzzCheck.h"
#include "web/editor/HtmlClipboard.h"
#include "web/editor/HtmlStyleText.h"
#include "web/editor/HtmlTableEdit.h"
#include "web/editor/HtmlText.h"

namespace {

bool IsHexColour(const CString& text, bool withHash)
{
    const std::string& s = text.str();
    const size_t digits = withHash ? 1 : 0;
    if (s.size() != digits + 6 || (withHash && s[0] != '#'))
        return false;
    for (size_t i = digits; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

bool ValidUtf8(const std::string& s)
{
    return tidemark::com::Utf16ToUtf8(tidemark::com::Utf8ToUtf16(s)) == s;
}

// The field's eight digits in the clipboard block.
size_t Offset(const std::string& block, const char* field)
{
    const size_t at = block.find(field);
    FUZZ_CHECK(at != std::string::npos);
    return std::strtoul(block.substr(at + std::char_traits<char>::length(field) + 1, 8).c_str(), nullptr, 10);
}

void CheckTexts(const std::string& text)
{
    const CString input(text);
    if (ValidUtf8(text)) {
        const CString coded = ToCharRefText(input);
        for (unsigned char c : coded.str())
            FUZZ_CHECK(c <= 126);
        // Text that held references of its own reads them as characters: only
        // text without "&#x" comes back byte for byte.
        if (text.find("&#x") == std::string::npos && text.find('\0') == std::string::npos)
            FUZZ_CHECK(FromCharRefText(coded) == input);
    }
    FUZZ_CHECK(UrlUnescape(input).GetLength() <= input.GetLength());

    const CString stripped = StripOuterTag(input, "p");
    FUZZ_CHECK(stripped.GetLength() <= input.GetLength());
    for (const char* affix : {"<BR>", "&nbsp;", ""})
        for (BOOL atEnd : {FALSE, TRUE})
            FUZZ_CHECK(CutAffix(input, affix, atEnd).GetLength() <= input.GetLength());

    for (int mode : {kTagSearchMode, kTagSearchMode | kTagSearchNoCase})
        for (BOOL inner : {FALSE, TRUE}) {
            CTagSearch search;
            search.opening = "<td";
            search.closing = "</td>";
            search.mode = mode;
            CString found;
            if (ExtractBetween(input, search, found, inner)) {
                FUZZ_CHECK(search.foundStart >= 0 && search.foundStart <= search.foundEnd);
                FUZZ_CHECK(search.foundEnd <= input.GetLength());
                FUZZ_CHECK(found.GetLength() == search.foundEnd - search.foundStart);
            }
        }

    const CString colour = NormaliseColourText(input);
    FUZZ_CHECK(colour.IsEmpty() || IsHexColour(colour, false) || IsHexColour(colour, true));
    ParseCssLength(text.c_str());

    const std::string block = BuildHtmlClipboardBlock(input).str();
    FUZZ_CHECK(Offset(block, "EndHTML") == block.size());
    FUZZ_CHECK(block.compare(Offset(block, "StartHTML"), 6, "<html>") == 0);
    FUZZ_CHECK(block.compare(Offset(block, "StartFragment"), 13, "<!--StartFrag") == 0);
    // The fragment is the text as given, whatever markers it holds itself.
    const size_t end = Offset(block, "EndFragment");
    FUZZ_CHECK(block.compare(end, 18, "<!--EndFragment-->") == 0);
    FUZZ_CHECK(end >= text.size() + 2 && block.compare(end - text.size() - 2, text.size(), text) == 0);
}

// A table of whole cells; a reach outside it throws, which ends the run.
class Table final : public HtmlTableAccess {
public:
    struct Cell {
        int colspan = 1;
        int rowspan = 1;
    };
    std::vector<std::vector<Cell>> rows;
    bool removed = false;

    int RowCount() override { return static_cast<int>(rows.size()); }
    int CellCount(int row) override { return static_cast<int>(rows.at(static_cast<size_t>(row)).size()); }
    int ColSpan(int row, int cell) override { return At(row, cell).colspan; }
    int RowSpan(int row, int cell) override { return At(row, cell).rowspan; }
    bool SetColSpan(int row, int cell, int span) override
    {
        FUZZ_CHECK(span >= 1);
        At(row, cell).colspan = span;
        return true;
    }
    bool InsertCell(int row, int cell) override
    {
        auto& cells = rows.at(static_cast<size_t>(row));
        FUZZ_CHECK(cell >= 0 && static_cast<size_t>(cell) <= cells.size());
        cells.insert(cells.begin() + cell, Cell{});
        return true;
    }
    bool RemoveCell(int row, int cell) override
    {
        At(row, cell);
        auto& cells = rows.at(static_cast<size_t>(row));
        cells.erase(cells.begin() + cell);
        return true;
    }
    bool InsertEmptyRow(int index) override
    {
        FUZZ_CHECK(index >= 0 && static_cast<size_t>(index) <= rows.size());
        rows.insert(rows.begin() + index, std::vector<Cell>{});
        return true;
    }
    bool DeleteRow(int index) override
    {
        FUZZ_CHECK(index >= 0 && static_cast<size_t>(index) < rows.size());
        rows.erase(rows.begin() + index);
        return true;
    }
    void RemoveTable() override
    {
        rows.clear();
        removed = true;
    }
    CString CellHtml(int row, int cell) override
    {
        At(row, cell);
        return "<P>x</P>";
    }
    bool SetCellHtml(int row, int cell, const CString&) override
    {
        At(row, cell);
        return true;
    }
    void ReportError(const char*) override {}

private:
    Cell& At(int row, int cell) { return rows.at(static_cast<size_t>(row)).at(static_cast<size_t>(cell)); }
};

// The table from the first bytes: rows of cells with spans, then edits at
// the cells a user can put the caret in.
void CheckTableEdits(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto next = [&]() -> unsigned { return at < size ? data[at++] : 0u; };
    Table table;
    const unsigned rowCount = 1 + next() % 5;
    for (unsigned r = 0; r < rowCount; ++r) {
        table.rows.emplace_back();
        const unsigned cells = 1 + next() % 5;
        for (unsigned c = 0; c < cells; ++c) {
            const unsigned spans = next();
            table.rows.back().push_back(Table::Cell{1 + static_cast<int>(spans % 3), 1 + static_cast<int>((spans >> 4) % 8 == 0)});
        }
    }
    for (int step = 0; step < 8 && at < size && !table.removed && table.RowCount() > 0; ++step) {
        const unsigned op = next();
        const int row = static_cast<int>(next() % static_cast<unsigned>(table.RowCount()));
        if (table.CellCount(row) == 0)
            break;
        const int cell = static_cast<int>(next() % static_cast<unsigned>(table.CellCount(row)));
        const int column = html_table::ColumnIndex(table, row, cell);
        switch (op % 7) {
        case 0: html_table::InsertColumn(table, column + (op & 8 ? table.ColSpan(row, cell) : 0)); break;
        case 1: html_table::InsertRow(table, row + (op & 8 ? 1 : 0), -1); break;
        case 2: html_table::DeleteRow(table, row); break;
        case 3: html_table::DeleteColumn(table, column); break;
        case 4: html_table::Split(table, row, cell); break;
        case 5: html_table::MergeWithRight(table, row, cell); break;
        default: html_table::RemoveCoveredColumns(table); break;
        }
        for (const auto& cells : table.rows)
            for (const Table::Cell& c : cells)
                FUZZ_CHECK(c.colspan >= 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    CheckTexts(std::string(reinterpret_cast<const char*>(data), size));
    CheckTableEdits(data, size);
    return 0;
}
