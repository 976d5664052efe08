/*
 * Prepares the formula files a screening works with, computes from the day files which codes it
 * should select, and reads results back from a block file or from the board's pixels.
 * WriteScreeningTree writes a whole tree, while AddTechnicalIndicator reads an existing one and
 * writes it back with one more entry. BelowBoardHeader supplies the top row for BoardRowsWithText
 * and CodeColumnChanges; it may be -1, so it has to be checked first.
 */
#include "tests/apps/tidemark/ScreeningFixtures.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "tests/apps/tidemark/ScreenProbes.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

// A root record carries no formula; it opens a tree, and the records after it belong to it.
FormulaPackageRecord Root(const char* name, uint8_t type)
{
    FormulaPackageRecord record;
    record.level = kPackageRoot;
    record.type = type;
    record.name = name;
    return record;
}

FormulaPackageRecord Formula(const ScreeningFormula& made, uint8_t type)
{
    FormulaPackageRecord record;
    auto* formula = new CExpression;
    formula->SetName(CString(made.name));
    formula->SetType(type);
    formula->SetFullName(CString(made.fullName));
    formula->SetSource(CString(made.source));
    record.owned = std::make_unique<CExpValue>();
    record.owned->SetData(formula);
    // The entry is a bare pointer to the object that owned holds. Moving the record keeps it
    // valid, because the object itself stays where it is on the heap.
    record.entry = record.owned.get();
    record.type = type;
    record.name = made.name;
    return record;
}

}  // namespace

bool WriteScreeningTree(const std::string& root, std::initializer_list<ScreeningFormula> formulas)
{
    constexpr const char* kTree = "条件选股";
    std::vector<FormulaPackageRecord> records;
    records.push_back(Root(kTree, 2));
    for (const ScreeningFormula& made : formulas)
        records.push_back(Formula(made, 2));
    // The second root comes last, after the formulas, so that none of them falls under it.
    records.push_back(Root("回收站", 16));
    return formula_package::WriteFile(CString((root + "/Setting/" + kTree + ".exp").c_str()), kTree, records);
}

bool AddTechnicalIndicator(const std::string& root, const ScreeningFormula& formula)
{
    const CString path = CString(root.c_str()) + "/Setting/技术指标.exp";
    std::optional<std::vector<FormulaPackageRecord>> records = formula_package::ReadFile(path, false);
    // The insertion below needs a first record to stand behind. On failure nothing is written and
    // the file stays as it was.
    if (!records || records->empty() || records->front().level != kPackageRoot)
        return false;
    records->insert(records->begin() + 1, Formula(formula, 1));
    return formula_package::WriteFile(path, "技术指标", *records);
}

// A day that closes at its open is neither up nor down.
bool ClosedUp(const KLineRecord& last) { return last.m_nClose > last.m_nOpen; }

bool ClosedDown(const KLineRecord& last) { return last.m_nClose < last.m_nOpen; }

std::set<std::string> ExpectedHits(const std::string& root, bool (*selects)(const KLineRecord&))
{
    std::set<std::string> codes;
    for (const char* market : {"国内股票-上证证券", "国内股票-深证证券"}) {
        const fs::path folder = fs::path(root) / "data" / market / "day";
        // The iterator throws when the folder does not exist, so both markets need their day
        // folder.
        for (const auto& file : fs::directory_iterator(folder)) {
            const std::string code = file.path().stem().string();
            if (code.size() != 6 || !std::all_of(code.begin(), code.end(), ::isdigit))
                continue;
            // The screenings run over the A-share markets: the B shares stay out.
            if (code.starts_with("200") || code.starts_with("900"))
                continue;
            const std::string bytes = ReadFile(file.path());
            if (bytes.size() < sizeof(KLineRecord))
                continue;
            KLineRecord last{};
            // The file's last record is taken as the latest day. Copying the bytes avoids reading
            // a record through a pointer that may not be aligned.
            std::memcpy(&last, bytes.data() + bytes.size() - sizeof(KLineRecord), sizeof last);
            if (selects(last))
                codes.insert(code);
        }
    }
    return codes;
}

std::optional<std::vector<std::string>> BlockCodes(const fs::path& path)
{
    const std::string bytes = ReadFile(path);
    int32_t magic = 0;
    // A valid size is 4 + 8n. A file of 20 bytes holds two codes, whose characters start at bytes
    // 6 and 14; a file with the number alone gives an empty list, not nullopt.
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0)
        return std::nullopt;
    std::memcpy(&magic, bytes.data(), 4);
    if (magic != 888)
        return std::nullopt;
    std::vector<std::string> codes;
    for (size_t at = 4; at < bytes.size(); at += 8)
        codes.emplace_back(bytes.substr(at + 2, 6));
    return codes;
}

int BelowBoardHeader(const QImage& s, const XSession::Window& window, int from)
{
    const auto red = [](QRgb c) { return qRed(c) > 120 && qGreen(c) < 60 && qBlue(c) < 60; };
    // Only the window's upper half is searched, and a row counts when more than half its width is
    // red.
    for (int y = from; y < window.y + window.height / 2 && y < s.height(); ++y)
        if (CountIn(s, QRect(window.x, y, window.width, 1), red) > window.width / 2)
            return y + 1;
    return -1;
}

// Runs of inked pixel rows, a gap of a few blank ones inside a line of text
// not ending it.
int BoardRowsWithText(const QImage& s, const XSession::Window& window, int top)
{
    int rows = 0;
    // Starting at 3 lets text on the very first row open a line.
    int blank = 3;
    // The upper two thirds: the board's rows, not the tabs and status bar below.
    for (int y = top; y < window.y + window.height * 2 / 3 && y < s.height(); ++y) {
        const QRect codes(window.x + 100, y, 90, 1);
        if (CountIn(s, codes, [](QRgb c) { return qGray(c) > 140; }) == 0) {
            ++blank;
            continue;
        }
        // One or two blank pixel rows stay within a line; three end it.
        if (blank >= 3)
            ++rows;
        blank = 0;
    }
    return rows;
}

int CodeColumnChanges(const QImage& a, const QImage& b, const XSession::Window& window, int top)
{
    int changed = 0;
    // These are the columns and rows BoardRowsWithText looks at, but any change of colour counts
    // here, not only light text.
    for (int y = top; y < window.y + window.height * 2 / 3 && y < a.height() && y < b.height(); ++y)
        for (int x = window.x + 100; x < window.x + 190 && x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

}  // namespace e2e
