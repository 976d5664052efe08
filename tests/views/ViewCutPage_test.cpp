// The page view base: its record of the page file, its cells and their
// numbers, the links between pages (and what closing a page leaves), the
// wheel and the automatic page turn.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "comm/Packet.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/testing/TimerClock.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKSplitterWnd.h"
#include "views/ST_SplitterWnd.h"

using namespace views_test;
using namespace std::chrono_literals;

namespace {

// Treats a page as a tree of cells and checks its stored record, its division and numbering, its
// links, and the way keys, wheel turns, answers and stock changes travel between pages. Store and
// Load run a page through an archive over a memory file; tests that need unusual records write the
// fields by hand in the order Serialize reads them. The page file version and the shortcut text
// are shared by the tests, so the fixture sets them anew before each one. The tests own the panes
// they add and take them from the pages again before the panes are destroyed.
std::vector<uint8_t> Store(CViewCutPage& page)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        page.Serialize(ar);
        // Closing flushes the archive's buffer into the file; the length taken below would
        // otherwise miss the last bytes.
        ar.Close();
    }
    const auto size = static_cast<size_t>(file.GetLength());
    std::vector<uint8_t> bytes(size);
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(size));
    return bytes;
}

// Writing leaves the file position at the end, so it is set back before the archive reads. Whether
// all bytes were used is not checked here; tests that care put a marker behind the record and read
// it themselves.
void Load(CViewCutPage& page, const std::vector<uint8_t>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    page.Serialize(ar);
}

// Copies the bytes because an offset need not be a multiple of four: kAfterContext is 81. There is
// no bounds check, so the caller has to make sure that offset + 4 bytes are there.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + offset, sizeof(word));
    return word;
}

// Where the record's fields after the context block start: two words, then
// the block with a six-character code (kind, param, market, 1+6 code, 32
// name bytes, 12 shorts).
constexpr size_t kAfterContext = 8 + 4 + 4 + 2 + 7 + 32 + 24;

class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        InstallMarket();
        SetPageFileVersion(kPageFileVersion);
        // The text is shared and one test fills it; left over, it could be taken for a typed code
        // when a later test sends Return.
        ShortcutCodeText().Empty();
    }
    // Runs even when a fatal check ends a test early, so the version 3 that one test sets cannot
    // reach the next.
    void TearDown() override { SetPageFileVersion(kPageFileVersion); }
};

TEST_F(PageTest, SideBySideSplitStoresItsRatioAndReloadsItsCells)
{
    Host host(600, 300);
    CViewCutPage* page = MakePage<CViewCutPage>(host.get());
    ASSERT_NE(page, nullptr);
    page->m_context.m_code.Set(0x1101, "600000");
    ASSERT_TRUE(page->SplitCell(2));
    const std::vector<uint8_t> bytes = Store(*page);

    // WordAt does not check its range, so the least size, 81 + 18 = 99 bytes, is settled first.
    ASSERT_GE(bytes.size(), kAfterContext + 18);
    EXPECT_EQ(WordAt(bytes, 4), 2u) << "split mode: side by side";
    EXPECT_EQ(WordAt(bytes, kAfterContext + 4), 0x3F000000u) << "w1 holds the ratio 0.5 as float bits";
    // One word holds two values: the minimum width in the high half and the width in the low half.
    // A width of 300 with no minimum is 0x0000012C; the tolerance leaves room for the bar between
    // the columns.
    const uint32_t w0 = WordAt(bytes, kAfterContext);
    EXPECT_EQ(w0 >> 16, 0u) << "minimum widths are 0";
    EXPECT_NEAR(static_cast<int>(w0 & 0xFFFF), 300, 4) << "column 0 takes half of 600";

    // The second host has the size of the first, so the widths in the second record can match the
    // first one byte for byte.
    Host other(600, 300);
    CViewCutPage* reloaded = MakePage<CViewCutPage>(other.get());
    Load(*reloaded, bytes);
    EXPECT_EQ(reloaded->GetSplitMode(), 2);
    ASSERT_NE(reloaded->GetFirstCell(), nullptr);
    ASSERT_NE(reloaded->GetSecondCell(), nullptr);
    EXPECT_EQ(reloaded->GetFirstCell()->GetCellNumber(), 2);
    EXPECT_EQ(reloaded->GetSecondCell()->GetCellNumber(), 3);
    EXPECT_FLOAT_EQ(*reloaded->GetCellSplitter()->GetSplitRatio(), 0.5f);
    const std::vector<uint8_t> again = Store(*reloaded);
    // A fatal check, since the loop below indexes both vectors by the length of the first.
    ASSERT_EQ(again.size(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(again[i], bytes[i]) << "a reloaded page writes the same record; byte " << i;
}

TEST_F(PageTest, ContentClassOfTheRecordDecidesTheCellsContent)
{
    struct Case {
        const char* className;
        bool content;
    } cases[] = {{"CNoSuchPage", false}, {"", false}, {"RecordingPage", true}, {"CFrameWnd", false}};
    // The names stand for a class the program lacks, no class, a page class, and a class that is
    // no page. Only the page class gives content, but in all four cases the record must be read to
    // its end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            // The second word is the split mode; 0 describes an undivided cell, so no records of
            // inner cells follow.
            ar << uint32_t{0} << uint32_t{0};
            PageStockRecord block;
            block.m_nPageKind = 105;
            block.m_code.Set(0x1101, "600000");
            block.Serialize(ar);
            // Behind the block come the class name, the layout byte, the tab item id 7, the report
            // byte and the cell number 4. The archive keeps no field marks, so each value needs
            // its exact width. Both bytes are 0, so no layout and no report data stand between the
            // fields.
            ar << CString(c.className) << BYTE{0} << int32_t{7} << BYTE{0} << uint16_t{4};
            // The marker shows whether reading ended in the right place: one byte too many or too
            // few would change its value.
            ar << uint32_t{0xCAFEF00D};
            ar.Close();
        }
        file.SeekToBegin();
        Host host(300, 200);
        CViewCutPage* cell = MakePage<CViewCutPage>(host.get());
        CArchive ar(&file, CArchive::load);
        cell->Serialize(ar);
        uint32_t marker = 0;
        ar >> marker;
        EXPECT_EQ(marker, 0xCAFEF00Du) << "the whole record was read";
        EXPECT_EQ(cell->GetContentView() != nullptr, c.content);
        EXPECT_EQ(cell->GetTabItemId(), 7);
        EXPECT_EQ(cell->GetCellNumber(), 4);
        EXPECT_EQ(cell->m_context.m_code.GetCode(), "600000");
        if (c.content) {
            EXPECT_TRUE(cell->GetContentView()->HasViewStyle(2)) << "content inside a cell is embedded";
        }
    }
}

// A record whose content class the program lacks: the cell stays empty,
// and a layout stored for that class (which only the class can read) ends
// the reading of the file instead of throwing.
TEST_F(PageTest, AnUnknownClassWithALayoutStopsTheFileWithoutThrowing)
{
    for (const BYTE layout : {BYTE{0}, BYTE{1}, BYTE{7}}) {
        SCOPED_TRACE(static_cast<int>(layout));
        SetPageFileVersion(kPageFileVersion);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << uint32_t{0} << uint32_t{0};
            PageStockRecord().Serialize(ar);
            ar << CString("CNoSuchPage") << layout;
            // The layout byte decides what follows. With 0 the tab id, the report byte and the
            // cell number 5 come next; with 1 or 7 there are eight bytes whose length only the
            // named class could know.
            if (layout == 0)
                ar << int32_t{-1} << BYTE{0} << uint16_t{5};
            else
                ar << uint32_t{0xDEADBEEF} << uint32_t{0x12345678};  // the unknown layout
            ar.Close();
        }
        file.SeekToBegin();
        Host host(300, 200);
        CViewCutPage* cell = MakePage<CViewCutPage>(host.get());
        CArchive ar(&file, CArchive::load);
        EXPECT_NO_THROW(cell->Serialize(ar));
        EXPECT_EQ(cell->GetContentView(), nullptr);
        EXPECT_EQ(IsPageFileReadStopped(), layout != 0);
        // With 1 and 7 the reading stops before the cell number, so the number means something
        // only for 0.
        if (layout == 0)
            EXPECT_EQ(cell->GetCellNumber(), 5);
    }
}

// A report stored for a page that shows none now is read past, so what
// follows it in the file still comes out right.
TEST_F(PageTest, AStoredReportIsReadPastWithoutAReportWindow)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << uint32_t{0} << uint32_t{0};
        PageStockRecord().Serialize(ar);
        // The empty class name leaves the cell without content, while the last byte, 1, says that
        // a stored report follows. Its data has to be consumed although no window takes it.
        ar << CString("") << BYTE{0} << int32_t{3} << BYTE{1};
        // The report window's tabs (one: its text and request block), then
        // its grid's column set and tab names.
        ar << int32_t{1} << CString("沪深A股");
        PageStockRecord().Serialize(ar);
        ar << BYTE{1} << CString("我的字段") << CString("A股");
        // The cell number and the marker stand behind the report, so both come out right only if
        // exactly the report's length was skipped.
        ar << uint16_t{6} << uint32_t{0xCAFEF00D};
        ar.Close();
    }
    file.SeekToBegin();
    Host host(300, 200);
    CViewCutPage* cell = MakePage<CViewCutPage>(host.get());
    CArchive ar(&file, CArchive::load);
    ASSERT_NO_THROW(cell->Serialize(ar));
    uint32_t marker = 0;
    ar >> marker;
    EXPECT_EQ(marker, 0xCAFEF00Du);
    EXPECT_EQ(cell->GetTabItemId(), 3);
    EXPECT_EQ(cell->GetCellNumber(), 6);
}

TEST_F(PageTest, OlderLayoutVersionsLackTheOptionalItems)
{
    Host host(300, 200);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << uint32_t{0} << uint32_t{0};
        PageStockRecord().Serialize(ar);
        // Version 3: no layout byte, no report byte.
        ar << CString("CNoSuchPage") << int32_t{-1} << uint16_t{9} << uint32_t{0xABCD};
        ar.Close();
    }
    file.SeekToBegin();
    // The record does not carry its version; the reader takes it from this setting, which
    // therefore has to be lowered before Serialize runs. Under the current version the first byte
    // of the tab id, 0xFF, would be taken for the layout byte.
    SetPageFileVersion(3);
    CViewCutPage* cell = MakePage<CViewCutPage>(host.get());
    CArchive ar(&file, CArchive::load);
    cell->Serialize(ar);
    uint32_t marker = 0;
    ar >> marker;
    EXPECT_EQ(marker, 0xABCDu);
    EXPECT_EQ(cell->GetCellNumber(), 9);
}

TEST_F(PageTest, CellsAreNumberedDepthFirstFromTwo)
{
    Host host(400, 300);
    CViewCutPage* page = MakePage<CViewCutPage>(host.get());
    EXPECT_EQ(page->GetCellNumber(), kNoCellNumber) << "outside a split page";
    ASSERT_TRUE(page->SplitCell(1));
    EXPECT_FALSE(page->SplitCell(2)) << "a divided page is not divided again";
    CViewCutPage* second = page->GetSecondCell();
    ASSERT_TRUE(second->SplitCell(2));
    // The cells get 2 and 3, and dividing cell 3 adds 4 and 5 below it while it keeps its own
    // number. The view list therefore has four entries although only three cells are undivided;
    // the page itself is not among them.
    EXPECT_EQ(page->GetFirstCell()->GetCellNumber(), 2);
    EXPECT_EQ(second->GetCellNumber(), 3);
    EXPECT_EQ(second->GetFirstCell()->GetCellNumber(), 4);
    EXPECT_EQ(second->GetSecondCell()->GetCellNumber(), 5);
    EXPECT_EQ(page->GetFrameViewList().size(), 4u);
    EXPECT_EQ(second->GetSecondCell()->GetTopPageView(), page);

    CRect first;
    page->GetFirstCell()->GetClientRect(&first);
    EXPECT_NEAR(first.Height(), 150, 4) << "rows divide the page's height evenly";

    // This message undoes the division. No cell pointer and no list entry may remain, or a new
    // division would start with cells that are gone.
    page->SendMessage(WM_USER + 103, 0, 0);
    EXPECT_EQ(page->GetSplitMode(), 0);
    EXPECT_EQ(page->GetFirstCell(), nullptr);
    EXPECT_TRUE(page->GetFrameViewList().empty());
    EXPECT_TRUE(page->SplitCell(2)) << "an emptied page divides again";
}

// Closing any linked page must leave no pointer to it behind.
TEST_F(PageTest, ClosedPagesLeaveNoLinksBehind)
{
    Host host(400, 300);
    CViewCutPage* main = MakePage<CViewCutPage>(host.get(), 1);
    CViewCutPage* side = MakePage<CViewCutPage>(host.get(), 2);
    CViewCutPage* follower = MakePage<CViewCutPage>(host.get(), 3);
    CViewCutPage* other = MakePage<CViewCutPage>(host.get(), 4);
    // LinkView makes a pair in which each page knows the other. AddLinkedView keeps a list in the
    // leading page, and each follower points back to it.
    main->LinkView(side);
    main->AddLinkedView(follower);
    main->AddLinkedView(other);
    EXPECT_EQ(side->GetPartnerView(), main);
    EXPECT_EQ(follower->GetPartnerView(), main);
    EXPECT_EQ(main->GetTargetView(), side);

    // The pages are closed in an order that tests each kind of link: first the paired page, then a
    // list entry, then the leader that a remaining follower still points to. A closed page is not
    // used again.
    side->DestroyWindow();
    EXPECT_EQ(main->GetPartnerView(), nullptr) << "the side panel closed";
    follower->DestroyWindow();
    ASSERT_EQ(main->GetLinkedViews().size(), 1u) << "the follower closed";
    EXPECT_EQ(main->GetLinkedViews()[0], other);
    main->DestroyWindow();
    EXPECT_EQ(other->GetPartnerView(), nullptr) << "the leading page closed";

    // A cell that closes leaves its page's cell pointers.
    CViewCutPage* split = MakePage<CViewCutPage>(host.get(), 5);
    ASSERT_TRUE(split->SplitCell(2));
    split->GetSecondCell()->DestroyWindow();
    EXPECT_EQ(split->GetSecondCell(), nullptr);
    EXPECT_EQ(split->GetFrameViewList().size(), 1u);
}

TEST_F(PageTest, FollowersTakeTheLeadersStock)
{
    Host host(400, 300);
    CViewCutPage* main = MakePage<CViewCutPage>(host.get(), 1);
    CViewCutPage* follower = MakePage<CViewCutPage>(host.get(), 2);
    follower->m_context.m_nPageKind = 105;
    // The follower starts with another code, so the final check proves a change.
    follower->m_context.m_code.Set(0x1101, "600001");
    main->AddLinkedView(follower);
    StockCode code;
    code.Set(0x1101, "600000");
    main->ChangeStockOfFollowers(&code);
    EXPECT_EQ(follower->m_context.m_code.GetCode(), "600000");
}

TEST_F(PageTest, WheelTurnsIntoPageKeysOnChartPages)
{
    // A key stands for 120 units of wheel travel, and a remainder sends nothing: 240 gives two
    // VK_PRIOR, 119 gives none, and -360 gives three VK_NEXT.
    struct Case {
        short delta;
        std::vector<UINT> keys;
    } cases[] = {{240, {VK_PRIOR, VK_PRIOR}}, {119, {}}, {-360, {VK_NEXT, VK_NEXT, VK_NEXT}}};
    for (const Case& c : cases) {
        Host host(300, 200);
        auto* page = MakePage<RecordingPage>(host.get());
        page->m_context.m_nPageKind = 96;
        // Marked as forwarded: handled here, never passed on again.
        EXPECT_EQ(page->RouteMouseWheel(kWheelForwarded, c.delta, 10, 10), 0);
        // The keys are read only after the queue has been worked through, as they need not arrive
        // during the call itself.
        Pump();
        EXPECT_EQ(page->keys, c.keys) << "delta " << c.delta;
    }
}

TEST_F(PageTest, WheelOnAnotherPageIsPassedToItOnce)
{
    Host host(400, 200);
    auto* left = MakePage<RecordingPage>(host.get(), 1);
    auto* right = MakePage<RecordingPage>(host.get(), 2);
    left->MoveWindow(0, 0, 200, 200);
    right->MoveWindow(200, 0, 200, 200);
    left->m_context.m_nPageKind = right->m_context.m_nPageKind = 105;
    // The pages take 0 to 200 and 200 to 400 of the host, so x 300 lies in the right one. The
    // wheel routine takes screen coordinates, hence the conversion.
    CPoint inRight(300, 100);
    host.get()->ClientToScreen(&inRight);
    EXPECT_EQ(left->RouteMouseWheel(0, 120, inRight.x, inRight.y), 1) << "the page under the point takes it";
    Pump();
    // The page that was asked first must not also turn; otherwise one wheel step would act twice.
    EXPECT_TRUE(left->keys.empty());
    EXPECT_EQ(right->keys, std::vector<UINT>{VK_PRIOR});
}

TEST_F(PageTest, UserMessagesOfThePage)
{
    Host host(300, 200);
    CViewCutPage* page = MakePage<CViewCutPage>(host.get());
    // Message WM_USER + 100 turns a small number into an id, or into -1 if there is none. 4, 8 and
    // 9 lie between numbers that have one, so a mere range check would not be enough.
    EXPECT_EQ(page->SendMessage(WM_USER + 100, 1, 0), 26203);
    EXPECT_EQ(page->SendMessage(WM_USER + 100, 10, 0), 26221);
    for (WPARAM unknown : {4, 8, 9})
        EXPECT_EQ(page->SendMessage(WM_USER + 100, unknown, 0), -1) << unknown;
    EXPECT_EQ(page->SendMessage(WM_USER + 102, 0, 0), -1) << "no root pane";
    // Windows gives a registered message its number at run time and returns the same number for
    // the same text, so the test has to register the exact name to reach the page's handler.
    const UINT drag = RegisterWindowMessageA("Compile Drag Data");
    EXPECT_EQ(page->SendMessage(drag, 4111, 1), 0);
}

// A pane that counts the keys it gets.
class CountingPane : public CQKDrawObj {
public:
    // Keeps the key and answers 1; the tests count page turns by the keys found here.
    int OnKeyDown(UINT key, UINT, UINT) override
    {
        keys.push_back(key);
        return 1;
    }
    std::vector<UINT> keys;
};

TEST_F(PageTest, PageTurnFollowsItsOption)
{
    GetPublicData()->InitDefaults();
    COptionItem* option = GetPublicData()->FindOptionItem(kPageTurnOption);
    ASSERT_NE(option, nullptr);
    // The option belongs to shared data, so its text is kept and put back at the end.
    const CString saved = option->m_strValue;
    tidemark::testing::ManualTimerClock clock;
    Host host(300, 200);
    CViewCutPage* page = MakePage<CViewCutPage>(host.get());
    EXPECT_FALSE(page->SetAutoPageTimer(TRUE)) << "nothing to turn without a pane";
    auto owned = std::make_unique<CountingPane>();
    CountingPane* pane = owned.get();
    page->AddObject(pane);
    page->SetCurrentPane(pane);

    option->m_strValue = "2.5";
    ASSERT_TRUE(page->SetAutoPageTimer(TRUE));
    // The text is in seconds, so 2.5 means 2500 ms. The two steps, 2499 ms and then 1 ms, pin the
    // turn to the exact moment.
    clock.Advance(2499ms);
    Pump();
    EXPECT_TRUE(pane->keys.empty());
    clock.Advance(1ms);
    Pump();
    EXPECT_EQ(pane->keys, std::vector<UINT>{VK_NEXT}) << "turned after 2.5 s";

    // Changing the text does not restart the running timer. The old 2500 ms still pass, that tick
    // reads the text and corrects it, and only then does the new interval of 1000 ms apply.
    option->m_strValue = "abc";
    clock.Advance(2500ms);  // the tick that reads the new text
    Pump();
    EXPECT_EQ(option->m_strValue, "1") << "a text that is no number becomes 1";
    // Clears what the correcting tick may have sent, so the count below covers the one-second
    // interval alone.
    pane->keys.clear();
    clock.Advance(1000ms);
    Pump();
    EXPECT_EQ(pane->keys.size(), 1u) << "one second after";

    page->SetAutoPageTimer(FALSE);
    // Five intervals of one second would fit in here if the timer were still running.
    clock.Advance(5000ms);
    Pump();
    EXPECT_EQ(pane->keys.size(), 1u) << "stopped";
    option->m_strValue = saved;
    // The pane is destroyed before the host and its page, so the page must drop both references to
    // it: its object list and its current pane.
    page->RemoveAllObjects();
    page->SetCurrentPane(nullptr);
}

}  // namespace

namespace {

// A pane that counts the answers it gets, and can throw on one.
class AnswerPane : public CQKDrawObj {
public:
    void OnUpdate(void*, CQKView*, int) override
    {
        // Counted before the throw, so a pane that throws has still registered the answer.
        ++answers;
        if (throws)
            throw CArchiveException(CArchiveException::genericException);
    }
    int answers = 0;
    bool throws = false;
};

TEST_F(PageTest, AnswersReachThePagePartnerAndFollowers)
{
    Host host(400, 300);
    std::vector<std::unique_ptr<AnswerPane>> panes;
    std::vector<CViewCutPage*> pages;
    // Page 0 receives the message, page 1 becomes its partner and page 2 its follower; each has a
    // pane of its own, so the counts show who was reached.
    for (UINT id = 1; id <= 3; ++id) {
        pages.push_back(MakePage<CViewCutPage>(host.get(), id));
        panes.push_back(std::make_unique<AnswerPane>());
        pages.back()->AddObject(panes.back().get());
        pages.back()->SetCurrentPane(panes.back().get());
    }
    pages[0]->LinkView(pages[1]);
    pages[0]->AddLinkedView(pages[2]);
    uint8_t packet[20] = {};
    CommEvent event;
    event.m_pData = packet;
    // Total and received are equal, which marks the answer as complete.
    event.m_nTotal = event.m_nReceived = sizeof packet;
    const UINT message = RegisterWindowMessageA("PYM Comm Data");
    EXPECT_EQ(pages[0]->SendMessage(message, 0, reinterpret_cast<LPARAM>(&event)), -2);
    EXPECT_EQ(panes[0]->answers, 1);
    EXPECT_EQ(panes[1]->answers, 1) << "the partner";
    EXPECT_EQ(panes[2]->answers, 1) << "the follower";

    // The order is what matters: the receiving page comes first, then its partner, then the
    // followers. A throw in the partner's pane therefore leaves the follower's count at 1.
    panes[1]->throws = true;
    EXPECT_EQ(pages[0]->SendMessage(message, 0, reinterpret_cast<LPARAM>(&event)), -2)
        << "a receiver that throws ends the distribution, which still answers -2";
    EXPECT_EQ(panes[2]->answers, 1) << "the views after it are skipped";
    for (CViewCutPage* page : pages) {
        page->RemoveAllObjects();
        page->SetCurrentPane(nullptr);
    }
}

}  // namespace

namespace {

TEST_F(PageTest, ACellTakesTheWholePageAndGivesItBack)
{
    Host host(600, 300);
    CViewCutPage* page = MakePage<CViewCutPage>(host.get());
    ASSERT_TRUE(page->SplitCell(2));
    CViewCutPage* first = page->GetFirstCell();
    CViewCutPage* second = page->GetSecondCell();
    auto* splitter = dynamic_cast<ST_SplitterWnd*>(page->GetCellSplitter());
    ASSERT_NE(splitter, nullptr);
    // The argument -1 asks whether no column is parked; 0 or more asks about that column.
    EXPECT_TRUE(splitter->IsCollapsedCell(-1)) << "nothing parked at first";
    EXPECT_FALSE(first->IsCellMaximized());

    ASSERT_TRUE(second->ToggleCellMaximized());
    Pump();
    EXPECT_TRUE(splitter->IsCollapsedCell(0)) << "the first column is parked";
    // While a cell is maximized, positions in the splitter no longer match the order of the cells,
    // so code that looks a cell up by row and column gets another one than before.
    EXPECT_EQ(splitter->GetPane(0, 0), second) << "the right cell moved to column 0";
    EXPECT_FALSE(first->IsWindowVisible());
    CRect whole;
    second->GetWindowRect(&whole);
    // Half of the page would be about 300, so more than 560 can only be the whole width less some
    // border.
    EXPECT_GT(whole.Width(), 560) << "the cell fills the page";
    EXPECT_TRUE(second->IsCellMaximized());

    second->ToggleCellMaximized();
    Pump();
    EXPECT_TRUE(splitter->IsCollapsedCell(-1));
    EXPECT_EQ(splitter->GetPane(0, 0), first);
    EXPECT_EQ(splitter->GetPane(0, 1), second);
    EXPECT_TRUE(first->IsWindowVisible());
    CRect left;
    first->GetWindowRect(&left);
    EXPECT_NEAR(left.Width(), 300, 6) << "the saved widths come back";
    EXPECT_FALSE(page->ToggleCellMaximized()) << "the page itself is in no split";

    // The command and the Esc key are further ways into and out of the state that
    // ToggleCellMaximized changes, so they must agree with IsCellMaximized.
    first->SendMessage(WM_COMMAND, 30197, 0);
    EXPECT_TRUE(first->IsCellMaximized()) << "command 30197";
    EXPECT_EQ(first->HandleKeyDown(VK_ESCAPE, 1, 0), 1);
    EXPECT_FALSE(first->IsCellMaximized()) << "Esc gives the page back";
}

// A page 301 pixels high divides into rows of 150; a bar dragged with both
// minimums 0 leaves the two rows filling the splitter, and a drag past the
// end leaves the second row at its minimum instead of removing it.
TEST_F(PageTest, DividedRowsShareTheHeightAndADraggedBarKeepsThemFillingIt)
{
    Host host(300, 301);
    CViewCutPage* page = MakePage<CViewCutPage>(host.get());
    CRect client;
    page->GetClientRect(&client);
    // The expected row height depends on this: 301 / 2 gives 150 in whole numbers.
    ASSERT_EQ(client.Height(), 301);
    ASSERT_TRUE(page->SplitCell(1));
    auto* splitter = dynamic_cast<ST_SplitterWnd*>(page->GetCellSplitter());
    ASSERT_NE(splitter, nullptr);
    int first = 0;
    int second = 0;
    int minimum = 0;
    splitter->GetRowInfo(0, first, minimum);
    EXPECT_EQ(first, 150);

    splitter->GetRowInfo(1, second, minimum);
    // The sum is taken before the drag and compared afterwards, so the test need not know how many
    // pixels the bar itself takes.
    const int filled = first + second;
    splitter->TrackRowSize(100, 0);
    splitter->RecalcLayout();
    splitter->GetRowInfo(0, first, minimum);
    splitter->GetRowInfo(1, second, minimum);
    EXPECT_NEAR(first, 100, 3);
    EXPECT_EQ(first + second, filled) << "the rows still fill the splitter";

    // The second row now has a minimum of 40. A drag to 290 in a page of 301 would leave it at
    // most 11 pixels, so the splitter has to hold the bar back.
    splitter->SetRowInfo(1, second, 40);
    splitter->TrackRowSize(290, 0);
    splitter->RecalcLayout();
    splitter->GetRowInfo(1, second, minimum);
    EXPECT_EQ(splitter->GetRowCount(), 2) << "no row is removed without the dynamic style";
    EXPECT_GE(second, 40) << "the second row keeps its minimum";
}

}  // namespace

namespace {

// Without links in the page settings every cell of the page follows a
// stock that one cell chose.
TEST_F(PageTest, LinkedCellsFollowTheStockOfOne)
{
    Host host(600, 300);
    CViewCutPage* page = MakePage<CViewCutPage>(host.get());
    ASSERT_TRUE(page->SplitCell(2));
    ASSERT_TRUE(page->GetSecondCell()->SplitCell(1));
    // The second cell is divided, so the undivided cells are numbers 2, 4 and 5; number 3 is their
    // parent and shows nothing itself.
    std::vector<CViewCutPage*> leaves = {page->GetFirstCell(), page->GetSecondCell()->GetFirstCell(),
                                         page->GetSecondCell()->GetSecondCell()};
    // Only leaves that show something take part.
    std::vector<std::unique_ptr<AnswerPane>> panes;
    for (CViewCutPage* leaf : leaves) {
        leaf->m_context.m_nPageKind = 105;
        leaf->m_context.m_code.Set(0x1101, "600000");
        panes.push_back(std::make_unique<AnswerPane>());
        leaf->AddObject(panes.back().get());
        leaf->SetCurrentPane(panes.back().get());
    }
    // One cell gets another kind, so the test can tell taking over the code from copying the whole
    // context.
    leaves[2]->m_context.m_nPageKind = 96;
    // Spaces around the number are ignored, and a number that no cell has gives null.
    EXPECT_EQ(page->FindCellByNumber(" 4 "), leaves[1]);
    EXPECT_EQ(page->FindCellByNumber("9"), nullptr);
    CStringArray numbers;
    // Four numbers for three undivided cells: the divided cell 3 is counted too.
    EXPECT_EQ(leaves[0]->CollectLinkedNumbers(numbers), 4) << "every cell of the page";

    // Filling the shared text and sending Return stands for typing a code in the first cell; the
    // other two cells are never addressed directly.
    ShortcutCodeText() = "600001";
    leaves[0]->HandleKeyDown(VK_RETURN, 1, 0);
    EXPECT_EQ(leaves[0]->m_context.m_code.GetCode(), "600001");
    EXPECT_EQ(leaves[1]->m_context.m_code.GetCode(), "600001") << "a linked cell follows";
    EXPECT_EQ(leaves[2]->m_context.m_code.GetCode(), "600001");
    EXPECT_EQ(leaves[2]->m_context.m_nPageKind, 96) << "each in its own kind";
    for (CViewCutPage* leaf : leaves) {
        leaf->RemoveAllObjects();
        leaf->SetCurrentPane(nullptr);
    }
}

}  // namespace

// A page that counts the calls passed on to it.
class PassCountingPage : public CViewCutPage {
public:
    // Counts the call first and then passes it on as the base class does, so a call that went back
    // and forth between two partners would show as a count above 1.
    int PassToFrameViews(int a, FramePassRecord* pass) override
    {
        ++passed;
        return CViewCutPage::PassToFrameViews(a, pass);
    }
    int passed = 0;
};

TEST_F(PageTest, ACallPassesToThePartnerOrOnceToEveryCell)
{
    // Without view style 2 the partner takes the call; two partners that
    // both pass it on stop after one round.
    Host host(600, 300);
    CViewCutPage* page = MakePage<CViewCutPage>(host.get());
    Host sideHost(180, 300);
    auto* partner = MakePage<PassCountingPage>(sideHost.get());
    // The link runs both ways, so the page is also the partner's partner and the call could come
    // back to it.
    page->LinkView(partner);
    FramePassRecord pass;
    page->PassToFrameViews(0, &pass);
    EXPECT_EQ(partner->passed, 1) << "the partner did not take the call";
    EXPECT_EQ(pass.counter, 0) << "only a page with view style 2 raises the counter";

    // With view style 2 the counter rises once and every cell takes the call.
    ASSERT_TRUE(page->SplitCell(2));
    page->AddViewStyle(2);
    // The counter rises even though no cell takes this call, so the record is used up all the
    // same.
    EXPECT_EQ(page->PassToFrameViews(1, &pass), 0) << "a call with 1 is not passed to the cells";
    EXPECT_EQ(pass.counter, 1);
    // A raised counter marks the record as already passed round, so it has to be 0 again before
    // the same record can start another round.
    pass.counter = 0;
    EXPECT_EQ(page->PassToFrameViews(0, &pass), 2) << "both cells take the call";
    EXPECT_EQ(pass.counter, 1);
    EXPECT_EQ(page->PassToFrameViews(0, &pass), 0) << "a second call with the counter raised does nothing";
    page->GetFirstCell()->AddViewStyle(0x800);
    pass.counter = 0;
    EXPECT_EQ(page->PassToFrameViews(0, &pass), 1) << "a cell with view style 0x800 is left out";
}

TEST_F(PageTest, TheSideViewTakes180PixelsAtTheRight)
{
    Host host(600, 300);
    CViewCutPage* page = MakePage<CViewCutPage>(host.get());
    // Set before the division, because the side view is expected to show the code the page has at
    // that time.
    page->m_context.m_code.Set(0x1101, "600000");
    EXPECT_FALSE(page->SplitWithSideView(3)) << "only modes 1 and 2 divide";
    EXPECT_EQ(page->GetCellSplitter(), nullptr);
    ASSERT_TRUE(page->SplitWithSideView(2));
    EXPECT_FALSE(page->SplitWithSideView(2)) << "a divided page is not divided again";
    int width = 0;
    // Starts at -1, so the 0 expected below must have been written by GetColumnInfo.
    int minimum = -1;
    page->GetCellSplitter()->GetColumnInfo(0, width, minimum);
    // 600 less 180 leaves 420 for the content; this width is checked exactly, with no tolerance
    // for a bar.
    EXPECT_EQ(width, 600 - 180) << "the content takes the width less the side view's";
    EXPECT_EQ(minimum, 0);
    ASSERT_NE(page->GetSecondCell(), nullptr);
    EXPECT_EQ(page->GetSecondCell()->GetContextBlock()->m_code, page->m_context.m_code)
        << "the side view holds the page's block";
    // The message that dissolves a division has to clear the side view too.
    page->SendMessage(WM_USER + 103, 0, 0);
    EXPECT_FALSE(page->HasSideView());
}
