// The information-mine index page: its line texts, the order of its lists,
// the answers it takes, its companion information view through the page
// frame; and the special information page's relay of what windows inside
// it hand it.

#include "info/views/ViewInfoIndex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comm/Packet.h"
#include "comm/local/InfoServiceParts.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "info/views/ViewInfo.h"
#include "info/views/ViewFeaturedInfo.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/frame/FrameWnd.h"
#include "platform/testing/Window.h"
#include "tests/frames/TestMarkets.h"
#include "tests/info/InfoTestApp.h"
#include "tests/info/TitleRecords.h"

namespace {

using tidemark::testing::DrainMessages;

// Puts the index page as a child into a real frame, so that its list control and messages work as
// in the program. Each test gets a fresh page.
class InfoIndexPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        host = new CFrameWnd;
        ASSERT_TRUE(host->Create(nullptr, "page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
        view = new CViewInfoIndex;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), host, 0xE900));
        // The page is made by hand and not through a document template, so the fixture has to make
        // the first-update call itself before a list can be shown.
        view->OnInitialUpdate();
    }
    // Destroying the frame's window deletes the frame and takes the page's window along, so
    // neither pointer is deleted here. The null check covers a SetUp that stopped before making
    // the frame.
    void TearDown() override
    {
        if (host)
            host->DestroyWindow();
        DrainMessages();
    }
    std::vector<CString> Shown()
    {
        std::vector<CString> lines;
        for (int i = 0; i < view->List().GetItemCount(); ++i)
            lines.push_back(view->List().GetItemText(i, 0));
        return lines;
    }
    // The search starts before the first line and gives -1 when nothing is selected.
    int Selected() { return view->List().GetNextItem(-1, LVNI_SELECTED); }

    CFrameWnd* host = nullptr;
    CViewInfoIndex* view = nullptr;
};

TEST_F(InfoIndexPage, LineTextsJoinDateTimeAndTitle)
{
    // A zero date or a zero time is left out together with its separator, so a time of 0 means no
    // time and not midnight. Three blanks stand between the time or date and the title.
    struct Row {
        int32_t date;
        int32_t second;
        const char* text;
    } rows[] = {
        {20240510, 93000, "2024年05月10日09:30:00   早盘"},
        {20240510, 0, "2024年05月10日   早盘"},
        {0, 93000, "09:30:00   早盘"},
        {0, 0, "早盘"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CViewInfoIndex::LineText(TitleRecord(row.date, row.second, "早盘")), CString(row.text)) << row.text;
}

TEST_F(InfoIndexPage, DayGroupsAndTitlesAreListedNewestFirstWithTheCurrentOneSelected)
{
    // The groups are passed oldest first and come out newest first, but titles within a day keep
    // their order: 09:00 stays above 10:00. The records carry date 0, so the day in each line
    // comes from the group.
    std::vector<InfoDateGroup> groups(2);
    groups[0].date = 20240509;
    groups[0].records.push_back(std::make_unique<InfoTitleRecord>(TitleRecord(0, 150000, "旧")));
    groups[1].date = 20240510;
    groups[1].records.push_back(std::make_unique<InfoTitleRecord>(TitleRecord(0, 90000, "新一")));
    groups[1].records.push_back(std::make_unique<InfoTitleRecord>(TitleRecord(0, 100000, "新二")));
    view->ShowTitleList(nullptr, '-', nullptr, nullptr, nullptr, &groups, kInfoKeyAfterHours, kInfoPathFile, "", "");
    EXPECT_EQ(Shown(), (std::vector<CString>{"2024年05月10日09:00:00   新一", "2024年05月10日10:00:00   新二",
                                             "2024年05月09日15:00:00   旧"}));
    EXPECT_EQ(Selected(), 0);

    const InfoTitleRecord a = TitleRecord(20240510, 90000, "甲");
    const InfoTitleRecord b = TitleRecord(20240511, 80000, "乙");
    const InfoTitleRecord c = TitleRecord(20240510, 100000, "丙");
    // The null entry has to be skipped, leaving three lines. The rest are sorted by date and then
    // time: 乙 of the 11th, 丙 of the 10th at 10:00, 甲 of the 10th at 09:00.
    const std::vector<const InfoTitleRecord*> titles{&a, nullptr, &b, &c};
    // The current record 丙 is third of the titles passed, not counting the null, but second once
    // sorted, so the selection has to follow the record and not its place in the input.
    view->ShowTitleList("x", 'Y', &c, nullptr, &titles, nullptr, kInfoKeyAfterHours, kInfoPathFile, "", "");
    const std::vector<CString> shown = Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].Find("乙"), -1);
    EXPECT_NE(shown[1].Find("丙"), -1);
    EXPECT_NE(shown[2].Find("甲"), -1);
    EXPECT_EQ(Selected(), 1) << "the current record is the one selected";
    EXPECT_FALSE(view->ListsStoredFile()) << "server titles cannot be deleted";

    // Empty on the module message's wParam 6.
    view->SendMessage(RWM_INFO_MODULE_OPERATE, kInfoIndexEmpty, 0);
    EXPECT_EQ(view->List().GetItemCount(), 0);
}

TEST_F(InfoIndexPage, StoredRecordsAreListedInFileOrderAndCanBeDeleted)
{
    // The older record comes first and stays first: a stored file is not sorted, unlike the titles
    // above.
    std::vector<InfoRecord> stored(2);
    stored[0].title = TitleRecord(20240509, 0, "收藏一");
    stored[1].title = TitleRecord(20240510, 0, "收藏二");
    view->ShowTitleList(nullptr, '-', nullptr, &stored, nullptr, nullptr, kInfoKeyAfterHours, "Favorites\\a.fav", "",
                        "");
    EXPECT_EQ(Shown(), (std::vector<CString>{"2024年05月09日   收藏一", "2024年05月10日   收藏二"}));
    EXPECT_TRUE(view->ListsStoredFile());
    // No current record was passed, yet a line is selected as soon as the list is shown.
    EXPECT_TRUE(view->HasSelection());
}

// A complete 0x0502 answer of after-hours titles for a stock.
std::vector<uint8_t> ListAnswer(uint32_t owner, const StockCode& stock, uint8_t serial)
{
    const InfoTitleRecord record = TitleRecord(20240510, 93000, "盘后");
    // The fixed part of the answer with room for exactly one title record after it; bytes not set
    // below stay zero.
    std::vector<uint8_t> answer(kInfoAnswerData + sizeof record, 0);
    const uint16_t type = 0x0502;
    std::memcpy(answer.data(), &type, 2);
    // The serial is at byte 2, the owner key at 4 and the stock at 8. The page compares these with
    // its own, so they are what the test varies.
    answer[2] = serial;
    std::memcpy(answer.data() + 4, &owner, 4);
    std::memcpy(answer.data() + 8, &stock, sizeof stock);
    // Names the kind of list the answer belongs to, in the same tree line form that requests use.
    CopyToGbkField(reinterpret_cast<char*>(answer.data() + kInfoAnswerTreeLine), 128,
                   MakeInfoTreeLine(kInfoKeyAfterHours, "P", "", "infopath.ini").GetString());
    // The data length covers the one record and not the fixed part before it.
    const int32_t length = sizeof record;
    std::memcpy(answer.data() + kInfoAnswerLength, &length, 4);
    std::memcpy(answer.data() + kInfoAnswerData, &record, sizeof record);
    return answer;
}

TEST_F(InfoIndexPage, AnAnswerForAnotherStockIsIgnoredEvenWithTheCurrentSerial)
{
    // Both stocks are in the same market, so the two answers below differ in the code alone.
    AddTestMarket(0x1100, {{0x1101, {"600000", "600036"}}});
    const CString paths = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
    ::WritePrivateProfileStringA("演示", nullptr, nullptr, paths);
    // Two paths share the entry: before the semicolon the list file, with $code standing for the
    // stock, and after it the path of a single item.
    WriteIniString("演示", "上证盘后资讯路径", "AFTER\\$code.lst;AFTER\\%s", paths);
    SetCurrentInfoProvider("演示", false);
    PageStockRecord record{};
    record.m_code.Set(0x1101, "600000");
    // Gives the page the stock it has to request titles for; the request gathered next carries the
    // owner key.
    view->ChangeStock(&record, 1, 1, 0, 0);
    // The page's owner key: the one its own request carries.
    CPtrArray requests;
    CWordArray lengths;
    short count = 0;
    // Collects the page's request without sending it. Exactly one is expected, which also makes
    // reading requests[0] below valid.
    view->GatherRequests(nullptr, NextRequestSerial(1), &count, 0, nullptr, &requests, &lengths);
    ASSERT_EQ(count, 1);
    uint32_t owner = 0;
    // The owner key is at offset 4 in the request, the same place ListAnswer writes it in the
    // answer.
    std::memcpy(&owner, static_cast<uint8_t*>(requests[0]) + 4, 4);
    // The request buffers are handed over to the caller, who frees them as byte arrays.
    for (int i = 0; i < requests.GetSize(); ++i)
        delete[] static_cast<uint8_t*>(requests[i]);

    StockCode other{};
    other.Set(0x1101, "600036");
    // Hands the page a complete answer. SendMessage returns after the page has handled it, so the
    // event and the by-value copy of the bytes live long enough.
    const auto deliver = [&](std::vector<uint8_t> answer) {
        CommEvent event;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_pData = answer.data();
        event.m_nTotal = static_cast<int32_t>(answer.size());
        view->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    };
    // The owner is right and the stock is wrong; the next call has it the other way round. The
    // third, with both right, adds the one line, which shows that the earlier two were refused for
    // that single difference.
    deliver(ListAnswer(owner, other, NextRequestSerial(0)));
    EXPECT_EQ(view->List().GetItemCount(), 0);
    deliver(ListAnswer(owner + 1, record.m_code, NextRequestSerial(0)));
    EXPECT_EQ(view->List().GetItemCount(), 0) << "another owner's answer";
    deliver(ListAnswer(owner, record.m_code, NextRequestSerial(0)));
    EXPECT_EQ(view->List().GetItemCount(), 1);
    // The chosen provider and the added market are shared by the whole program and would otherwise
    // reach the next test.
    ResetCurrentInfoProvider();
    RemoveMarket(0x1100);
}

// A page that notes the keys and characters it is sent.
class CNotingSpecial : public CViewSpecial {
public:
    // Notes the message before the base class handles it, so it is recorded whatever the base does
    // with it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN || message == WM_CHAR)
            seen.push_back({message, wParam});
        return CViewSpecial::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, WPARAM>> seen;
};

TEST(SpecialInfoPage, RelaysEscapeAndCharactersToThePageAndDropsOtherKeys)
{
    info_test::EnsureGui();
    auto* host = new CFrameWnd;
    ASSERT_TRUE(host->Create(nullptr, "special", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    auto* page = new CNotingSpecial;
    ASSERT_TRUE(page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), host, 0xE900));
    // Escape and characters are passed on and answered with 1; Return and the mouse message get 0.
    // The page notes keys and characters and no other messages, so for the mouse row the result
    // carries the check.
    struct Row {
        UINT message;
        WPARAM key;
        LRESULT result;
        bool reaches;
    } rows[] = {
        {WM_KEYDOWN, VK_ESCAPE, 1, true},
        {WM_KEYDOWN, VK_RETURN, 0, false},
        {WM_CHAR, 'a', 1, true},
        {WM_LBUTTONDOWN, 0, 0, false},
    };
    for (const Row& row : rows) {
        // The rows share one page, so what an earlier row left behind has to go first.
        page->seen.clear();
        SpecialPageRelay relay;
        relay.message = row.message;
        relay.wParam = static_cast<uint32_t>(row.key);
        // The message's own number is passed again as wParam, which here goes with a relay in
        // lParam. The relay is on the stack and is needed just until SendMessage returns.
        EXPECT_EQ(page->SendMessage(RWM_PYM_COMM_DATA, RWM_PYM_COMM_DATA, reinterpret_cast<LPARAM>(&relay)), row.result)
            << row.message << " " << row.key;
        // Compares the key as well as the message, so a relay that changed the key on its way
        // would fail.
        const bool reached = !page->seen.empty() && page->seen.front().first == row.message &&
                             page->seen.front().second == row.key;
        EXPECT_EQ(reached, row.reaches) << row.message << " " << row.key;
    }
    EXPECT_TRUE(page->GetPageTitleText().IsEmpty());
    host->DestroyWindow();
    DrainMessages();
}

}  // namespace
