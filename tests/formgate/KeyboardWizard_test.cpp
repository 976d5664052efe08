// The keyboard wizard as a user meets it: shown at a view's corner with the
// typed character, the list filled by the matching worker, keys routed
// between list and edit, a chosen line sent to the view; and the worker
// stopped in every state it can be in.

#include "formgate/keyboard/WndKeyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/FormulaManExports.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/keyboard/KeyboardMatchWorker.h"
#include "formgate/keyboard/KeyboardMessages.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"
#include "tests/formgate/KeyboardTestStocks.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace {

using namespace formgate_test;
using namespace keyboard_test;
using namespace std::chrono_literals;
using testing_support::PumpUntil;

const std::vector<StockRow> kStocks = {
    {0x1101, "600000", "浦发银行", "PFYH"}, {0x1101, "600519", "贵州茅台", "GZMT"},
    {0x1101, "601988", "中国银行", "ZGYH"}, {0x1201, "000001", "平安银行", "PAYH"},
    {0x1101, "600060", "海信视像", "HXSX"},
};

class KeyboardWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(host.CreateHost());
        ASSERT_TRUE(view.CreateHost(20, 20, 300, 200));
        SetFormgateHostWindow(host.m_hWnd);
        ASSERT_TRUE(wizard.CreateWizard(host.m_hWnd));
        wizard.List().SetStockRanges({market.Range()});
    }
    void TearDown() override
    {
        wizard.DestroyWindow();
        view.DestroyWindow();
        host.DestroyWindow();
        SetFormgateHostWindow(nullptr);
        testing_support::DrainQueue();
    }
    // EXPRESS_KEYBOARD_SHOW as the host sends it: the view's rectangle with
    // top set to bottom, anchored right and bottom, the view as owner.
    HWND Show(const char* typed, RECT anchor = {20, 220, 320, 220}, uint32_t flags = 4 | 8)
    {
        KeyboardPlacement placement{};
        placement.anchor = anchor;
        placement.owner = view.m_hWnd;
        placement.anchorFlags = flags;
        CString text(typed);
        ExpressRequest request(EXPRESS_KEYBOARD_SHOW);
        request.text = &text;
        request.data = &placement;
        return wizard.ShowFromRequest(SW_SHOW, &request);
    }
    bool Settled()
    {
        const bool idle = PumpUntil([&] { return wizard.List().IsIdle(); });
        const bool drained = tidemark::testing::DrainMessages();
        EXPECT_TRUE(idle);
        EXPECT_TRUE(drained);
        return idle && drained;
    }
    std::string EditText()
    {
        CString text;
        wizard.Edit().GetWindowText(text);
        return text.GetString();
    }
    std::string FirstLine() { return wizard.List().Lines().empty() ? "" : wizard.List().Lines()[0].text; }

    TestMarket market{kStocks};
    CTestHostWnd host;
    CTestHostWnd view;
    CWndKeyboard wizard;
};

TEST_F(KeyboardWizardTest, TypedDigitsListCandidatesAndEnterSendsTheChosenItemToTheView)
{
    ASSERT_EQ(Show("6"), wizard.m_hWnd);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(wizard.IsWindowVisible());
    EXPECT_EQ(EditText(), "6");
    EXPECT_EQ(FirstLine(), "     6 深债报价");

    Show("1");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(EditText(), "61");
    EXPECT_EQ(FirstLine(), "    61 上Ａ涨幅");

    wizard.List().SetFocus();
    tidemark::testing::Key(wizard.List().m_hWnd, VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !view.drags.empty(); }));
    EXPECT_EQ(view.drags[0].code, 0x1000u);
    EXPECT_EQ(view.drags[0].text, "61");
    EXPECT_TRUE(host.drags.empty()) << "the view that opened the wizard receives the choice";
    EXPECT_FALSE(wizard.IsWindowVisible()) << "an unpinned wizard hides after a choice";
}

TEST_F(KeyboardWizardTest, ChoosingAStockSendsItsCode)
{
    Show("z");
    ASSERT_TRUE(Settled());
    Show("g");
    ASSERT_TRUE(Settled());
    ASSERT_EQ(wizard.List().Lines().size(), 1u);
    wizard.List().DeliverLine();
    ASSERT_EQ(view.drags.size(), 1u);
    EXPECT_EQ(view.drags[0].code, 0x1000u);
    EXPECT_EQ(std::string(view.drags[0].stock.GetCode().GetString()), "601988");
}

// Punctuation typed while the list has the focus reaches the text; the keys
// whose numbers these characters share still move the list's selection.
TEST_F(KeyboardWizardTest, PunctuationTypedInTheListReachesTheText)
{
    Show("6");
    ASSERT_TRUE(Settled());
    wizard.List().SetFocus();
    for (char c : std::string("!\"#$&(%'"))
        wizard.List().SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(EditText(), "6!\"#$&(%'");

    Show("0");  // back to a text with candidates
    ASSERT_TRUE(Settled());
    wizard.List().SetFocus();
    wizard.List().SetCurSel(0);
    tidemark::testing::Key(wizard.List().m_hWnd, VK_DOWN);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(wizard.List().GetCurSel(), 1) << "Down moves the selection";
    tidemark::testing::Key(wizard.List().m_hWnd, VK_LEFT);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(::GetFocus(), wizard.Edit().m_hWnd) << "Left gives the focus to the edit";
}

// A Chinese character comes as one character message and shows at once;
// Backspace in the list takes off the whole character.
TEST_F(KeyboardWizardTest, ChineseCharactersAndBackspaceTypedInTheList)
{
    Show("6");
    ASSERT_TRUE(Settled());
    wizard.List().SendMessage(WM_CHAR, 0x4E2D, 1);  // 中
    EXPECT_EQ(EditText(), "6中");
    wizard.List().SendMessage(WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(EditText(), "6");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(FirstLine(), "     6 深债报价");
}

TEST_F(KeyboardWizardTest, ATextWithoutCandidatesKeepsTheLastCandidates)
{
    Show("6");
    ASSERT_TRUE(Settled());
    Show("0");
    ASSERT_TRUE(Settled());
    const auto before = wizard.List().Lines().size();
    ASSERT_GT(before, 0u);
    Show("Q");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(EditText(), "60Q");
    EXPECT_EQ(wizard.List().Lines().size(), before);
    EXPECT_EQ(std::string(wizard.List().LastSuccessfulText().GetString()), "60");
}

TEST_F(KeyboardWizardTest, BackspaceInAnEmptyEditHidesAndReturnsTheFocusToTheView)
{
    Show("6");
    ASSERT_TRUE(Settled());
    wizard.Edit().SetWindowText("");
    wizard.Edit().SetFocus();
    tidemark::testing::Key(wizard.Edit().m_hWnd, VK_BACK);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_FALSE(wizard.IsWindowVisible());
    EXPECT_EQ(::GetFocus(), view.m_hWnd);
}

TEST_F(KeyboardWizardTest, PlacementFollowsTheAnchorEdges)
{
    char className[32] = {};
    ::GetClassNameA(wizard.m_hWnd, className, sizeof className);
    EXPECT_STREQ(className, "CWndKeyboard");
    CRect size;
    wizard.GetWindowRect(&size);
    const int w = size.Width(), h = size.Height();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    Show("6", {20, 220, 320, 220});
    CRect placed;
    wizard.GetWindowRect(&placed);
    EXPECT_EQ(placed, CRect(320 - w, 220 - h, 320, 220)) << "bottom-right corner on the view's";

    Show("6", {0, 0, 0, 0});
    CRect unchanged;
    wizard.GetWindowRect(&unchanged);
    EXPECT_EQ(unchanged, placed) << "an anchor at 0, 0 leaves the wizard where it was";

    Show("6", {5, 400, 30, 400});
    CRect clamped;
    wizard.GetWindowRect(&clamped);
    EXPECT_EQ(clamped.left, 0) << "a narrow anchor puts the wizard at x = 0";
    EXPECT_EQ(clamped.Width(), w);
}

TEST_F(KeyboardWizardTest, PictureShowsTheTitleAndColouredLines)
{
    Show("6");
    ASSERT_TRUE(Settled());
    Show("0");
    ASSERT_TRUE(Settled());
    ::RedrawWindow(wizard.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    const std::string path = testing_support::PicturePath("keyboard_wizard.png");
    EXPECT_TRUE(tidemark::testing::SaveWindowPng(wizard.m_hWnd, path, true)) << path;
    const auto grid = tidemark::testing::GrabWindow(wizard.m_hWnd, true);
    ASSERT_GT(grid.width, 0);

    auto count = [&](const RECT& area, COLORREF colour) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += grid.at(x, y) == colour;
        return n;
    };
    EXPECT_GT(count({15, 0, grid.width - 15, 15}, RGB(0, 0, 255)), 20) << "the blue title 键盘精灵";
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_GT(15 * 15 - count({0, 0, 15, 15}, face), 10) << "the pin button at the top left";
    EXPECT_GT(15 * 15 - count({grid.width - 15, 0, grid.width, 15}, face), 10) << "the close button at the top right";

    // Lines: "60" (a command item, selected), then the stocks in blue.
    const int lineHeight = wizard.List().GetItemHeight(0);
    ASSERT_GT(lineHeight, 0);
    CRect listRect;
    wizard.List().GetWindowRect(&listRect);
    wizard.ScreenToClient(&listRect);
    const RECT first = {listRect.left + 2, listRect.top + 2, listRect.right - 20, listRect.top + 2 + lineHeight};
    EXPECT_GT(count(first, ::GetSysColor(COLOR_HIGHLIGHT)), 50) << "the first line is selected";
    const RECT second = {first.left, first.bottom, first.right, first.bottom + lineHeight};
    EXPECT_GT(count(second, RGB(0, 0, 255)), 10) << "a stock line is blue";
    EXPECT_GT(count(second, RGB(255, 255, 255)), 50) << "an unselected line is white";
}

// A host's own item ("$" and its name) is sent as 0x1008 with the name;
// removing it takes it out of the list.
TEST_F(KeyboardWizardTest, HostItemsArriveWithTheirNameAndCanBeRemoved)
{
    const KeyboardHotKeyItem item{"77", "my page"};
    int32_t remove = 0;
    ExpressRequest request(EXPRESS_KEYBOARD_ITEMS + 1);
    request.data = &item;
    request.text = &remove;
    wizard.List().UpdateItems(request.type, &request);
    Show("7");
    ASSERT_TRUE(Settled());
    Show("7");
    ASSERT_TRUE(Settled());
    ASSERT_EQ(FirstLine(), "    77 $MY PAGE");
    wizard.List().DeliverLine();
    ASSERT_EQ(view.drags.size(), 1u);
    EXPECT_EQ(view.drags[0].code, 0x1008u);
    EXPECT_EQ(view.drags[0].text, "MY PAGE");

    remove = 1;
    wizard.List().UpdateItems(request.type, &request);
    wizard.Edit().SetWindowText("");
    Show("7");
    ASSERT_TRUE(Settled());
    Show("7");
    ASSERT_TRUE(Settled());
    EXPECT_NE(FirstLine(), "    77 $MY PAGE");
}

// The placement's initial text is taken by the next change of the edit.
TEST_F(KeyboardWizardTest, InitialTextOfThePlacementReplacesTheFirstCharacter)
{
    KeyboardPlacement placement{};
    placement.anchor = {20, 220, 320, 220};
    placement.owner = view.m_hWnd;
    placement.anchorFlags = 4 | 8;
    SetPlacementInitialText(placement, "600519");
    CString text("6");
    ExpressRequest request(EXPRESS_KEYBOARD_SHOW);
    request.text = &text;
    request.data = &placement;
    wizard.ShowFromRequest(SW_SHOW, &request);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(EditText(), "600519");
    EXPECT_EQ(FirstLine(), "600519 贵州茅台 GZMT");
    EXPECT_TRUE(PlacementInitialText(wizard.Placement()).empty()) << "taken once";
}

// With the placement's re-match flag every text is matched again, with a
// space after it; without it the same text needs no new match.
TEST_F(KeyboardWizardTest, RematchFlagMatchesTheSameTextAgain)
{
    Show("6");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(wizard.List().StartMatch("6"), 0);

    KeyboardPlacement placement{};
    PlacementTail(placement)[kPlacementRematchByte] = 1;
    ExpressRequest request(EXPRESS_KEYBOARD_SHOW);
    request.data = &placement;
    wizard.ShowFromRequest(SW_SHOW, &request);
    EXPECT_EQ(wizard.List().StartMatch("6"), 1);
    EXPECT_EQ(std::string(wizard.List().CurrentText().GetString()), "6 ");
    EXPECT_EQ(wizard.List().StartMatch("6"), 1);
}

// Focus elsewhere hides an unpinned wizard at the next tick of its timer;
// a pinned one stays, also after a choice.
TEST_F(KeyboardWizardTest, FocusElsewhereHidesTheWizardUnlessPinned)
{
    tidemark::testing::ManualTimerClock clock;
    wizard.SetTimer(1, 800, nullptr);  // restarted under the test's clock
    Show("6");
    ASSERT_TRUE(Settled());
    view.SetFocus();
    clock.Advance(std::chrono::milliseconds(800));
    ASSERT_TRUE(PumpUntil([&] { return !wizard.IsWindowVisible(); }));

    wizard.SendMessage(WM_COMMAND, MAKEWPARAM(CWndKeyboard::kPinId, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(wizard.m_hWnd, CWndKeyboard::kPinId)));
    ASSERT_TRUE(wizard.IsPinned());
    Show("6");
    ASSERT_TRUE(Settled());
    view.SetFocus();
    clock.Advance(std::chrono::milliseconds(1600));
    testing_support::PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(wizard.IsWindowVisible()) << "pinned: stays on focus loss";
    wizard.List().DeliverLine();
    EXPECT_TRUE(wizard.IsWindowVisible()) << "pinned: stays after a choice";

    wizard.SendMessage(WM_COMMAND, MAKEWPARAM(CWndKeyboard::kCloseId, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(wizard.m_hWnd, CWndKeyboard::kCloseId)));
    EXPECT_FALSE(wizard.IsWindowVisible());
    EXPECT_FALSE(wizard.IsPinned()) << "the close button unpins";
}

// ---------------------------------------------------------------------------
// The matching worker

std::shared_ptr<KeyboardStockIndex> LargeIndex(TestMarket& market, int copies)
{
    std::vector<KeyboardItem> ranges(static_cast<size_t>(copies), market.Range());
    return std::make_shared<KeyboardStockIndex>(ranges);
}

TEST(KeyboardMatchWorker, StopsWhileMatchingAndEndsItsThread)
{
    EnsureGui();
    TestMarket market(kStocks);
    KeyboardMatchWorker worker(nullptr, 0);
    worker.SetIndex(LargeIndex(market, 40000));
    ASSERT_TRUE(worker.Submit("6").has_value());
    ASSERT_TRUE(worker.Submit("60").has_value());
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(worker.GetStatus(), KeyboardMatchWorker::Status::None);

    // The next text starts a new worker, which completes its pass.
    const auto generation = worker.Submit("PF");
    ASSERT_TRUE(generation.has_value());
    EXPECT_TRUE(PumpUntil([&] {
        auto result = worker.LatestResult();
        return result && result->generation == *generation;
    }, 60s));
    EXPECT_EQ(worker.LatestResult()->stocks.size(), 40000u);
    EXPECT_TRUE(worker.Stop());
}

TEST(KeyboardMatchWorker, AWorkerThatCannotStartLeavesNoStateBehind)
{
    KeyboardMatchWorker worker(nullptr, 0, [](std::function<void()>) -> std::optional<std::thread> {
        return std::nullopt;
    });
    EXPECT_FALSE(worker.Submit("6").has_value());
    EXPECT_EQ(worker.GetStatus(), KeyboardMatchWorker::Status::None);
    EXPECT_TRUE(worker.Stop());
}

TEST(KeyboardMatchWorker, AWorkerThatNeverRanIsLetGoByABoundedStop)
{
    KeyboardMatchWorker worker(nullptr, 0, [](std::function<void()>) -> std::optional<std::thread> {
        return std::thread([] {});  // a thread that never runs the matching loop
    });
    ASSERT_TRUE(worker.Submit("6").has_value());
    EXPECT_EQ(worker.GetStatus(), KeyboardMatchWorker::Status::Starting);
    EXPECT_FALSE(worker.Stop(10ms));
    EXPECT_EQ(worker.GetStatus(), KeyboardMatchWorker::Status::None);
}

// Closing the wizard while its worker scans a large table returns: the
// worker never waits on the user-interface thread, and the stop is bounded.
TEST_F(KeyboardWizardTest, ClosingWhileTheWorkerMatchesReturns)
{
    std::vector<KeyboardItem> ranges(20000, market.Range());
    wizard.List().SetStockRanges(ranges);
    Show("6");
    EXPECT_FALSE(wizard.List().IsIdle()) << "the pass runs on the worker";
    EXPECT_TRUE(wizard.DestroyWindow());
    EXPECT_FALSE(::IsWindow(wizard.List().m_hWnd));
}

TEST_F(KeyboardWizardTest, ListMatchesItselfWhenNoWorkerCanStart)
{
    wizard.List().SetWorkerStarter([](std::function<void()>) -> std::optional<std::thread> { return std::nullopt; });
    Show("6");
    Show("0");
    EXPECT_TRUE(wizard.List().IsIdle()) << "matched at once, without a worker";
    EXPECT_EQ(FirstLine(), "    60 Ａ股涨幅");
    EXPECT_EQ(wizard.List().Lines().size(), 5u) << "60 and the four stocks beginning 60";
}

// Enter right after a key acts on the text as typed, though the worker has
// not answered for it yet.
TEST_F(KeyboardWizardTest, EnterRightAfterAKeyChoosesFromTheTextAsTyped)
{
    Show("6");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(FirstLine(), "     6 深债报价");
    // From here the worker takes texts but never answers.
    wizard.List().SetWorkerStarter([](std::function<void()>) -> std::optional<std::thread> { return std::thread([] {}); });
    wizard.List().SetFocus();
    wizard.List().SendMessage(WM_CHAR, '1', 1);
    EXPECT_EQ(EditText(), "61");
    EXPECT_FALSE(wizard.List().IsIdle());
    tidemark::testing::Key(wizard.List().m_hWnd, VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !view.drags.empty(); }));
    EXPECT_EQ(view.drags[0].text, "61") << "not the first line of 6";
}

// The same with the edit holding the focus, as when the keys are typed
// into the wizard's window: Enter there chooses from the text as typed too.
TEST_F(KeyboardWizardTest, EnterInTheEditRightAfterAKeyChoosesFromTheTextAsTyped)
{
    Show("6");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(FirstLine(), "     6 深债报价");
    wizard.List().SetWorkerStarter([](std::function<void()>) -> std::optional<std::thread> { return std::thread([] {}); });
    wizard.Edit().SetFocus();
    wizard.Edit().SendMessage(WM_CHAR, '1', 1);
    EXPECT_EQ(EditText(), "61");
    EXPECT_FALSE(wizard.List().IsIdle());
    tidemark::testing::Key(wizard.Edit().m_hWnd, VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !view.drags.empty(); }));
    EXPECT_EQ(view.drags[0].text, "61") << "not the first line of 6";
    EXPECT_EQ(EditText(), "");
}

// A stock chosen after the market was reloaded under the shown lines goes
// by its code, not by the record the lines were made from.
TEST_F(KeyboardWizardTest, AStockChosenAfterAMarketReloadGoesByItsCode)
{
    Show("z");
    ASSERT_TRUE(Settled());
    Show("g");
    ASSERT_TRUE(Settled());
    ASSERT_EQ(wizard.List().Lines().size(), 1u);
    market.Reload();
    wizard.List().SetFocus();
    tidemark::testing::Key(wizard.List().m_hWnd, VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !view.drags.empty(); }));
    EXPECT_EQ(view.drags[0].code, 0x1000u);
    EXPECT_EQ(std::string(view.drags[0].stock.GetCode().GetString()), "601988");
    EXPECT_EQ(view.drags[0].stock.m_wMarket, 0x1101);
}

// A market that the connection brings while the wizard stands with a text
// typed before it came: its stocks are listed for that text at once, with
// no key typed again.
TEST_F(KeyboardWizardTest, AMarketArrivingUnderTheTypedTextIsSearchedForIt)
{
    Show("i");
    ASSERT_TRUE(Settled());
    Show("f");
    ASSERT_TRUE(Settled());
    ASSERT_EQ(EditText(), "IF");
    EXPECT_EQ(FirstLine().find("IF2406"), std::string::npos);

    const TestMarket futures({{0x4501, "IF2406", "股指2406", "GZ2406"}});
    wizard.List().SetStockRanges({market.Range(), futures.Range()});
    ASSERT_TRUE(Settled());
    EXPECT_NE(FirstLine().find("IF2406"), std::string::npos) << FirstLine();
    EXPECT_EQ(EditText(), "IF");
    wizard.List().SetStockRanges({market.Range()});  // the futures' records go with this test
}

// The formula manager's wizard, as the host makes and shows it, over the
// manager's formula table.
class KeyboardWizardFormulaTest : public ManagerTest {
protected:
    void BeforeManager() override
    {
        ASSERT_TRUE(host.CreateHost());
        ASSERT_TRUE(view.CreateHost(20, 20, 300, 200));
        SetFormgateHostWindow(host.m_hWnd);
    }
    void TearDown() override
    {
        ManagerTest::TearDown();
        view.DestroyWindow();
        host.DestroyWindow();
        SetFormgateHostWindow(nullptr);
        testing_support::DrainQueue();
    }
    // The manager's wizard, shown by the host's requests with the typed
    // text over the view.
    CWndKeyboard* ShowTyped(const char* typed)
    {
        manager->CreateKeyboardWizard();
        CWndKeyboard* wizard = manager->GetKeyboardWizard();
        if (!wizard)
            return nullptr;
        for (const char* c = typed; *c; ++c) {
            KeyboardPlacement placement{};
            placement.anchor = {20, 220, 320, 220};
            placement.owner = view.m_hWnd;
            placement.anchorFlags = 4 | 8;
            CString text(*c);
            ExpressRequest show(EXPRESS_KEYBOARD_SHOW);
            show.text = &text;
            show.data = &placement;
            DispatchExpress(*manager, SW_SHOW, show);
            EXPECT_TRUE(PumpUntil([&] { return wizard->List().IsIdle(); }));
        }
        return wizard;
    }

    CTestHostWnd host;
    CTestHostWnd view;
    std::unique_ptr<CValue> removed;  // freed after the manager went
};

// The host compiles a formula's text anew while the wizard lists it: the
// line chosen then sends the formula the table holds now, and a formula
// gone from the table is not sent at all.
TEST_F(KeyboardWizardFormulaTest, AFormulaLineSendsTheFormulaAsTheTableHoldsItWhenChosen)
{
    CWndKeyboard* wizard = ShowTyped("KD");
    ASSERT_NE(wizard, nullptr);
    const auto& lines = wizard->List().Lines();
    const auto line =
        std::find_if(lines.begin(), lines.end(), [](const KeyboardLine& l) { return l.kind == kKeyboardFormula; });
    ASSERT_NE(line, lines.end());
    EXPECT_EQ(line->text, "   KDJ 随机指标");
    const int row = static_cast<int>(line - lines.begin());

    CValue* entry = nullptr;
    ASSERT_TRUE(LookupFormula(&table.Formulas(), CString("KDJ"), 1, entry));
    CExpression* before = entry->GetFormula();
    CString text("K:1+2;");
    ASSERT_EQ(FormulaManExports().OnMessage(GetFormulaMessages().compileDragData, reinterpret_cast<WPARAM>(&text),
                                            reinterpret_cast<LPARAM>(before)),
              1);
    ASSERT_NE(entry->GetFormula(), before) << "the table holds another object now";

    wizard->List().SetCurSel(row);
    wizard->List().SetFocus();
    tidemark::testing::Key(wizard->List().m_hWnd, VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !view.drags.empty(); }));
    EXPECT_EQ(view.drags[0].code, 0x1002u);
    EXPECT_EQ(view.drags[0].lParam, reinterpret_cast<LPARAM>(entry->GetFormula()));

    // Deleted from the table since: the line sends nothing.
    ASSERT_TRUE(RemoveFormula(&table.Formulas(), CString("KDJ"), 1));
    removed.reset(entry);
    wizard->List().SetCurSel(row);
    wizard->List().DeliverLine();
    tidemark::testing::DrainMessages();
    EXPECT_EQ(view.drags.size(), 1u);
}

}  // namespace
