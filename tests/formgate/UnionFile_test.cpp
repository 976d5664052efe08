// Combined conditions: the bytes of Union.exp written and read back with
// every field, damaged files refused whole, the lists under a tree's
// "组合条件" group loaded and saved, and the texts of unions and lists.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "formgate/tools/ConditionUnionText.h"
#include "formgate/tools/UnionFile.h"
#include "platform/base/TextEncoding.h"
#include "tests/formgate/FormulaTreeTesting.h"
#include "tests/support/TempDir.h"

using namespace formgate_test;

namespace {

// For a field condition line holds the field's id as decimal text, such as "11151", instead of the
// name of an indicator line.
ConditionItem Item(const char* name, int32_t kind, int16_t period, const char* line, uint8_t op, const char* v1,
                   const char* v2 = "")
{
    ConditionItem item;
    item.formulaName = name;
    item.type = kind;
    item.period = period;
    item.lineName = line;
    item.op.code = op;
    item.op.value1 = v1;
    item.op.value2 = v2;
    return item;
}

// Two unions: all of MACD over 0 and a screening formula; then a windowed
// one holding a field condition, its reserved ints set to tell them apart.
std::unique_ptr<ConditionUnionList> SampleList(const char* name)
{
    // The description test further down shows how these numbers read: period 6 is 日线 and 7 is 周线,
    // operator 4 is 上穿 and 3 is 介于 with both values used.
    auto list = std::make_unique<ConditionUnionList>();
    list->name = name;
    auto first = std::make_unique<ConditionUnion>();
    SetUnionMode(*first, kUnionAll);
    first->items.push_back(std::make_unique<ConditionItem>(Item("MACD", 1, 6, "DIF", 4, "DEA")));
    first->items.push_back(std::make_unique<ConditionItem>(Item("UPN", 2, 7, "", 8, "")));
    list->unions.push_back(std::move(first));
    auto second = std::make_unique<ConditionUnion>();
    // The mode is left at its default here; the description test expects this union to read
    // 下列条件之一成立.
    SetUnionWindow(*second, 3, 10);
    // Two different values, one of them negative, so that a swap, a dropped field or a lost sign
    // shows after the round trip.
    second->values[2] = 77;
    second->values[3] = -5;
    second->items.push_back(
        std::make_unique<ConditionItem>(Item("当前<基本面/行情>选股", kConditionField, 64, "11151", 3, "100", "5000")));
    list->unions.push_back(std::move(second));
    return list;
}

// Copied byte by byte because the counts follow texts of varying length and need not be aligned.
// The caller must make sure that four bytes exist at the offset.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The ASSERT lines leave only this helper, not the calling test. They stand before the loops
// because b is indexed with the sizes of a.
void ExpectSameList(const ConditionUnionList& a, const ConditionUnionList& b)
{
    EXPECT_EQ(a.name, b.name);
    ASSERT_EQ(a.unions.size(), b.unions.size());
    for (size_t u = 0; u < a.unions.size(); ++u) {
        const ConditionUnion& x = *a.unions[u];
        const ConditionUnion& y = *b.unions[u];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.mode, y.mode);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(x.values[v], y.values[v]) << "union " << u << " value " << v;
        ASSERT_EQ(x.items.size(), y.items.size());
        for (size_t i = 0; i < x.items.size(); ++i) {
            const ConditionItem& p = *x.items[i];
            const ConditionItem& q = *y.items[i];
            EXPECT_EQ(p.formulaName, q.formulaName);
            EXPECT_EQ(p.type, q.type);
            EXPECT_EQ(p.period, q.period);
            EXPECT_EQ(p.lineName, q.lineName);
            EXPECT_EQ(p.op.code, q.op.code);
            EXPECT_EQ(p.op.value1, q.op.value1);
            EXPECT_EQ(p.op.value2, q.op.value2);
        }
    }
}

TEST(UnionFile, TheFileIsTheCountTheVersionTheTextThenEachEntryAndGivesEveryFieldBack)
{
    const auto first = SampleList("金叉放量");
    const auto second = SampleList("第二组");
    // Write takes plain pointers, so both lists stay owned by the test and can be compared with
    // what is read back.
    const std::vector<uint8_t> bytes = union_file::Write({first.get(), nullptr, second.get()});

    EXPECT_EQ(Int32At(bytes, 0), 3) << "every entry counts, the empty one too";
    EXPECT_EQ(Int32At(bytes, 4), 100001001);
    // The text is stored in GBK, two bytes for each of these characters: 8 bytes behind the length
    // byte at offset 8. The first entry's marker is therefore at 17.
    const std::string header = Utf8ToGbk("组合条件");
    ASSERT_EQ(bytes[8], header.size()) << "the text's length prefix";
    EXPECT_EQ(std::string(bytes.begin() + 9, bytes.begin() + 9 + static_cast<long>(header.size())), header);
    size_t at = 9 + header.size();
    EXPECT_EQ(bytes[at], 1) << "a list follows";
    const std::string name = Utf8ToGbk("金叉放量");
    EXPECT_EQ(bytes[at + 1], name.size());
    // Steps over the marker, the length byte and the name: 17 + 2 + 8 puts the union count at 27.
    at += 2 + name.size();
    EXPECT_EQ(Int32At(bytes, at), 2) << "the list's union count";

    const std::optional<UnionLists> back = union_file::Read(bytes);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u) << "the empty entry is skipped";
    ExpectSameList(*(*back)[0], *first);
    ExpectSameList(*(*back)[1], *second);
}

TEST(UnionFile, ADamagedFileGivesNothing)
{
    const auto list = SampleList("甲");
    // The same list twice gives a file with two entries, so a count of 3 or a cut near the end
    // damages the file after a first list that is still whole. Read must then refuse that one as
    // well.
    const std::vector<uint8_t> good = union_file::Write({list.get(), list.get()});
    ASSERT_TRUE(union_file::Read(good).has_value());

    std::vector<uint8_t> otherVersion = good;
    // Flips the lowest bit of the version, turning 100001001 into 100001000.
    otherVersion[4] ^= 1;
    std::vector<uint8_t> moreEntries = good;
    // The lowest byte of the entry count: it claims 3 where two entries follow.
    moreEntries[0] = 3;
    std::vector<uint8_t> badMarker = good;
    // Offset 17, the marker of the first entry, which is 1 in the good file.
    badMarker[9 + Utf8ToGbk("组合条件").size()] = 7;
    std::vector<uint8_t> hugeUnionCount = good;
    // 9 + 8 for the header, 2 for marker and length byte, 2 for the name: the count starts at 21.
    // Setting its highest byte to 0x7F turns 2 into 2130706434, far more unions than the data
    // could hold.
    const size_t unionCount = 9 + Utf8ToGbk("组合条件").size() + 2 + Utf8ToGbk("甲").size();
    hugeUnionCount[unionCount + 3] = 0x7F;
    // The header cut keeps 6 bytes: the whole entry count but only half of the version.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"another version", otherVersion},
        {"a count past the entries", moreEntries},
        {"an entry marker other than 0 or 1", badMarker},
        {"a union count past the data", hugeUnionCount},
        {"cut in the second list", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"empty", {}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(union_file::Read(c.bytes).has_value()) << c.what;
}

class UnionTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(host.CreateHost());
        ASSERT_TRUE(tree.Create(WS_CHILD | TVS_HASBUTTONS, CRect(0, 0, 200, 300), &host, 1001));
        tree.SetMode(kTreeTabPicker);
    }
    void TearDown() override
    {
        // The tree is a child of the host window and is destroyed first.
        tree.DestroyWindow();
        host.DestroyWindow();
    }
    // Reads the raw bytes, with no skipping of white space and no line end conversion. A file that
    // cannot be opened gives an empty vector.
    std::vector<uint8_t> FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    CTestHostWnd host;
    FormulaTable table;
    CFormulaTreeCtrl tree{CString("技术指标")};
    testing_support::TempDir folder;
};

TEST_F(UnionTreeTest, ListsLoadUnderTheCombinedGroupSortedAndSaveInTreeOrder)
{
    const std::string path = folder.str() + "Union.exp";
    const auto b = SampleList("B组");
    const auto a = SampleList("A组");
    // B组 is written before A组 with an empty entry between them, so sorting and the dropping of the
    // empty entry both show in the tree.
    ASSERT_TRUE(union_file::WriteFile(CString(path.c_str()), {b.get(), nullptr, a.get()}));

    // Without the group nothing is loaded, and nothing saved over the file.
    UnionLists owned;
    EXPECT_EQ(LoadUnionFile(tree, CString(path.c_str()), owned), 0);
    const std::vector<uint8_t> before = FileBytes(path);
    // A tree without the group must not be taken for an empty set of lists, or saving it would
    // wipe the file. The bytes are compared to prove it was left alone.
    EXPECT_FALSE(SaveUnionFile(tree, CString(path.c_str())));
    EXPECT_EQ(FileBytes(path), before);

    HTREEITEM root = tree.InsertSpecialRoot(CString(kCombinedRoot), 27, kConditionCombined);
    std::vector<ConditionUnionList*> autoRuns;
    // Both lists are also collected in autoRuns, the optional last argument that the call above
    // left out.
    ASSERT_EQ(LoadUnionFile(tree, CString(path.c_str()), owned, &autoRuns), 2);
    EXPECT_EQ(TreeText(tree), "组合条件{A组,B组}");
    EXPECT_EQ(autoRuns.size(), 2u);
    HTREEITEM first = tree.GetChildItem(root);
    int image = -1, selected = -1;
    tree.GetItemImage(first, image, selected);
    EXPECT_EQ(image, kUnionListImage);
    // The item's data is the address of its list, not a copy, so the list has to live as long as
    // the item is used.
    const auto* list = reinterpret_cast<const ConditionUnionList*>(tree.GetItemData(first));
    ASSERT_NE(list, nullptr);
    ExpectSameList(*list, *a);

    // Saved in tree order: A组 first now, and no empty entry.
    ASSERT_TRUE(SaveUnionFile(tree, CString(path.c_str())));
    const std::optional<UnionLists> saved = union_file::ReadFile(CString(path.c_str()));
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->size(), 2u);
    EXPECT_EQ((*saved)[0]->name, "A组");
    ExpectSameList(*(*saved)[1], *b);
    // The count on disk is now 2, where the file written above counted 3 with its empty entry.
    EXPECT_EQ(Int32At(FileBytes(path), 0), 2);

    // A damaged file loads nothing and keeps the tree as it is.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write("garbage", 7);
    // The temporary stream above is closed at the end of its statement, so the bytes are on disk
    // before the load. Seven bytes hold a whole count but not a whole version.
    UnionLists none;
    EXPECT_EQ(LoadUnionFile(tree, CString(path.c_str()), none), 0);
    EXPECT_EQ(TreeText(tree), "组合条件{A组,B组}");
}

// A union's text names its mode the same way with or without a day window,
// the way the calculation reads the mode.
TEST(UnionText, TheTextNamesTheModeWithOrWithoutAWindow)
{
    // A window of 0 to 0 means no window: the text then starts with the mode. The image depends on
    // the mode alone, 44 for all and 45 for any.
    const struct {
        uint8_t mode;
        int32_t from, to;
        const char* text;
        int image;
    } cases[] = {
        {kUnionAll, 0, 0, "下列条件同时成立", 44},
        {kUnionAny, 0, 0, "下列条件之一成立", 45},
        {kUnionAll, 3, 10, "向前3-10天之间,下列条件同时成立", 44},
        {kUnionAny, 3, 10, "向前3-10天之间,下列条件之一成立", 45},
    };
    for (const auto& c : cases) {
        ConditionUnion entry;
        // The mode is set after the window, and the name must still carry the window's days:
        // setting the mode may not drop them.
        SetUnionWindow(entry, c.from, c.to);
        SetUnionMode(entry, c.mode);
        EXPECT_EQ(entry.name, c.text);
        EXPECT_EQ(UnionImage(entry), c.image);
    }
}

TEST(UnionText, AListIsDescribedUnionByUnionWithTheFieldsCaption)
{
    // The host hands its caption catalogue over with its links.
    EnsureGui();
    // Captions are kept by group and then by field id. The two ids sit in different groups, so the
    // lookups below have to go through both.
    std::map<CString, std::map<uint32_t, CString>> catalogue{{"股本数据", {{11151, "总股本(万)"}}},
                                                             {"财务数据", {{11152, "流通股本"}}}};
    CSymbolMap formulas, shared, builtins;
    CPtrArray links;
    for (int i = 0; i < kHostLinkCount; ++i)
        links.Add(nullptr);
    links.SetAt(kLinkFormulaTable, &formulas);
    links.SetAt(kLinkSharedTable, &shared);
    links.SetAt(kLinkBuiltinTable, &builtins);
    links.SetAt(kLinkColumnGroups, &catalogue);
    CTestHostWnd host;
    ASSERT_TRUE(host.CreateHost());
    // Captures links by reference and hands out its address, so links must outlive the window's
    // use of it.
    host.onCompileData = [&](WPARAM wParam, LPARAM) -> LRESULT {
        return wParam == COMPILE_DATA_GET_HOST_LINKS ? reinterpret_cast<LRESULT>(&links) : 0;
    };
    // Links kept from an earlier test are dropped first, so that the set-up asks this host.
    ResetHostLinks();
    SetupHostLinks(host.m_hWnd, nullptr);

    const auto list = SampleList("组");
    // Union 2 prints the caption found for id 11151 in brackets. Item 1.2 has an empty line name
    // and empty values, so nothing follows the formula's name.
    EXPECT_EQ(DescribeUnionList(list.get()),
              "1.下列条件同时成立\r\n"
              "1.1[日线]技术指标:MACD指标线DIF上穿DEA\r\n"
              "1.2[周线]条件选股:UPN\r\n"
              "2.向前3-10天之间,下列条件之一成立\r\n"
              "2.1当前<基本面/行情>选股:[总股本(万)]介于100与5000之间\r\n");
    // The caption is looked up for the text only; writing it into lineName would lose the id that
    // the file stores.
    EXPECT_EQ(list->unions[1]->items[0]->lineName, "11151") << "the condition keeps the field's id";
    // 财务数据 first, then 股本数据, else no caption.
    EXPECT_EQ(FieldCaption(11152), "流通股本");
    // An id that is in neither group gives an empty text, not an error.
    EXPECT_EQ(FieldCaption(10001), "");
    EXPECT_TRUE(DescribeUnionList(nullptr).IsEmpty());
    EXPECT_TRUE(HasConditions(*list));
    // A list that has a union but no items in it still counts as having no conditions.
    ConditionUnionList empty;
    empty.unions.push_back(std::make_unique<ConditionUnion>());
    EXPECT_FALSE(HasConditions(empty));
    // Must come before the end of the test: the links point at the local tables and the catalogue.
    ResetHostLinks();
    host.DestroyWindow();
}

}  // namespace
