/*
 * Drives CQKView through stubbed surroundings and checks what a stock switch, a pane request, a
 * step back in the history or an archive round trip leaves behind. The stub contexts stand in for
 * the main context, RecordingView logs the order of the switch hooks, and PaneStub keeps what the
 * view tells a pane. Market tables, pane creators, the default context and the two info hooks
 * outlive a single test, so a test that installs one has to take it out again before its locals
 * die.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/MainContext.h"
#include "draw/base/QKBase.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "tests/draw/base/MarketFixture.h"

namespace {

class StubContext : public CMainContext {
public:
    CQKView* GetDefaultView() override { return nullptr; }
    void RefreshContext(int, int) override { ++refreshes; }
    int refreshes = 0;
};

// A view that records the hooks of the stock switch.
class RecordingView : public CQKView {
public:
    void BeforeChangeStock(PageStockRecord*, int, int, int) override { calls.push_back("before"); }
    void OnContextChanged(PageStockRecord*) override { calls.push_back("context"); }
    void PrepareSwitch() override { calls.push_back("prepare"); }
    void AfterChangeStock(int) override { calls.push_back("after"); }
    // Accepts whatever record it is given, so no outcome in these tests depends on the view
    // turning one down.
    BOOL AcceptsRecord(const PageStockRecord*) override { return TRUE; }
    // Compared as a whole list, so a missing, repeated or reordered hook fails the test.
    std::vector<std::string> calls;
};

// Takes a pane creator out again when the test ends, however it ends.
struct CreatorGuard {
    explicit CreatorGuard(PaneClass c) : cls(c) {}
    // The creators registered below capture a local counter by reference. The destructor also runs
    // when a failed ASSERT returns early, so no creator is left holding a dead counter.
    ~CreatorGuard() { RegisterPaneCreator(cls, nullptr); }
    PaneClass cls;
};

// The default stock is 600000 in market 0x1101, which several tests also install in the market
// table.
PageStockRecord Record(int kind, uint16_t market = 0x1101, const char* code = "600000")
{
    PageStockRecord r;
    r.m_nPageKind = kind;
    r.m_code.Set(market, code);
    return r;
}

TEST(QKViewTest, PeriodRing)
{
    CQKView view;
    // Periods 1 to 9 form a ring: 9 steps on to 1, and 1 steps back to 9. A period outside the
    // ring, such as 0 or 12, gives 6 in both directions.
    struct Case {
        int period;
        int next;
        int prev;
    } cases[] = {{1, 2, 9}, {2, 3, 1}, {5, 6, 4}, {6, 7, 5}, {7, 8, 6}, {8, 9, 7}, {9, 1, 8}, {0, 6, 6}, {12, 6, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        EXPECT_EQ(view.NextPeriod(c.period), c.next);
        EXPECT_EQ(view.PrevPeriod(c.period), c.prev);
    }
    view.SetPeriod(5);
    EXPECT_EQ(view.GetPeriod(), 5);
    EXPECT_EQ(view.NextPeriod(), 6);
    // Without style 2 the high word is 3. Once the style is set, SetPeriod(7) has to rewrite both
    // words: 1 in the high one and the period in the low one give 0x10007.
    EXPECT_EQ(static_cast<uint32_t>(view.m_context.m_nParam) >> 16, 3u);
    view.AddViewStyle(2);
    view.SetPeriod(7);
    EXPECT_EQ(static_cast<uint32_t>(view.m_context.m_nParam), 0x10007u) << "a small view keeps 1 in the high word";
}

TEST(QKViewTest, PaneKindOfPageKinds)
{
    CQKView view;
    // While no pane kind has been set, it follows from the record's page kind: page 105 gives 4
    // and page 96 gives 3. Pages 140, 24 and 7 give 0.
    struct Case {
        int page;
        int pane;
    } cases[] = {{140, 0}, {18, 9}, {24, 0}, {16, 6}, {21, 7}, {36, 5}, {96, 3}, {105, 4}, {114, 15}, {116, 17}, {7, 0}};
    for (const auto& c : cases) {
        PageStockRecord r = Record(c.page);
        EXPECT_EQ(view.GetPaneKind(&r), c.pane) << "page kind " << c.page;
    }
    view.SetPaneKind(8);
    // With a null record the answer is the kind stored by SetPaneKind.
    EXPECT_EQ(view.GetPaneKind(nullptr), 8);
    EXPECT_TRUE(view.IsPaneKind(8));
}

TEST(QKViewTest, ChangeStockWithoutContextOrStockChangesNothing)
{
    RecordingView view;
    // Differs from the requested stock, so even a partly applied switch would show up in the byte
    // comparison at the end.
    PageStockRecord before = Record(105, 0x1101, "000001");
    view.SetContextBlock(&before);
    PageStockRecord r = Record(105, 0x1101, "999999");
    EXPECT_EQ(view.ChangeStock(&r, 1, 1, 0, 0), 0) << "no context object";

    StubContext context;
    view.SetContextObject(&context);
    EXPECT_EQ(view.ChangeStock(&r, 1, 1, 0, 0), 0) << "stock in neither table";
    EXPECT_EQ(std::memcmp(view.GetContextBlock(), &before, sizeof(before)), 0);
}

TEST(QKViewTest, ChangeStockRunsTheHooksAndStopsOnUnknownKinds)
{
    RecordingView view;
    StubContext context;
    view.SetContextObject(&context);

    // This test has installed no market yet and passes 0 as second argument; the switch still runs
    // to its end and returns 1.
    PageStockRecord quiet = Record(35);
    EXPECT_EQ(view.ChangeStock(&quiet, 0, 1, 0, 0), 1);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"before", "context", "prepare", "after"}));
    EXPECT_EQ(context.refreshes, 1);
    EXPECT_EQ(view.GetContextBlock()->m_nPageKind, 35);
    // Page kind 35 leaves the view without a current pane, although the switch succeeded.
    EXPECT_EQ(view.GetCurrentPane(), nullptr);
    EXPECT_EQ(view.GetLastApplied().m_nPageKind, 35);

    // A kind outside the table ends the switch after the hooks.
    draw_test::InstallShanghai({{0x1101, "600000"}, {0x1100, "000001"}});
    // Emptied so that the next comparison sees the hooks of the second switch alone.
    view.calls.clear();
    PageStockRecord odd = Record(300);
    EXPECT_EQ(view.ChangeStock(&odd, 1, 0, 0, 0), 0);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"before", "context", "prepare"}));
    // The failed switch is not rolled back: the context block already holds kind 300 when 0 is
    // returned.
    EXPECT_EQ(view.GetContextBlock()->m_nPageKind, 300);
    FreeAllMarkets();
}

TEST(QKViewTest, ChangeStockPicksTheDailyPageByStockKind)
{
    draw_test::InstallShanghai({{0x1101, "600000"}, {0x1100, "000001"}});
    // Pages 105 and 36 are swapped to suit the stock: 105 asked for an index in market 0x1100 ends
    // as 36, and 36 asked for a stock in 0x1101 ends as 105. Pages 96 and 116 are kept as asked.
    struct Case {
        const char* label;
        int kind;
        uint16_t market;
        const char* code;
        int expected;
    } cases[] = {
        {"index asked as stock daily", 105, 0x1100, "000001", 36},
        {"stock asked as index daily", 36, 0x1101, "600000", 105},
        {"stock stays on its minute page", 96, 0x1101, "600000", 96},
        {"Gann page stays", 116, 0x1100, "000001", 116},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh view for each case, so a page kind left by the previous case cannot pass for the
        // result.
        RecordingView view;
        StubContext context;
        view.SetContextObject(&context);
        PageStockRecord r = Record(c.kind, c.market, c.code);
        view.ChangeStock(&r, 1, 0, 0, 0);
        EXPECT_EQ(view.GetContextBlock()->m_nPageKind, c.expected);
    }
    FreeAllMarkets();
}

TEST(QKViewTest, StockListStepsWrapAround)
{
    CQKView view;
    CStockInfo a, b, c;
    a.m_code.Set(0x1101, "600000");
    b.m_code.Set(0x1101, "600004");
    c.m_code.Set(0x1101, "600009");
    CPtrArray source;
    source.Add(&a);
    source.Add(&b);
    source.Add(&c);
    PageStockRecord r = Record(105, 0x1101, "600009");
    // The result is the position of the record's stock in the list: 600009 is the third entry,
    // hence 2.
    EXPECT_EQ(view.SetStockList(&r, &source, -1), 2);
    EXPECT_EQ(view.StepStockList(&r, TRUE), &a) << "forward from the last is the first";
    // Each step starts where the last one ended: from 2 forward to 0, back over the start to 2,
    // then back to 1.
    EXPECT_EQ(view.StepStockList(&r, FALSE), &c);
    EXPECT_EQ(view.StepStockList(&r, FALSE), &b);
    // A null record gives 0, although 1 is passed as third argument.
    EXPECT_EQ(view.SetStockList(nullptr, &source, 1), 0);
}

TEST(QKViewTest, ObjectsAreRegisteredOnce)
{
    CQKView view;
    // The objects live on the stack, so taking them out of the view may only unlink them and must
    // not delete them.
    CQKDrawObj a;
    CQKDrawObj b;
    view.AddObject(&a);
    view.AddObject(&b);
    view.AddObject(&a);
    EXPECT_EQ(view.GetDrawObjList()->GetCount(), 2);
    view.RemoveObject(&a);
    // One removal is enough although the object was added twice, because the second AddObject
    // changed nothing.
    EXPECT_EQ(view.GetDrawObjList()->GetCount(), 1);
    view.RemoveAllObjects();
    EXPECT_TRUE(view.GetDrawObjList()->IsEmpty());
}

TEST(QKViewTest, PaneFactoryReusesTheLivePane)
{
    int made = 0;
    CreatorGuard guard(PaneClass::IndexTrend);
    RegisterPaneCreator(PaneClass::IndexTrend, [&made](const PaneCreateArgs& args) {
        ++made;
        auto* pane = new CQKDrawObj;
        // The creator puts the pane into the object list of the view that asked for it, named by
        // args.view.
        args.view->AddObject(pane);
        return pane;
    });
    CQKView view;
    EXPECT_EQ(view.ShowIndexTrendPane(nullptr), 1);
    CQKDrawObj* first = view.GetCurrentPane();
    ASSERT_NE(first, nullptr);
    // The second request finds the live pane, so the creator is not run again and the count stays
    // at 1.
    EXPECT_EQ(view.ShowIndexTrendPane(nullptr), 1);
    EXPECT_EQ(view.GetCurrentPane(), first);
    EXPECT_EQ(made, 1);
    RegisterPaneCreator(PaneClass::IndexTrend, nullptr);
    EXPECT_EQ(view.ShowIndexADLPane(nullptr), 0) << "no creator: nothing shown";
}

TEST(QKViewTest, SerializeStoresKindModeAndContext)
{
    CQKView view;
    view.SetPaneKind(4);
    view.SetDisplayMode(2);
    PageStockRecord r = Record(105, 0x1201, "000001");
    r.SetName("平安银行");
    r.m_values[11] = 77;
    view.SetContextBlock(&r);
    CMemFile file;
    {
        // The block ends the archive's life before the file is rewound, so its buffer is written
        // out by the time reading starts.
        CArchive ar(&file, CArchive::store);
        view.Serialize(ar);
    }
    file.SeekToBegin();
    // Starts from defaults, so the values checked below can only have come from the file.
    CQKView back;
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    EXPECT_EQ(back.GetPaneKind(nullptr), 4);
    EXPECT_EQ(back.GetDisplayMode(), 2);
    // The byte comparison covers the whole record, including the value 77 put into m_values[11].
    EXPECT_EQ(std::memcmp(back.GetContextBlock(), &r, sizeof(r)), 0);
    EXPECT_STREQ(back.GetContextBlock()->GetName().GetString(), "平安银行");
}

}  // namespace

namespace {

// A visible window as a view that counts its coordinate conversions.
class CountingView : public CQKView {
public:
    // The window measures 200 by 100, so the rectangles used below lie inside it.
    CountingView() { wnd.CreateEx(0, AfxRegisterWndClass(0), "v", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0); }
    ~CountingView() override { wnd.DestroyWindow(); }
    HWND GetSafeHwnd() override { return wnd.GetSafeHwnd(); }
    // Leaves the rectangle as it is; the count alone tells whether the view worked out the area
    // anew.
    void LogicalToDeviceRect(RECT*) override { ++conversions; }
    CWnd wnd;
    int conversions = 0;
};

TEST(QKViewInvalidateTest, SameOldRectangleReusesTheClippedArea)
{
    CountingView view;
    CQKDrawObj a, b;
    a.m_oldRect = RECT{150, 50, 10, 90};  // reversed: normalised first
    // The same area as the first rectangle once that is normalised, {10, 50, 150, 90}. Though it
    // belongs to another object, the second call therefore needs no conversion.
    b.m_oldRect = RECT{10, 50, 150, 90};
    EXPECT_TRUE(view.InvalidateObject(&a));
    EXPECT_EQ(view.conversions, 1);
    EXPECT_TRUE(view.InvalidateObject(&b));
    EXPECT_EQ(view.conversions, 1) << "the area of the previous call is reused";
    b.m_oldRect = RECT{0, 0, 5, 5};
    EXPECT_TRUE(view.InvalidateObject(&b));
    EXPECT_EQ(view.conversions, 2);
    b.AddStyle(QKSTYLE_HIDDEN);
    EXPECT_FALSE(view.InvalidateObject(&b));
    b.m_oldRect = RECT{};
    // The object is visible again, so the next FALSE can only be due to the empty rectangle.
    b.RemoveStyle(QKSTYLE_HIDDEN);
    EXPECT_FALSE(view.InvalidateObject(&b)) << "an empty area";
    CQKView windowless;
    // This object has a usable area; the call fails because a plain CQKView here has no window.
    EXPECT_FALSE(windowless.InvalidateObject(&a));
}

class ContextWithView : public CMainContext {
public:
    CQKView* GetDefaultView() override { return view; }
    // Borrowed, not owned; the test sets it to a view on its own stack.
    CQKView* view = nullptr;
};

TEST(MainContextTest, StockHookCopiesTheActivePagesStock)
{
    draw_test::InstallShanghai({{0x1101, "600036"}});
    CQKView view;
    PageStockRecord r = Record(105, 0x1101, "600036");
    view.SetContextBlock(&r);
    ContextWithView context;
    context.view = &view;
    SetDefaultMainContext(&context);
    CStockInfo target;
    // A code other than the view's, so the check fails unless the hook overwrites it.
    target.m_code.Set(0x1101, "000000");
    CopyActiveStockHook(&target, 0);
    EXPECT_STREQ(target.GetCode().GetString(), "600036");
    // The default context points at a local object and has to be withdrawn before that object
    // dies. Without one, the hook leaves its target alone, as the empty code below shows.
    SetDefaultMainContext(nullptr);
    CStockInfo untouched;
    CopyActiveStockHook(&untouched, 0);
    EXPECT_TRUE(untouched.GetCode().IsEmpty());
    FreeAllMarkets();
}

}  // namespace

namespace {

class PaneStub : public CQKDrawObj, public CViewPane {
public:
    // A result other than 0 tells the view that the pane had tracking to end.
    int EndTracking() override { return tracking; }
    void SetPanePeriod(int p) override { period = p; }
    void SetHistoryMode(BOOL on) override { history = on; }
    int tracking = 0;
    int period = 0;
    // Starts as TRUE, so finding FALSE later proves that the view called SetHistoryMode.
    BOOL history = TRUE;
};

TEST(QKViewHistoryTest, BackStepReturnsToThePreviousEntry)
{
    draw_test::InstallShanghai({{0x1101, "600000"}, {0x1101, "600036"}});
    RecordingView view;
    StubContext context;
    view.SetContextObject(&context);
    auto* first = new PaneStub;
    auto* second = new PaneStub;
    auto entry = [](CQKBase* key, const char* code, BOOL owns) {
        auto e = std::make_unique<ViewCacheEntry>();
        e->key = key;
        e->record = Record(105, 0x1101, code);
        e->ownsPane = owns;
        return e;
    };
    // The list runs from the oldest entry to the newest, so the entry before the current one is
    // the target of a step back.
    view.GetCacheList().push_back(entry(first, "600000", TRUE));
    view.GetCacheList().push_back(entry(second, "600036", TRUE));

    EXPECT_FALSE(view.RestorePreviousEntry()) << "no current pane";
    view.SetCurrentPane(second);
    second->tracking = 1;
    // The step is used up by ending the tracking: the result is TRUE, but both entries remain.
    EXPECT_TRUE(view.RestorePreviousEntry()) << "the pane ends its own tracking first";
    EXPECT_EQ(view.GetCacheList().size(), 2u);

    second->tracking = 0;
    EXPECT_TRUE(view.RestorePreviousEntry());
    EXPECT_STREQ(view.GetContextBlock()->m_code.GetCode().GetString(), "600000");
    EXPECT_EQ(view.GetCacheList().size(), 0u) << "the previous entry was taken, the current one deleted with its pane";
    view.SetCurrentPane(nullptr);
    FreeAllMarkets();
}

TEST(QKViewHistoryTest, LinkedViewSharesItsPanesAndHistory)
{
    int made = 0;
    CreatorGuard guard(PaneClass::Trend);
    // Unlike the index pane creator above, this one does not add the pane to the view.
    RegisterPaneCreator(PaneClass::Trend, [&made](const PaneCreateArgs&) {
        ++made;
        return new PaneStub;
    });
    CQKView owner;
    CStockInfo futures;
    futures.m_code.Set(0x4401, "IF2406");
    ASSERT_EQ(owner.ShowTrendPane(&futures), 1);
    auto* pane = dynamic_cast<PaneStub*>(owner.GetCurrentPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->period, 51) << "a new futures minute pane";
    EXPECT_EQ(pane->TestStyle(0x3000), 0x3000u);
    EXPECT_FALSE(pane->history);

    auto e = std::make_unique<ViewCacheEntry>();
    e->key = pane;
    e->record = Record(96);
    owner.GetCacheList().push_back(std::move(e));

    CQKView linked;
    EXPECT_TRUE(linked.SharePanes(&owner));
    // Refusing a null owner does not undo the link made just before: the next request still finds
    // the owner's pane.
    EXPECT_FALSE(linked.SharePanes(nullptr));
    ASSERT_EQ(linked.ShowTrendPane(&futures), 1);
    EXPECT_EQ(linked.GetCurrentPane(), pane) << "the owner's pane, not a new one";
    EXPECT_EQ(made, 1);
    // The entry was pushed into the owner's list only, so finding it here shows that the linked
    // view searches that list. The pane alone is enough as a key.
    EXPECT_NE(linked.FindCacheEntry(nullptr, pane, nullptr), nullptr) << "found in the linked history";
    PageStockRecord r = Record(96);
    EXPECT_NE(linked.FindCacheEntry(nullptr, nullptr, &r), nullptr) << "found by the whole record";
    // The pane came from the owner, so the linked view lets go of it before the two views are
    // destroyed.
    linked.SetCurrentPane(nullptr);
}

}  // namespace

namespace {

TEST(QKViewInfoPathTest, RequestOfThePageKindsInformationPath)
{
    std::vector<std::string> keys;
    // The builder gets the key with its %s still unfilled and reports the packet length through
    // the last parameter.
    SetInfoFileRequestBuilder([&keys](const PageStockRecord*, int, const char* key, uint16_t type, const char* file,
                                      short* length) {
        keys.emplace_back(key);
        EXPECT_EQ(type, 0x0502);
        EXPECT_STREQ(file, "infopath.ini");
        *length = 420;
        return AllocRequestPacket(420);
    });
    CQKView view;
    CPtrArray requests;
    CWordArray lengths;
    PageStockRecord r = Record(105);
    // Five page kinds give four requests: kind 36 adds none.
    for (int kind : {105, 96, 80, 130, 36})
        view.MakeInfoPathRequest(&r, 1, kind, &requests, &lengths);
    EXPECT_EQ(keys, (std::vector<std::string>{"%s盘后资讯路径", "%s分时资讯路径", "%sF10资讯路径", "%s报表资讯路径"}));
    ASSERT_EQ(requests.GetSize(), 4);
    EXPECT_EQ(lengths[3], 420);
    // The finished packets belong to the caller, who has to free them.
    for (INT_PTR i = 0; i < requests.GetSize(); ++i)
        FreeRequestPacket(requests[i]);
    SetInfoFileRequestBuilder(nullptr);
}

TEST(QKViewInfoPathTest, StockSwitchHidesTheHistoryDayWindow)
{
    int hidden = 0;
    SetHistoryDayWindowHider([&hidden] { ++hidden; });
    RecordingView view;
    PageStockRecord r = Record(35);
    // No context object is set here, yet the hider is called.
    view.ChangeStock(&r, 0, 0, 0, 0);
    EXPECT_EQ(hidden, 1);
    view.SetViewMode(2);
    view.ChangeStock(&r, 0, 0, 0, 0);
    EXPECT_EQ(hidden, 1) << "not in view mode 2";
    SetHistoryDayWindowHider(nullptr);
}

}  // namespace
