// Import of legacy formula record tables, on files the tests write: records
// are found by their end offsets, their texts by probing for the number
// block, and each becomes a formula of the table under its kind's key.

#include "formgate/manager/LegacyFormulaImport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/TextEncoding.h"
#include "tests/formgate/LegacyRecordBytes.h"

namespace {

using namespace legacy_test;

// Each test builds a legacy file in memory with FileOf and RecordBytes, turns it into records with
// ParseLegacyFile, and hands those one at a time to AddLegacyRecord, which fills a symbol table.
// The formula is then read back under a key made of a kind digit and the name, such as "1MACD",
// and compared with the shape it was written from. Imported holds the table for one scope and
// empties it through DeleteAll on the way out, so formulas fetched from it must not be used after
// that scope. Damaged and foreign files stop at the parsing step, where the result code and the
// surviving records are checked.
struct Imported {
    CSymbolMap table;
    ~Imported() { CSymbolMap::DeleteAll(&table, false); }
    CExpression* Formula(const std::string& key)
    {
        CValue* entry = nullptr;
        return table.Lookup(key.c_str(), entry) && entry ? entry->GetFormula() : nullptr;
    }
};

// A result code other than the expected one fails the test without stopping it, and the records
// come back regardless. Callers therefore assert the size before they index.
std::vector<LegacyFormulaRecord> Parse(const Bytes& file, LegacyFileResult expected = kLegacyParsed)
{
    std::vector<LegacyFormulaRecord> records;
    EXPECT_EQ(ParseLegacyFile(file, records), expected);
    return records;
}

TEST(LegacyFormulaImport, RecordBecomesAFormulaWithItsTextsAndNamedParameters)
{
    RecordShape shape;
    // The fields are minimum, maximum, value, name. The third block has valid numbers but an empty
    // name, so three blocks go into the file and two parameters must come out.
    shape.params = {{1, 100, 12, "SHORT"}, {2, 200, 26, "LONG"}, {0, 5, 1, ""}};
    shape.group = "趋势指标";
    const Bytes file = FileOf({RecordBytes(shape)});
    auto records = Parse(file);
    ASSERT_EQ(records.size(), 1u);

    Imported imported;
    LegacyPlacement placement;
    bool isNew = false;
    ASSERT_NE(AddLegacyRecord(&imported.table, 0, records[0], &placement, &isNew), nullptr);
    CExpression* formula = imported.Formula("1MACD");
    ASSERT_NE(formula, nullptr) << "kind 4 is a technical indicator, key character 1";
    EXPECT_EQ(formula->GetType(), kFormulaTechnical);
    EXPECT_TRUE(formula->TestFlags(kFormulaOwnPane));
    EXPECT_EQ(formula->GetFullName(), "平滑异同平均");
    EXPECT_EQ(formula->GetSource(), shape.source.c_str());
    EXPECT_EQ(formula->GetDescription(), "用法");
    EXPECT_EQ(formula->GetNotes(), "参数说明");
    ASSERT_NE(formula->GetParams(), nullptr);
    EXPECT_EQ(formula->GetParams()->GetCount(), 2) << "the unnamed third block gives no parameter";
    CValue* shortValue = nullptr;
    ASSERT_TRUE(formula->GetParams()->Lookup("SHORT", shortValue));
    // The cast is unchecked and relies on the importer storing parameters as numeric values. The
    // block {1, 100, 12} must come back as value 12, maximum 100 and minimum 1, which would show
    // two swapped floats.
    auto* numeric = static_cast<CNumericValue*>(shortValue);
    EXPECT_EQ(numeric->GetValue(nullptr), 12);
    EXPECT_EQ(numeric->GetMaximum(), 100);
    EXPECT_EQ(numeric->GetMinimum(), 1);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(placement.root, "技术指标");
    EXPECT_EQ(placement.group, "趋势指标");
}

TEST(LegacyFormulaImport, SixParameterBlocksGiveFourParameters)
{
    RecordShape shape;
    for (int i = 1; i <= 6; ++i)
        shape.params.push_back({0, 10, static_cast<float>(i), "P" + std::to_string(i)});
    const Bytes file = FileOf({RecordBytes(shape)});
    auto records = Parse(file);
    ASSERT_EQ(records.size(), 1u);
    // The limit of four is applied while parsing, before a table is involved. A block takes 32
    // bytes (three floats, one word, a 16-byte name), so P5 and P6 leave 64 bytes that the search
    // for the number block has to get across.
    EXPECT_EQ(records[0].params.size(), 4u);

    Imported imported;
    AddLegacyRecord(&imported.table, 0, records[0]);
    CExpression* formula = imported.Formula("1MACD");
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->GetParams()->GetCount(), 4);
    EXPECT_EQ(formula->GetSource(), shape.source.c_str()) << "the number-block search starts after the fourth block";
}

TEST(LegacyFormulaImport, TextsTwentyEightBytesAfterTheNumberBlockReadThroughTheSecondLayout)
{
    RecordShape shape;
    // In this layout the count word and six floats fill 28 bytes and an empty describe text
    // follows; the other layout has seven floats, 32 bytes. A wrong choice would shift the later
    // texts by four bytes, so both the source and the notes are checked.
    shape.secondLayout = true;
    const Bytes file = FileOf({RecordBytes(shape)});
    auto records = Parse(file);
    ASSERT_EQ(records.size(), 1u);
    Imported imported;
    AddLegacyRecord(&imported.table, 0, records[0]);
    CExpression* formula = imported.Formula("1MACD");
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->GetSource(), shape.source.c_str());
    EXPECT_EQ(formula->GetNotes(), "参数说明");
}

TEST(LegacyFormulaImport, DuplicateNameGetsANumberUnlessReplacing)
{
    RecordShape first;
    first.name = "KDJ";
    RecordShape second = first;
    // The two records differ only in their source, which makes the source the proof of which one a
    // key leads to.
    second.source = "K:1;";
    const Bytes file = FileOf({RecordBytes(first), RecordBytes(second)});
    auto records = Parse(file);
    ASSERT_EQ(records.size(), 2u);

    {
        Imported imported;
        AddLegacyRecord(&imported.table, 0, records[0]);
        AddLegacyRecord(&imported.table, 0, records[1]);
        // The number goes into both the key and the formula's own name: the second KDJ is stored
        // as "1KDJ(1)" and calls itself "KDJ(1)". The first keeps its entry, hence the count of 2.
        ASSERT_NE(imported.Formula("1KDJ(1)"), nullptr);
        EXPECT_EQ(imported.Formula("1KDJ(1)")->GetName(), "KDJ(1)");
        EXPECT_EQ(imported.Formula("1KDJ(1)")->GetSource(), "K:1;");
        EXPECT_EQ(imported.table.GetCount(), 2);
    }
    {
        Imported imported;
        AddLegacyRecord(&imported.table, kLegacyReplaceExisting, records[0]);
        // Starts as true so that the false expected below can only come from the call itself.
        bool isNew = true;
        AddLegacyRecord(&imported.table, kLegacyReplaceExisting, records[1], nullptr, &isNew);
        EXPECT_FALSE(isNew) << "a replaced formula adds no tree item";
        EXPECT_EQ(imported.table.GetCount(), 1);
        EXPECT_EQ(imported.Formula("1KDJ")->GetSource(), "K:1;");
    }
}

TEST(LegacyFormulaImport, KindsGiveKeysTypesAndRoots)
{
    struct Case {
        // The kind in the file is not the digit in the key: 0 becomes 3, 3 becomes 1 and 5 becomes
        // 4. Kind 7 shares the digit 3 with kind 0, but gets type 0 and the root 其它.
        int32_t kind;
        const char* key;
        uint8_t type;
        const char* root;
    };
    for (const Case& c : {Case{0, "3X", kFormulaScreening, "条件选股"}, Case{3, "1X", kFormulaTechnical, "技术指标"},
                          Case{5, "4X", kFormulaColourKLine, "五彩Ｋ线"}, Case{7, "3X", 0, "其它"}}) {
        RecordShape shape;
        shape.kind = c.kind;
        shape.name = "X";
        const Bytes file = FileOf({RecordBytes(shape)});
        auto records = Parse(file);
        ASSERT_EQ(records.size(), 1u) << "kind " << c.kind;
        Imported imported;
        LegacyPlacement placement;
        AddLegacyRecord(&imported.table, kLegacyTemporary, records[0], &placement);
        CExpression* formula = imported.Formula(c.key);
        ASSERT_NE(formula, nullptr) << "kind " << c.kind;
        EXPECT_EQ(formula->GetType(), c.type) << "kind " << c.kind;
        // This flag comes from passing kLegacyTemporary above, not from the kind, so it holds for
        // all four cases.
        EXPECT_TRUE(formula->TestFlags(kFormulaNotStored));
        EXPECT_EQ(placement.root, c.root) << "kind " << c.kind;
        EXPECT_EQ(placement.group, "其它") << "the words 0, 8, 784 mean no group";
    }
}

TEST(LegacyFormulaImport, PackagesSkippedKindsAndDamagedFiles)
{
    // A package goes to the package import.
    Bytes package(32, 0);
    const int32_t version = 100001001;
    // Offset 4 is the version word, where FileOf writes 1. This value alone marks the otherwise
    // zero buffer as a package.
    std::memcpy(package.data() + 4, &version, 4);
    Parse(package, kLegacyPackage);

    // Kind 1 is left out: the dialog opens empty.
    RecordShape skipped;
    skipped.kind = 1;
    // The file still counts as parsed, since Parse expects kLegacyParsed by default; only the list
    // is empty.
    EXPECT_TRUE(Parse(FileOf({RecordBytes(skipped)})).empty());

    // No records, a table past the end of the file, or a short buffer.
    Parse(FileOf({}), kLegacyUnrecognised);
    Bytes claimsMany = FileOf({RecordBytes(RecordShape{})});
    const int32_t many = 1000000;
    // Offset 8 holds the record count. A million records would need a table of 4,000,000 bytes
    // after the 20-byte header, far more than this one-record file has.
    std::memcpy(claimsMany.data() + 8, &many, 4);
    Parse(claimsMany, kLegacyUnrecognised);
    // Six bytes end in the middle of the version word, which covers offsets 4 to 7.
    Parse(Bytes(6, 0), kLegacyUnrecognised);

    // A record cut short, and one whose end lies past the file, are dropped;
    // the good record after them stays.
    RecordShape good;
    good.name = "GOOD";
    Bytes cut = RecordBytes(RecordShape{});
    // The last 30 bytes are the three group words (12), the notes with their length (12), the five
    // zero bytes and one byte of the word 9. FileOf takes the end offsets from the shortened size,
    // so the next record is still found where it starts.
    cut.resize(cut.size() - 30);
    Bytes file = FileOf({cut, RecordBytes(good)});
    auto records = Parse(file);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "GOOD");

    Bytes pastEnd = FileOf({RecordBytes(good)});
    const int32_t far = 1 << 30;
    // Offset 20 is the first entry of the end table, right after the five header words. The bad
    // end costs only that record: the file as a whole still parses, with an empty list.
    std::memcpy(pastEnd.data() + 20, &far, 4);
    EXPECT_TRUE(Parse(pastEnd).empty());
}

}  // namespace
