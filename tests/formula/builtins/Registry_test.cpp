// The built-in table: every registration with its id, argument count and
// category in the library's order, a routine behind every name, the shared
// routines, and the calling convention.

#include <gtest/gtest.h>

#include "formula/builtins/BuiltinRegistry.h"
#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

// Checks the table of formula functions against a literal list, then checks how its entries share
// routines, parse and answer calls. The first test walks the list and the table by the same index,
// so a registration added or moved in the middle shifts every row after it. The later tests look
// entries up by name and either compare routines, compile or evaluate a formula text, or call an
// entry directly with a hand-made argument list. Together they separate three things that are easy
// to mix up: a name, its id and the routine behind it, since several names may share an id or a
// routine.
struct Expected {
    const char* name;
    // Not a unique key: AMOUNT and 成交额 both carry 204, and the three DRAWTEXT names carry 438.
    int id;
    // The exact number of arguments, or the least number when variable is true. NUMTOSTR has 2
    // here and accepts three arguments, while MA has 2 and refuses three.
    int argc;
    int category;
    // Expected state of kValueVariableArgs. It defaults to false, so only rows that take extra
    // arguments spell it out.
    bool variable = false;
};

// The id of every row from QIANGDU to the end of the table. Those entries can be told apart only
// by name, and all of them have category 0.
constexpr int E = 0xFFFF;

// In registration order, as the function dialogs list them under "所有".
const Expected kTable[] = {
    {"NETVALUE", 219, 0, 1}, {"ADVANCE", 203, 0, 1}, {"AMOUNT", 204, 0, 1}, {"成交额", 204, 0, 1},
    {"ASKPRICE", 205, 1, 1}, {"ASKVOL", 206, 1, 1}, {"BIDPRICE", 207, 1, 1}, {"BIDVOL", 208, 1, 1},
    {"BUYVOL", 209, 0, 1}, {"CLOSE", 210, 0, 1}, {"C", 210, 0, 1}, {"收盘价", 210, 0, 1},
    {"DECLINE", 211, 0, 1}, {"EXTDATA", 212, 1, 1}, {"HIGH", 213, 0, 1}, {"H", 213, 0, 1},
    {"最高价", 213, 0, 1}, {"ISBUYORDER", 214, 0, 1}, {"LOW", 215, 0, 1}, {"L", 215, 0, 1},
    {"最低价", 215, 0, 1}, {"OPEN", 216, 0, 1}, {"O", 216, 0, 1}, {"开盘价", 216, 0, 1},
    {"SELLVOL", 217, 0, 1}, {"VOL", 218, 0, 1}, {"V", 218, 0, 1}, {"成交量", 218, 0, 1},
    {"DATE", 224, 0, 2}, {"DAY", 225, 0, 2}, {"HOUR", 226, 0, 2}, {"MINUTE", 227, 0, 2},
    {"MONTH", 228, 0, 2}, {"TIME", 229, 0, 2}, {"WEEKDAY", 230, 0, 2}, {"YEAR", 231, 0, 2},
    {"CURRENTDATE", 232, 0, 2},
    {"BACKSET", 235, 2, 3}, {"BARSCOUNT", 236, 1, 3}, {"BARSLAST", 237, 1, 3}, {"BARSSINCE", 238, 1, 3},
    {"COUNT", 239, 2, 3}, {"DMA", 240, 2, 3}, {"EMA", 241, 2, 3}, {"HHV", 242, 2, 3},
    {"HHVBARS", 243, 2, 3}, {"LLV", 244, 2, 3}, {"LLVBARS", 245, 2, 3}, {"MA", 246, 2, 3},
    {"REF", 247, 2, 3}, {"SMA", 248, 3, 3}, {"SUM", 249, 2, 3}, {"SUMBARS", 250, 2, 3},
    {"TMA", 253, 3, 3}, {"WMA", 254, 2, 3}, {"ANY", 255, 2, 3}, {"ALL", 256, 2, 3},
    {"EXIST", 273, 2, 4}, {"EVERY", 274, 2, 4}, {"CONST", 257, 1, 3}, {"LONGCROSS", 272, 3, 4},
    {"WEEKA", 251, 1, 3}, {"WEEKT", 252, 1, 3}, {"IF", 266, 3, 4}, {"ISDOWN", 267, 0, 4},
    {"ISEQUAL", 268, 0, 4}, {"ISUP", 269, 0, 4}, {"IFX", 270, 3, 4}, {"BETWEEN", 275, 3, 4},
    {"RANGE", 276, 3, 4}, {"ISLASTBAR", 277, 0, 4}, {"ABS", 282, 1, 5}, {"CROSS", 271, 2, 4},
    {"MAX", 283, 2, 5}, {"MIN", 284, 2, 5}, {"MOD", 285, 2, 5}, {"NOT", 286, 1, 5},
    {"REVERSE", 287, 1, 5}, {"SGN", 288, 1, 5}, {"INTPART", 289, 1, 5}, {"ROUND", 290, 1, 5},
    {"ACOS", 298, 1, 6}, {"ASIN", 299, 1, 6}, {"ATAN", 300, 1, 6}, {"COS", 301, 1, 6},
    {"EXP", 302, 1, 6}, {"LN", 303, 1, 6}, {"LOG", 304, 1, 6}, {"POW", 305, 2, 6},
    {"SIN", 306, 1, 6}, {"SQRT", 307, 1, 6}, {"TAN", 308, 1, 6}, {"TG", 310, 1, 6},
    {"CTG", 309, 1, 6}, {"ATG", 311, 1, 6},
    {"AVEDEV", 314, 2, 7}, {"DEVSQ", 315, 2, 7}, {"FORCAST", 316, 2, 7}, {"SLOPE", 317, 2, 7},
    {"STD", 318, 2, 7}, {"STDP", 319, 2, 7}, {"VAR", 320, 2, 7}, {"VARP", 321, 2, 7},
    {"BARPOS", 322, 0, 7}, {"DATATYPE", 323, 0, 7},
    {"COST", 327, 1, 8}, {"PEAK", 328, 3, 8}, {"PEAKBARS", 329, 3, 8}, {"SAR", 330, 3, 8},
    {"SARTURN", 331, 3, 8}, {"TROUGH", 332, 3, 8}, {"TROUGHBARS", 333, 3, 8}, {"WINNER", 334, 1, 8},
    {"ZIG", 335, 2, 8},
    {"INDEXA", 348, 0, 9}, {"INDEXADV", 349, 0, 9}, {"INDEXC", 350, 0, 9}, {"INDEXDEC", 351, 0, 9},
    {"INDEXH", 352, 0, 9}, {"INDEXL", 353, 0, 9}, {"INDEXO", 354, 0, 9}, {"INDEXV", 355, 0, 9},
    {"CAPITAL", 359, 0, 10}, {"VOLUNIT", 360, 0, 10}, {"DYNAINFO", 361, 1, 10}, {"FINANCE", 362, 1, 10},
    {"PROFFIN", 363, 2, 10, true}, {"PROFFINON", 366, 1, 10, true}, {"STROUT", 374, 1, 10, true},
    {"DATETOSTR", 375, 2, 10, true}, {"BLOCKCALC", 376, 2, 10, true}, {"NUMTOSTR", 378, 2, 10, true},
    {"SYSPARAM", 377, 1, 10},
    {"STICK", 400, 0, 13}, {"COLORSTICK", 401, 0, 13}, {"VOLSTICK", 402, 0, 13}, {"LINESTICK", 403, 0, 13},
    {"CROSSDOT", 404, 0, 13}, {"CIRCLEDOT", 405, 0, 13}, {"POINTDOT", 406, 0, 13}, {"DRAW3D", 407, 0, 13},
    {"LINEDRAW3D", 408, 0, 13}, {"NOTDRAWLINE", 409, 0, 13}, {"NOTDRAWTEXT", 410, 0, 13},
    {"NOTDRAWLINETEXT", 411, 0, 13}, {"NOTDRAW", 412, 0, 13}, {"NOTTABLE", 413, 0, 13},
    {"NOTMAXMIN", 414, 0, 13}, {"COLORRED", 415, 0, 13}, {"COLORGREEN", 416, 0, 13},
    {"COLORBLUE", 417, 0, 13}, {"COLORBLACK", 418, 0, 13}, {"COLORWHITE", 419, 0, 13},
    {"COLORGRAY", 420, 0, 13}, {"COLORYELLOW", 421, 0, 13}, {"COLORCYAN", 422, 0, 13},
    {"COLORMAGENTA", 423, 0, 13}, {"COLORBROWN", 424, 0, 13}, {"RGB", 425, 3, 13}, {"SOLID", 426, 0, 13},
    {"DASH", 427, 0, 13}, {"DOT", 428, 0, 13}, {"DASHDOT", 429, 0, 13}, {"DASHDOTDOT", 430, 0, 13},
    {"DRAWLINE", 437, 5, 11}, {"POLYLINE", 439, 2, 11}, {"STICKLINE", 440, 5, 11}, {"PARTLINE", 446, 2, 11},
    {"DRAWBAND", 447, 4, 11}, {"VERTLINE", 448, 1, 11}, {"HORILINE", 449, 4, 11}, {"DRAWTEXT", 438, 4, 11},
    {"DRAWTEXTREL", 438, 4, 11}, {"DRAWTEXTABS", 438, 4, 11}, {"SETWEBURL", 452, 7, 11},
    {"DRAWICON", 436, 4, 11}, {"FILTER", 258, 2, 3}, {"DRAWNUMBER", 442, 5, 11}, {"FILLRGN", 443, 3, 11},
    {"DRAWGBK", 444, 4, 11}, {"PLAYSOUND", 445, 2, 11}, {"DRAWTEXTEX", 441, 6, 11},
    {"QIANGDU", E, 3, 0}, {"ZHANGDIEFUDU", E, 2, 0}, {"HUANSHOULV", E, 2, 0}, {"LIANGBIFUDU", E, 2, 0},
    {"ZHENGDANGFUDU", E, 2, 0}, {"BETWEENSHICHANGBILI", E, 0, 0}, {"BETWEENOPEN", E, 0, 0},
    {"BETWEENCLOSE", E, 0, 0}, {"BETWEENHIGH", E, 0, 0}, {"BETWEENLOW", E, 0, 0}, {"BETWEENVOL", E, 0, 0},
    {"BETWEENAMOUNT", E, 0, 0}, {"CENTERPRICE", E, 0, 0}, {"BETWEENBEGINDATE", E, 0, 0},
    {"BETWEENENDDATE", E, 0, 0}, {"BK_ZHANGDIEFUDU", E, 0, 0}, {"BK_Q_ZHANGDIEFUDU", E, 0, 0},
    {"BK_VOL", E, 0, 0}, {"BK_AMOUNT", E, 0, 0}, {"BK_DEAL", E, 0, 0}, {"BK_HUANSHOULV", E, 0, 0},
    {"BK_SHIYING", E, 0, 0}, {"BK_LINGZHANG", E, 0, 0}, {"BK_LINGDIE", E, 0, 0}, {"BK_NUM", E, 0, 0},
    {"BUYSELL", E, 4, 0}, {"DLLINPUT", E, 1, 0, true}, {"DRAWSL", E, 5, 0}, {"REFX", E, 2, 0},
    {"CM", E, 6, 0}, {"ANGLELINE", E, 4, 0}, {"PKLINE", E, 4, 0},
    {"VOLKA", E, 2, 0}, {"VOLKB", E, 3, 0}, {"VOLKC", E, 2, 0}, {"VOLKD", E, 2, 0}, {"VOLKE", E, 0, 0},
    {"VOLKF", E, 0, 0}, {"VOLKG", E, 0, 0}, {"VOLKH", E, 0, 0}, {"VOLKI", E, 0, 0}, {"VOLKJ", E, 3, 0},
    {"VOLKK", E, 3, 0}, {"VOLKL", E, 4, 0}, {"VOLKM", E, 1, 0}, {"VOLKN", E, 0, 0}, {"VOLKO", E, 0, 0},
    {"VOLKP", E, 4, 0}, {"VOLKQ", E, 0, 0}, {"VOLKR", E, 0, 0}, {"VOLKS", E, 0, 0}, {"VOLKT", E, 0, 0},
    {"VOLKU", E, 0, 0}, {"VOLKV", E, 0, 0}, {"VOLKW", E, 0, 0}, {"VOLKX", E, 2, 0}, {"VOLKY", E, 2, 0},
    {"VOLKZ", E, 1, 0}, {"VOLKAA", E, 0, 0}, {"VOLKAB", E, 1, 0}, {"VOLKAC", E, 0, 0}, {"VOLKAD", E, 1, 0},
    {"VOLKAE", E, 0, 0}, {"VOLKAF", E, 0, 0}, {"VOLKAG", E, 0, 0}, {"VOLKAH", E, 1, 0}, {"VOLKAI", E, 0, 0},
    {"VOLKAJ", E, 0, 0}, {"VOLKAK", E, 1, 0}, {"VOLKAL", E, 2, 0}, {"VOLKAM", E, 2, 0}, {"VOLKAN", E, 2, 0},
    {"VOLKAO", E, 1, 0}, {"VOLKAP", E, 1, 0}, {"VOLKAQ", E, 1, 0}, {"VOLKAR", E, 4, 0}, {"VOLKAS", E, 4, 0},
    {"VOLKAT", E, 1, 0}, {"VOLKAU", E, 1, 0}, {"VOLKAV", E, 1, 0}, {"VOLKAW", E, 1, 0}, {"VOLKAX", E, 1, 0},
    {"VOLKAY", E, 3, 0}, {"VOLKAZ", E, 3, 0},
};

class RegistryTest : public BuiltinTest {};

TEST_F(RegistryTest, EveryRegistrationInOrderWithIdCountAndCategory)
{
    // Has to hold before the loop, which indexes kTable up to 265. A new registration needs a row
    // at its place in the table and a new number in each of these checks and in the loop bound.
    ASSERT_EQ(std::size(kTable), 266u);
    // The keyed count and the ordered list are checked separately, so an entry that is in one and
    // not in the other shows up before any row is compared.
    ASSERT_EQ(m_builtins->GetCount(), 266) << "266 distinct keys";
    ASSERT_EQ(m_builtins->GetOrderSize(), 266);
    for (int i = 0; i < 266; ++i) {
        const Expected& e = kTable[i];
        // The cast gives null for an object of another class, so the assertion below has to stop
        // the test before the entry is used. Positions in the messages count from 1: i = 0 is
        // reported as position 1.
        auto* entry = DYNAMIC_DOWNCAST(CFunExpresion, m_builtins->GetOrderAt(i));
        ASSERT_NE(entry, nullptr) << "position " << i + 1;
        EXPECT_EQ(entry->GetName().str(), e.name) << "position " << i + 1;
        EXPECT_EQ(entry->GetId(), e.id) << e.name;
        EXPECT_EQ(entry->GetArgCount(), e.argc) << e.name;
        EXPECT_EQ(entry->GetCategory(), e.category) << e.name;
        // TestFlags gives the masked bits, not a bool, so the result is reduced with != 0 before
        // it is compared with the row.
        EXPECT_EQ(entry->TestFlags(kValueVariableArgs) != 0, e.variable) << e.name;
        EXPECT_NE(entry->TestFlags(kValueIsFunction), 0u) << e.name;
        // A routine being present does not mean that the name computes something: ADVANCE passes
        // here and still answers 0.0 when it is evaluated.
        EXPECT_NE(entry->GetRoutine(), nullptr) << e.name << ": every name has its routine";
    }
}

TEST_F(RegistryTest, SharedRoutines)
{
    // The names in one group must have one routine. Some groups are aliases with the same id, such
    // as CLOSE, C and 收盘价 with 210. Others join different ids: ANY is 255 and EXIST is 273,
    // COLORBLACK is 418 and SOLID is 426. Giving one of these names its own computation means
    // taking it out of its group.
    const std::vector<std::vector<std::string>> groups = {
        {"CLOSE", "C", "收盘价"}, {"HIGH", "H", "最高价"}, {"LOW", "L", "最低价"}, {"OPEN", "O", "开盘价"},
        {"VOL", "V", "成交量"},   {"AMOUNT", "成交额"},    {"ANY", "EXIST"},       {"ALL", "EVERY"},
        {"COLORBLACK", "SOLID"}, {"ADVANCE", "ZIG", "SIN", "VOLUNIT"},
        {"DLLINPUT", "DRAWSL", "CM", "ANGLELINE", "PKLINE"}};
    for (const auto& group : groups) {
        // Each name is compared with the first of its group, which is enough to show that the
        // whole group is equal.
        for (const auto& name : group)
            EXPECT_EQ(Entry(name)->GetRoutine(), Entry(group.front())->GetRoutine())
                << name << " and " << group.front();
    }
    // These names agree in id, argument count and category and differ only in their routine, so a
    // routine cannot be chosen by id.
    EXPECT_NE(Entry("DRAWTEXT")->GetRoutine(), Entry("DRAWTEXTREL")->GetRoutine()) << "id 438 has three routines";
    EXPECT_NE(Entry("DRAWTEXTREL")->GetRoutine(), Entry("DRAWTEXTABS")->GetRoutine());
}

TEST_F(RegistryTest, RegistrationNeedsATable)
{
    // Covers both levels of null: a valid pointer to an empty table pointer, and no pointer at
    // all. Registration must return in both cases and must not create a table itself, which is why
    // none is still null afterwards.
    CSymbolMap* none = nullptr;
    RegisterBuiltinFunctions(&none);
    RegisterBuiltinFunctions(nullptr);
    EXPECT_EQ(none, nullptr);
}

TEST_F(RegistryTest, ArgumentCountsAsTheParserChecksThem)
{
    // CompileCodes returns the error codes, so an empty result means that the text was accepted.
    // One argument to NUMTOSTR is below its minimum of 2 and gives an error.
    EXPECT_TRUE(CompileCodes("NUMTOSTR(C,2,3)").empty()) << "variable arguments: at least 2";
    EXPECT_FALSE(CompileCodes("NUMTOSTR(C)").empty());
    EXPECT_FALSE(CompileCodes("MA(C,2,3)").empty()) << "exactly 2";
    EXPECT_TRUE(CompileCodes("收盘价+开盘价").empty()) << "the Chinese aliases resolve";
}

TEST_F(RegistryTest, NamesWithTheEmptyRoutineGiveZeroAndDoNotEvaluateTheirArguments)
{
    // None of these may answer with a series, even ZIG, whose argument C is one. EXTDATA(1/0) has
    // a division by zero as its argument, and the answer must still be a plain 0.0.
    for (const char* text : {"ZIG(C,5)", "SAR(10,2,20)", "ADVANCE", "EXTDATA(1/0)", "VOLUNIT"}) {
        const Evaluation e = Evaluate(text);
        EXPECT_EQ(e.value, 0.0) << text;
        EXPECT_FALSE(e.hasSeries) << text;
    }
    // In the table SIN shares its routine with ADVANCE and ZIG, which answers the number 0.0.
    // Through that routine the formula would be 0*0+1, a single number without a series. Five ones
    // show that the parser took another path and kept one element for each bar.
    EXPECT_TRUE(SeriesNear(Series("SIN(C)*0+1"), {1, 1, 1, 1, 1})) << "SIN is an operator node, not the routine";
}

TEST_F(RegistryTest, AnEmptyArgumentListSetsTheStatusToZero)
{
    // The routines are called directly here because the parser would refuse these names without
    // arguments, so this state cannot be reached through a formula text.
    CalcArgList empty;
    CExpression formula;
    for (const char* name : {"MA", "REF", "IF", "CROSS", "STD", "ABS", "WMA", "ASKPRICE", "DRAWICON", "POLYLINE"}) {
        // The record and the value are made anew for each name, so a series left by one routine
        // cannot be blamed on the next.
        ExprResult record(0u);
        double value = 0.0;
        EXPECT_EQ(Entry(name)->Call(&formula, &empty, &record, &value), 0) << name;
        EXPECT_FALSE(record.series) << name;
    }
    ExprResult record(0u);
    // Starts at 1.0 so that the 0.0 expected below must have been written by WINNER and cannot be
    // the initial value.
    double value = 1.0;
    EXPECT_EQ(Entry("WINNER")->Call(&formula, &empty, &record, &value), 0);
    EXPECT_EQ(value, 0.0) << "WINNER answers 0.0 with status 0";
    // CLOSE is registered with 0 arguments, so an empty list is normal for it. The status -1
    // therefore marks a call that was carried out, and 0 one that was turned down.
    EXPECT_EQ(Entry("CLOSE")->Call(&formula, &empty, &record, &value), -1) << "no arguments needed";
}

}  // namespace
