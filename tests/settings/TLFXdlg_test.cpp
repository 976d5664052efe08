// The arbitrage formula's source from the dialog's choices: the two data
// lines and the result line for separate and overlaid display, names used
// without blanks and dots, expressions keeping their other characters, and
// the refusals for missing names, operator and variables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/tools/TLFXdlg.h"

namespace {

struct Case {
    const char* what;
    ArbitrageChoice choice;
    int result;
    const char* source;
};

ArbitrageChoice Choice(const char* name1, const char* name2, int field, const char* op, const char* e1,
                       const char* e2, int method)
{
    ArbitrageChoice c;
    c.name1 = name1;
    c.code1 = "IF2406";
    c.name2 = name2;
    c.code2 = "IF2409";
    c.field = field;
    c.op = op;
    c.expression1 = e1;
    c.expression2 = e2;
    c.method = method;
    return c;
}

TEST(ArbitrageFormulaText, TheChoicesMakeTheSource)
{
    const std::vector<Case> cases = {
        {"separate", Choice("N1", "N2", 1, "-", "d1", "d2", 0), 1,
         "N1:\"IF2406$close\",1073807360;\r\nN2:\"IF2409$close\",1073807360;\r\n计算结果:N1-N2;\r\n"},
        {"overlaid", Choice("N1", "N2", 2, "/", "d1", "d2", 1), 1,
         "N1:\"IF2406$HIGH\";\r\nN2:\"IF2409$HIGH\";\r\n计算结果:N1/N2,1073807360;\r\n"},
        {"blanks and dots", Choice("股指 2406.", "股.指 09", 0, "+", "d1*2", "(d2+1)", 0), 1,
         "股指2406:\"IF2406$open\",1073807360;\r\n股指09:\"IF2409$open\",1073807360;\r\n"
         "计算结果:股指2406*2+(股指09+1);\r\n"},
        {"low", Choice("A", "B", 3, "*", "d1", "d2", 1), 1, "A:\"IF2406$low\";\r\nB:\"IF2409$low\";\r\n计算结果:A*B,1073807360;\r\n"},
        {"empty name", Choice(" . ", "B", 1, "-", "d1", "d2", 0), -2, ""},
        {"no operator", Choice("A", "B", 1, "", "d1", "d2", 0), -3, ""},
        {"no d1", Choice("A", "B", 1, "-", "x", "d2", 0), -4, ""},
        {"no d2", Choice("A", "B", 1, "-", "d1", "d1", 0), -5, ""},
    };
    for (const Case& c : cases) {
        CString source;
        EXPECT_EQ(ArbitrageFormulaText(c.choice, source), c.result) << c.what;
        if (c.result > 0)
            EXPECT_EQ(std::string(source.GetString()), c.source) << c.what;
    }
}

}  // namespace
