// Formula texts with their values or error numbers: operators, precedence,
// full-width forms, comments, declarations, unnamed outputs and every error
// the compiler raises.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "formula/engine/ExpValue.h"
#include "tests/formula/engine/EngineTestSupport.h"

using namespace engine_test;

namespace {

// text is a bare pointer, so a string built at run time must outlive the table that refers to it.
struct ValueCase {
    const char* name;
    const char* text;
    std::vector<double> expected;  // over the closes 10, 11, 12, 13, 14
};

// Prints a series for the failure messages, with X in place of the marker for an invalid value.
std::string Show(const std::vector<double>& values)
{
    std::string s;
    for (double v : values)
        s += (v == X ? std::string("X") : std::to_string(v)) + " ";
    return s;
}

class ParserTest : public EngineTest {};

TEST_F(ParserTest, FormulaTextsGiveTheirValues)
{
    const std::vector<double> five(5, 0.0);
    // A text without a series still yields a value for each of the five bars, so its expected
    // result is one number repeated five times.
    auto all = [](double v) { return std::vector<double>(5, v); };
    // 1 followed by 400 zeros lies far above the largest double, about 1.8e308, and tooSmall lies
    // below the least positive one, about 4.9e-324. Both are named strings because the table keeps
    // only their c_str() pointers.
    const std::string tooLarge = "1" + std::string(400, '0');
    const std::string tooSmall = "0." + std::string(400, '0') + "1";
    const ValueCase cases[] = {
        {"a number too large for a double is +inf", tooLarge.c_str(), all(std::numeric_limits<double>::infinity())},
        {"a number too small for a double is 0", tooSmall.c_str(), all(0)},
        {"the longest leading number", "1.2.3", all(1.2)},
        {"precedence", "1+2*3", all(7)},
        {"sign binds to its operand", "-5-3", all(-8)},
        {"subtraction is left-associative", "0-5-3", all(-8)},
        {"power is left-associative", "2^3^2", all(64)},
        {"sign of a power", "-2^2", all(-4)},
        {"sign after an operator", "2*-3", all(-6)},
        {"brackets", "(1+2)*3", all(9)},
        {"division", "10/4", all(2.5)},
        {"greater", "7>5", all(1)},
        {"less", "7<5", all(0)},
        {"greater or equal", "5>=5", all(1)},
        {"less or equal", "5<=4", all(0)},
        {"equal", "5=5", all(1)},
        {"double equal", "5==5", all(1)},
        {"equal written =>", "5=>5", all(1)},
        {"not equal <>", "5<>5", all(0)},
        {"not equal !=", "5!=4", all(1)},
        {"and word", "1 AND 0", all(0)},
        {"and lower case", "1 and 1", all(1)},
        {"and symbols", "1&&1", all(1)},
        {"and in Chinese", "1 并且 1", all(1)},
        {"or word", "0 OR 1", all(1)},
        {"or bars", "0||0", all(0)},
        {"or in Chinese", "0 或 1", all(1)},
        {"prefix not", "!0", all(1)},
        {"absolute value", "|0-3|", all(3)},
        {"square root", "SQRT(16)", all(4)},
        {"intrinsic without bracket", "SIN 0", all(0)},
        {"exponential", "EXP(0)", all(1)},
        {"natural logarithm", "LOGX(1)", all(0)},
        {"full-width digits and operators", "１＋２＊３", all(7)},
        {"full-width brackets", "（１＋２）＊３", all(9)},
        {"full-width decimal", "３．５", all(3.5)},
        {"ideographic full stop", "。5", all(0.5)},
        {"block comment", "1+/*c*/2", all(3)},
        {"brace comment", "{x}1+2", all(3)},
        {"line comment", "1+2//c\n", all(3)},
        {"brace closed by */", "{a*/5", all(5)},
        {"shortest comment", "/*/5", all(5)},
        {"close series", "C+1", {11, 12, 13, 14, 15}},
        {"series arithmetic", "C*2-C", {10, 11, 12, 13, 14}},
        {"series comparison", "C>12", {0, 0, 0, 1, 1}},
        {"built-in call", "MA(C,2)", {X, 10.5, 11.5, 12.5, 13.5}},
        {"lower-case names", "ma(c,2)", {X, 10.5, 11.5, 12.5, 13.5}},
        {"full-width name and arguments", "ＭＡ（Ｃ，２）", {X, 10.5, 11.5, 12.5, 13.5}},
        {"variable then line", "A:=C*2;B:A+1", {21, 23, 25, 27, 29}},
        {"scalar variable in a series", "N:=5;B:C*N", {50, 55, 60, 65, 70}},
        {"negative declaration", "X:=-5;Y:X", all(-5)},
        {"sign after a colon", "Y:-C", {-10, -11, -12, -13, -14}},
        {"declared with blanks", "A : = 1;B:A+1", all(2)},
        {"full-width colon and equals", "A：＝1;B:A+1", all(2)},
        {"one-argument function takes the comma expression", "FIRST(1,2)", all(1)},
        {"variable arguments", "SUMOF(1,2,3)", all(6)},
        {"nested call arguments stay inside", "SUMOF(1,SUMOF(2,3))", all(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto values = LastLine(c.text);
        // The sizes must agree before the loop, because it indexes expected by the positions of
        // values.
        ASSERT_EQ(values.size(), c.expected.size()) << c.text << ": " << Show(values);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_DOUBLE_EQ(values[i], c.expected[i]) << c.text << " at " << i << ": " << Show(values);
    }
}

// codes lists the error numbers in the order they are raised. The comparison is of the whole list,
// so an extra, missing or reordered error fails the case.
struct ErrorCase {
    const char* name;
    const char* text;
    std::vector<int> codes;
};

TEST_F(ParserTest, BadTextsGiveTheirErrorNumbers)
{
    // KDJ compiles and has the lines K and D, so a reference to its line J fails for the line
    // alone. BROKEN exists but has nothing after its plus.
    AddFormula("KDJ", 1, "K:C;D:K+1;");
    AddFormula("BROKEN", 1, "K:C+;");
    // Each list ends in -1034, after the errors that led to it. The reference to BROKEN shows the
    // nesting: its own text K:C+; gives -1014 for the plus, -1029 for the colon and -1034, and
    // then the referring text adds -1037 and a -1034 of its own. A name used before its
    // declaration is simply unknown, so it starts with -1010.
    const ErrorCase cases[] = {
        {"nothing after plus", "1+", {-1014, -1034}},
        {"nothing after minus", "1-", {-1015, -1034}},
        {"nothing after times", "2*", {-1016, -1034}},
        {"nothing after divide", "2/", {-1017, -1034}},
        {"nothing after power", "2^", {-1018, -1034}},
        {"unclosed bracket", "(1", {-1021, -1034}},
        {"unclosed bar", "|1", {-1023, -1034}},
        {"nothing after comparison", "1>", {-1024, -1034}},
        {"nothing after comma", "1,", {-1025, -1034}},
        {"nothing after or", "1 OR", {-1026, -1034}},
        {"nothing after and", "1 AND", {-1027, -1034}},
        {"nothing after :=", "A:=", {-1028, -1034}},
        {"nothing after :", "A:", {-1029, -1034}},
        {"nothing after not", "!", {-1030, -1034}},
        {"built-in name declared", "CLOSE:1", {-1031, -1034}},
        {"name declared twice", "A:=1;A:=2;", {-1031, -1034}},
        {"unclosed comment after a statement", "1/*x", {-1033, -1034}},
        {"unclosed comment alone", "/*x", {-1033, -1034}},
        {"line comment on the last line", "1//x", {-1033, -1034}},
        {"closed comment only", "/*x*/", {-1034}},
        {"stray closing bracket", "1)", {-1013, -1034}},
        {"unclosed reference", "\"KDJ", {-1036, -1034}},
        {"unknown period", "\"KDJ.K#YEAR\"", {-1038, -1034}},
        {"unknown name", "XYZ", {-1010, -1034}},
        {"exponent is no number", "1e5", {-1013, -1034}},
        {"name used before its declaration", "B:=A+1;A:=1;", {-1010, -1028, -1013, -1034}},
        {"number before colon", "5:1", {-1012, -1013, -1034}},
        {"too few arguments", "MA(C)", {-1012, -1034}},
        {"too many arguments", "TWO(1)", {-1012, -1034}},
        {"too few variable arguments", "SUMOF()", {-1012, -1013, -1034}},
        {"division by zero while compiling", "5/0;", {-1001, -1034}},
        {"square root of a negative number", "SQRT(0-4);", {-1004, -1034}},
        {"logarithm of zero", "LOGX(0);", {-1004, -1034}},
        {"unknown relation", "1!2;", {-1011, -1034}},
        {"referenced formula does not compile", "\"BROKEN\"", {-1014, -1029, -1034, -1037, -1034}},
        {"referenced line missing", "\"KDJ.J\"", {-1037, -1034}},
        {"formula name without quotes", "KDJ", {-1010, -1034}},
        {"formula through a stock needs a type", "\"600000$KDJ.K\"", {-1010, -1034}},
        {"name stops at an underscore", "BK_VOL", {-1010, -1013, -1034}},
        {"statement starting with a minus after a line break", "A:=1;\n-5", {-1013, -1034}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compile hands back the expression even when the text is refused, so the state a failure
        // leaves can be examined.
        auto formula = Compile(c.text);
        EXPECT_EQ(ErrorCodes(), c.codes) << c.text;
        EXPECT_FALSE(formula->IsCompiled()) << c.text;
        EXPECT_EQ(formula->GetLocals(), nullptr) << c.text << ": a failed compilation keeps no declarations";
    }
}

// Spans are half-open: start is the first byte of the offending part and end is one past its last.
// The list is checked before record 0 is read.
TEST_F(ParserTest, ErrorRecordsCarryTheirSpansAndMessages)
{
    Compile("1+ 2)");
    ASSERT_EQ(ErrorCodes(), (std::vector<int>{-1013, -1034}));
    // In "1+ 2)" the blank counts too, so the bracket is byte 4 and the span ends at 5.
    EXPECT_EQ(GetCompileError(0)->start, 4);
    EXPECT_EQ(GetCompileError(0)->end, 5);
    EXPECT_STREQ(GetCompileError(0)->message, ")");

    Compile("A:=1;\n  XYZ");
    ASSERT_FALSE(ErrorCodes().empty());
    EXPECT_EQ(GetCompileError(0)->code, -1010);
    // The five bytes of A:=1; are followed by a line break and two blanks, so XYZ covers bytes 8
    // to 10.
    EXPECT_EQ(GetCompileError(0)->start, 8);
    EXPECT_EQ(GetCompileError(0)->end, 11);
    EXPECT_STREQ(GetCompileError(0)->message, "XYZ");

    // Positions are byte offsets into the UTF-8 text.
    Compile("价格:=1;未知");
    ASSERT_FALSE(ErrorCodes().empty());
    // Each Chinese character takes three bytes: the first name fills 0 to 5, the four bytes :=1;
    // fill 6 to 9, and the unknown name runs from 10 up to 16.
    EXPECT_EQ(GetCompileError(0)->start, 10);
    EXPECT_EQ(GetCompileError(0)->end, 16);

    Compile("12:1");
    ASSERT_FALSE(ErrorCodes().empty());
    // Here the message is a whole sentence with the number put in, not just the offending text.
    EXPECT_STREQ(GetCompileError(0)->message, "\" 12 \"为非法字符! (\" 12 \"前面必须有字母)");

    Compile("\"KDJ.K#YEAR\"");
    ASSERT_FALSE(ErrorCodes().empty());
    EXPECT_STREQ(GetCompileError(0)->message, "YEAR");

    // A full-width bracket inside a quoted reference belongs to the name.
    Compile("\"KDJ（1）.K\"");
    // Outside quotes a full-width bracket acts as a plain one, as in the value cases. Here it must
    // come back unchanged in the message, so the quoted name is looked up as written.
    ASSERT_FALSE(ErrorCodes().empty());
    EXPECT_EQ(GetCompileError(0)->code, -1010);
    EXPECT_STREQ(GetCompileError(0)->message, "KDJ（1）");
}

TEST_F(ParserTest, UnnamedStatementsBecomeNumberedOutputs)
{
    // Compiles a text and returns the names of its declarations in the order they were made,
    // checking on the way that an unnamed one is an output line and carries its flag.
    auto keys = [&](const std::string& text) {
        auto formula = Compile(text);
        EXPECT_EQ(GetCompileErrorCount(), 0) << text;
        std::vector<std::string> names;
        // The locals may be null, so the loop condition tests them before asking for their size.
        for (int32_t i = 0; formula->GetLocals() && i < formula->GetLocals()->GetOrderSize(); ++i) {
            CValue* value = formula->GetLocals()->GetOrderAt(i);
            // The ordered list holds values only, so the name is found by searching for the value.
            names.push_back(formula->GetLocals()->FindKeyOf(value).str());
            // A prefix test is needed because later unnamed lines are called NONE(1), NONE(2) and
            // so on.
            if (names.back().starts_with("NONE")) {
                EXPECT_TRUE(value->IsOutputLine() && value->TestFlags(kValueUnnamedLine));
            }
        }
        return names;
    };
    EXPECT_EQ(keys("MA(C,2)"), (std::vector<std::string>{"NONE"}));
    EXPECT_EQ(keys("MA(C,2);MA(C,3);"), (std::vector<std::string>{"NONE", "NONE(1)"}));
    EXPECT_EQ(keys("A:MA(C,2);"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(keys("A:=1;C+A;"), (std::vector<std::string>{"A", "NONE"}));
    // Numbering starts afresh in every formula, also one compiled right after another.
    EXPECT_EQ(keys("1;2;3;4;"), (std::vector<std::string>{"NONE", "NONE(1)", "NONE(2)", "NONE(3)"}));
    // Only unnamed statements are counted: A stands between the two, yet the second unnamed one is
    // NONE(1), not NONE(2).
    EXPECT_EQ(keys("1;A:2;3;"), (std::vector<std::string>{"NONE", "A", "NONE(1)"}));

    auto formula = Compile("C;C+1;");
    EXPECT_TRUE(formula->GetLocals()->GetOrderAt(1)->TestFlags(kValueUnnamedLine));
}

// An empty text is no error, but it leaves no tree to evaluate, so EvaluateRoot answers -1.
TEST_F(ParserTest, EmptyTextCompilesToNothing)
{
    auto formula = Compile("");
    EXPECT_EQ(GetCompileErrorCount(), 0);
    EXPECT_EQ(formula->GetRoot(), nullptr);
    // The preset value shows that a failed evaluation leaves the caller's variable untouched.
    double out = 123.0;
    EXPECT_EQ(formula->EvaluateRoot(&out, nullptr), -1);
    EXPECT_EQ(out, 123.0);
}

TEST_F(ParserTest, RecompilingAfterAFailureReportsNoStaleDeclaration)
{
    auto formula = std::make_unique<CExpression>();
    // ParseFormula returns 0 for success and a positive number on errors. A is declared before XYZ
    // fails, so the failure has to discard it; a leftover A would make the next text declare it
    // twice and raise -1031.
    EXPECT_GT(formula->ParseFormula("A:=1;B:XYZ;"), 0);
    EXPECT_EQ(formula->ParseFormula("A:=1;B:A+1;"), 0) << "the first attempt left A behind";
    EXPECT_TRUE(formula->IsCompiled());
    // The scan position is -1 once a compilation is over.
    EXPECT_EQ(formula->GetScanPos(), -1);
}

TEST_F(ParserTest, OperatorWordsAreNeverNames)
{
    EXPECT_EQ(LastLine("C AND O"), std::vector<double>(5, 1.0));
    // With a bracket directly after it, the word must still be read as the operator and not as a
    // function call.
    EXPECT_EQ(LastLine("C and(O)"), std::vector<double>(5, 1.0));
    // The word is an operator only when it stands whole: ANDX is read to its end first and then
    // looked up.
    Compile("ANDX");
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{-1010, -1034})) << "ANDX is an ordinary (unknown) name";
    Compile("AND:=1");
    EXPECT_FALSE(ErrorCodes().empty()) << "no name can be and";
}

// COLORRED belongs to A, the line before the comma, and must not reach B.
TEST_F(ParserTest, AttributesAttachToTheLineBeforeThem)
{
    auto formula = Compile("A:C,COLORRED;B:C+1;");
    ASSERT_EQ(GetCompileErrorCount(), 0);
    CValue* a = nullptr;
    ASSERT_TRUE(formula->GetLocals()->Lookup("A", a));
    auto* line = DYNAMIC_DOWNCAST(CExpValue, a);
    ASSERT_NE(line->GetAttributes(), nullptr);
    EXPECT_EQ(line->GetAttributes()->GetOrderSize(), 1);
    // The attribute is stored as a value that can be evaluated; COLORRED gives 255.
    EXPECT_DOUBLE_EQ(line->GetAttributes()->GetOrderAt(0)->GetValue(nullptr), 255.0);

    CArray<OutputLineRecord> records;
    CString params;
    // The return value is the number of output lines. In the flags, the colour of A is joined to
    // 0x200000, while B, which has no attribute, shows that bit alone.
    EXPECT_EQ(formula->GetOutputLines(&params, records), 2);
    EXPECT_STREQ(records[0].name, "A");
    EXPECT_EQ(records[0].flags, 0x200000u | 255u);
    EXPECT_EQ(records[1].flags, 0x200000u);
}

TEST_F(ParserTest, HostileTextsEndInAnErrorNotACrash)
{
    // 20,000 brackets that are not closed are wrong at any depth; what matters is that the
    // compiler returns with an error instead of exhausting the stack.
    const std::string deep(20000, '(');
    Compile(deep + "1");
    EXPECT_FALSE(ErrorCodes().empty());

    // The chain is correct arithmetic, so its error can come only from a limit on what the
    // compiler accepts. Its length is 1 + 2 * 50000 = 100,001 characters.
    std::string sum = "1";
    for (int i = 0; i < 50000; ++i)
        sum += "+1";
    Compile(sum);
    EXPECT_FALSE(ErrorCodes().empty()) << "a 100,000-character chain is refused, not evaluated recursively";

    std::string minus(5000, '-');
    Compile(minus + "1");
    EXPECT_FALSE(ErrorCodes().empty());

    std::string garbage;
    // 131 is odd, so the bytes run through all 256 values before they repeat. The zero byte, which
    // ends a text, first comes at index 211.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 131 + 7) % 256);
    Compile(garbage);
    EXPECT_FALSE(ErrorCodes().empty());

    // The length 10 is given explicitly because the constructor would otherwise stop at the NUL
    // and the compiler would not meet it.
    Compile(std::string("A:=1;\0B:=2", 10));
    EXPECT_EQ(GetCompileErrorCount(), 0) << "a NUL ends the text";
}

// The limit that refuses the long chain above must not catch many short statements: this text has
// more than 21,000 characters, but each statement is shallow. V1999 is 1999, so R is 2000.
TEST_F(ParserTest, ManyStatementsCompile)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "V" + std::to_string(i) + ":=" + std::to_string(i) + ";";
    text += "R:V1999+1;";
    const auto values = LastLine(text);
    ASSERT_FALSE(values.empty());
    EXPECT_DOUBLE_EQ(values[0], 2000.0);
}

}  // namespace
