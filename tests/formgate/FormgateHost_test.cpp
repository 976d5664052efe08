// The library as the program meets it: loaded by name, driven through its
// eight exports by a host window that answers "Compile Data" with its shared
// tables, and never crashing on requests or answers it cannot use.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "core/HostAlloc.h"
#include "core/RunLog.h"
#include "core/FormgateAbi.h"
#include "formula/engine/HostLink.h"
#include "platform/base/Library.h"
#include "platform/base/PathMap.h"
#include "platform/controls/WinControls.h"
#include "platform/testing/Window.h"
#include "platform/testing/Dialogs.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"
#include "tests/formgate/KeyboardTestStocks.h"
#include "tests/formgate/ModalTimeout.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace {

using namespace formgate_test;
using namespace keyboard_test;
using testing_support::PumpUntil;

std::filesystem::path BinFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

TEST(FormgateExports, TheLibraryExportsItsEightFunctionsAndNothingElse)
{
    const std::string command = "nm -D --defined-only " + (BinFolder() / "libformgate.so").string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            names.insert(name);
    }
    ASSERT_EQ(::pclose(pipe), 0) << "nm could not read libformgate.so";
    const std::set<std::string> expected = {"PymOpenCompile",  "PymCloseCompile",  "PymOpenExpress",
                                            "PymOnMessage",    "PymcedifExpress",  "QKFindExpression",
                                            "QKShowExpression", "SetControlColor"};
    EXPECT_EQ(names, expected);
}

// The exports bound by name, as the program binds them.
struct Formgate {
    HMODULE module = LoadLibraryA("Formgate.dll");
    template <class Fn>
    Fn Bind(const char* name) const
    {
        return reinterpret_cast<Fn>(GetProcAddress(module, name));
    }
    PymOpenCompileFn openCompile = Bind<PymOpenCompileFn>("PymOpenCompile");
    PymCloseCompileFn closeCompile = Bind<PymCloseCompileFn>("PymCloseCompile");
    PymOpenExpressFn openExpress = Bind<PymOpenExpressFn>("PymOpenExpress");
    PymOnMessageFn onMessage = Bind<PymOnMessageFn>("PymOnMessage");
    PymcedifExpressFn identity = Bind<PymcedifExpressFn>("PymcedifExpress");
    QKFindExpressionFn find = Bind<QKFindExpressionFn>("QKFindExpression");
    QKShowExpressionFn show = Bind<QKShowExpressionFn>("QKShowExpression");
    SetControlColorFn setColours = Bind<SetControlColorFn>("SetControlColor");
    // Stays loaded, as in the program.
};

int g_notices = 0;
void CountNotice(int32_t, int32_t, int32_t, int32_t) { ++g_notices; }

// The host's side of the link: its three tables and its hooks.
class TestHostLinks {
public:
    TestHostLinks(int itemCount = kHostLinkCount)
    {
        void* items[kHostLinkCount] = {&formulas, &shared, &builtins, reinterpret_cast<void*>(&CountNotice), nullptr,
                                       nullptr, nullptr, nullptr, reinterpret_cast<void*>(&HostAllocHook),
                                       reinterpret_cast<void*>(&ReleaseTyped), &codeMap};
        for (int i = 0; i < itemCount; ++i)
            links.Add(items[i]);
    }
    ~TestHostLinks()
    {
        CSymbolMap::DeleteAll(&formulas.table, false);
        CSymbolMap::DeleteAll(&shared, false);
        CSymbolMap::DeleteAll(&builtins, false);
    }
    TestFormulas formulas;
    CSymbolMap shared;
    CSymbolMap builtins;
    void* codeMap = nullptr;
    CPtrArray links;
};

std::string RunLogText()
{
    std::ifstream file(ToNativePath(GetRunLogPath().GetString()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

HWND ListOf(HWND wizard) { return ::GetDlgItem(wizard, 101); }

std::string LineText(HWND list, int index)
{
    char text[256] = {};
    if (::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) < 0)
        return {};
    return text;
}

class FormgateHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_NE(lib.module, nullptr) << "libformgate.so is built next to the test";
        ASSERT_TRUE(host.CreateHost());
        ASSERT_TRUE(view.CreateHost(10, 10, 300, 200));
    }
    void TearDown() override
    {
        EXPECT_EQ(lib.closeCompile(0), 0);
        RemoveManagerTreeFiles();
        view.DestroyWindow();
        host.DestroyWindow();
        testing_support::DrainQueue();
    }
    HWND ShowWizard(const char* typed)
    {
        KeyboardPlacement placement{};
        placement.anchor = {10, 210, 310, 210};
        placement.owner = view.m_hWnd;
        placement.anchorFlags = 4 | 8;
        CString text(typed);
        ExpressRequest request(EXPRESS_KEYBOARD_SHOW);
        request.text = &text;
        request.data = &placement;
        return reinterpret_cast<HWND>(lib.openExpress(SW_SHOW, &request));
    }

    Formgate lib;
    CTestHostWnd host;
    CTestHostWnd view;
};

TEST_F(FormgateHostTest, HostLinkedLibraryOpensTheWizardThroughTheDispatchAndSendsTheChoice)
{
    TestHostLinks links;
    CExpression* macd = links.formulas.Add("MACD", kFormulaTechnical, "平滑异同平均");
    host.onCompileData = [&](WPARAM code, LPARAM) -> LRESULT {
        return code == COMPILE_DATA_GET_HOST_LINKS ? reinterpret_cast<LRESULT>(&links.links) : 0;
    };

    EXPECT_EQ(lib.identity(), kFormgateIdentity);
    EXPECT_EQ(lib.identity(), lib.identity());
    EXPECT_EQ(lib.closeCompile(0), 0) << "closing before any open does nothing";

    auto* manager = static_cast<HWND>(lib.openCompile(host.m_hWnd, nullptr, 2, 0));
    ASSERT_TRUE(::IsWindow(manager)) << "open mode 2 answers the manager's window";
    EXPECT_FALSE(::GetWindowLongA(manager, GWL_STYLE) & WS_CHILD) << "the start's manager is a popup";
    EXPECT_FALSE(::IsWindowVisible(manager));
    EXPECT_EQ(lib.openCompile(view.m_hWnd, nullptr, 0, 0), manager) << "a second open shows the same manager";
    EXPECT_EQ(links.builtins.GetCount(), 266) << "the built-ins fill the host's table";
    EXPECT_EQ(lib.find("ac"), macd) << "found in the host's formula table by a few letters of its name";
    EXPECT_EQ(lib.show("zz"), nullptr);

    // The wizard does not exist before the first item request.
    EXPECT_EQ(ShowWizard("6"), nullptr);
    TestMarket market({{0x1101, "600000", "浦发银行", "PFYH"}, {0x1101, "601988", "中国银行", "ZGYH"}});
    KeyboardItem range = market.Range();
    CPtrArray ranges;
    ranges.Add(&range);
    KeyboardItemsRecord record;
    record.items = &ranges;
    ExpressRequest items(EXPRESS_KEYBOARD_ITEMS);
    items.data = &record;
    EXPECT_EQ(lib.openExpress(EXPRESS_KEYBOARD_ITEMS, &items), 0);

    HWND wizard = ShowWizard("6");
    ASSERT_TRUE(::IsWindow(wizard));
    EXPECT_TRUE(::IsWindowVisible(wizard));
    HWND list = ListOf(wizard);
    ASSERT_TRUE(PumpUntil([&] { return LineText(list, 0) == "     6 深债报价"; })) << LineText(list, 0);
    ShowWizard("1");
    ASSERT_TRUE(PumpUntil([&] { return LineText(list, 0) == "    61 上Ａ涨幅"; })) << LineText(list, 0);
    ShowWizard("Z");  // "61Z" has no candidate: the list keeps "61"'s
    ::SendMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_EQ(view.drags.size(), 1u);
    EXPECT_EQ(view.drags[0].code, 0x1000u);
    EXPECT_EQ(view.drags[0].text, "61");

    // A stock through the host's ranges.
    ShowWizard("Z");
    ShowWizard("G");
    ASSERT_TRUE(PumpUntil([&] { return LineText(list, 0) == "601988 中国银行 ZGYH"; })) << LineText(list, 0);
    ::SendMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_EQ(view.drags.size(), 2u);
    EXPECT_EQ(std::string(view.drags[1].stock.GetCode().GetString()), "601988");

    // A new text for a formula of the table replaces its compiled form.
    CValue* entry = nullptr;
    ASSERT_TRUE(links.formulas.table.Lookup("1MACD", entry));
    const UINT dragData = GetFormulaMessages().compileDragData;
    CString bad("X:=;");
    EXPECT_EQ(lib.onMessage(dragData, reinterpret_cast<WPARAM>(&bad), reinterpret_cast<LPARAM>(macd)), 0);
    EXPECT_EQ(entry->GetFormula(), macd) << "a text that does not compile changes nothing";
    CString good("DIF:CLOSE-OPEN;");
    EXPECT_EQ(lib.onMessage(dragData, reinterpret_cast<WPARAM>(&good), reinterpret_cast<LPARAM>(macd)), 1);
    ASSERT_NE(entry->GetFormula(), nullptr);
    EXPECT_EQ(entry->GetFormula()->GetName(), "MACD");
    CExpression stranger;
    EXPECT_EQ(lib.onMessage(dragData, reinterpret_cast<WPARAM>(&good), reinterpret_cast<LPARAM>(&stranger)), 0)
        << "a formula the table does not hold is left alone";
    EXPECT_EQ(lib.onMessage(dragData, 0, 0), 0);

    // The tear-down empties the shared tables the library filled.
    EXPECT_EQ(lib.closeCompile(0), 0);
    EXPECT_FALSE(::IsWindow(manager));
    EXPECT_FALSE(::IsWindow(wizard));
    EXPECT_EQ(links.builtins.GetCount(), 0);
}

// A host dialog on a thread of its own (the data download) opens the wizard
// and hands it the stock lists from that thread: the wizard is still made,
// filled and shown on the manager's thread, which owns its window and its
// lists, and it outlives the asking thread.
TEST_F(FormgateHostTest, AWizardAskedForFromAnotherThreadStandsOnTheManagersThread)
{
    TestHostLinks links;
    host.onCompileData = [&](WPARAM code, LPARAM) -> LRESULT {
        return code == COMPILE_DATA_GET_HOST_LINKS ? reinterpret_cast<LRESULT>(&links.links) : 0;
    };
    auto* manager = static_cast<HWND>(lib.openCompile(host.m_hWnd, nullptr, 2, 0));
    // Closed while the host's tables stand, whatever fails below.
    const std::unique_ptr<Formgate, void (*)(Formgate*)> closing(&lib, [](Formgate* l) { l->closeCompile(0); });
    ASSERT_TRUE(::IsWindow(manager));

    TestMarket market({{0x1101, "600000", "浦发银行", "PFYH"}, {0x1101, "601988", "中国银行", "ZGYH"}});
    std::atomic<bool> done{false};
    HWND wizard = nullptr;
    DWORD asker = 0;
    std::thread other([&] {
        asker = ::GetCurrentThreadId();
        KeyboardItem range = market.Range();
        CPtrArray ranges;
        ranges.Add(&range);
        KeyboardItemsRecord record;
        record.items = &ranges;
        ExpressRequest items(EXPRESS_KEYBOARD_ITEMS);
        items.data = &record;
        lib.openExpress(EXPRESS_KEYBOARD_ITEMS, &items);
        wizard = ShowWizard("Z");
        done = true;
    });
    // The asking thread waits on this one, which answers while it pumps.
    const bool answered = PumpUntil([&] { return done.load(); });
    other.join();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(::IsWindow(wizard)) << "the wizard outlives the thread that asked for it";
    EXPECT_EQ(::GetWindowThreadProcessId(wizard, nullptr), ::GetWindowThreadProcessId(manager, nullptr));
    EXPECT_NE(::GetWindowThreadProcessId(wizard, nullptr), asker);
    EXPECT_TRUE(::IsWindowVisible(wizard));
    HWND list = ListOf(wizard);
    ShowWizard("G");
    ASSERT_TRUE(PumpUntil([&] { return LineText(list, 0) == "601988 中国银行 ZGYH"; }))
        << "the ranges sent from the other thread are matched; " << LineText(list, 0);
}

TEST_F(FormgateHostTest, OpenModesAndTheShowFlag)
{
    int one = 1;
    int* flag = &one;
    auto* shown = static_cast<HWND>(lib.openCompile(host.m_hWnd, &flag, 0, 0));
    ASSERT_TRUE(::IsWindow(shown));
    EXPECT_TRUE(::IsWindowVisible(shown)) << "a non-zero show flag shows the new manager";
    // Made by an open other than the start's hidden popup, the manager is a
    // child of the window that asked for it.
    EXPECT_TRUE(::GetWindowLongA(shown, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(::GetParent(shown), host.m_hWnd);
    EXPECT_EQ(lib.closeCompile(0), 0);
    EXPECT_FALSE(::IsWindow(shown));

    int zero = 0;
    flag = &zero;
    auto* hidden = static_cast<HWND>(lib.openCompile(host.m_hWnd, &flag, 0, 0));
    ASSERT_TRUE(::IsWindow(hidden));
    EXPECT_FALSE(::IsWindowVisible(hidden));
    EXPECT_EQ(lib.closeCompile(0), 0);

    void* object = lib.openCompile(host.m_hWnd, nullptr, 1, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(::IsWindow(static_cast<HWND>(object))) << "open mode 1 answers the manager object, not its window";
    EXPECT_EQ(lib.openCompile(host.m_hWnd, nullptr, 1, 0), object);
}

// "PYM WINDOW DATA EXCHANGE" hands a message to the window with the focus,
// and names it, while the manager is hidden.
TEST_F(FormgateHostTest, WindowDataExchangeReachesTheFocusWindow)
{
    auto* manager = static_cast<HWND>(lib.openCompile(host.m_hWnd, nullptr, 2, 0));
    ASSERT_TRUE(::IsWindow(manager));
    const UINT exchange = GetFormulaMessages().windowDataExchange;
    view.SetFocus();
    ASSERT_EQ(::GetFocus(), view.m_hWnd);
    WindowDataExchange record{nullptr, WM_USER + 7, 1, 2};
    EXPECT_EQ(lib.onMessage(exchange, 0, reinterpret_cast<LPARAM>(&record)), 1);
    EXPECT_EQ(record.target, view.m_hWnd);
    ASSERT_EQ(view.userMessages.size(), 1u);
    EXPECT_EQ(view.userMessages[0], WM_USER + 7);
    EXPECT_EQ(lib.onMessage(exchange, 0, 0), 0) << "no record";

    ::ShowWindow(manager, SW_SHOW);
    view.SetFocus();
    EXPECT_EQ(lib.onMessage(exchange, 0, reinterpret_cast<LPARAM>(&record)), 0) << "the manager is visible";
    EXPECT_EQ(view.userMessages.size(), 1u);
}

TEST_F(FormgateHostTest, RequestTypesAnswerTheirValuesAndUnknownOnesALogLine)
{
    ASSERT_NE(lib.openCompile(host.m_hWnd, nullptr, 2, 0), nullptr);
    CExpression formula;
    struct Case {
        int type;
        bool withData;
        LRESULT expected;
    };
    // The modal pickers and screenings have their own test: the usage and
    // parameter windows opened here run loops of their own once messages
    // flow, and a modal dialog opened after them would end inside those.
    const Case cases[] = {
        {0x200, true, 1},   {0x200, false, 0}, {0x300, true, 1},  {0x300, false, 0}, {0x400, true, 0},
        {0x901, false, 0}, {0x940, false, 0},
        {0x1900, false, 0}, {0xC00, false, 0}, {0xD00, false, 0},
        {0x2000, false, 0}, {0x3000, false, 0}, {0x0001, false, 0},
        {0x100, false, 0},
    };
    for (const Case& c : cases) {
        ExpressRequest request(c.type);
        request.data = c.withData ? &formula : nullptr;
        EXPECT_EQ(lib.openExpress(0, &request), c.expected) << std::hex << "type 0x" << c.type;
    }
    EXPECT_EQ(lib.openExpress(0, nullptr), 0);
    // The alarm manager answers itself.
    ExpressRequest alarms(0xE00);
    EXPECT_NE(lib.openExpress(0, &alarms), 0) << "0xE00 answers the alarm manager";
    ExpressRequest blocks(0xB00);
    EXPECT_NE(lib.openExpress(0, &blocks), 0) << "0xB00 answers the block analysis window";
    ExpressRequest newFormula(0xF00);
    EXPECT_NE(lib.openExpress(0, &newFormula), 0) << "0xF00 answers the editor on a new formula";
    const std::string log = RunLogText();
    EXPECT_NE(log.find("PymOpenExpress 0x1: unknown request type"), std::string::npos);
    EXPECT_EQ(log.find("PymOpenExpress 0xC00"), std::string::npos) << "0xC00 asks the host for its linked analysis";
    EXPECT_EQ(log.find("PymOpenExpress 0x901"), std::string::npos) << "documented no-ops are quiet";
}

// The condition picker and the condition screenings run modally and answer 0
// once closed; a screening stands in the request's out slot meanwhile. The
// unattended one is the automatic screening, with its 自动执行 box.
TEST_F(FormgateHostTest, ModalRequestsAnswerOnceTheirDialogsCloseAndClearTheOutSlot)
{
    ASSERT_NE(lib.openCompile(host.m_hWnd, nullptr, 2, 0), nullptr);
    CWnd stale;
    for (const int type : {0x701, 0x900, 0x980}) {
        ExpressRequest request(type);
        CWnd* outSlot = &stale;  // the program's slot holds a window pointer
        if (type != 0x701)
            request.data = &outSlot;
        std::string caption;
        std::string automatic;
        tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
            caption = d.Caption();
            automatic = d.Text(3);
            d.Click(IDCANCEL);
        });
        const ModalTimeout timeout(std::chrono::seconds(20));
        EXPECT_EQ(lib.openExpress(0, &request), 0) << std::hex << "type 0x" << type;
        EXPECT_FALSE(ModalTimeout::Fired()) << std::hex << "type 0x" << type << ": its dialog never closed";
        EXPECT_EQ(caption, type == 0x701 ? "选择指标" : "综合选股");
        EXPECT_EQ(automatic, type == 0x980 ? "自动执行" : "") << std::hex << "type 0x" << type;
        if (type != 0x701)
            EXPECT_EQ(outSlot, nullptr) << "the out slot reads 0 once the dialog has gone";
    }
}

// A host embeds a formula picker in a window of its own: the library makes
// the tree inside it from the manager's trees over the host's formulas; a
// request whose data is no window gets no picker and a run-log line.
TEST_F(FormgateHostTest, AHostWindowGetsAFormulaPickerFromTheLoadedLibrary)
{
    TestHostLinks links;
    links.formulas.Add("MACD", kFormulaTechnical);
    links.formulas.Add("KDJ", kFormulaTechnical);
    links.formulas.Add("UPN", 2);
    host.onCompileData = [&](WPARAM code, LPARAM) -> LRESULT {
        return code == COMPILE_DATA_GET_HOST_LINKS ? reinterpret_cast<LRESULT>(&links.links) : 0;
    };
    ASSERT_NE(lib.openCompile(host.m_hWnd, nullptr, 2, 0), nullptr);

    ExpressRequest request(EXPRESS_EMBED_TREE);
    request.data = &view;
    auto* picker = reinterpret_cast<CTreeCtrl*>(lib.openExpress(0, &request));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(::GetDlgItem(view.m_hWnd, 1001), picker->m_hWnd);
    EXPECT_EQ(formgate_test::TreeText(*picker), "技术指标{KDJ,MACD},交易系统,条件选股{UPN},五彩Ｋ线");

    // As the host's window shows it: the roots' texts down its left side.
    picker->Expand(picker->GetRootItem(), TVE_EXPAND);
    ::RedrawWindow(view.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    const std::string path = testing_support::PicturePath("embedded_picker.png");
    EXPECT_TRUE(tidemark::testing::SaveWindowPng(view.m_hWnd, path, true)) << path;
    const auto grid = tidemark::testing::GrabWindow(view.m_hWnd, true);
    int lines = 0;
    for (HTREEITEM item = picker->GetRootItem(); item; item = picker->GetNextVisibleItem(item)) {
        CRect text;
        ASSERT_TRUE(picker->GetItemRect(item, &text, TRUE));
        int dark = 0;
        for (int y = text.top; y < text.bottom && y < grid.height; ++y)
            for (int x = text.left; x < text.right && x < grid.width; ++x)
                dark += GetRValue(grid.at(x, y)) + GetGValue(grid.at(x, y)) + GetBValue(grid.at(x, y)) < 200;
        EXPECT_GT(dark, 10) << picker->GetItemText(item).GetString() << " is drawn";
        ++lines;
    }
    EXPECT_EQ(lines, 6) << "four roots, the first open on its two formulas";

    CExpression notAWindow;
    request.data = &notAWindow;
    EXPECT_EQ(lib.openExpress(0, &request), 0);
    EXPECT_NE(RunLogText().find("formula picker: the request names no window to hold it"), std::string::npos);

    EXPECT_EQ(lib.closeCompile(0), 0);
    EXPECT_EQ(::GetDlgItem(view.m_hWnd, 1001), nullptr) << "the picker goes with the manager";
}

// A host window that has gone leaves its handle in the library: the keyboard
// requests that follow answer 0 with a run-log line, and a live host given
// later brings the library back.
TEST_F(FormgateHostTest, RequestsAfterTheHostWindowIsDestroyedFailCleanly)
{
    CTestHostWnd gone;
    ASSERT_TRUE(gone.CreateHost());
    ASSERT_NE(lib.openCompile(gone.m_hWnd, nullptr, 2, 0), nullptr);
    gone.DestroyWindow();
    testing_support::DrainQueue();
    ASSERT_FALSE(::IsWindow(gone.m_hWnd));

    TestMarket market({{0x1101, "600000", "浦发银行", "PFYH"}});
    KeyboardItem range = market.Range();
    CPtrArray ranges;
    ranges.Add(&range);
    KeyboardItemsRecord record;
    record.items = &ranges;
    ExpressRequest items(EXPRESS_KEYBOARD_ITEMS);
    items.data = &record;
    EXPECT_EQ(lib.openExpress(EXPRESS_KEYBOARD_ITEMS, &items), 0);
    EXPECT_EQ(ShowWizard("6"), nullptr) << "no wizard without a live host";
    EXPECT_NE(RunLogText().find("host window no longer exists"), std::string::npos);

    ASSERT_NE(lib.openCompile(host.m_hWnd, nullptr, 2, 0), nullptr);
    EXPECT_EQ(lib.openExpress(EXPRESS_KEYBOARD_ITEMS, &items), 0);
    HWND wizard = ShowWizard("6");
    ASSERT_TRUE(::IsWindow(wizard));
    EXPECT_EQ(::GetParent(wizard), host.m_hWnd) << "owned by the live host";
}

TEST_F(FormgateHostTest, ShortOrEmptyHostAnswersLeaveTheLibraryOnTablesOfItsOwn)
{
    for (int items : {0, 3}) {
        TestHostLinks links(items);
        links.formulas.Add("MACD", kFormulaTechnical);
        host.onCompileData = [&](WPARAM, LPARAM) -> LRESULT {
            return items == 0 ? 0 : reinterpret_cast<LRESULT>(&links.links);
        };
        ASSERT_NE(lib.openCompile(host.m_hWnd, nullptr, 2, 0), nullptr) << items << " items";
        EXPECT_EQ(links.builtins.GetCount(), 0) << "the host's tables are not touched";
        EXPECT_EQ(lib.find("MACD"), nullptr) << "the host's formulas are not the library's";
        ControlColorScheme* none = nullptr;
        lib.setColours(0, none);
        EXPECT_EQ(lib.closeCompile(0), 0);
    }
    EXPECT_NE(RunLogText().find("host link: the host's answer"), std::string::npos) << "the run log tells of it";
}

}  // namespace
