// What the program installs for the drawing layers: the Hong Kong
// restriction the tables read, the common-indicator names the chart pane
// asks for, the figures' indicator commands and link opening.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/tables/DrawRHKOrderBook.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ServerSession.h"
#include "tests/formula/EngineTables.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/ProgramHooks.h"

namespace {

// A formula's value holder as the common-indicator list keeps it.
class Holder : public CValue {
public:
    // The formula is a member, so the pointer GetFormula returns is valid only as long as the
    // holder. Type 1 is the type SetUp also gives to MACD.
    explicit Holder(const char* name)
    {
        formula.SetName(name);
        formula.SetType(1);
    }
    CExpression* GetFormula() override { return &formula; }
    CExpression formula;
};

// EngineTables supplies m_formulas, the library the indicator commands search. Each test finds two
// formulas there: MACD of type 1 and XGJX of type 2.
class ProgramHooksTest : public ::testing::Test, protected EngineTables {
protected:
    void SetUp() override
    {
        shell_test::App();
        InstallEngineTables([](CSymbolMap*&) {});
        AddFormula("MACD", 1);
        AddFormula("XGJX", 2);
    }
    // The indicator list and the delay are reached through global functions and outlive the
    // fixture, so they are reset here before the engine tables are removed.
    void TearDown() override
    {
        GetPublicData()->UpdateIndicatorList(nullptr, 0, 0, 'd');
        SetHkQuoteDelay(0);
        RemoveEngineTables();
    }
    // The library keeps formulas wrapped in a CExpValue under the formula's own key, so name and
    // type are set before GetKey is called. The fixture frees neither object itself.
    void AddFormula(const char* name, uint8_t type)
    {
        auto* formula = new CExpression;
        formula->SetName(name);
        formula->SetType(type);
        auto* entry = new CExpValue;
        entry->SetData(formula);
        m_formulas->AddFormula(formula->GetKey(), entry);
    }
};

TEST_F(ProgramHooksTest, TheTablesReadTheLoginAnswersHongKongRestriction)
{
    InstallProgramHooks();
    // The hooks are installed once, before the loop, and the values go up and down again: 15, 0,
    // 1. A hook that took the value at installation would fail on the second or third step.
    for (const int delay : {15, 0, 1}) {
        SetHkQuoteDelay(delay);
        EXPECT_EQ(GetHongKongRestriction(), delay);
    }
}

TEST_F(ProgramHooksTest, CommonIndicatorsAreTheProgramsListInOrder)
{
    Holder kdj("KDJ");
    Holder rsi("RSI");
    // '+' appends to the list, so KDJ gets index 0 and RSI index 1. Index 2, just past the end,
    // and -1 both give an empty name.
    GetPublicData()->UpdateIndicatorList(&kdj, 0, 0, '+');
    GetPublicData()->UpdateIndicatorList(&rsi, 0, 0, '+');
    EXPECT_STREQ(CommonIndicatorName(0).GetString(), "KDJ");
    EXPECT_STREQ(CommonIndicatorName(1).GetString(), "RSI");
    EXPECT_TRUE(CommonIndicatorName(2).IsEmpty());
    EXPECT_TRUE(CommonIndicatorName(-1).IsEmpty());
}

TEST_F(ProgramHooksTest, IndicatorCommandsAskTheLibraryForTheirFormula)
{
    struct Case {
        UINT id;
        const char* name;
        BOOL result;
        int requestType;  // 0: nothing asked
        const char* formula;
    };
    // 28719 answers TRUE without sending a request, while 28722 and 28724 answer FALSE even for a
    // known name. A name is found whatever its case ("macd" gives MACD), and an unknown or empty
    // one sends nothing.
    const std::vector<Case> cases = {
        {28720, "MACD", TRUE, 0x200, "MACD"},
        {28721, "macd", TRUE, 0x300, "MACD"},
        {28723, "MACD", TRUE, 0x100, "MACD"},
        {28735, "MACD", TRUE, 0xF00, "MACD"},
        {28719, "MACD", TRUE, 0, nullptr},
        {28722, "MACD", FALSE, 0, nullptr},
        {28724, "MACD", FALSE, 0, nullptr},
        {28721, "NOSUCH", FALSE, 0, nullptr},
        {28721, "", FALSE, 0, nullptr},
        // A title of an undefined formula names it before the mark.
        {28721, "MACD-公式未定义", TRUE, 0x300, "MACD"},
        // Other formula kinds are found after the indicators.
        {28720, "XGJX", TRUE, 0x200, "XGJX"},
    };
    for (const Case& c : cases) {
        // Reset for each row, so a row that asks nothing is not checked against the request of the
        // row before. The callback fills these by reference while RunIndicatorCommand is still
        // running.
        int asked = 0;
        CExpression* data = nullptr;
        CString text;
        const BOOL result = RunIndicatorCommand(c.id, c.name, [&](ExpressRequest& r) {
            asked = r.type;
            data = static_cast<CExpression*>(r.data);
            text = r.text ? static_cast<const char*>(r.text) : "";
            return LRESULT{1};
        });
        EXPECT_EQ(result, c.result) << c.id << " " << c.name;
        EXPECT_EQ(asked, c.requestType) << c.id << " " << c.name;
        // Rows without a formula name are those where nothing was asked, so there is no data to
        // look into.
        if (c.formula) {
            ASSERT_NE(data, nullptr);
            EXPECT_STREQ(data->GetName().GetString(), c.formula);
        }
        // Of the rows, only 28723 expects type 0x100 and so a text; in the rows that ask nothing
        // the text stays empty as well.
        EXPECT_EQ(text.IsEmpty(), c.requestType != 0x100) << "only the editor gets the name as text";
    }
}

TEST_F(ProgramHooksTest, TheFiguresReachTheMainContextOnceInstalled)
{
    // The runner is static and an earlier test in the same program may have installed it, so it is
    // taken out first. Without a runner the command returns FALSE; with one, 28719 returns TRUE
    // for MACD and FALSE for a name the library lacks.
    CTechAnalysisObj::SetCommandRunner(nullptr);
    EXPECT_FALSE(CTechAnalysisObj::RunMainContextCommand(28719, "MACD"));
    InstallProgramHooks();
    EXPECT_TRUE(CTechAnalysisObj::RunMainContextCommand(28719, "MACD"));
    EXPECT_FALSE(CTechAnalysisObj::RunMainContextCommand(28719, "NOSUCH"));
}

TEST_F(ProgramHooksTest, LinksOpenThroughTheShell)
{
    EXPECT_TRUE(OpenFigureLink("/bin/true")) << "an existing program starts";
    // The path is only put together, no file is made, so opening it has to fail. An empty link
    // fails too.
    const std::string missing = (std::filesystem::temp_directory_path() / "no-such-link-target.htm").string();
    EXPECT_FALSE(OpenFigureLink(missing.c_str()));
    EXPECT_FALSE(OpenFigureLink(""));
}

}  // namespace
