// What the program installs for the drawing layers: the Hong Kong
// restriction the tables read, the common-indicator names the chart pane
// asks for, the figures' indicator commands and link opening.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "comm/CommSiteConfig.h"
#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/tables/DrawRHKOrderBook.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "frames/InfoAnswers.h"
#include "frames/ServerSession.h"
#include "tests/formula/EngineTables.h"
#include "tests/shell/ShellTestSupport.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "pages/QKStatusBarWnd.h"
#include "shell/DlgToolBarInfoXiaDan.h"
#include "shell/ProgramHooks.h"

namespace {

// A formula's value holder as the common-indicator list keeps it.
class Holder : public CValue {
public:
    // Type 1 makes the formula an indicator, like the MACD the fixture adds.
    explicit Holder(const char* name)
    {
        formula.SetName(name);
        formula.SetType(1);
    }
    // Points into the holder itself, so the formula is valid only as long as the holder lives.
    CExpression* GetFormula() override { return &formula; }
    CExpression formula;
};

// Gives each test a formula library with one indicator, MACD, and one formula of another kind,
// XGJX. The indicator list, the delay and the tables are shared by the whole process, so TearDown
// puts them back.
class ProgramHooksTest : public ::testing::Test, protected EngineTables {
protected:
    void SetUp() override
    {
        shell_test::App();
        // The callback is empty, so no symbols are added.
        InstallEngineTables([](CSymbolMap*&) {});
        AddFormula("MACD", 1);
        AddFormula("XGJX", 2);
    }
    void TearDown() override
    {
        GetPublicData()->UpdateIndicatorList(nullptr, 0, 0, 'd');
        SetHkQuoteDelay(0);
        RemoveEngineTables();
    }
    // Name and type are set before the key is read, and the entry goes into the library under that
    // key.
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

// The hooks are installed once, before the values change, so the restriction must be read anew on
// each call and not kept from the installation.
TEST_F(ProgramHooksTest, TheTablesReadTheLoginAnswersHongKongRestriction)
{
    InstallProgramHooks();
    for (const int delay : {15, 0, 1}) {
        SetHkQuoteDelay(delay);
        EXPECT_EQ(GetHongKongRestriction(), delay);
    }
}

// Names come back in the order they were added with '+'. An index past the end or below zero gives
// an empty name instead of failing.
TEST_F(ProgramHooksTest, CommonIndicatorsAreTheProgramsListInOrder)
{
    Holder kdj("KDJ");
    Holder rsi("RSI");
    GetPublicData()->UpdateIndicatorList(&kdj, 0, 0, '+');
    GetPublicData()->UpdateIndicatorList(&rsi, 0, 0, '+');
    EXPECT_STREQ(CommonIndicatorName(0).GetString(), "KDJ");
    EXPECT_STREQ(CommonIndicatorName(1).GetString(), "RSI");
    EXPECT_TRUE(CommonIndicatorName(2).IsEmpty());
    EXPECT_TRUE(CommonIndicatorName(-1).IsEmpty());
}

// Runs the command with a callback in place of the main frame, which notes what it is asked. A row
// tells whether the command succeeds, which request it makes and for which formula.
TEST_F(ProgramHooksTest, IndicatorCommandsAskTheLibraryForTheirFormula)
{
    struct Case {
        UINT id;
        const char* name;
        BOOL result;
        int requestType;  // 0: nothing asked
        const char* formula;
    };
    // The first four ids each make their own request, 28719 succeeds without one, and 28722 and
    // 28724 are refused even for a known formula. The lower-case "macd" must still find MACD.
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
        // These start afresh for each row, so an untouched value shows that the callback was not
        // called.
        int asked = 0;
        CExpression* data = nullptr;
        CString text;
        const BOOL result = RunIndicatorCommand(c.id, c.name, [&](ExpressRequest& r) {
            asked = r.type;
            data = r.data.Formula();
            text = r.text.CaptionText();
            return LRESULT{1};
        });
        EXPECT_EQ(result, c.result) << c.id << " " << c.name;
        EXPECT_EQ(asked, c.requestType) << c.id << " " << c.name;
        if (c.formula) {
            // Stops the test before a null formula is read below.
            ASSERT_NE(data, nullptr);
            EXPECT_STREQ(data->GetName().GetString(), c.formula);
        }
        // Also holds for rows that ask nothing: their text stays empty and their type is 0.
        EXPECT_EQ(text.IsEmpty(), c.requestType != 0x100) << "only the editor gets the name as text";
    }
}

// The runner is static and may still be set from an earlier test, so it is cleared before the
// first check.
TEST_F(ProgramHooksTest, TheFiguresReachTheMainContextOnceInstalled)
{
    CTechAnalysisObj::SetCommandRunner(nullptr);
    EXPECT_FALSE(CTechAnalysisObj::RunMainContextCommand(28719, "MACD"));
    InstallProgramHooks();
    // 28719 only has to find the formula and makes no request, so it shows that the command
    // arrived without needing a main frame.
    EXPECT_TRUE(CTechAnalysisObj::RunMainContextCommand(28719, "MACD"));
    EXPECT_FALSE(CTechAnalysisObj::RunMainContextCommand(28719, "NOSUCH"));
}

// Follows the container's handle from being unset, through a live window, to a handle whose window
// is gone. Only the live window may be handed out.
TEST_F(ProgramHooksTest, TextTablesForTheBusinessContainerReachTheOrderEntryBarsWindow)
{
    InstallProgramHooks();
    SetDealboxWindow(nullptr);
    EXPECT_EQ(GetBusinessContainer(), nullptr);
    CWnd container;
    ASSERT_TRUE(container.CreateEx(0, "STATIC", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    SetDealboxWindow(container.m_hWnd);
    ASSERT_NE(GetBusinessContainer(), nullptr);
    // Compares the handles, since the returned CWnd need not be the same object as the local one.
    EXPECT_EQ(GetBusinessContainer()->m_hWnd, container.m_hWnd);
    container.DestroyWindow();
    EXPECT_EQ(GetBusinessContainer(), nullptr) << "a container gone is not handed out";
    SetDealboxWindow(nullptr);
}

// Reads the 64-byte packet field by field, low byte first: the type 0x0408 is stored as 08 04.
TEST(BlockFileRequest, TheServersBlockFileIsAskedByNameForTheOwner)
{
    const std::array<uint8_t, 64> packet = BuildBlockFileRequest("系统股票池", 27190, 0x5A);
    // Type at 0, serial at 2, owner at 4, the length 64 at 16 and the name from 24 on.
    EXPECT_EQ(packet[0] | packet[1] << 8, 0x0408);
    EXPECT_EQ(packet[2], 0x5A);
    EXPECT_EQ(packet[4] | packet[5] << 8 | packet[6] << 16 | packet[7] << 24, 27190);
    EXPECT_EQ(packet[16] | packet[17] << 8, 64);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.data() + 24)), "\xCF\xB5\xCD\xB3\xB9\xC9\xC6\xB1\xB3\xD8")
        << "the name in GBK";
    // A name longer than its 32 bytes is cut on a whole character and
    // nothing reaches past the packet.
    const std::array<uint8_t, 64> longer = BuildBlockFileRequest("一二三四五六七八九十一二三四五六七", 1, 1);
    // Seventeen characters take 34 bytes in GBK, so sixteen of them fill the 32 bytes exactly. The
    // last name byte, at 24 + 31 = 55, is then in use and no null byte follows within the field.
    EXPECT_NE(longer[24 + 31], 0);
    EXPECT_EQ(std::count(longer.begin() + 56, longer.end(), 0), 8) << "the bytes after the name stay zero";
}

// With "使用IE网络设置" on, the connection settings take the proxy the
// browser settings of the user name.
TEST_F(ProgramHooksTest, TheConnectionSettingsTakeTheBrowsersProxyWhenToldTo)
{
    constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The proxy counts as switched on in the browser settings.
    const DWORD enabled = 1;
    ::RegSetValueEx(key, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled), sizeof enabled);
    // Names one proxy for each protocol; the HTTP entry is the one to be taken, with its port
    // split off.
    const char server[] = "http=10.1.2.3:8080;socks=10.9.9.9:1080";
    ::RegSetValueEx(key, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server), sizeof server);
    ::RegCloseKey(key);
    // The file turns the browser setting on and also names a proxy of its own, so the result shows
    // which of the two wins.
    const std::string ini = (GetFolderPath(FOLDER_SETTING) + "Communication.ini").GetString();
    ::WritePrivateProfileStringA("行情站点信息", "使用IE网络设置", "1", ini.c_str());
    ::WritePrivateProfileStringA("行情站点信息", "行情站点信息_ProxyAddr", "192.168.0.1", ini.c_str());

    InstallProgramHooks();
    CCommSiteConfig config;
    ProxySettings proxy;
    // The result is kept and checked only after the registry key and the file have been removed,
    // so they are gone whatever the checks say.
    const int found = config.ReadProxySettings("行情站点信息", proxy);
    ::RegDeleteKey(HKEY_CURRENT_USER, kKey);
    ::DeleteFileA(ini.c_str());
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(proxy.m_strAddress.GetString(), "10.1.2.3") << "the browser's HTTP proxy, not the file's";
    EXPECT_EQ(proxy.m_nPort, 8080);
    EXPECT_EQ(proxy.m_nType, 1);
}

// The result tells whether the shell could start the target: true for an existing program, false
// for a missing file or an empty link.
TEST_F(ProgramHooksTest, LinksOpenThroughTheShell)
{
    EXPECT_TRUE(OpenFigureLink("/bin/true")) << "an existing program starts";
    const std::string missing = (std::filesystem::temp_directory_path() / "no-such-link-target.htm").string();
    EXPECT_FALSE(OpenFigureLink(missing.c_str()));
    EXPECT_FALSE(OpenFigureLink(""));
}

// A page frame that keeps the selections it is sent.
class RecordingPage : public CMDIChildWnd {
public:
    // Keeps the wParam together with a copy of the record, so the tests can read it after the
    // sender's own record is gone.
    std::vector<std::pair<WPARAM, DragDataRecord>> selections;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A message without a record is left to the base class.
        if (message == RWM_COMPILE_DRAG_DATA && lParam) {
            selections.emplace_back(wParam, *reinterpret_cast<const DragDataRecord*>(lParam));
            // Answers 0, yet OpenPickedStock is expected to succeed, so its result does not rest
            // on the page's answer.
            return 0;
        }
        return CMDIChildWnd::WindowProc(message, wParam, lParam);
    }
};

// Adds what is needed one step at a time: a main frame, then an active page, then a stock. The
// call must fail until all three are there.
TEST_F(ProgramHooksTest, AStockPickedForTheDailyChartGoesToTheActivePageAsAChosenStock)
{
    CStockInfo stock;
    stock.m_code.Set(0x1101, "600000");
    EXPECT_FALSE(OpenPickedStock(&stock)) << "no main frame, no page";

    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(OpenPickedStock(&stock)) << "no page frame";
    auto* page = new RecordingPage;
    ASSERT_TRUE(page->Create(nullptr, "页面", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                             frame));
    frame->MDIActivate(page);
    // Tried with a page in place, so the refusal is due to the missing stock alone. The count
    // below also shows that nothing was sent for it.
    EXPECT_FALSE(OpenPickedStock(nullptr));
    EXPECT_TRUE(OpenPickedStock(&stock));
    ASSERT_EQ(page->selections.size(), 1u);
    EXPECT_EQ(page->selections[0].first, 4096u);
    EXPECT_EQ(page->selections[0].second.stock.m_wMarket, 0x1101);
    // Exactly six characters are read, so the check does not need a null byte behind the code.
    EXPECT_EQ(std::string(page->selections[0].second.stock.m_szCode, 6), "600000");
    shell_test::DestroyMainFrame(frame);
}

// No main frame is made here, so the calls must report failure without one.
TEST_F(ProgramHooksTest, TabButtonPageActionsThatCannotOpenReportSo)
{
    struct Case {
        int action;
        const char* command;
    };
    // Must outlive the table below, which keeps only a pointer to its characters.
    const std::string missing = (std::filesystem::temp_directory_path() / "no-such-tab-target.htm").string();
    const std::vector<Case> cases = {
        {1, ""},               // no file
        {1, missing.c_str()},  // the shell finds nothing to open
        {0, "http://x"},       // no browser page to show it in
        {2, "26201"},          // the button's own actions are not pages
        {-1, "x"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(OpenTabButtonPage(c.action, c.command)) << c.action << " " << c.command;
    EXPECT_TRUE(OpenTabButtonPage(1, "/bin/true")) << "an existing program opens by its type";
}

// The codes are ordered by the first index and then by the second, entries without a stock are
// left out, and a repeated code keeps its first place.
TEST_F(ProgramHooksTest, TheTickersIndexCodesAreItsEntriesInPageOrderEachOnce)
{
    EXPECT_TRUE(TickerIndexCodes().empty()) << "no main frame";
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->StatusWindow(), nullptr);
    IndexTickerSet& ticker = frame->StatusWindow()->Ticker();
    // Removes whatever the new frame brought along, so only the four entries below count.
    ticker.Clear();
    ticker.At(0, 1).stock.m_code.Set(0x1100, "000001");
    ticker.At(0, 3).stock.m_code.Set(0x1200, "399001");
    ticker.At(2, 0).stock.m_code.Set(0x1100, "000001");  // shown twice, asked once
    ticker.At(5, 3).stock.m_code.Set(0x1200, "399006");
    std::vector<std::string> codes;
    for (const StockCode& code : TickerIndexCodes())
        codes.push_back(std::to_string(code.m_wMarket) + ":" + std::string(code.m_szCode, 6));
    // The market is written in decimal: 0x1100 is 4352 and 0x1200 is 4608. Four entries give three
    // codes, as 000001 at (2, 0) repeats the one at (0, 1).
    EXPECT_EQ(codes, (std::vector<std::string>{"4352:000001", "4608:399001", "4608:399006"}));
    shell_test::DestroyMainFrame(frame);
}

}  // namespace
