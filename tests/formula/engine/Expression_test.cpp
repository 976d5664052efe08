// The formula object: defaults, archive form (byte-exact against hand-built
// vectors), copies, parameter prompts and the text search.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formula/engine/ExpValue.h"
#include "formula/engine/FormulaFileHeader.h"
#include "formula/engine/NumericValue.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "tests/formula/engine/EngineTestSupport.h"

using namespace engine_test;

namespace {

using Bytes = std::vector<uint8_t>;

// Archive building blocks, written out by hand.
void Put32(Bytes& b, int32_t v)
{
    // Lowest byte first: 100001001 is 0x05F5E4E9 and becomes E9 E4 F5 05. The value is made
    // unsigned before the shift so that no sign bits are drawn in.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// Lowest byte first as well, so 0x40 becomes 40 00.
void Put16(Bytes& b, int16_t v)
{
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
}
// Copies the eight bytes as they lie in memory, so their order is the machine's and not fixed here
// as it is for the integers.
void PutDouble(Bytes& b, double d)
{
    uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    b.insert(b.end(), raw, raw + 8);
}
// Writes the short form, one length byte and then the text, for texts under 255 bytes; an empty
// text is a single 0. The bytes must already be GBK.
void PutText(Bytes& b, const Bytes& gbk)
{
    b.push_back(static_cast<uint8_t>(gbk.size()));
    b.insert(b.end(), gbk.begin(), gbk.end());
}
// Turns each character into one byte. ASCII text is the same in GBK, so it needs no conversion.
Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Returns the bytes that an object's Serialize writes, for comparison with a hand-built vector.
template <class T>
Bytes Store(T& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        // The archive buffers its output. Closing it flushes the rest into the file, which must
        // happen before the file's data and length are read.
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Reads an object from a byte vector. An exception from Serialize passes through to the caller,
// which the short-archive test relies on.
template <class T>
void Load(T& object, const Bytes& bytes)
{
    // The memory file works on a writable buffer that it does not own. The copy is declared first,
    // so it outlives both the file and the archive.
    Bytes copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
}

// KDJ with one parameter, and its archive as the file format has it.
std::unique_ptr<CExpression> MakeKdj()
{
    // The values set here must match KdjArchive field by field. Periods and flags are left at the
    // defaults of a new formula, 0x40 and 0x10, which the archive spells out.
    auto f = std::make_unique<CExpression>();
    f->SetType(1);
    f->SetName("KDJ");
    f->SetSource("K:C;");
    f->SetFullName("随机指标");
    auto n = std::make_unique<CNumericValue>();
    n->SetValue(9);
    n->SetMaximum(100);
    n->SetMinimum(2);
    n->SetStep(1);
    f->AddParameter("N", n.release());
    return f;
}

// The defaults give exactly what storing MakeKdj() writes. Load tests vary the leading word or the
// source to see how the reader treats them.
Bytes KdjArchive(int32_t leading = 1, const Bytes& source = Ascii("K:C;"))
{
    Bytes b;
    Put32(b, leading);
    b.push_back(1);                                                  // type
    PutText(b, Ascii("KDJ"));                                        // name
    PutText(b, {});                                                  // password
    PutText(b, source);                                              // source
    PutText(b, {0xCB, 0xE6, 0xBB, 0xFA, 0xD6, 0xB8, 0xB1, 0xEA});    // 随机指标 in GBK
    PutText(b, {});                                                  // description
    PutText(b, {});                                                  // notes
    PutText(b, {});                                                  // extra text
    Put16(b, 0);                                                     // reserved
    Put16(b, 0x40);                                                  // periods
    Put32(b, 0x10);                                                  // flags
    // The count comes first, then for each parameter its name, value, maximum, minimum, a text and
    // last the step. The step does not stand beside the other numbers.
    Put32(b, 1);                                                     // parameters
    PutText(b, Ascii("N"));
    PutDouble(b, 9);
    PutDouble(b, 100);
    PutDouble(b, 2);
    PutText(b, {});
    PutDouble(b, 1);
    return b;
}

// Adds nothing to the shared fixture. Several tests handle bare formula objects, but those that
// compile a text need its tables and built-ins.
class ExpressionTest : public EngineTest {};

TEST_F(ExpressionTest, NewFormulaDefaults)
{
    CExpression f;
    f.SetName("ABC");
    EXPECT_EQ(f.GetFlags(), 16u);
    EXPECT_EQ(f.GetPeriods(), 0x40);
    EXPECT_EQ(f.GetType(), 0);
    EXPECT_STREQ(f.GetKey(), "ABC");
    EXPECT_FALSE(f.IsCompiled());
    EXPECT_EQ(f.CommonIcon(), 4);
    // SetFlags adds bits instead of replacing them: after kFormulaCommon is set and cleared again,
    // the default 16 is still there.
    f.SetFlags(kFormulaCommon);
    EXPECT_EQ(f.CommonIcon(), 3);
    f.ClearFlags(kFormulaCommon);
    EXPECT_EQ(f.GetFlags(), 16u);
}

// The key character is not the type number: type 4 gives '2' and type 2 gives '3'. Types without a
// digit, such as 3 and 0, give the character with their own value.
TEST_F(ExpressionTest, TypeKeysAndIcons)
{
    EXPECT_EQ(TypeKeyChar(1), '1');
    EXPECT_EQ(TypeKeyChar(4), '2');
    EXPECT_EQ(TypeKeyChar(2), '3');
    EXPECT_EQ(TypeKeyChar(8), '4');
    EXPECT_EQ(TypeKeyChar(17), '5');
    EXPECT_EQ(TypeKeyChar(16), '6');
    EXPECT_EQ(TypeKeyChar(3), '\x03');
    EXPECT_EQ(TypeKeyChar(0), '\0');
    EXPECT_EQ(FormulaTypeIcon(1), 7);
    EXPECT_EQ(FormulaTypeIcon(2), 3);
    EXPECT_EQ(FormulaTypeIcon(16), 27);
    EXPECT_EQ(FormulaTypeIcon(17), 9);
    // An unknown type falls back to icon 7, the one type 1 has.
    EXPECT_EQ(FormulaTypeIcon(99), 7);
}

// Comparing the whole vector pins the order, width and prefix of each field. A change that alters
// any byte here also alters the files users have stored.
TEST_F(ExpressionTest, StoreWritesTheArchiveFormByteForByte)
{
    auto kdj = MakeKdj();
    EXPECT_EQ(Store(*kdj), KdjArchive());
}

TEST_F(ExpressionTest, LoadReadsTheArchiveForm)
{
    CExpression f;
    Load(f, KdjArchive(5));  // the leading word is not tested
    EXPECT_EQ(f.GetType(), 1);
    EXPECT_STREQ(f.GetName(), "KDJ");
    EXPECT_STREQ(f.GetSource(), "K:C;");
    EXPECT_STREQ(f.GetFullName(), "随机指标");
    EXPECT_EQ(f.GetPeriods(), 0x40);
    EXPECT_EQ(f.GetFlags(), 0x10u);
    ASSERT_NE(f.GetParams(), nullptr);
    CValue* n = nullptr;
    ASSERT_TRUE(f.GetParams()->Lookup("N", n));
    auto* numeric = DYNAMIC_DOWNCAST(CNumericValue, n);
    // The lookup yields the base type. The downcast is asserted because maximum, minimum and step
    // are read through the numeric type.
    ASSERT_NE(numeric, nullptr);
    EXPECT_EQ(numeric->GetValue(nullptr), 9.0);
    EXPECT_EQ(numeric->GetMaximum(), 100.0);
    EXPECT_EQ(numeric->GetMinimum(), 2.0);
    EXPECT_EQ(numeric->GetStep(), 1.0);
    // Loading only restores the text; compiling is a separate step.
    EXPECT_FALSE(f.IsCompiled());
}

TEST_F(ExpressionTest, RoundTripsDoNotGrowTheSource)
{
    // Older files kept NUL characters after the source; they are dropped.
    Bytes withNuls = Ascii("K:C;");
    withNuls.push_back(0);
    withNuls.push_back(0);
    CExpression first;
    Load(first, KdjArchive(1, withNuls));
    // The length is checked because a string comparison stops at the first NUL and would pass with
    // the two extra ones still there.
    EXPECT_EQ(first.GetSource().GetLength(), 4);
    const Bytes once = Store(first);
    // The six stored source bytes have become four, so the output equals the plain archive. The
    // second round then shows that the form stays stable.
    EXPECT_EQ(once, KdjArchive());
    CExpression second;
    Load(second, once);
    EXPECT_EQ(Store(second), once);
}

TEST_F(ExpressionTest, LongTextsUseTheWideLengthPrefix)
{
    CExpression f;
    f.SetName("L");
    f.SetSource(CString(std::string(300, 'A')));
    const Bytes b = Store(f);
    // leading word, type, name "L", password; then the source's prefix.
    const size_t at = 4 + 1 + 2 + 1;
    ASSERT_GT(b.size(), at + 3);
    // 300 does not fit the one-byte prefix, so a 0xFF escape comes first and the length follows in
    // 16 bits, low byte first: 2C 01.
    EXPECT_EQ(b[at], 0xFF);
    EXPECT_EQ(b[at + 1] | (b[at + 2] << 8), 300);
    CExpression back;
    Load(back, b);
    EXPECT_EQ(back.GetSource().GetLength(), 300);
}

// The last field is the eight-byte step. Without its final five bytes the load fails in the middle
// of that number, after the other fields have been read.
TEST_F(ExpressionTest, AShortArchiveThrowsTheArchiveException)
{
    Bytes b = KdjArchive();
    b.resize(b.size() - 5);
    CExpression f;
    EXPECT_THROW(Load(f, b), CArchiveException);
}

TEST_F(ExpressionTest, FileHeader)
{
    FormulaFileHeader header;
    Bytes expected;
    Put32(expected, 0);
    Put32(expected, 100001001);
    PutText(expected, Ascii("HowAreYou!"));
    EXPECT_EQ(Store(header), expected);

    Bytes other;
    Put32(other, 7);
    Put32(other, 100001001);
    PutText(other, Ascii("Other"));
    FormulaFileHeader loaded;
    // Leading word and text both differ from what a new header writes, yet the header counts as
    // valid because the version matches.
    Load(loaded, other);
    EXPECT_TRUE(loaded.IsValid()) << "only the version is checked";
    Bytes wrong;
    Put32(wrong, 0);
    Put32(wrong, 100001000);
    PutText(wrong, Ascii("HowAreYou!"));
    // Loads into the same object, whose verdict was valid a moment ago, with a version that is
    // lower by one. The result must follow the data just read.
    Load(loaded, wrong);
    EXPECT_FALSE(loaded.IsValid());
}

// Copies texts, password, flags and parameters. The name is taken only when the target has none,
// and a source without a name leaves the target as it was.
TEST_F(ExpressionTest, CopyFrom)
{
    auto kdj = MakeKdj();
    kdj->SetPassword("pw");
    kdj->SetFlags(kFormulaMainChart);

    CExpression target;
    target.CopyFrom(kdj.get());
    EXPECT_STREQ(target.GetName(), "KDJ");
    EXPECT_STREQ(target.GetSource(), "K:C;");
    EXPECT_STREQ(target.GetPassword(), "pw");
    EXPECT_EQ(target.GetFlags(), kdj->GetFlags());
    ASSERT_NE(target.GetParams(), nullptr);
    EXPECT_EQ(target.GetParams()->GetOrderSize(), 1);

    CExpression named;
    named.SetName("MINE");
    named.CopyFrom(kdj.get());
    EXPECT_STREQ(named.GetName(), "MINE") << "a target's own name stays";

    CExpression nameless;
    CExpression untouched;
    untouched.SetSource("X");
    untouched.CopyFrom(&nameless);
    EXPECT_STREQ(untouched.GetSource(), "X") << "a source without a name changes nothing";
}

// Three parameters meet two arguments: A and B are bound to 1 and 2, while D keeps its own value
// 7. Parameters are matched by their position in the parameter list.
TEST_F(ExpressionTest, CopyFromReferenceBindsArgumentsAndDefaults)
{
    auto referenced = std::make_unique<CExpValue>();
    auto* f = new CExpression;
    referenced->SetData(f);
    f->SetName("THREE");
    f->SetSource("R:A+B+D;");
    for (const char* name : {"A", "B", "D"}) {
        auto p = std::make_unique<CNumericValue>();
        p->SetValue(7);
        f->AddParameter(name, p.release());
    }
    // Bound arguments keep this formula as their parent, so it has to stay alive for as long as
    // they are evaluated.
    auto caller = Compile("X:=1;");
    ExprNode one;
    one.type = kNodeNumber;
    one.number = 1;
    ExprNode two;
    two.type = kNodeNumber;
    two.number = 2;
    FormulaReferenceRecord record;
    record.value = referenced.get();
    // The record takes the address of a node on the stack, so both nodes must outlive its use.
    record.args.Add(&one);
    record.args.Add(&two);

    CExpression copy;
    copy.CopyFromReference(caller.get(), &record);
    record.value = nullptr;  // borrowed for the copy only

    ASSERT_NE(copy.GetParams(), nullptr);
    ASSERT_EQ(copy.GetParams()->GetOrderSize(), 3);
    CValue* a = copy.GetParams()->GetOrderAt(0);
    CValue* d = copy.GetParams()->GetOrderAt(2);
    EXPECT_TRUE(a->TestFlags(kValueBoundArgument));
    EXPECT_EQ(a->GetFormula()->GetParent(), caller.get()) << "an argument evaluates in the caller";
    EXPECT_EQ(a->GetValue(nullptr), 1.0);
    EXPECT_EQ(copy.GetParams()->GetOrderAt(1)->GetValue(nullptr), 2.0);
    EXPECT_TRUE(d->TestFlags(kValueIsNumeric));
    EXPECT_EQ(d->GetValue(nullptr), 7.0) << "a missing argument takes the parameter's value";
    EXPECT_STREQ(copy.GetSource(), "R:A+B+D;");
    EXPECT_TRUE(copy.GetPassword().IsEmpty());
}

TEST_F(ExpressionTest, ParameterPrompts)
{
    CExpression f;
    // Without parameters there is not even a heading. Asking before any are added also shows that
    // a later call reflects the new ones.
    EXPECT_EQ(f.GetParamPrompts().GetSize(), 0);
    auto n = std::make_unique<CNumericValue>();
    n->SetMinimum(0);
    n->SetMaximum(100);
    f.AddParameter("N", n.release());
    auto m = std::make_unique<CNumericValue>();
    m->SetMinimum(0.5);
    m->SetMaximum(12.25);
    f.AddParameter("m", m.release());
    const CStringArray& prompts = f.GetParamPrompts();
    // One heading plus one prompt for each of the two parameters.
    ASSERT_EQ(prompts.GetSize(), 3);
    EXPECT_STREQ(prompts[0], " 请设置计算参数：");
    // The minimum 0 is left out, so "(-100)" means no lower bound shown and an upper bound of 100,
    // not minus one hundred. Numbering starts at 1.
    EXPECT_STREQ(prompts[1], "N:Param#1(-100)");
    // The name was added as "m" and appears in upper case.
    EXPECT_STREQ(prompts[2], "M:Param#2(0.5-12.25)");
}

// Values are cut to whole numbers, not rounded: 12.7 shows as 12. The list holds both parameters
// although the first line, A:C*N, uses only N.
TEST_F(ExpressionTest, ParameterValuesOfTheFirstLine)
{
    auto withParams = std::make_unique<CExpression>();
    auto n = std::make_unique<CNumericValue>();
    n->SetValue(12.7);
    withParams->AddParameter("N", n.release());
    auto m = std::make_unique<CNumericValue>();
    m->SetValue(26);
    withParams->AddParameter("M", m.release());
    ASSERT_EQ(withParams->ParseFormula("A:C*N;B:A+M;"), 0);
    EXPECT_STREQ(withParams->FirstLineParameterText(), "12,26");
    EXPECT_STREQ(CExpression::ParameterValuesText(withParams.get()), "12,26");
    EXPECT_TRUE(CExpression::ParameterValuesText(nullptr).IsEmpty());
}

TEST_F(ExpressionTest, SearchAndPassword)
{
    auto kdj = MakeKdj();
    kdj->SetDescription("Stochastic");
    CString out;
    // The capitals of "STOCH" match "Stochastic", so the search ignores the case of the stored
    // text. It looks only in the fields the flags select, and the next call misses for that
    // reason.
    EXPECT_EQ(kdj->Search("STOCH", &out, kSearchDescription), 1);
    EXPECT_EQ(kdj->Search("STOCH", &out, kSearchName | kSearchSource), 0);
    // With no field selected even the exact name is not found, yet the output holds the combined
    // text of the formula with its labels.
    EXPECT_EQ(kdj->Search("KDJ", &out, 0), 0);
    EXPECT_STREQ(out, "1KDJ公式全名随机指标公式描述Stochastic公式注释参数精灵K:C;公式表达式");

    kdj->SetPassword("ABC");
    // The password check, unlike the search, distinguishes upper and lower case.
    EXPECT_TRUE(kdj->CheckPassword("ABC"));
    EXPECT_FALSE(kdj->CheckPassword("abc"));
}

TEST_F(ExpressionTest, ImportExternal)
{
    // Builds a text of the external form: a four-byte length, low byte first, then the bytes
    // without a terminator.
    auto text = [](const std::string& utf8Gbk) {
        Bytes b;
        Put32(b, static_cast<int32_t>(utf8Gbk.size()));
        b.insert(b.end(), utf8Gbk.begin(), utf8Gbk.end());
        return b;
    };
    const int32_t head[2] = {0, 3};
    const Bytes source = text("A:C;");
    const Bytes full = text("\xCB\xE6\xBB\xFA");  // 随机 in GBK
    // The notes text starts nine bytes into its record, so its length word sits at offset 9.
    Bytes notes(9, 0);
    const Bytes notesText = text("note");
    notes.insert(notes.end(), notesText.begin(), notesText.end());
    uint8_t item[32] = {};
    // The order is minimum, maximum, value, unlike the archive form, which starts with the value.
    // Three different numbers make a mix-up visible.
    const float floats[3] = {1.0f, 50.0f, 5.0f};
    std::memcpy(item, floats, sizeof floats);
    // The name sits at offset 16; two bytes cover the letter and its terminating NUL.
    std::memcpy(item + 16, "P", 2);
    CPtrArray params;
    params.Add(item);
    ExternalFormulaRecord record;
    record.head = head;
    // The record only points at the local buffers, so they must all stay alive until
    // ImportExternal returns.
    record.params = &params;
    record.source = source.data();
    record.fullName = full.data();
    record.notesRecord = notes.data();

    CExpression f;
    // Set to something other than 0 first, so the check below proves that the import resets the
    // periods.
    f.SetPeriods(0x80);
    f.ImportExternal(&record);
    EXPECT_EQ(f.GetType(), 1);
    EXPECT_EQ(f.GetFlags(), static_cast<uint32_t>(kFormulaMainChart));
    EXPECT_STREQ(f.GetSource(), "A:C;");
    EXPECT_STREQ(f.GetFullName(), "随机");
    EXPECT_STREQ(f.GetNotes(), "note");
    EXPECT_EQ(f.GetPeriods(), 0);
    CValue* p = nullptr;
    ASSERT_TRUE(f.GetParams() && f.GetParams()->Lookup("P", p));
    auto* numeric = DYNAMIC_DOWNCAST(CNumericValue, p);
    EXPECT_EQ(numeric->GetValue(nullptr), 5.0);
    EXPECT_EQ(numeric->GetMaximum(), 50.0);
    EXPECT_EQ(numeric->GetMinimum(), 1.0);
    // The external record brings no step, and the parameter must report that instead of a made-up
    // one.
    EXPECT_FALSE(numeric->HasStep());
}

}  // namespace
