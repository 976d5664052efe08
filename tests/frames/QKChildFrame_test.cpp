/*
 * Opens page frames inside one process and checks what reaches their views, the request sender and
 * the page registry. Most tests use a fixture that prepares the shared data root and a main
 * window, then open a page through a cached document template and act on it by direct calls or
 * window messages. One view kind sends a day bar request and keeps the answer; another records its
 * notifications in a list shared by all such views. Sender, message box hook, send switch and
 * registry outlive a single test, so each test that changes one puts it back. The last two tests
 * build frames without opening a page.
 */
#include "frames/QKChildFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "comm/Packet.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/startup/RegisteredMessages.h"
#include "core/KLineRecord.h"
#include "core/MarketTableLoader.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "draw/base/PublicData.h"
#include "formula/engine/SymbolMap.h"
#include "frames/ChildFrame.h"
#include "frames/FormulaHost.h"
#include "frames/FormulaLibrary.h"
#include "frames/FrameCommandActions.h"
#include "frames/StyleTemplate.h"
#include "frames/ProgramData.h"
#include "frames/QKBaseView.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/RecordingSender.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "tests/support/GeneratedRoot.h"

using namespace frames_test;

namespace {

constexpr uint16_t kDayBarRequest = 0x0402;
// The last field MakeRequest writes starts at byte 32 and is 8 bytes long, so it ends at 40. The
// remaining four bytes keep what AllocRequestPacket put there.
constexpr int kDayBarRequestSize = 44;

// Asks for the newest day bars of one stock and keeps what comes back.
class CDayBarsObject : public CQKDrawObj {
public:
    explicit CDayBarsObject(const StockCode& code, uint16_t want) : m_code(code), m_want(want) {}

    // Fills the packet by byte offset and reports its size through length. The packet is handed to
    // the caller, which puts it in the request list; this object keeps no pointer to it.
    void* MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray*, CPtrArray*, CWordArray*) override
    {
        uint8_t* packet = AllocRequestPacket(kDayBarRequestSize);
        const int16_t count = 3;
        const int16_t period = 1;  // days
        const uint16_t kind = 0x0010;
        // The key travels in the packet at byte 4. OnUpdate accepts an answer only if IsOwnerOf
        // agrees that it belongs to this object.
        const uint32_t owner = GetOwnerKey();
        std::memcpy(packet, &kDayBarRequest, 2);
        packet[2] = serial;
        std::memcpy(packet + 4, &owner, 4);
        std::memcpy(packet + 8, &m_code, 8);
        std::memcpy(packet + 16, &count, 2);
        std::memcpy(packet + 20, &period, 2);
        std::memcpy(packet + 28, &m_want, 2);
        std::memcpy(packet + 30, &kind, 2);
        std::memcpy(packet + 32, &m_code, 8);
        *length = kDayBarRequestSize;
        return packet;
    }
    // Reads the answer only after all three checks pass, so a stale answer, one of another type or
    // one for another object changes neither the counter nor the dates.
    void OnUpdate(void* pNewData, CQKView*, int length) override
    {
        auto* answer = static_cast<const uint8_t*>(pNewData);
        if (!IsAnswerForCurrentRequest(answer) || !IsAnswerType(answer, kDayBarRequest, length) || !IsOwnerOf(answer))
            return;
        ++answers;
        int32_t n = 0;
        // The bar count sits at byte 16 and the bars follow from byte 20, 32 bytes each with the
        // date first. The date of bar 2 is thus read at 20 + 64 = 84. A count of zero leaves the
        // list empty.
        std::memcpy(&n, answer + 16, 4);
        // A later answer replaces the dates of the earlier one instead of adding to them.
        dates.clear();
        for (int32_t i = 0; i < n; ++i) {
            int32_t date = 0;
            std::memcpy(&date, answer + 20 + 32 * i, 4);
            dates.push_back(date);
        }
    }

    int answers = 0;
    std::vector<int32_t> dates;

private:
    StockCode m_code;
    uint16_t m_want;
};

// A page view whose one object asks for day bars: its requests are the
// object's, sent at once.
class CDayBarsView : public CQKBaseView {
    // The document template creates the view from its runtime class, which needs this macro and a
    // constructor without arguments.
    DECLARE_DYNCREATE(CDayBarsView)
public:
    CDayBarsView()
    {
        StockCode code{};
        code.Set(0x1101, "600000");
        m_bars = std::make_unique<CDayBarsObject>(code, 10);
        AddObject(m_bars.get());
    }
    // The destructor body runs while m_bars is still alive. Members are destroyed after it and the
    // base class last, so without this call the base could still hold a pointer to a deleted
    // object.
    ~CDayBarsView() override { RemoveObject(m_bars.get()); }

    int GatherRequests(CStockInfo**, BYTE serial, short* count, int, CPtrArray* extra, CPtrArray* requests,
                       CWordArray* lengths) override
    {
        short length = 0;
        CStockInfo* stock = nullptr;
        if (void* packet = m_bars->MakeRequest(&stock, serial, &length, 0, extra, requests, lengths)) {
            requests->Add(packet);
            // Packets and lengths are parallel lists: each packet added needs its length added at
            // the same position.
            lengths->Add(static_cast<WORD>(length));
        }
        *count = static_cast<short>(requests->GetSize());
        return 1;
    }
    // Collects through the frame rather than from its own object directly, so the request takes
    // the path of a real page. Without a page frame nothing is sent.
    void RequestData() override
    {
        CQKChildFrame* frame = GetPageFrame();
        if (!frame)
            return;
        CPtrArray requests;
        CWordArray lengths;
        CPtrArray extra;
        // The serial has to be taken before gathering, because MakeRequest writes it into byte 2
        // of the packet. The packet carries only its low byte, while SendDataRequests gets the
        // whole number.
        const int serial = NextRequestSerial(1);
        frame->GatherRequests(&requests, static_cast<BYTE>(serial), &lengths, &extra);
        SendDataRequests(serial, &requests, &lengths, &extra, REQUEST_NOW | REQUEST_NO_REGISTER);
    }

    std::unique_ptr<CDayBarsObject> m_bars;
};
IMPLEMENT_DYNCREATE(CDayBarsView, CQKBaseView)

// A page view (by its class name) that keeps the notifications it gets, in
// the order all such views got them.
class CViewCutPage : public CQKBaseView {
    DECLARE_DYNCREATE(CViewCutPage)
public:
    struct Notice {
        CViewCutPage* view;
        WPARAM code;
        LPARAM param;
    };
    // One list for all views, so the order of notices between different views can be compared.
    // Tests clear it just before the step they check, which drops what opening the pages may have
    // added.
    static inline std::vector<Notice> notices;
    int NotifyView(WPARAM code, LPARAM param) override
    {
        notices.push_back({this, code, param});
        return 1;
    }
};
IMPLEMENT_DYNCREATE(CViewCutPage, CQKBaseView)

// A page of another kind.
class CPlainPage : public CViewCutPage {
    DECLARE_DYNCREATE(CPlainPage)
};
// The runtime class names CQKBaseView as its base, although the C++ base is CViewCutPage. MFC's
// runtime class checks therefore do not take this page for a CViewCutPage, while the inherited
// NotifyView still records and dynamic_cast to CViewCutPage still succeeds.
IMPLEMENT_DYNCREATE(CPlainPage, CQKBaseView)

CQKChildFrame* OpenPage(CRuntimeClass* frameClass, CRuntimeClass* viewClass)
{
    // One template per page kind for the process, as the program keeps its templates.
    // Never destroyed: the templates stay reachable to the process's end.
    static auto* templates = new std::map<std::pair<CRuntimeClass*, CRuntimeClass*>, CQKMultiDocTemplate*>;
    // The reference points into the map: a new pair of classes starts as a null entry, and the
    // assignment below stores the template there. A later call with the same pair reuses it.
    CQKMultiDocTemplate*& tmpl = (*templates)[{frameClass, viewClass}];
    if (tmpl == nullptr)
        tmpl = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), frameClass, viewClass);
    tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
    // The page is found by being the active one, not through the document just opened. The result
    // is null if the active frame is of another class, so callers assert it first.
    return DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
}

// The program's data is loaded once per process: every test shares one
// generated data root, written before the first frame loads it.
void EnsureDataRoot() { testing_support::EnsureGeneratedRoot(8, 1); }

class PageFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureDataRoot();
        // A fatal failure here makes googletest skip the test body, so tests can use the main
        // window without checking it again.
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        // Another test's frame may have loaded the program's data before
        // the root was generated: the tables are read again, and the local
        // data server answers through this main window.
        // Sender tests may have put theirs in place of the program's.
        SetProgramRequestSender(nullptr);
        if (IsProgramDataInitialised()) {
            ReadStockByFile("");
            ReloadMarketCaches();
            OpenLocalDataServer(main->m_hWnd);
        }
    }
    // Built with the fixture object, so it exists before SetUp runs. Each test gets a new fixture
    // and with it a new scope, which is why SetUp passes the window handle on again.
    MainFrameScope main;
};

TEST_F(PageFrameTest, AViewGetsTheDayBarsItAskedTheLocalDataServerFor)
{
    CQKChildFrame* frame = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CDayBarsView));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(IsProgramDataInitialised());
    auto* view = DYNAMIC_DOWNCAST(CDayBarsView, frame->GetActiveView());
    ASSERT_TRUE(view);
    EXPECT_EQ(frame->GetViewList(), std::vector<CView*>{view}) << "the view registered itself";
    EXPECT_EQ(frame->GetActiveBaseView(), view);

    frame->RequestAllCells();
    // No messages are pumped in between: the answer has to be there when RequestAllCells returns.
    // The assertion also guards the reads of the dates below.
    ASSERT_EQ(view->m_bars->answers, 1);
    const std::vector<int32_t>& dates = view->m_bars->dates;
    // The local data server answers with every bar it holds (a year here).
    ASSERT_GT(dates.size(), 200u);
    // The dates run from oldest to newest, so the last one is the generated day.
    EXPECT_EQ(dates.back(), DataGenOptions{}.date) << "the newest bar is the generated day";
    EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
}

TEST_F(PageFrameTest, TheFormulaLibraryIsBoundByNameAndTakesTheProgramsTablesFromItsFrame)
{
    CQKChildFrame* frame = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CDayBarsView));
    ASSERT_TRUE(frame);
    CFormulaLibrary& library = CFormulaLibrary::Get();
    ASSERT_TRUE(library.IsBound()) << "libformgate.so is built next to the test";
    EXPECT_EQ(library.identity(), kFormgateIdentity);
    CSymbolMap* builtins = GetPublicData()->m_pBuiltinTable;
    ASSERT_TRUE(builtins) << "the first frame built the host links";
    // The start-up may have opened the library with another host already.
    library.closeCompile(0);
    ASSERT_TRUE(StartFormulaLibrary(frame->m_hWnd));
    // The table pointer was taken before the library started, so the count shows that this same
    // table was filled and not a new one put in its place.
    EXPECT_GT(builtins->GetCount(), 200) << "the library asked the frame for the links and filled its built-ins";
    EXPECT_EQ(library.closeCompile(0), 0);
    EXPECT_EQ(builtins->GetCount(), 0);
}

TEST_F(PageFrameTest, NoRequestLeavesWhileAPageOpens)
{
    CQKChildFrame* frame = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CDayBarsView));
    ASSERT_TRUE(frame);
    auto* view = DYNAMIC_DOWNCAST(CDayBarsView, frame->GetActiveView());
    ASSERT_TRUE(view);
    // The switch belongs to the class and not to this frame. A return before it is turned on again
    // would stop the requests of later tests too.
    CPageFrameBase::SetSendEnabled(FALSE);
    frame->RequestAllCells();
    CPageFrameBase::SetSendEnabled(TRUE);
    EXPECT_EQ(view->m_bars->answers, 0);
}

TEST_F(PageFrameTest, APageIsShownMaximised)
{
    CQKChildFrame* frame = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CDayBarsView));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsZoomed());
    // SW_SHOWNORMAL would restore an ordinary window to its normal size.
    frame->ActivateFrame(SW_SHOWNORMAL);
    EXPECT_TRUE(frame->IsZoomed()) << "whatever the caller asks";
}

TEST_F(PageFrameTest, TheCaptionIgnoresWmSetText)
{
    CQKChildFrame* frame = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CDayBarsView));
    ASSERT_TRUE(frame);
    CString before;
    frame->GetWindowText(before);
    // Default handling would change the text and return TRUE, so the zero result shows that the
    // frame answers the message itself. The caption is compared as well.
    EXPECT_EQ(frame->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("other")), 0);
    CString after;
    frame->GetWindowText(after);
    EXPECT_EQ(after, before);
}

TEST_F(PageFrameTest, TheOnlyPageCannotBeClosedButOneOfTwoCan)
{
    CQKChildFrame* first = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CDayBarsView));
    ASSERT_TRUE(first);
    // The handles are copied because an MFC frame deletes itself once its window is destroyed;
    // after a close the frame pointer may no longer be used.
    HWND firstWindow = first->m_hWnd;
    first->SendMessage(WM_CLOSE);
    EXPECT_TRUE(::IsWindow(firstWindow)) << "the last page stays";
    CQKChildFrame* second = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CDayBarsView));
    ASSERT_TRUE(second);
    HWND secondWindow = second->m_hWnd;
    second->SendMessage(WM_CLOSE);
    // Runs the waiting messages first, so that a close finished through posted messages has taken
    // effect before the check.
    PumpPending();
    EXPECT_FALSE(::IsWindow(secondWindow));
    EXPECT_TRUE(::IsWindow(firstWindow));
}

TEST_F(PageFrameTest, WindowDataExchangeCodes)
{
    CQKChildFrame* frame = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CDayBarsView));
    ASSERT_TRUE(frame);
    RecordingSender sender;
    sender.connected = {1};
    SetProgramRequestSender(&sender);
    uint8_t packet[28] = {};
    const uint16_t type = 0x0201;
    std::memcpy(packet, &type, 2);
    packet[3] = 1 << 2;  // channel 1
    // The result is 1 for codes outside the group and 0 for a missing record or any code of the
    // group. The result alone cannot tell 0x10003 from the send code, so the number of written
    // packets is checked too.
    struct Case {
        int32_t code;
        bool withRecord;
        LRESULT result;
        size_t written;
    } cases[] = {
        {0, false, 0, 0},              // no record
        {0x5, true, 1, 0},             // not of the frame's group
        {0x20002, true, 1, 0},
        {0x10003, true, 0, 0},         // the group's other codes do nothing
        {FRAME_EXCHANGE_SEND, true, 0, 1},
    };
    for (const Case& c : cases) {
        // Cleared for every case, so the expected count is that of one message and not a running
        // total.
        sender.written.clear();
        FrameDataExchange record{c.code, reinterpret_cast<intptr_t>(packet), sizeof packet};
        const LRESULT result = frame->SendMessage(RWM_PYM_WINDOW_DATA_EXCHANGE, 0,
                                                  c.withRecord ? reinterpret_cast<LPARAM>(&record) : 0);
        EXPECT_EQ(result, c.result) << std::hex << c.code;
        EXPECT_EQ(sender.written.size(), c.written) << std::hex << c.code;
    }
    // The sender lives on this test's stack and must be taken out before it goes. The checks above
    // are EXPECTs, which do not return, so this line is reached after a failed case as well.
    SetProgramRequestSender(nullptr);
}

TEST_F(PageFrameTest, AnInformationServiceRequestIsSentAsTheFramesOwnRequests)
{
    CQKChildFrame* frame = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CDayBarsView));
    ASSERT_TRUE(frame);
    RecordingSender sender;
    sender.connected = {1};
    SetProgramRequestSender(&sender);
    uint8_t packet[28] = {};
    const uint16_t type = 0x0201;
    std::memcpy(packet, &type, 2);
    packet[3] = 1 << 2;  // channel 1
    // The size goes in wParam and the packet in lParam. The first message has a packet but size 0,
    // the second a size of 28 but no packet; both must be dropped.
    EXPECT_EQ(frame->SendMessage(RWM_PYM_ZIXUN_DATA_REQUEST, 0, reinterpret_cast<LPARAM>(packet)), 0);
    EXPECT_EQ(frame->SendMessage(RWM_PYM_ZIXUN_DATA_REQUEST, sizeof packet, 0), 0);
    EXPECT_TRUE(sender.written.empty() && sender.local.empty()) << "no packet, nothing sent";
    EXPECT_EQ(frame->SendMessage(RWM_PYM_ZIXUN_DATA_REQUEST, sizeof packet, reinterpret_cast<LPARAM>(packet)), 0);
    // The valid request returns 0 just like the dropped ones, so only the sender shows the
    // difference. Either route counts, but the sum must be exactly one.
    EXPECT_EQ(sender.written.size() + sender.local.size(), 1u);
    SetProgramRequestSender(nullptr);
}

TEST_F(PageFrameTest, PageSettingsModeFlipsTheRecordsTwoFlagsAndSaysWhichWay)
{
    CQKChildFrame* frame = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CDayBarsView));
    ASSERT_TRUE(frame);
    std::vector<std::string> boxes;
    // The hook keeps the texts instead of showing a box that would wait for a user. It refers to
    // the local list, so it is removed before the test ends.
    SetFrameMessageBox([&](HWND, const CString& text, const char*, UINT, const char*) {
        boxes.emplace_back(text.GetString());
        return IDOK;
    });
    // Both flags start at 0, so the first toggle sets them to 1 and reports settings closed, and
    // the second sets them back and reports settings opened.
    frame->GetPageInfo().m_nNoResize = 0;
    frame->GetPageInfo().m_nNotOverwritable = 0;
    EXPECT_TRUE(frame->CanResizePage());
    frame->TogglePageSettingsMode();
    EXPECT_FALSE(frame->CanResizePage());
    EXPECT_EQ(frame->GetPageInfo().m_nNotOverwritable, 1);
    frame->TogglePageSettingsMode();
    EXPECT_TRUE(frame->CanResizePage());
    SetFrameMessageBox(nullptr);
    EXPECT_EQ(boxes, (std::vector<std::string>{"关闭页面设置！", "打开页面设置！"}));
}

TEST_F(PageFrameTest, ANewStyleTemplateRefreshesTheViewsOfEveryOpenPage)
{
    CQKChildFrame* first = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CPlainPage));
    ASSERT_TRUE(first);
    PageInfo firstRecord;
    firstRecord.m_strName = "甲页";
    first->SetPageRecord(&firstRecord, TRUE);
    CQKChildFrame* second = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CPlainPage));
    ASSERT_TRUE(second);
    PageInfo secondRecord;
    secondRecord.m_strName = "乙页";
    second->SetPageRecord(&secondRecord, TRUE);
    // dynamic_cast is needed here: DYNAMIC_DOWNCAST follows the runtime classes, in which
    // CPlainPage does not descend from CViewCutPage, and would give null.
    auto* firstView = dynamic_cast<CViewCutPage*>(first->GetActiveBaseView());
    auto* secondView = dynamic_cast<CViewCutPage*>(second->GetActiveBaseView());
    ASSERT_TRUE(firstView && secondView);
    CViewCutPage::notices.clear();
    // A template name no page style has: the templates count as changed.
    EXPECT_TRUE(ApplyStyleTemplate("无此模板", TRUE, FALSE));
    auto count = [](CViewCutPage* view) {
        return std::count_if(CViewCutPage::notices.begin(), CViewCutPage::notices.end(),
                             [view](const CViewCutPage::Notice& n) { return n.view == view && n.code == 0; });
    };
    // At least one notice with code 0 is required per view; a view may be refreshed more than
    // once.
    EXPECT_GE(count(firstView), 1);
    EXPECT_GE(count(secondView), 1);
    // The names are taken out while the frames still exist, so the registry is not left pointing
    // at destroyed pages.
    first->UnregisterPageFrame("甲页");
    second->UnregisterPageFrame("乙页");
    second->DestroyWindow();
    first->DestroyWindow();
}

TEST_F(PageFrameTest, CompileUpdateDataReachesTheOtherViewsThenTheActivePage)
{
    CQKChildFrame* frame = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CViewCutPage));
    ASSERT_TRUE(frame);
    auto* page = dynamic_cast<CViewCutPage*>(frame->GetActiveBaseView());
    ASSERT_TRUE(page);
    // There is no delete for this view: a CView deletes itself when its window is destroyed, which
    // happens with the parent frame at the end of the test.
    auto* other = new CViewCutPage;
    ASSERT_TRUE(other->Create(nullptr, "", WS_CHILD, CRect(0, 0, 50, 50), frame, 1234, nullptr));
    // The other view is the frame's child but not its active view. The page may be listed already,
    // and listing it again must not bring it a second notice.
    frame->AddViewToList(other);
    frame->AddViewToList(page);
    CViewCutPage::notices.clear();

    int record = 0;  // the formula or ex-rights record the sender hands on
    // This wParam is neither zero nor the message's own number, so the check can tell a value
    // passed on unchanged from one the frame filled in.
    frame->SendMessage(RWM_COMPILE_UPDATE_DATA, RWM_COMPILE_UPDATE_DATA - 1, reinterpret_cast<LPARAM>(&record));
    ASSERT_EQ(CViewCutPage::notices.size(), 2u) << "each view once";
    EXPECT_EQ(CViewCutPage::notices[0].view, other);
    EXPECT_EQ(CViewCutPage::notices[1].view, page) << "the active page last";
    for (const auto& notice : CViewCutPage::notices) {
        EXPECT_EQ(notice.code, RWM_COMPILE_UPDATE_DATA - 1);
        EXPECT_EQ(notice.param, reinterpret_cast<LPARAM>(&record));
    }
    // The formula library's notice comes with wParam 0: the views hear it
    // by the message's number, which the chart panes recompute on.
    CViewCutPage::notices.clear();
    frame->SendMessage(RWM_COMPILE_UPDATE_DATA, 0, reinterpret_cast<LPARAM>(&record));
    ASSERT_EQ(CViewCutPage::notices.size(), 2u);
    EXPECT_EQ(CViewCutPage::notices[1].code, RWM_COMPILE_UPDATE_DATA);
    frame->DestroyWindow();
}

TEST_F(PageFrameTest, CompileUpdateDataPassesByAPageOfAnotherKind)
{
    CQKChildFrame* frame = OpenPage(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CPlainPage));
    ASSERT_TRUE(frame);
    CViewCutPage::notices.clear();
    frame->SendMessage(RWM_COMPILE_UPDATE_DATA, 0, 0);
    // The page inherits the recording NotifyView, so an empty list means the frame sent it
    // nothing, not that a notice went unrecorded.
    EXPECT_TRUE(CViewCutPage::notices.empty());
    frame->DestroyWindow();
}

TEST(PageFrameRegistry, NamesAreKeptOnceAndFollowARename)
{
    EnsureGui();
    CQKChildFrame a;
    CQKChildFrame b;
    // Pages of earlier tests may still be registered in this process, so the final count is
    // compared with this one and not with zero.
    const int before = CQKChildFrame::RegisteredPageCount();
    EXPECT_EQ(CQKChildFrame::RegisterPageFrame("日线", &a), &a);
    EXPECT_EQ(CQKChildFrame::RegisterPageFrame("日线", &b), &a) << "a taken name stays with its frame";
    EXPECT_EQ(CQKChildFrame::FindFrameByPageName("日线"), &a);
    EXPECT_EQ(CQKChildFrame::RegisterPageFrame("x", nullptr), nullptr);

    PageInfo page;
    page.m_strName = "日线";
    // The first call gives the frame the name it is registered under. The second, with TRUE,
    // changes that name, and the registry has to follow.
    a.SetPageRecord(&page, FALSE);
    page.m_strName = "Minutes";
    a.SetPageRecord(&page, TRUE);
    EXPECT_EQ(CQKChildFrame::FindFrameByPageName("日线"), nullptr) << "the old name is gone";
    EXPECT_EQ(CQKChildFrame::FindFrameByPageName("MINUTES"), &a) << "names compare without case";
    EXPECT_TRUE(CQKChildFrame::UnregisterPageFrame("minutes"));
    // The name is already gone, so a second removal reports failure and leaves the count alone.
    EXPECT_FALSE(CQKChildFrame::UnregisterPageFrame("minutes"));
    EXPECT_EQ(CQKChildFrame::RegisteredPageCount(), before);
}

TEST(PageFrameViews, AddViewToDocumentOnlyFillsAnEmptyCurrentSlot)
{
    EnsureGui();
    CQKChildFrame frame;
    CDayBarsView* first = new CDayBarsView;
    CDayBarsView* second = new CDayBarsView;
    frame.AddViewToDocument(second, FALSE);
    EXPECT_EQ(frame.GetCurrentView(), second);
    EXPECT_EQ(frame.GetViewList(), std::vector<CView*>{second});
    // With the current slot taken, the call has no effect at all: the view is not added to the
    // list either.
    frame.AddViewToDocument(first, FALSE);
    EXPECT_EQ(frame.GetCurrentView(), second) << "a current view stays";
    EXPECT_EQ(frame.GetViewList(), std::vector<CView*>{second});
    // The second view is already listed and keeps its single place; the first is appended, giving
    // second, first.
    frame.AddViewToList(second);
    frame.AddViewToList(first);
    EXPECT_EQ(frame.GetViewList(), (std::vector<CView*>{second, first})) << "listed once each";
    frame.RemoveView(second);
    // Removing the current view empties the slot. The view still listed does not move up into it.
    EXPECT_EQ(frame.GetCurrentView(), nullptr);
    EXPECT_EQ(frame.GetViewList(), std::vector<CView*>{first});
    // These views never got a window, so no window destruction deletes them and the test has to.
    delete first;
    delete second;
}

}  // namespace
