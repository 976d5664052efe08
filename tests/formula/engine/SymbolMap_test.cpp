// Symbol tables, formula keys, name resolution, renaming, the value classes
// and the small text helpers.

#include <gtest/gtest.h>

#include <memory>

#include "formula/engine/ConditionRecords.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/FormulaText.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/TextTokens.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/base/Profile.h"
#include "tests/formula/engine/EngineTestSupport.h"

using namespace engine_test;

namespace {

// A value that counts its destructions.
class CountedValue : public CValue {
public:
    // The counter is borrowed, so it must outlive the value. The tests declare it before the map
    // for that reason.
    explicit CountedValue(int* deaths) : m_deaths(deaths) {}
    ~CountedValue() override { ++*m_deaths; }

private:
    int* m_deaths;
};

// Copies the map's order list from front to back, so a test can compare the whole sequence in one
// assertion. The pointers are borrowed and the map keeps its values.
std::vector<CValue*> Order(const CSymbolMap& map)
{
    std::vector<CValue*> order;
    for (int32_t i = 0; i < map.GetOrderSize(); ++i)
        order.push_back(map.GetOrderAt(i));
    return order;
}

TEST(SymbolMapTest, SetAtReplacesAndDeletesTheOldValue)
{
    int deaths = 0;
    CSymbolMap map;
    auto* a = new CountedValue(&deaths);
    auto* b = new CountedValue(&deaths);
    auto* a2 = new CountedValue(&deaths);
    map.SetAt("A", a);
    map.SetAt("B", b);
    // Storing under a taken key deletes the old value and appends the new one, so the order goes
    // from a, b to b, a2. The new value does not inherit the old position.
    map.SetAt("A", a2);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Order(map), (std::vector<CValue*>{b, a2})) << "the new value goes to the end";
    CValue* found = nullptr;
    ASSERT_TRUE(map.Lookup("A", found));
    EXPECT_EQ(found, a2);
    EXPECT_FALSE(map.Lookup("a", found)) << "keys are compared exactly";
    // The stored pointer and the new one are the same object here. Deleting the old value without
    // that comparison would leave the map with a dangling pointer.
    map.SetAt("A", a2);
    EXPECT_EQ(deaths, 1) << "storing the same object again deletes nothing";
    // The false argument keeps the map object itself, which is needed because it lives on the
    // stack. The two values left, b and a2, bring the count from 1 to 3.
    EXPECT_EQ(CSymbolMap::DeleteAll(&map, false), &map);
    EXPECT_EQ(deaths, 3);
    EXPECT_FALSE(map.HasOrder());
    EXPECT_EQ(map.GetCount(), 0);
}

TEST(SymbolMapTest, InsertAtFrontReversesTheOrder)
{
    int deaths = 0;
    CSymbolMap map;
    auto* first = new CountedValue(&deaths);
    auto* middle = new CountedValue(&deaths);
    auto* last = new CountedValue(&deaths);
    // Position 0 pushes earlier entries back, so the order grows as 1, then 2 1, then 3 2 1.
    map.InsertAt("1", first, 0);
    map.InsertAt("2", middle, 0);
    map.InsertAt("3", last, 0);
    EXPECT_EQ(Order(map), (std::vector<CValue*>{last, middle, first}));
    // Keys and order are separate structures. RemoveKey drops the key without deleting the value,
    // RemoveValue then drops it from the order, and the caller is left owning the object, hence
    // the delete by hand.
    EXPECT_TRUE(map.RemoveKey("2"));
    EXPECT_EQ(map.GetOrderSize(), 3) << "RemoveKey leaves the order";
    map.RemoveValue(middle);
    EXPECT_EQ(map.GetOrderSize(), 2);
    delete middle;
    // With true the call returns null, as the heap map is given up along with its values. The
    // stack map on the next line has to pass false.
    EXPECT_EQ(CSymbolMap::DeleteAll(new CSymbolMap, true), nullptr);
    CSymbolMap::DeleteAll(&map, false);
    // One value was deleted by hand and two by DeleteAll, so a value deleted twice or forgotten
    // would show in this count.
    EXPECT_EQ(deaths, 3);
}

TEST(SymbolMapTest, CountOutputsAndFindKey)
{
    CSymbolMap map;
    EXPECT_TRUE(map.FindKeyOf(nullptr).IsEmpty());
    auto* line = new CExpValue;
    line->SetFlags(kValueOutputLine);
    auto* variable = new CExpValue;
    map.SetAt("L", line);
    map.SetAt("V", variable);
    // Two counts come back, one as the return value and one through the argument. With one output
    // line and one plain variable both are 1.
    int16_t outputs = 0;
    EXPECT_EQ(map.CountOutputs(outputs), 1);
    EXPECT_EQ(outputs, 1);
    EXPECT_STREQ(map.FindKeyOf(variable), "V");
    CSymbolMap::DeleteAll(&map, false);
}

TEST(SymbolMapTest, FormulaKeys)
{
    CSymbolMap table;
    auto* entry = new CExpValue;
    auto* kdj = new CExpression;
    kdj->SetName("KDJ");
    kdj->SetType(1);
    entry->SetData(kdj);
    // The key passed in is ignored: the entry's formula supplies type and name, so the lookups
    // below find it under KDJ with type 1 and under no trace of "anything".
    EXPECT_EQ(table.AddFormula("anything", entry), entry) << "stored under the entry's own key";
    CValue* found = nullptr;
    EXPECT_TRUE(LookupFormula(&table, "KDJ", 1, found));
    EXPECT_FALSE(LookupFormula(&table, "KDJ", 4, found));
    EXPECT_EQ(table.AddFormula("x", entry), nullptr) << "a taken key is refused";
    // Type 0 adds no prefix, while type 3 puts the byte of value 3 before the name, not the digit
    // character.
    EXPECT_STREQ(FormulaKey("KDJ", 0), "KDJ");
    EXPECT_STREQ(FormulaKey("KDJ", 3), "\x03KDJ");
    // RemoveFormula unlinks the entry without deleting it, so the test deletes it afterwards.
    EXPECT_TRUE(RemoveFormula(&table, "KDJ", 1));
    EXPECT_FALSE(LookupFormula(&table, "KDJ", 1, found));
    delete entry;
}

class ResolveTest : public EngineTest {};

TEST_F(ResolveTest, ResolutionOrder)
{
    CExpression f;
    f.AddParameter("X", new CNumericValue);
    f.AddVariable("X", new CExpValue);
    f.AddVariable("c", new CExpValue);
    int16_t kind = -1;
    // The lower-case query finds the upper-case name, so Resolve ignores case, unlike a plain
    // Lookup on the map.
    EXPECT_NE(f.Resolve("x", kind, -1), nullptr);
    EXPECT_EQ(kind, kResolveLocal) << "a variable hides a parameter";
    // The formula has its own variable c, yet the built-in C wins. Together with the check above
    // this gives the order built-in, variable, parameter.
    EXPECT_NE(f.Resolve("C", kind, -1), nullptr);
    EXPECT_EQ(kind, kResolveBuiltin) << "no variable hides a built-in";
    m_shared->SetAt("SHAREDV", new CNumericValue);
    EXPECT_NE(f.Resolve("SharedV", kind, -1), nullptr);
    EXPECT_EQ(kind, kResolveShared);
    EXPECT_EQ(f.Resolve("NOWHERE", kind, -1), nullptr);
    EXPECT_EQ(kind, kResolveNone);

    CExpression line;
    // The line declares no names itself. Binding it to f is what lets the search for X continue in
    // f.
    line.BindSubExpression(&f, nullptr);
    EXPECT_NE(line.Resolve("X", kind, -1), nullptr);
    EXPECT_EQ(kind, kResolveLocal) << "a line finds its formula's names";

    AddFormula("KDJ", 1, "K:C;");
    // 77 is a marker that is set again before each typed call, to tell a written kind from an
    // untouched one. An untyped miss writes kResolveNone but a typed miss writes nothing, so after
    // a typed call the returned pointer is what tells success.
    kind = 77;
    EXPECT_NE(f.Resolve("kdj", kind, 1), nullptr);
    EXPECT_EQ(kind, kResolveFormula);
    kind = 77;
    EXPECT_EQ(f.Resolve("KDJ", kind, 4), nullptr);
    EXPECT_EQ(kind, 77) << "a miss with a type leaves the kind alone";
    EXPECT_EQ(f.Resolve("KDJ", kind, -1), nullptr) << "formulas are found only with a type";
}

TEST_F(ResolveTest, Rename)
{
    CExpression* kdj = AddFormula("KDJ", 1, "K:C;");
    AddFormula("MACD", 1, "M:C;");
    CValue* entry = nullptr;
    ASSERT_TRUE(LookupFormula(m_formulas, "KDJ", 1, entry));
    auto* value = DYNAMIC_DOWNCAST(CExpValue, entry);
    // New names are compared without regard to case: kdj equals the present name and macd collides
    // with the stored MACD. These calls and the empty name leave the entry under its old key.
    EXPECT_EQ(value->Rename("kdj", m_formulas), kRenameSameName);
    EXPECT_EQ(value->Rename("macd", m_formulas), kRenameKeyTaken);
    EXPECT_EQ(value->Rename("", m_formulas), kRenameRefused);

    CSymbolMap other;
    // The entry is not in this table, so the rename stops before the formula's name changes.
    EXPECT_EQ(value->Rename("KD", &other), kRenameNotInTable);
    EXPECT_STREQ(kdj->GetName(), "KDJ");

    CSymbolMap local;
    // The same entry now sits in two tables. MACD is free in the local one, so the rename goes
    // through there, and the result code reports the clash with the shared table.
    local.AddFormula("1KDJ", value);
    EXPECT_EQ(value->Rename("macd", &local), kRenameChangedShared) << "the shared table holds 1MACD";
    // The entry leaves the local table under its new key, and the formula gets its old name back.
    // Its name then agrees again with the key it still has in m_formulas, which the next rename
    // starts from.
    local.RemoveKey("1MACD");
    kdj->SetName("KDJ");
    EXPECT_EQ(value->Rename("kdj2", m_formulas), kRenameChanged);
    EXPECT_STREQ(kdj->GetName(), "KDJ2");
    EXPECT_TRUE(LookupFormula(m_formulas, "KDJ2", 1, entry));
    EXPECT_FALSE(LookupFormula(m_formulas, "KDJ", 1, entry));
}

TEST(ValueTest, NumericParameterArchive)
{
    CNumericValue unset;
    EXPECT_FALSE(unset.HasValue());
    EXPECT_EQ(unset.GetValue(nullptr), 0.0);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        unset.Serialize(ar);
        ar.Close();
    }
    // An unset parameter is written as zeros: 24 bytes, one byte for the empty text and 8 more, 33
    // in total.
    std::vector<uint8_t> expected(24, 0);
    expected.push_back(0);  // empty text
    expected.insert(expected.end(), 8, 0);
    EXPECT_EQ(std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetLength()), expected);

    file.SeekToBegin();
    CNumericValue loaded;
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    // The archive has no room for the "is set" states, so a parameter that was unset when written
    // counts as fully set once loaded.
    EXPECT_TRUE(loaded.HasValue() && loaded.HasMaximum() && loaded.HasMinimum() && loaded.HasStep());

    CExpValue notNumeric;
    loaded.SetValue(4);
    loaded.CopyFrom(&notNumeric);
    EXPECT_EQ(loaded.GetValue(nullptr), 4.0) << "copying from another class changes nothing";
    CNumericValue source;
    source.SetValue(3);
    // Only a value was set on the source. The copy takes that 3, while the step state gained by
    // loading is still there afterwards.
    loaded.CopyFrom(&source);
    EXPECT_EQ(loaded.GetValue(nullptr), 3.0);
    EXPECT_TRUE(loaded.HasStep());
}

TEST(ValueTest, FunctionCategoriesAndInsertText)
{
    // The category is not passed in but derived from the number given as first argument, for
    // example 230 gives 2 and 420 gives 13. 0xFFFF falls into category 0.
    EXPECT_EQ(CFunExpresion(230, "X", 0, nullptr).GetCategory(), 2);
    EXPECT_EQ(CFunExpresion(0xFFFF, "X", 0, nullptr).GetCategory(), 0);
    EXPECT_EQ(CFunExpresion(420, "X", 0, nullptr).GetCategory(), 13);
    EXPECT_EQ(CFunExpresion(150, "X", 0, nullptr).GetCategory(), 12);
    EXPECT_EQ(CFunExpresion(273, "X", 0, nullptr).GetCategory(), 4);
    EXPECT_TRUE(CFunExpresion(1, "X", 0, nullptr).TestFlags(kValueIsFunction));

    CString text;
    CFunExpresion ma(246, "MA", 3, nullptr);
    // The result is a caret offset. For "MA( , , )" it is 2 + 2 = 4, just before the first comma,
    // and for "ABS(  )" 3 + 2 = 5, between the two spaces. Without parameters it is the name
    // length plus one, so CLOSE gives 6, one more than the text's length.
    EXPECT_EQ(ma.GetInsertText(&text), 4);
    EXPECT_STREQ(text, "MA( , , )");
    CFunExpresion abs(282, "ABS", 1, nullptr);
    EXPECT_EQ(abs.GetInsertText(&text), 5);
    EXPECT_STREQ(text, "ABS(  )");
    CFunExpresion close(210, "CLOSE", 0, nullptr);
    EXPECT_EQ(close.GetInsertText(&text), 6);
    EXPECT_STREQ(text, "CLOSE");

    double out = 9;
    // A function without a routine returns 0 and leaves the output alone, so the 9 put there
    // beforehand survives.
    EXPECT_EQ(close.Call(nullptr, nullptr, nullptr, &out), 0) << "no routine";
    EXPECT_EQ(out, 9.0);
}

TEST(ValueTest, HelpTextsComeFromTheHelpFile)
{
    const CString path = FunctionHelpFilePath();
    // Each function has its own section, and the key suffix selects the text: 0 for the help, none
    // for the syntax, 1 for the insert text.
    WritePrivateProfileStringA("HHV", "HHV0", "最高值", path);
    WritePrivateProfileStringA("HHV", "HHV", "HHV(X,N)", path);
    WritePrivateProfileStringA("HHV", "HHV1", "HHV(C,5)", path);
    CFunExpresion hhv(242, "HHV", 2, nullptr);
    EXPECT_STREQ(hhv.GetHelpText(), "最高值");
    EXPECT_STREQ(hhv.GetSyntaxText(), "HHV(X,N)");
    CString insert;
    // An insert text from the help file replaces the generated one. The caret is then the name
    // length plus one, 3 + 1 = 4, right behind the opening bracket.
    EXPECT_EQ(hhv.GetInsertText(&insert), 4);
    EXPECT_STREQ(insert, "HHV(C,5)");
    CString found;
    // Part of a name is enough for a match, and the found text joins name, syntax and help with
    // dashes.
    EXPECT_EQ(hhv.Search("HH", &found, kSearchName), 1);
    EXPECT_STREQ(found, "HHV-HHV(X,N)-最高值");
    CFunExpresion missing(1, "NOHELP", 0, nullptr);
    EXPECT_TRUE(missing.GetHelpText().IsEmpty());
}

TEST(ValueTest, AttributesAndKeys)
{
    CExpValue line;
    auto* a = new CExpValue;
    auto* b = new CExpValue;
    auto* c = new CExpValue;
    // Keys are numbered in the order of adding, but each attribute goes to the front of the order.
    // PARAM0 is therefore the first one added and the last one in the order.
    line.AddAttribute(a);
    line.AddAttribute(b);
    line.AddAttribute(c);
    CValue* found = nullptr;
    EXPECT_TRUE(line.GetAttributes()->Lookup("PARAM0", found) && found == a);
    EXPECT_TRUE(line.GetAttributes()->Lookup("PARAM2", found) && found == c);
    EXPECT_EQ(Order(*line.GetAttributes()), (std::vector<CValue*>{c, b, a}));

    CExpValue list;
    list.SetFlags(kValueConditionList);
    // The key comes from the attached data, so it is empty until SetData supplies the list; then
    // it is the prefix 5 and the list's name.
    EXPECT_TRUE(list.GetKey().IsEmpty());
    auto* conditions = new ConditionUnionList;
    conditions->name = "ABC";
    list.SetData(conditions);
    EXPECT_STREQ(list.GetKey(), "5ABC");
    EXPECT_EQ(list.GetValue(nullptr), -1.0);
    // Clear keeps the condition-list flag, whereas the output line below falls back to a plain
    // expression value and loses its attributes too.
    list.Clear();
    EXPECT_EQ(list.GetFlags(), static_cast<uint32_t>(kValueConditionList));

    line.SetFlags(kValueOutputLine);
    line.Clear();
    EXPECT_EQ(line.GetFlags(), static_cast<uint32_t>(kValueIsExpValue));
    EXPECT_EQ(line.GetAttributes(), nullptr);
}

TEST(ValueTest, AFormulaNotStoredWritesOneZeroByte)
{
    CExpValue entry;
    auto* f = new CExpression;
    f->SetName("X");
    // This flag makes the entry write a lone zero. Once it is cleared the same entry writes a 1
    // followed by its content, so the first byte tells a reader whether an entry follows.
    f->SetFlags(kFormulaNotStored);
    entry.SetData(f);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        entry.Serialize(ar);
        ar.Close();
    }
    ASSERT_EQ(file.GetLength(), 1u);
    EXPECT_EQ(file.GetData()[0], 0);

    f->ClearFlags(kFormulaNotStored);
    CMemFile stored;
    {
        CArchive ar(&stored, CArchive::store);
        entry.Serialize(ar);
        ar.Close();
    }
    ASSERT_GT(stored.GetLength(), 1u);
    EXPECT_EQ(stored.GetData()[0], 1);
    // The reader of the enclosing record takes the marker byte, then the entry loads.
    stored.Seek(1, CFile::begin);
    CExpValue loaded;
    {
        CArchive ar(&stored, CArchive::load);
        loaded.Serialize(ar);
    }
    ASSERT_NE(loaded.GetFormula(), nullptr);
    EXPECT_STREQ(loaded.GetFormula()->GetName(), "X");
}

TEST(TextTest, TokensAndWidths)
{
    CStringArray parts;
    // Empty tokens are skipped, so "a,,b" gives two parts and a text of separators gives none.
    EXPECT_EQ(SplitStringTokens("a,,b", ",", parts), 2);
    EXPECT_STREQ(parts[1], "b");
    EXPECT_EQ(SplitStringTokens("", ",", parts), 0);
    EXPECT_EQ(SplitStringTokens(",,", ",", parts), 0);
    const CString comma(",");
    // The joiner follows each token, the last one included, which leaves the trailing comma. A
    // null joiner puts the tokens together directly.
    EXPECT_STREQ(JoinTokens("a;b;;c", ";", &comma), "a,b,c,");
    EXPECT_STREQ(JoinTokens("a;b", ";", nullptr), "ab");

    // The width is both limit and result. A Chinese character counts as 2 columns and is never
    // split: the text grows 2, 4, 6 until it reaches the limit of 5, so 6 comes back.
    int width = 5;
    CString rest;
    EXPECT_STREQ(SplitTextAtWidth("上证指数", &width, &rest), "上证指");
    EXPECT_EQ(width, 6);
    EXPECT_STREQ(rest, "数");
    width = 3;
    EXPECT_STREQ(SplitTextAtWidth("ab\tcdef", &width, &rest), "abc");
    EXPECT_STREQ(rest, "def") << "control characters are dropped";
}

TEST(TextTest, NumberTextsAndNames)
{
    // Trailing zeros go only behind a decimal point, so "10" stays whole. Leading zeros go too,
    // except one before the point as in "0.5", and an all-zero text ends up empty. A minus sign
    // stops this, which leaves "-0".
    EXPECT_STREQ(TrimNumberText("12.500000"), "12.5");
    EXPECT_STREQ(TrimNumberText("5.000000"), "5");
    EXPECT_STREQ(TrimNumberText("05"), "5");
    EXPECT_STREQ(TrimNumberText("0.000000"), "");
    EXPECT_STREQ(TrimNumberText("-0.000000"), "-0");
    EXPECT_STREQ(TrimNumberText("100.000000"), "100");
    EXPECT_STREQ(TrimNumberText("0.500000"), "0.5");
    EXPECT_STREQ(TrimNumberText("10"), "10");

    // Folding a name also turns it to upper case, but the wide space stays. NormalizeName is the
    // one that trims both wide and plain spaces from the ends.
    EXPECT_STREQ(FoldFullWidthName("ｍａ５"), "MA5");
    EXPECT_STREQ(FoldFullWidthName("ＭＡ　"), "MA　");
    EXPECT_STREQ(NormalizeName("　ｋｄｊ "), "KDJ");
    EXPECT_STREQ(FoldFullWidthText("３．５。"), "3.5.");
    EXPECT_TRUE(IsPeriodKeyword("week"));
    EXPECT_FALSE(IsPeriodKeyword("YEAR"));
    CString digit("７");
    // The text is changed in place, and the result tells whether it was a full-width digit.
    EXPECT_TRUE(FoldFullWidthDigit(digit));
    EXPECT_STREQ(digit, "7");
    CString letter("Ａ");
    EXPECT_FALSE(FoldFullWidthDigit(letter));
}

TEST(TextTest, SymbolMatchers)
{
    // The result is the number of bytes matched: 1 for the plain character, 3 for a full-width
    // form in UTF-8, 0 for no match.
    EXPECT_EQ(MatchSymbolChar('+', "+", 0), 1);
    EXPECT_EQ(MatchSymbolChar('+', "＋", 0), 3);
    EXPECT_EQ(MatchSymbolChar('<', "《", 0), 3);
    EXPECT_EQ(MatchSymbolChar('>', "〉", 0), 3);
    EXPECT_EQ(MatchSymbolChar('"', "“", 0), 3);
    EXPECT_EQ(MatchSymbolChar('\'', "’", 0), 3);
    EXPECT_EQ(MatchSymbolChar(' ', "　", 0), 3);
    EXPECT_EQ(MatchSymbolChar('+', "-", 0), 0);
    EXPECT_EQ(MatchSymbolChar('+', "\xEF\xBC", 0), 0) << "a cut sequence is no symbol";
    EXPECT_EQ(IsNumberChar("．", 0), 3);
    // A plain digit gives 0 here, so zero does not mean that the character cannot belong to a
    // number.
    EXPECT_EQ(IsNumberChar("5", 0), 0);
    EXPECT_TRUE(IsDbcsNameChar("价", 0));
    EXPECT_FALSE(IsDbcsNameChar("（", 0));
}

}  // namespace
