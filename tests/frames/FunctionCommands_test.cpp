/*
 * Drives the function commands of a page frame from the id to its effect, with real windows and
 * recording views. The first tests check the route of an id; the fixture then opens a page, sends
 * WM_COMMAND to its frame and looks at what the view, the public data or the replaced library
 * entry received. Later tests restore scheme files in a temporary folder and ask the menu items
 * for their state. Handlers, hooks and options are shared by the whole process, so a test that
 * changes them has to put them back before its locals go away.
 */
#include "frames/FunctionCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "draw/base/PublicData.h"
#include "frames/CalcHost.h"
#include "frames/ChildFrame.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "frames/FormulaLibrary.h"
#include "frames/FrameCommandActions.h"
#include "frames/FunctionCommandUpdate.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "tests/frames/FramesTestSupport.h"
#include "platform/frame/StatusBar.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace command_test {

// One message as the view saw it. The key table further down uses the same struct for its expected
// values, so the field order matters to its braces.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int generated;  // the generated-input flag while the view handled it
};

// Records the keys and commands it gets. The class names are the ones the
// commands ask for.
class CViewCutPage : public CQKBaseView {
    DECLARE_DYNCREATE(CViewCutPage)
public:
    std::vector<Received> received;
    std::vector<UINT> pageCommands;
    int restored = 0;
    int ExecutePageCommand(UINT id, WPARAM, LPARAM) override
    {
        // Page commands arrive by a direct call and not as a message, so they are kept apart from
        // the received list.
        pageCommands.push_back(id);
        return 0;
    }
    BOOL RestorePreviousEntry() override
    {
        ++restored;
        return TRUE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The message is recorded before the base class handles it, and the flag is sampled here
        // because it is reset once the send has returned. WM_USER + 101 is included because
        // command 30191 sends that message instead of a key.
        if (message == WM_KEYDOWN || message == WM_COMMAND || message == WM_USER + 101)
            received.push_back({message, wParam, lParam, GeneratedInputFlag()});
        return CQKBaseView::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CViewCutPage, CQKBaseView)

// A page view of another class (its runtime class skips the cut page):
// commands meant for cut pages pass it by.
class CPlainView : public CViewCutPage {
    DECLARE_DYNCREATE(CPlainView)
};
// Naming CQKBaseView as the base makes a runtime class test for the cut page fail, while the C++
// inheritance still lets the fixture cast to CViewCutPage and read the recordings.
IMPLEMENT_DYNCREATE(CPlainView, CQKBaseView)

}  // namespace command_test

namespace {

using command_test::CPlainView;
using command_test::CViewCutPage;
using command_test::Received;
using Route = FunctionCommandRoute;

// --- the route of every id ------------------------------------------------------

using IdRange = std::pair<UINT, UINT>;

// The lists of the command table, as ranges.
const std::vector<IdRange> kNothingIds{
    {30005, 30005}, {30010, 30010}, {30015, 30015}, {30017, 30017}, {30026, 30027}, {30029, 30029},
    {30034, 30035}, {30085, 30085}, {30087, 30087}, {30112, 30112}, {30141, 30142}, {30228, 30228},
    {30245, 30245}, {30262, 30262}, {30266, 30266}, {30322, 30330}, {30332, 30332}};
const std::vector<IdRange> kToViewIds{
    {30004, 30004}, {30036, 30053}, {30064, 30065}, {30069, 30071}, {30081, 30081}, {30114, 30122},
    {30132, 30134}, {30158, 30183}, {30204, 30205}, {30217, 30218}, {30220, 30223}, {30234, 30234},
    {30240, 30240}, {30246, 30248}, {30251, 30253}, {30257, 30258}, {30261, 30261}, {30263, 30263},
    {30271, 30271}, {30279, 30279}, {30282, 30321}, {30333, 30333}, {30338, 30504}};
const std::vector<UINT> kOwnIds{
    30006, 30007, 30008, 30009, 30011, 30012, 30013, 30014, 30016, 30018, 30019, 30020, 30021, 30022, 30023,
    30024, 30025, 30028, 30030, 30031, 30032, 30033, 30054, 30055, 30056, 30057, 30058, 30059, 30060, 30061,
    30062, 30063, 30066, 30067, 30068, 30072, 30073, 30074, 30075, 30076, 30077, 30078, 30079, 30080, 30082,
    30083, 30084, 30086, 30088, 30089, 30090, 30091, 30092, 30093, 30094, 30095, 30096, 30100, 30104, 30105,
    30106, 30107, 30108, 30109, 30110, 30111, 30113, 30123, 30124, 30125, 30126, 30127, 30128, 30129, 30130,
    30131, 30135, 30136, 30137, 30138, 30139, 30140, 30143, 30144, 30145, 30146, 30147, 30150, 30157, 30184,
    30185, 30190, 30191, 30192, 30197, 30198, 30200, 30201, 30202, 30203, 30206, 30207, 30208, 30209, 30210,
    30211, 30212, 30213, 30214, 30215, 30216, 30219, 30224, 30225, 30226, 30227, 30229, 30230, 30231, 30232,
    30233, 30235, 30236, 30237, 30238, 30239, 30241, 30242, 30243, 30244, 30249, 30250, 30254, 30255, 30256,
    30259, 30260, 30264, 30265, 30267, 30268, 30269, 30270, 30272, 30273, 30274, 30275, 30276, 30277, 30280,
    30281, 30331, 30334, 30335, 30336, 30337};

// Ranges are inclusive at both ends, so {30005, 30005} stands for a single id. The six ids of the
// last loop have an action of their own and are also passed on to the view.
TEST(FunctionCommandRoutes, EveryListedIdTakesItsRoute)
{
    for (const auto& [first, last] : kNothingIds)
        for (UINT id = first; id <= last; ++id)
            EXPECT_EQ(GetFunctionCommandRoute(id), Route::Nothing) << id;
    for (const auto& [first, last] : kToViewIds)
        for (UINT id = first; id <= last; ++id)
            EXPECT_EQ(GetFunctionCommandRoute(id), Route::ToView) << id;
    for (UINT id : kOwnIds)
        EXPECT_EQ(GetFunctionCommandRoute(id), Route::Own) << id;
    for (UINT id : {30097u, 30098u, 30099u, 30101u, 30102u, 30103u})
        EXPECT_EQ(GetFunctionCommandRoute(id), Route::OwnThenToView) << id;
}

// Covers the first ids beyond each end of the main range and some ids of other ranges. 28489 is
// still an own command while 28490 is nothing, and 30278 shows that an id in the main range
// without its own case falls through to the view.
TEST(FunctionCommandRoutes, NeighbouringRangesAndIdsOutside)
{
    const std::vector<std::pair<UINT, Route>> cases{
        {30003, Route::Nothing}, {30505, Route::Nothing},  // outside the main range
        {30278, Route::ToView},                              // no own case: to the view
        {30858, Route::Own},     {30859, Route::Nothing}, {30864, Route::Nothing},
        {28464, Route::Own},     {28489, Route::Own},     {28490, Route::Nothing},
        {28729, Route::Own},
    };
    for (const auto& [id, route] : cases)
        EXPECT_EQ(GetFunctionCommandRoute(id), route) << id;
}

// Collects the ids from the route function itself, not from the lists above, so an id that changes
// its route is covered without editing this test.
TEST(FunctionCommandRoutes, EveryOwnIdReachesTheRegistrationPoint)
{
    std::vector<UINT> reached;
    std::vector<UINT> own;
    for (UINT id = FUNCTION_COMMAND_FIRST; id <= FUNCTION_COMMAND_LAST; ++id) {
        const Route route = GetFunctionCommandRoute(id);
        if (route == Route::Own || route == Route::OwnThenToView)
            own.push_back(id);
    }
    MainFrameScope main;
    // A plain view keeps the ids that also forward from reaching a cut page; just the registered
    // handlers are observed here.
    ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CPlainView))->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    // Each item enabled, so that only the route decides.
    for (UINT id : own) {
        // The handler holds a reference to the local vector, so it must be removed again before
        // the test returns.
        RegisterFunctionCommand(id, [&reached](CQKChildFrame&, UINT got) { reached.push_back(got); });
        RegisterFunctionCommandUpdate(id, [](CQKChildFrame&, CCmdUI* ui) { ui->Enable(TRUE); });
    }
    for (UINT id : own)
        frame->SendMessage(WM_COMMAND, id, 0);
    for (UINT id : own) {
        RegisterFunctionCommand(id, nullptr);
        RegisterFunctionCommandUpdate(id, nullptr);
    }
    // SendMessage returns after the handler has run, so the order must match too, and a handler
    // run twice or skipped makes the vectors differ.
    EXPECT_EQ(reached, own);
    frame->DestroyWindow();
}

// --- dispatch on a page ------------------------------------------------------------

class FunctionCommandTest : public ::testing::Test {
protected:
    // Replaces the frame's message box with a recorder that answers IDOK, so no modal box can stop
    // the run, and saves the two option words that the commands switch.
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            boxes.push_back(static_cast<const char*>(text));
            return IDOK;
        });
        savedOptions = GetPublicData()->m_dwOptionLow;
        savedCalc = FormulaCalcOptions();
    }
    // The box recorder captures this fixture, so it is removed first. The page frame is destroyed
    // here while the main window still exists, since that goes with the fixture's members later.
    void TearDown() override
    {
        SetFrameMessageBox(nullptr);
        GetPublicData()->m_dwOptionLow = savedOptions;
        FormulaCalcOptions() = savedCalc;
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
    }
    // Opens a new page with the given view class and makes it the target of Command. A second call
    // moves the frame pointer to the new page. The result is null when the active frame or its
    // view is not of the wanted C++ type, so callers assert it.
    CViewCutPage* Open(CRuntimeClass* viewClass)
    {
        ProcessTemplate(RUNTIME_CLASS(CChildFrame), viewClass)->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
        auto* view = frame ? dynamic_cast<CViewCutPage*>(frame->GetActiveBaseView()) : nullptr;
        // A chart page: the items of the chart commands are enabled, and a
        // disabled item's command never runs.
        if (view)
            view->SetPaneKind(4);
        return view;
    }
    // Sent and not posted, so the effects can be checked on the next line. An lParam of 0 marks
    // the command as coming from a menu and not from a control.
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }
    static std::vector<Received> Keys(const CViewCutPage* view)
    {
        std::vector<Received> keys;
        for (const Received& r : view->received)
            if (r.message == WM_KEYDOWN)
                keys.push_back(r);
        return keys;
    }
    static std::vector<WPARAM> Commands(const CViewCutPage* view)
    {
        std::vector<WPARAM> ids;
        for (const Received& r : view->received)
            if (r.message == WM_COMMAND)
                ids.push_back(r.wParam);
        return ids;
    }

    // Declared first and therefore destroyed last, after the other members.
    MainFrameScope main;
    CQKChildFrame* frame = nullptr;
    std::vector<std::string> boxes;
    uint32_t savedOptions = 0;
    uint32_t savedCalc = 0;
};

// Of the six ids sent first, 30005 and 30322 have the route that does nothing, so four commands
// arrive, in the order sent. 30222 has the view route as well but is disabled for pane kind 4,
// which shows that the item state is asked before the route is taken.
TEST_F(FunctionCommandTest, IdsWithoutAnOwnCaseReachACutPageOnly)
{
    CViewCutPage* view = Open(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(view);
    for (UINT id : {30220u, 30248u, 30284u, 30504u, 30005u, 30322u})
        Command(id);
    EXPECT_EQ(Commands(view), (std::vector<WPARAM>{30220, 30248, 30284, 30504}));
    view->received.clear();
    Command(30222);
    EXPECT_TRUE(view->received.empty()) << "disabled on a chart page: the command does not run";

    CViewCutPage* plain = Open(RUNTIME_CLASS(CPlainView));
    ASSERT_TRUE(plain);
    Command(30220);
    EXPECT_TRUE(plain->received.empty()) << "a view of another class gets nothing";
}

TEST_F(FunctionCommandTest, OwnCasesThatAlsoForwardRunTheirActionFirst)
{
    CViewCutPage* view = Open(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(view);
    std::vector<std::string> order;
    // The handler looks at the view's list while it runs: an empty list proves that the forwarding
    // has not happened yet.
    RegisterFunctionCommand(30097, [&](CQKChildFrame&, UINT) {
        order.push_back(view->received.empty() ? "action" : "late action");
    });
    Command(30097);
    RegisterFunctionCommand(30097, nullptr);
    EXPECT_EQ(order, std::vector<std::string>{"action"});
    EXPECT_EQ(Commands(view), std::vector<WPARAM>{30097});
}

TEST_F(FunctionCommandTest, AnOwnCaseNotYetRegisteredDoesNothing)
{
    CViewCutPage* view = Open(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(view);
    for (UINT id : {30020u, 30105u, 30201u, 30859u, 28464u}) {
        // Both assertions are preconditions. Once one of these ids gets an action, it no longer
        // shows the case of a command without one and must be replaced in the list.
        ASSERT_FALSE(IsFunctionCommandRegistered(id));
        ASSERT_FALSE(HasBuiltInFunctionCommand(id));
        Command(id);
    }
    EXPECT_TRUE(view->received.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FunctionCommandTest, ARegisteredHandlerTakesThePlaceOfTheBuiltInAction)
{
    CViewCutPage* view = Open(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(view);
    int calls = 0;
    // Counts a call when the handler is given the very frame the command was sent to, so the
    // wanted 1 checks the argument as well as the call.
    RegisterFunctionCommand(30185, [&](CQKChildFrame& got, UINT) { calls += &got == frame; });
    Command(30185);
    RegisterFunctionCommand(30185, nullptr);
    Command(30185);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(Keys(view).size(), 1u) << "the built-in action is back once the handler is removed";
    EXPECT_EQ(Keys(view)[0].wParam, static_cast<WPARAM>(VK_UP));
}

TEST_F(FunctionCommandTest, TheInformationToolsRunWhatTheirOwnersRegisterOnACutPageOnly)
{
    std::vector<UINT> ran;
    for (UINT id : {28502u, 28509u, 28510u, 28512u})
        RegisterFunctionCommand(id, [&](CQKChildFrame&, UINT got) { ran.push_back(got); });
    // Two information providers to change between: the provider item is offered.
    const CString providers = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
    // Two sections make two providers. The file is written directly, so the call with null
    // section, key and value follows to drop the cached copy of this profile; without it a later
    // read could still see the old contents.
    std::ofstream(ToNativePath(providers.GetString()), std::ios::binary | std::ios::trunc) << "[甲]\na=1\n[乙]\na=2\n";
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, providers);
    ASSERT_TRUE(Open(RUNTIME_CLASS(CPlainView)));
    for (UINT id : {28502u, 28509u, 28510u, 28512u})
        Command(id);
    EXPECT_TRUE(ran.empty()) << "no cut page, no tool";
    // The plain page goes first, so that the cut page opened next is the one page left.
    frame->DestroyWindow();
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    // 28511 lies between registered ids but has no handler here, so the recorded list has four
    // entries for five commands.
    for (UINT id : {28502u, 28509u, 28510u, 28512u, 28511u})
        Command(id);
    EXPECT_EQ(ran, (std::vector<UINT>{28502, 28509, 28510, 28512})) << "28511 is nothing";
    for (UINT id : {28502u, 28509u, 28510u, 28512u})
        RegisterFunctionCommand(id, nullptr);
    // The profile file is removed and its cached copy dropped again, so later tests do not find
    // these two providers.
    std::filesystem::remove(ToNativePath(providers.GetString()));
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, providers);
}

// Each row gives the message, its two parameters and the generated-input flag wanted during the
// send. 30225 and 30260 both send VK_RETURN and differ in the flag alone, 0 against 1, and 30224
// adds the lParam 0x1000 to F10.
TEST_F(FunctionCommandTest, KeyCommandsSendTheirKeys)
{
    CViewCutPage* view = Open(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(view);
    const std::vector<std::pair<UINT, Received>> cases{
        {30185, {WM_KEYDOWN, VK_UP, 0, 0}},      {30186, {WM_KEYDOWN, VK_DOWN, 0, 0}},
        {30187, {WM_KEYDOWN, VK_LEFT, 0, 0}},    {30188, {WM_KEYDOWN, VK_RIGHT, 0, 0}},
        {30189, {WM_KEYDOWN, VK_PRIOR, 0, 0}},   {30190, {WM_KEYDOWN, VK_NEXT, 0, 0}},
        {30073, {WM_KEYDOWN, VK_DELETE, 0, 0}},  {30092, {WM_KEYDOWN, VK_DELETE, 0, 0}},
        {30224, {WM_KEYDOWN, VK_F10, 0x1000, 0}}, {30225, {WM_KEYDOWN, VK_RETURN, 0, 0}},
        {30260, {WM_KEYDOWN, VK_RETURN, 0, 1}},  {30191, {WM_USER + 101, 0x8000, 0, 0}},
    };
    for (const auto& [id, want] : cases) {
        view->received.clear();
        Command(id);
        // Exactly one message must arrive: a forwarded WM_COMMAND would be recorded too and make
        // the count 2.
        ASSERT_EQ(view->received.size(), 1u) << id;
        const Received& got = view->received[0];
        EXPECT_EQ(got.message, want.message) << id;
        EXPECT_EQ(got.wParam, want.wParam) << id;
        EXPECT_EQ(got.lParam, want.lParam) << id;
        EXPECT_EQ(got.generated, want.generated) << id << ": generated-input flag during the send";
    }
    EXPECT_EQ(GeneratedInputFlag(), 0) << "reset once the send returned";
    // These last three commands do not end in a key: 30219 calls the view's restore method, 30199
    // arrives as WM_COMMAND, and 30275 goes through ExecutePageCommand.
    Command(30219);
    EXPECT_EQ(view->restored, 1) << "back on a cut page returns to its previous entry";
    view->received.clear();
    Command(30199);
    EXPECT_EQ(Commands(view), std::vector<WPARAM>{30199}) << "the broker names are the view's own command";
    Command(30275);
    EXPECT_EQ(view->pageCommands, std::vector<UINT>{30275}) << "interval statistics on the current pane";
}

TEST_F(FunctionCommandTest, TheMainWindowsMenuCommandsReachTheActivePage)
{
    CViewCutPage* view = Open(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(view);
    // Goes to the main window and not to the page frame as Command does, so the main frame has to
    // route it to its active child before the key can appear.
    main->SendMessage(WM_COMMAND, 30185, 0);
    ASSERT_EQ(Keys(view).size(), 1u);
    EXPECT_EQ(Keys(view)[0].wParam, static_cast<WPARAM>(VK_UP));
}

struct SeenRequest {
    int type;
    std::string text;
    bool withData;
    int argument;
    bool withOwner;
};
// The replaced library entries are lambdas without captures and cannot reach a test's locals, so
// they leave their records here. The list outlives a test, so it is cleared before each use.
std::vector<SeenRequest>& SeenRequests()
{
    static std::vector<SeenRequest> seen;
    return seen;
}

TEST_F(FunctionCommandTest, FormulaCommandsAskTheLibraryForTheirWindows)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    CFormulaLibrary& library = CFormulaLibrary::Get();
    ASSERT_TRUE(library.IsBound()) << "libformgate.so is built next to the test";
    const auto saved = library.openExpress;
    // The caption is copied during the call, so the record does not depend on the request
    // afterwards. A request without a caption is recorded as an empty string.
    library.openExpress = [](int, ExpressRequest* request) -> LRESULT {
        const auto* text = request->text.Caption();
        SeenRequests().push_back({request->type, text ? static_cast<const char*>(*text) : "", static_cast<bool>(request->data),
                                  request->argument, request->owner != 0});
        return 0;
    };
    CPtrArray range;
    SharedStockRange() = &range;
    SeenRequests().clear();
    // The ids are in the order of the wanted rows: 30072 gives the first row, type 0x0701 with a
    // caption and an owner but no data, and 30086 the last, type 0x0950 with data but no owner.
    for (UINT id : {30072u, 30108u, 30096u, 30074u, 30076u, 30077u, 30078u, 30086u})
        Command(id);
    // The library object is shared by the whole process, so the real entry returns before the
    // checks.
    library.openExpress = saved;
    SharedStockRange() = nullptr;

    const std::vector<std::tuple<int, std::string, bool, int, bool>> want{
        {0x0701, "请选择技术指标", false, 0, true}, {0x0711, "请选择财务指标", false, 0x10000000, true},
        {0x0D00, "", false, 0, false},            {0x0900, "", true, 0, true},
        {0x0920, "", true, 0, true},              {0x0930, "", true, 0, true},
        {0x0980, "", true, 0, true},              {0x0950, "", true, 0, false},
    };
    ASSERT_EQ(SeenRequests().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const SeenRequest& r = SeenRequests()[i];
        EXPECT_EQ(std::make_tuple(r.type, r.text, r.withData, r.argument, r.withOwner), want[i]) << i;
    }
}

// What views and dialogs ask of the frame through its express entry: the
// display options, a command without a record, and a formula's windows.
TEST_F(FunctionCommandTest, TheExpressEntryRunsDisplayOptionsCommandsAndFormulaWindows)
{
    CViewCutPage* view = Open(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(view);
    CPublicData* data = GetPublicData();
    // The entry's second argument is a pointer, but the display option command reads it as a small
    // number, so the value is packed into the pointer and never followed.
    const auto option = [](int value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); };

    for (const auto& [value, bit] : {std::pair{57, 0x800000u}, {58, 0x1000000u}, {59, 0x2000000u}}) {
        // All three style bits are set first, 0x800000, 0x1000000 and 0x2000000 together being
        // 0x3800000. The check then passes only if the chosen bit stays and the other two are
        // cleared.
        data->m_dwOptionLow |= 0x3800000;
        EXPECT_EQ(frame->OpenFormulaExpress(30068, option(value)), 1);
        EXPECT_EQ(data->m_dwOptionLow & 0x3800000, bit) << value << ": one cost style at a time";
    }
    int dialogs = 0;
    CQKChildFrame::SetCostSettingsDialog([&dialogs] { ++dialogs; });
    // The loop above ended with value 59, so the style bit is 0x2000000 and option 27 opens the
    // dialog. With the bit forced to 0x800000 the same call still returns 1 but opens nothing,
    // which leaves the count at 1.
    EXPECT_EQ(frame->OpenFormulaExpress(30068, option(27)), 1);
    data->m_dwOptionLow = (data->m_dwOptionLow & ~0x3800000u) | 0x800000u;
    EXPECT_EQ(frame->OpenFormulaExpress(30068, option(27)), 1);
    CQKChildFrame::SetCostSettingsDialog(nullptr);
    EXPECT_EQ(dialogs, 1) << "the first cost style keeps its settings: no dialog then";

    EXPECT_EQ(frame->OpenFormulaExpress(3344, option(1)), 0);
    // An answer's after-close data goes to the page's local store; without
    // a record nothing does, and neither runs as a command.
    uint8_t answer[80] = {};
    EXPECT_EQ(frame->OpenFormulaExpress(3089, answer), 1);
    EXPECT_EQ(frame->OpenFormulaExpress(3089, nullptr), 0);
    EXPECT_EQ(frame->OpenFormulaExpress(30220, nullptr), 0);
    EXPECT_EQ(Commands(view), std::vector<WPARAM>{30220}) << "a command without a record runs as the frame's";

    // One formula the library is asked about; a name with the lost-formula
    // mark finds it too and is corrected.
    CSymbolMap* savedTable = data->m_pFormulaTable;
    // A table with a single formula takes the place of the program's own. The formula gets its
    // name and type before its key is asked for, and the records below look it up by the same name
    // and type 1.
    auto* table = new CSymbolMap;
    auto* formula = new CExpression;
    formula->SetName("MACD");
    formula->SetType(1);
    auto* entry = new CExpValue;
    entry->SetData(formula);
    table->AddFormula(formula->GetKey(), entry);
    data->m_pFormulaTable = table;
    CFormulaLibrary& library = CFormulaLibrary::Get();
    const auto saved = library.openExpress;
    library.openExpress = [](int, ExpressRequest* request) -> LRESULT {
        const auto* text = request->text.Caption();
        SeenRequests().push_back({request->type, text ? static_cast<const char*>(*text) : "", static_cast<bool>(request->data),
                                  request->argument, request->owner != 0});
        return 0;
    };
    SeenRequests().clear();
    std::vector<int> results;
    for (int command : {28720, 28721, 28723, 28735, 28719, 28722, 28724}) {
        // Built anew for each command, because the call corrects the name in place; a reused
        // record would carry the mark on its first turn alone.
        FormulaExpressRecord record{"MACD-公式未定义", 1};
        results.push_back(frame->OpenFormulaExpress(command, &record));
        EXPECT_EQ(record.name, "MACD") << command;
    }
    FormulaExpressRecord unknown{"NOSUCH", 1};
    results.push_back(frame->OpenFormulaExpress(28720, &unknown));
    library.openExpress = saved;
    data->m_pFormulaTable = savedTable;
    // The program's table is back in place before this one is deleted, so the public data never
    // points at freed memory.
    CSymbolMap::DeleteAll(table, true);

    // Eight calls give five answers of 1 but just four library requests, so an answer of 1 does
    // not by itself mean that a window was asked for. The unknown name is the last 0.
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0}));
    const std::vector<std::pair<int, std::string>> want{{0x200, ""}, {0x300, ""}, {0x100, "MACD"}, {0xF00, ""}};
    ASSERT_EQ(SeenRequests().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(std::make_pair(SeenRequests()[i].type, SeenRequests()[i].text), want[i]) << i;
        EXPECT_TRUE(SeenRequests()[i].withData) << "the formula goes with the request";
    }
}

// The library writes the address of its open screening window through the
// request's data; the frame must hand it the screening-window slot (which the
// progress and result notices read), never the shared stock range.
TEST_F(FunctionCommandTest, ScreeningCommandsLetTheLibraryRecordItsWindow)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    CFormulaLibrary& library = CFormulaLibrary::Get();
    ASSERT_TRUE(library.IsBound());
    // Both are static because the replaced entry captures nothing and has to reach them. The
    // window is never created; its address is all that is compared.
    static CWnd screening;
    static std::vector<CWnd**> slots;
    slots.clear();
    const auto saved = library.openExpress;
    library.openExpress = [](int, ExpressRequest* request) -> LRESULT {
        slots.push_back(request->data.WindowSlot());
        // Plays the library's part for type 0x0900 by writing a window through the slot. The other
        // four requests have their slot recorded but nothing written.
        if (request->type == 0x0900 && request->data.WindowSlot())
            *request->data.WindowSlot() = &screening;
        return 0;
    };
    CPtrArray range;
    int stock = 600000;
    // One known entry in the range makes a wrong write visible: the size and the pointer are
    // compared after the commands.
    range.Add(&stock);
    SharedStockRange() = &range;
    ScreeningWindow() = nullptr;
    for (UINT id : {30074u, 30075u, 30076u, 30077u, 30078u})
        Command(id);
    library.openExpress = saved;
    SharedStockRange() = nullptr;

    ASSERT_EQ(slots.size(), 5u);
    // Compares addresses, so it holds whatever the slot contains at the time.
    for (CWnd** slot : slots)
        EXPECT_EQ(slot, &ScreeningWindow());
    EXPECT_EQ(ScreeningWindow(), &screening) << "the notices find the library's window";
    ASSERT_EQ(range.GetSize(), 1) << "the stock range is left as it was";
    EXPECT_EQ(range[0], &stock);
    // Cleared again, since the slot would otherwise keep the test's window for whoever reads it
    // next.
    ScreeningWindow() = nullptr;
}

TEST_F(FunctionCommandTest, ChartPeriodsAreGeneratedF8KeysWithThePeriodAndTheMarker)
{
    CViewCutPage* view = Open(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(view);
    // The period is the id less 30053, so 30059 gives 6. It goes into the high word of lParam and
    // the marker into the low one: period 6 gives 0x60000 plus the marker, whose mask keeps it
    // from spilling into the period.
    const std::vector<std::pair<UINT, LPARAM>> cases{{30054, 1}, {30059, 6}, {30061, 8}, {30062, 9}, {30063, 10}};
    for (const auto& [id, period] : cases) {
        view->received.clear();
        Command(id);
        ASSERT_EQ(Keys(view).size(), 1u) << id;
        EXPECT_EQ(Keys(view)[0].wParam, static_cast<WPARAM>(VK_F8));
        EXPECT_EQ(Keys(view)[0].lParam, (period << 16) | static_cast<LPARAM>(RWM_PYM_PARENT_MSG & 0xFFFF)) << id;
    }
}

TEST_F(FunctionCommandTest, ExRightsSwitchForwardOnAndOffAndCycle)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    CPublicData* data = GetPublicData();
    // Both display bits and the calculation options start cleared, because the commands switch
    // relative to the present state. After each step the two must agree, as charts and formulas
    // would otherwise follow different settings.
    data->ClearStyleFlags(DISPLAY_EXRIGHTS_AUTO | DISPLAY_EXRIGHTS_BACKWARD, 0);
    FormulaCalcOptions() = 0;

    Command(30135);
    EXPECT_TRUE(data->TestOption(DISPLAY_EXRIGHTS_AUTO));
    EXPECT_FALSE(data->TestOption(DISPLAY_EXRIGHTS_BACKWARD));
    EXPECT_EQ(FormulaCalcOptions(), CALC_EXRIGHTS_FORWARD);
    Command(30135);  // pressed again: off, through 30138
    EXPECT_FALSE(data->TestOption(DISPLAY_EXRIGHTS_AUTO));
    EXPECT_EQ(FormulaCalcOptions(), 0u);

    // The cycle: none -> forward -> backward -> none.
    Command(30139);
    EXPECT_EQ(FormulaCalcOptions(), CALC_EXRIGHTS_FORWARD);
    Command(30139);
    EXPECT_EQ(FormulaCalcOptions(), CALC_EXRIGHTS_BACKWARD);
    EXPECT_TRUE(data->TestOption(DISPLAY_EXRIGHTS_BACKWARD));
    Command(30139);
    EXPECT_EQ(FormulaCalcOptions(), 0u);
    EXPECT_FALSE(data->TestOption(DISPLAY_EXRIGHTS_AUTO | DISPLAY_EXRIGHTS_BACKWARD));
}

TEST_F(FunctionCommandTest, DisplayOptionsToggle)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    CPublicData* data = GetPublicData();
    // The starting value is not forced here, so the test compares with whatever it was: one
    // command must change it and the second must bring it back.
    const BOOL before = data->TestOption(DISPLAY_VIEW_OPTION);
    Command(30011);
    EXPECT_NE(data->TestOption(DISPLAY_VIEW_OPTION), before);
    Command(30011);
    EXPECT_EQ(data->TestOption(DISPLAY_VIEW_OPTION), before);

    data->ClearStyleFlags(DISPLAY_RIGHT_INFO_BAR | DISPLAY_RIGHT_INFO_COPY, 0);
    Command(30184);
    EXPECT_TRUE(data->TestOption(DISPLAY_RIGHT_INFO_BAR));
    EXPECT_TRUE(data->TestOption(DISPLAY_RIGHT_INFO_COPY)) << "the copy bit follows";
    Command(30184);
    EXPECT_FALSE(data->TestOption(DISPLAY_RIGHT_INFO_BAR | DISPLAY_RIGHT_INFO_COPY));
}

TEST_F(FunctionCommandTest, ThePageTabCommandFlipsTheStylesTabFlagAndKeepsItsSecondBit)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    CPublicData* data = GetPublicData();
    const uint8_t saved = data->m_byShowWindowTab;
    // Binary 11: the command flips the lowest bit, giving 2 and then 3 again, and the second bit
    // stays set throughout. The fixture does not save this byte, so the test puts it back itself.
    data->m_byShowWindowTab = 3;
    Command(30012);
    const uint8_t once = data->m_byShowWindowTab;
    Command(30012);
    const uint8_t twice = data->m_byShowWindowTab;
    data->SetShowWindowTab(saved);
    EXPECT_EQ(once, 2);
    EXPECT_EQ(twice, 3);
}

TEST_F(FunctionCommandTest, ReinitialisingWithoutAConnectionKeepsTheInitialisationData)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    const std::filesystem::path folder = ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_INIT_DAT)));
    std::filesystem::create_directories(folder);
    const std::filesystem::path marker = folder / "reinit-marker.dat";
    // The marker stands for the initialisation data: a command that emptied the folder without
    // being able to fill it again would remove this file.
    std::ofstream(marker) << "kept";
    Command(30104);
    EXPECT_TRUE(std::filesystem::exists(marker)) << "nothing could fetch the tables again";
    std::filesystem::remove(marker);
}

TEST_F(FunctionCommandTest, FullScreenTwiceReturnsTheMainWindowToItsOverlappedStyle)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    GetPublicData()->ClearStyleFlags(DISPLAY_FULL_SCREEN, 0);
    Command(30206);
    EXPECT_TRUE(GetPublicData()->TestOption(DISPLAY_FULL_SCREEN));
    // The mask keeps the high word, where the general window styles are, and drops the visible and
    // maximised bits, which depend on how the window is shown and not on the style the command
    // sets.
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLong(main->m_hWnd, GWL_STYLE)) & 0xFFFF0000u & ~WS_VISIBLE & ~WS_MAXIMIZE,
              FULL_SCREEN_STYLE);
    ASSERT_EQ(boxes.size(), 1u) << "the user is told how to come back";
    Command(30206);
    EXPECT_FALSE(GetPublicData()->TestOption(DISPLAY_FULL_SCREEN));
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLong(main->m_hWnd, GWL_STYLE)) & 0xFFFF0000u & ~WS_VISIBLE & ~WS_MAXIMIZE,
              NORMAL_WINDOW_STYLE);
    EXPECT_TRUE(main->IsZoomed());
    EXPECT_EQ(boxes.size(), 1u) << "leaving full screen asks nothing";
}

// --- restoring the default schemes ---------------------------------------------------

class RestoreSchemesTest : public ::testing::Test {
protected:
    // The test's name is part of the folder name, so the tests of this fixture do not share files,
    // and anything left from an earlier run is removed before the folder is made.
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("tm-schemes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it.
    void Write(const char* name, const std::string& text) { std::ofstream(folder / name) << text; }
    // A file that cannot be opened reads as an empty string, which differs from all the texts the
    // tests write.
    std::string Read(const char* name)
    {
        std::ifstream in(folder / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path folder;
};

TEST_F(RestoreSchemesTest, BothBackupsCopiedOverTheSchemes)
{
    Write("ColorTempl.cfg", "user colours");
    Write("ColorTempl.cfg.bak", "default colours");
    Write("FontTempl.cfg", "user fonts");
    Write("FontTempl.cfg.bak", "default fonts");
    EXPECT_TRUE(RestoreDefaultSchemes(folder.string().c_str()));
    EXPECT_EQ(Read("ColorTempl.cfg"), "default colours");
    EXPECT_EQ(Read("FontTempl.cfg"), "default fonts");
}

// The restore is not all or nothing: the colours are still copied although the font backup is
// missing, and the return value alone reports the failure.
TEST_F(RestoreSchemesTest, AMissingBackupIsAFailureAndLeavesItsSchemeAlone)
{
    Write("ColorTempl.cfg", "user colours");
    Write("ColorTempl.cfg.bak", "default colours");
    Write("FontTempl.cfg", "user fonts");
    EXPECT_FALSE(RestoreDefaultSchemes(folder.string().c_str()));
    EXPECT_EQ(Read("ColorTempl.cfg"), "default colours");
    EXPECT_EQ(Read("FontTempl.cfg"), "user fonts");
}

// --- the items' state ------------------------------------------------------------------

struct ItemState : CCmdUI {
    // -1 means that the update rule never called the setter, which the tests tell apart from 0, an
    // item explicitly disabled or unchecked.
    int enabled = -1;
    int checked = -1;
    int radio = -1;
    std::string text;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int check) override { checked = check; }
    void SetRadio(BOOL on) override { radio = on ? 1 : 0; }
    void SetText(LPCSTR value) override { text = value ? value : ""; }
};

class CommandStateTest : public FunctionCommandTest {
protected:
    // Asks the frame for one item's state as a menu would. FALSE stops DoUpdate from disabling an
    // item that has no handler, so the fields show what a rule did and nothing else.
    ItemState Update(UINT id)
    {
        ItemState state;
        state.m_nID = id;
        state.DoUpdate(frame, FALSE);
        return state;
    }
};

// 30138, 30135 and 30136 act as a group for none, forward and backward: switching one on must
// uncheck the others. The texts are compared whole, including the tab that separates the shortcut
// from the label.
TEST_F(CommandStateTest, ChecksAndTextsFollowTheStateTheCommandsSwitch)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    CPublicData* data = GetPublicData();
    data->ClearStyleFlags(DISPLAY_EXRIGHTS_AUTO | DISPLAY_EXRIGHTS_BACKWARD | DISPLAY_FULL_SCREEN, 0);
    EXPECT_EQ(Update(30138).checked, 1);
    EXPECT_EQ(Update(30135).checked, 0);
    Command(30135);
    EXPECT_EQ(Update(30135).checked, 1);
    EXPECT_EQ(Update(30136).checked, 0);
    EXPECT_EQ(Update(30138).checked, 0);
    Command(30136);
    EXPECT_EQ(Update(30135).checked, 0);
    EXPECT_EQ(Update(30136).checked, 1);

    EXPECT_EQ(Update(30206).text, "全屏显示\tALT+ENTER");
    data->SetStyleFlags(DISPLAY_FULL_SCREEN, 0);
    EXPECT_EQ(Update(30206).text, "关闭全屏显示\tALT+ENTER");
    data->ClearStyleFlags(DISPLAY_RIGHT_INFO_BAR, 0);
    EXPECT_EQ(Update(30184).text, "显示右边信息栏");
}

TEST_F(CommandStateTest, ItemsFollowThePagesKindAndPeriod)
{
    CViewCutPage* view = Open(RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(view);
    // Period 6 belongs to 30059, the same numbering the chart period keys use, so that item
    // carries the radio mark and 30054 does not.
    view->SetPeriod(6);
    EXPECT_EQ(Update(30059).radio, 1);
    EXPECT_EQ(Update(30054).radio, 0);

    struct Case {
        int kind;
        UINT id;
        int enabled;
    };
    // Most ids appear with a kind that enables them and one that does not, such as 30280 on kinds
    // 9 and 10. 30222 runs the other way round from 30011: disabled on 4 and enabled on 3.
    const std::vector<Case> cases{
        {4, 30011, 1}, {3, 30011, 0}, {5, 30292, 1}, {3, 30320, 0}, {4, 30281, 1},
        {6, 30281, 0}, {15, 30150, 1}, {5, 30150, 0}, {9, 30280, 1}, {10, 30280, 0},
        {4, 30222, 0}, {3, 30222, 1}, {4, 30248, 1}, {5, 30248, 0},
    };
    for (const Case& c : cases) {
        view->SetPaneKind(c.kind);
        EXPECT_EQ(Update(c.id).enabled, c.enabled) << c.id << " on kind " << c.kind;
    }
}

TEST_F(CommandStateTest, TheStatusBarCommandShowsAndHidesTheMainFramesBar)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    CStatusBar bar;
    // The bar is created as a child of the main frame under MAIN_STATUS_BAR_ID, the id that ties
    // it to the command.
    ASSERT_TRUE(bar.Create(main.get(), WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, MAIN_STATUS_BAR_ID));
    main->RecalcLayout();
    ASSERT_TRUE(bar.IsWindowVisible());
    EXPECT_EQ(Update(30009).checked, 1);
    Command(30009);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_EQ(Update(30009).checked, 0);
    Command(30009);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_EQ(Update(30006).checked, -1) << "no main tool bar: its item is left alone";
    // Destroyed while both the main window and this local object are still alive.
    bar.DestroyWindow();
}

// The floating drawing-tool bar belongs to the main frame: the command
// toggles it and the item is checked while it shows; before the bar exists
// the item keeps no check, and without the shell's hooks nothing happens.
TEST_F(CommandStateTest, TheDrawingToolBarCommandTogglesTheMainFramesFloatingBar)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    Command(30007);  // no hooks: nothing
    EXPECT_EQ(Update(30007).checked, -1);
    int shown = -1;  // the bar is made on first use
    // The first hook toggles and the second reports the state. Starting from -1, the first command
    // gives 1 and the next gives 0; while the state is -1 the item's check is not touched.
    SetDrawingToolBarHooks({[&] { shown = shown == 1 ? 0 : 1; }, [&] { return shown; }});
    EXPECT_EQ(Update(30007).checked, -1);
    Command(30007);
    EXPECT_EQ(Update(30007).checked, 1);
    Command(30007);
    EXPECT_EQ(Update(30007).checked, 0);
    // Empty hooks replace those that refer to the local variable before it goes out of scope.
    SetDrawingToolBarHooks({});
}

TEST_F(CommandStateTest, DisconnectIsOfferedOnlyWhileAChannelIsConnected)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    bool connected = false;
    // The query reads the local flag each time an item is updated, so changing the flag is enough
    // to change the answer. It is removed at the end because it refers to that local.
    SetConnectedQuery([&] { return connected; });
    EXPECT_EQ(Update(30215).enabled, 0);
    connected = true;
    EXPECT_EQ(Update(30215).enabled, 1);
    SetConnectedQuery(nullptr);
}

TEST_F(CommandStateTest, ARegisteredRuleTakesThePlaceOfTheFramesOwn)
{
    ASSERT_TRUE(Open(RUNTIME_CLASS(CViewCutPage)));
    RegisterFunctionCommandUpdate(30022, [](CQKChildFrame&, CCmdUI* ui) { ui->SetCheck(1); });
    EXPECT_EQ(Update(30022).checked, 1);
    RegisterFunctionCommandUpdate(30022, nullptr);
    // Back at -1: without the registered rule the frame leaves this item's check alone, so the 1
    // above came from the rule.
    EXPECT_EQ(Update(30022).checked, -1);
}

}  // namespace
