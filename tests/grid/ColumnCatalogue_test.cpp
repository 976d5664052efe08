// The report column catalogue: lookups, the settings file, binding columns.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "GridTestSupport.h"
#include "grid/columns/ColumnCatalogue.h"
#include "grid/columns/ReportColumn.h"
#include "platform/base/Profile.h"

namespace {

// Each test starts from a catalogue built over the given settings file.
class ColumnCatalogueTest : public ::testing::Test {
protected:
    // The free must come first: a build over a standing catalogue keeps its records, so the new
    // file text would go unread.
    void Rebuild(const std::string& fileText)
    {
        FreeColumnCatalogue();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the build reads it.
        std::ofstream(grid_test::CatalogueFile(), std::ios::binary | std::ios::trunc) << fileText;
        BuildColumnCatalogue();
    }
    void SetUp() override { Rebuild(""); }
    // The catalogue outlives the fixture, so widths, styles and deletions made by a test are
    // undone here by a build over an empty file.
    void TearDown() override { Rebuild(""); }

    // A missing key and an empty value both come back as an empty string, and text beyond 255
    // bytes is cut.
    static std::string FileValue(const char* section, const char* key)
    {
        char buffer[256] = {};
        GetPrivateProfileStringA(section, key, "", buffer, sizeof(buffer), grid_test::CatalogueFile().c_str());
        return buffer;
    }
};

TEST_F(ColumnCatalogueTest, LooksColumnsUpByTheirRange)
{
    ColumnProperty* price = GetColumnProperty(10049);
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price, FindColumnGroup("股票行情字段")->Find(10049));
    EXPECT_EQ(std::string(price->Caption.GetString()), "现价");
    EXPECT_EQ(price->WidthChars, 8);
    EXPECT_EQ(price->CellFormat, 38);
    EXPECT_EQ(GetColumnProperty(10100), nullptr) << "between the ranges";
    EXPECT_EQ(GetColumnProperty(11830), nullptr) << "a range without a group";
    EXPECT_EQ(std::string(GetColumnCaption(10100).GetString()), "无");
    EXPECT_EQ(std::string(GetColumnCaption(10076).GetString()), "10076") << "no caption text";
}

TEST_F(ColumnCatalogueTest, SecondBuildKeepsTheRecords)
{
    ColumnProperty* before = GetColumnProperty(10057);
    BuildColumnCatalogue();
    // Compared by address: a repeated build must leave pointers to the records valid.
    EXPECT_EQ(GetColumnProperty(10057), before);
}

TEST_F(ColumnCatalogueTest, InternalRecordsAreMadeOnDemand)
{
    ColumnProperty* made = GetColumnProperty(11600);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made->Caption.GetString()), "11600");
    EXPECT_EQ(made->WidthChars, 12);
    // The first lookup makes the record and later ones return that same object.
    EXPECT_EQ(GetColumnProperty(11600), made);
}

TEST_F(ColumnCatalogueTest, BandsLinkTheirMembers)
{
    ColumnProperty* head = GetColumnProperty(10227);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(std::string(head->BandCaption.GetString()), "沃澜分类持仓及变动分析");
    // Eleven is the length of the run from 10226 down to 10216; only its two ends are checked
    // below.
    ASSERT_EQ(head->BandMembers.size(), 11u);
    EXPECT_EQ(head->BandMembers.front(), GetColumnProperty(10226));
    EXPECT_EQ(head->BandMembers.back(), GetColumnProperty(10216));
}

// The file member is the whole settings text; caption, width and cellFormat are what the record
// must hold after loading it.
struct FileLineCase {
    const char* name;
    const char* file;
    int id;
    const char* caption;
    int width;
    int cellFormat;
};

class ColumnFileLineTest : public ColumnCatalogueTest, public ::testing::WithParamInterface<FileLineCase> {};

TEST_P(ColumnFileLineTest, AppliesOrIgnoresTheLine)
{
    const FileLineCase& c = GetParam();
    Rebuild(c.file);
    ColumnProperty* record = GetColumnProperty(c.id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->Caption.GetString()), c.caption);
    EXPECT_EQ(record->WidthChars, c.width);
    EXPECT_EQ(record->CellFormat, c.cellFormat);
}

// In a line's value the first field is the caption, the third the cell format and the seventh the
// width: "现价;100;36;0;21;-1;10" gives 36 and 10. An ignored line leaves the built-in 8 and 38,
// while an internal column takes the width but not the caption.
INSTANTIATE_TEST_SUITE_P(
    Lines, ColumnFileLineTest,
    ::testing::Values(
        FileLineCase{"fullLineTenCharsLeftAligned", "[股票行情字段]\n10049=现价;100;36;0;21;-1;10\n", 10049, "现价",
                     10, 36},
        FileLineCase{"emptyCaptionIgnoresTheLine", "[股票行情字段]\n10049=;100;36;0;21;-1;10\n", 10049, "现价", 8,
                     38},
        FileLineCase{"renamedCaption", "[股票行情字段]\n10049=最新;117;38;-1;-1;-1;9\n", 10049, "最新", 9, 38},
        FileLineCase{"extraFieldsIgnored", "[股票行情字段]\n10049=现价;117;39;-1;-1;-1;11;x;y\n", 10049, "现价", 11,
                     39},
        FileLineCase{"internalKeepsDecimalCaption", "[内部使用]\n11600=名字;117;38;-1;-1;-1;5\n", 11600, "11600", 5,
                     38}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ColumnCatalogueTest, BindingFillsStyleAndHeaderFormat)
{
    ReportColumn change(10050);
    EXPECT_EQ(change.Style(), 132725) << "0x20000 | 0x600 | 0x75";
    EXPECT_EQ(change.HeaderFormat(), 21);
    // Binding changes the shared record as well as the column object, so later users of the id see
    // the same style.
    EXPECT_EQ(GetColumnProperty(10050)->ColumnStyle, 132725) << "written into the record";
    EXPECT_EQ(GetColumnProperty(10050)->HeaderFormat, 21);

    ReportColumn name(10047);
    EXPECT_EQ(name.Style(), 0x10000 | 0x100 | 0x75);

    // No record exists for this id, so the column must work without one: its title is the
    // catalogue's placeholder and its width a default of 7.
    ReportColumn loose(10100);
    EXPECT_EQ(loose.GetColumnRecord(), nullptr);
    EXPECT_EQ(loose.Style(), 0x20000 | 0x100 | 0x75) << "own words";
    EXPECT_EQ(std::string(loose.GetColumnTitle().GetString()), "无");
    EXPECT_EQ(loose.GetColumnWidthChars(), 7);
}

TEST_F(ColumnCatalogueTest, ResizedWidthIsSavedAtOnceAndLoadsNextTime)
{
    ReportColumn price(10049);
    price.SetColumnPropertyValue(12);
    const std::string value = FileValue("股票行情字段", "10049");
    // The width is the last field, so the text after the final semicolon is compared.
    EXPECT_EQ(value.substr(value.rfind(';') + 1), "12") << value;

    // A start that skipped the orderly clean-up still finds the width.
    std::ifstream in(grid_test::CatalogueFile());
    std::stringstream text;
    // The text is copied before the free, so whatever the free may write is overwritten and only
    // the immediate save can supply the width.
    text << in.rdbuf();
    FreeColumnCatalogue();  // the catalogue of this start is gone ...
    std::ofstream(grid_test::CatalogueFile(), std::ios::binary | std::ios::trunc) << text.str();
    BuildColumnCatalogue();  // ... and the next one reads the file as it was
    // The built-in width is 8, so 12 can only have come from the file.
    EXPECT_EQ(GetColumnProperty(10049)->WidthChars, 12);
}

TEST_F(ColumnCatalogueTest, DeleteRemovesRecordAndFileLine)
{
    // The file starts out empty, so a line is saved first; otherwise the final check would pass
    // with nothing deleted.
    SaveColumnProperty(10051, GetColumnProperty(10051));
    ASSERT_FALSE(FileValue("股票行情字段", "10051").empty());
    DeleteColumnProperty(10051);
    // Unlike the internal id 11600, a deleted column is not made again by a lookup.
    EXPECT_EQ(GetColumnProperty(10051), nullptr);
    EXPECT_TRUE(FileValue("股票行情字段", "10051").empty());
}

}  // namespace
