/*
 * Drives the browser of information items through the calls and messages the program itself uses,
 * with hand-made packets in place of a server. A test fills an InfoMineSource and passes it to
 * OpenInfoItem, which makes the one browser or refills the one that is open. For content it takes
 * the browser's owner key and the current serial, wraps a text with Answer, sends it with Deliver
 * and reads the pane through ContentText. The sources hold raw pointers, so the records behind
 * them must stay in place during the call. The fixture closes a browser still open after a test,
 * so that the next test gets a new one.
 */
#include "info/views/DlgQuenlorDataBrowse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "comm/Packet.h"
#include "comm/local/InfoServiceParts.h"
#include "core/startup/RegisteredMessages.h"
#include "info/InfoItemText.h"
#include "info/InfoPaths.h"
#include "info/InfoServiceUser.h"
#include "info/views/TukPrompList.h"
#include "info/views/ViewInfo.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinUser.h"
#include "platform/controls/CommCtrl.h"
#include "platform/testing/Window.h"
#include "tests/info/InfoTestApp.h"

namespace {

using tidemark::testing::DrainMessages;

// Path, stock and tree line are the same for each record, so date, time and title alone tell them
// apart. The time is hours, minutes and seconds as one decimal number: 93000 is 09:30:00.
InfoRecord Favourite(int32_t date, int32_t time, const char* title)
{
    InfoRecord record{};
    record.title.date = date;
    record.title.secondKey = time;
    record.title.SetTitle(title);
    record.title.SetFilePath("600000.txt");
    record.stock.Set(0x1101, "600000");
    CopyToGbkField(record.treeLine, sizeof record.treeLine,
                   MakeInfoTreeLine(kInfoKeyCompany, "", "", kInfoPathFile).GetString());
    return record;
}

// Lays out a packet by hand: type at byte 0, serial at 2, owner at 4, then the data length and the
// data at their named offsets, zero elsewhere. The data is copied as it is, so callers convert
// text to GBK first.
std::vector<uint8_t> Answer(uint16_t type, uint8_t serial, uint32_t owner, const std::string& data)
{
    std::vector<uint8_t> answer(kInfoAnswerData + data.size(), 0);
    std::memcpy(answer.data(), &type, 2);
    answer[2] = serial;
    std::memcpy(answer.data() + 4, &owner, 4);
    const int32_t length = static_cast<int32_t>(data.size());
    std::memcpy(answer.data() + kInfoAnswerLength, &length, 4);
    std::memcpy(answer.data() + kInfoAnswerData, data.data(), data.size());
    return answer;
}

// The event lives on the stack and points into the caller's bytes. That works because SendMessage
// returns only after the window has handled it. The total covers header and data, which lets the
// browser notice a data length that does not fit.
void Deliver(CWnd& window, std::vector<uint8_t>& answer, int state = COMM_DATA_COMPLETE)
{
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = state;
    event.m_pData = answer.data();
    event.m_nTotal = static_cast<int32_t>(answer.size());
    window.SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
}

// A missing pane, a missing text window and an empty text all give an empty string, so a refused
// answer can be compared with "" whether or not the pane has been made.
CString ContentText(CDlgQuenlorDataBrowse& browser)
{
    CViewInfo* pane = browser.ContentPane();
    return pane && pane->GetTextWindow() ? pane->GetTextWindow()->GetText() : CString();
}

class InfoMineBrowserTest : public ::testing::Test {
protected:
    void SetUp() override { info_test::EnsureGui(); }
    void TearDown() override
    {
        // The browser is reached through the program's slot and not through a pointer of the test,
        // so this also covers tests that have closed it already.
        if (CDlgQuenlorDataBrowse* browser = GetInfoMineBrowser())
            browser->DestroyWindow();
        DrainMessages();
        EXPECT_EQ(GetInfoMineBrowser(), nullptr) << "the closed browser leaves the program's slot empty";
    }

    // The three favourites of a file, the second to preselect.
    CDlgQuenlorDataBrowse* OpenFavourites(char mode = 0)
    {
        // The vector is filled before any address is taken, because the assignment may move its
        // storage. The current item must point into the same records for the browser to find its
        // row.
        m_records = {Favourite(20240508, 150000, "公司概况"), Favourite(20240509, 93000, "股本结构"),
                     Favourite(20240510, 100000, "财务数据")};
        InfoMineSource source;
        source.caption = "当前实时公告";
        source.current = &m_records[1].title;
        source.favourites = m_records.data();
        source.count = static_cast<int>(m_records.size());
        source.texts = {"当前实时公告", "公告.fav", "", ""};
        CDlgQuenlorDataBrowse* browser = OpenInfoItem(nullptr, source, 0, mode);
        DrainMessages();
        return browser;
    }

    // A member and not a local, so that the records live on after OpenFavourites returns.
    std::vector<InfoRecord> m_records;
};

TEST_F(InfoMineBrowserTest, AFavouritesFileIsListedInItsOrderWithThePreselectedItemShown)
{
    CDlgQuenlorDataBrowse* browser = OpenFavourites();
    ASSERT_NE(browser, nullptr);
    CPymListCtrlBase& list = browser->List();
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "2024年05月08日15:00:00 公司概况");
    EXPECT_EQ(list.GetItemText(2, 0), "2024年05月10日10:00:00 财务数据");
    // The mark is zero-based: the source's current item is record 1, which stands in row 1 because
    // favourites keep the order of the file.
    EXPECT_EQ(list.GetSelectionMark(), 1);
    EXPECT_EQ(browser->TitleLine(), "股本结构") << "the selected item is shown";
    CString caption;
    browser->GetWindowText(caption);
    EXPECT_EQ(caption, "当前实时公告");

    // A second call refills the same window.
    EXPECT_EQ(OpenFavourites(), browser);
    EXPECT_EQ(browser->List().GetItemCount(), 3);
}

TEST_F(InfoMineBrowserTest, OnlyTheCurrentCompleteAnswerOfTheBrowserIsShown)
{
    CDlgQuenlorDataBrowse* browser = OpenFavourites();
    ASSERT_NE(browser, nullptr);
    // The good answer at the end carries this serial and is accepted, so calling with 0 gives the
    // serial of the request the browser is waiting for.
    const uint8_t serial = NextRequestSerial(0);
    const uint32_t owner = browser->OwnerKey();
    const std::string text = Utf8ToGbk("【股本结构】总股本：10亿股");

    // Each row spoils one thing and keeps the rest valid, so a failure names the check that let it
    // through. The refused answers have to come before the good one, since the pane would
    // otherwise already hold the text.
    struct Row {
        const char* what;
        std::vector<uint8_t> answer;
        int state;
    } refused[] = {
        {"another serial", Answer(0x0503, static_cast<uint8_t>(serial + 1), owner, text), COMM_DATA_COMPLETE},
        {"another owner", Answer(0x0503, serial, owner + 1, text), COMM_DATA_COMPLETE},
        {"an incomplete answer", Answer(0x0503, serial, owner, text), 1},
        {"another type", Answer(0x0502, serial, owner, text), COMM_DATA_COMPLETE},
    };
    for (Row& row : refused) {
        Deliver(*browser, row.answer, row.state);
        EXPECT_EQ(ContentText(*browser), "") << row.what;
    }
    // A length that reaches past the packet.
    std::vector<uint8_t> longer = Answer(0x0503, serial, owner, text);
    // One byte more than the packet holds, the smallest length that must be refused.
    const int32_t tooLong = static_cast<int32_t>(text.size() + 1);
    std::memcpy(longer.data() + kInfoAnswerLength, &tooLong, 4);
    Deliver(*browser, longer);
    EXPECT_EQ(ContentText(*browser), "") << "a length past the packet";

    // Same serial and owner as before: the refused answers have not used up the request.
    std::vector<uint8_t> good = Answer(0x0503, serial, owner, text);
    Deliver(*browser, good);
    EXPECT_EQ(ContentText(*browser), "【股本结构】总股本：10亿股");
}

TEST_F(InfoMineBrowserTest, ANewItemListShowsTheNewestFirst)
{
    std::vector<InfoTitleRecord> items(3);
    // Deliberately unsorted. Newest first gives item 1, item 2, item 0, so the first row must show
    // 第1条 and the last 第0条.
    const int32_t dates[] = {20240501, 20240510, 20240505};
    std::vector<const InfoTitleRecord*> pointers;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].date = dates[i];
        items[i].secondKey = 90000;
        items[i].SetTitle(("第" + std::to_string(i) + "条").c_str());
        // The vector got its full size at the start and does not grow, so these addresses remain
        // valid.
        pointers.push_back(&items[i]);
    }
    InfoMineSource source;
    source.items = &pointers;
    source.texts = {kInfoKeyIntraday, "", "", kInfoPathFile};
    CDlgQuenlorDataBrowse* browser = OpenInfoItem(nullptr, source, 0, 0);
    ASSERT_NE(browser, nullptr);
    DrainMessages();
    CPymListCtrlBase& list = browser->List();
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "2024年05月10日09:00:00  第1条");
    EXPECT_EQ(list.GetItemText(2, 0), "2024年05月01日09:00:00  第0条");
    EXPECT_EQ(list.GetSelectionMark(), 0);

    // A notice opened last names the item to select by its place in the
    // list it came with, once.
    InfoIndexToOpenNext() = 0;
    // Index 0 counts in the source's order. That item has the oldest date and is sorted to the
    // last row, hence mark 2 and not 0. Opening sets the index back to -1, and so the next open
    // marks the top row again.
    OpenInfoItem(nullptr, source, 0, 0);
    DrainMessages();
    EXPECT_EQ(list.GetSelectionMark(), 2);
    EXPECT_EQ(InfoIndexToOpenNext(), -1);
    OpenInfoItem(nullptr, source, 0, 0);
    DrainMessages();
    EXPECT_EQ(list.GetSelectionMark(), 0);
    // An index past the list selects as usual and is used up too.
    InfoIndexToOpenNext() = 7;
    OpenInfoItem(nullptr, source, 0, 0);
    DrainMessages();
    EXPECT_EQ(list.GetSelectionMark(), 0);
    EXPECT_EQ(InfoIndexToOpenNext(), -1);
}

// Service items of a department reach a logged-in user only once audited and
// for his department or himself; such a list rates its items in 星级.
TEST_F(InfoMineBrowserTest, ALoggedInUserSeesOnlyTheAuditedItemsOfHisDepartment)
{
    // The user below has department 10000 and id 777. The department field is compared with the
    // department, but for content 2 with the user's id, which is why 777 is listed. A department
    // of -1 is listed even with status 0, and content 1 is listed whatever the other two fields
    // say.
    struct Row {
        int32_t department;
        int32_t status;
        uint8_t content;
        bool listed;
    } rows[] = {
        {10000, 1, 0, true},   // his department, audited
        {-1, 0, 0, true},      // every department
        {777, 1, 2, true},     // addressed to him
        {10000, 5, 0, false},  // audited, then voided
        {555, 1, 0, false},    // another department
        {555, 0, 1, true},     // plain text is not filtered
    };
    std::vector<InfoTitleRecord> items(std::size(rows));
    std::vector<const InfoTitleRecord*> pointers;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].date = 20240501 + static_cast<int32_t>(i);
        items[i].SetTitle(("第" + std::to_string(i) + "条").c_str());
        InfoItem::SetInt(items[i], InfoItem::kServiceNumber, 20096);
        InfoItem::SetInt(items[i], InfoItem::kDepartment, rows[i].department);
        InfoItem::SetInt(items[i], InfoItem::kStatus, rows[i].status);
        // Kind and content kind are single bytes, reached by their offset in the record and not
        // through SetInt.
        reinterpret_cast<uint8_t*>(&items[i])[InfoItem::kKind] = InfoItem::kServiceItem;
        reinterpret_cast<uint8_t*>(&items[i])[InfoItem::kContentKind] = rows[i].content;
        pointers.push_back(&items[i]);
    }
    InfoMineSource source;
    source.items = &pointers;
    source.texts = {kInfoKeyIntraday, "", "", kInfoPathFile};
    // A copy of the program's user record, while the next line takes a reference to the record
    // itself, so that the changes below reach the browser.
    const InfoServiceUser saved = GetInfoServiceUser();
    InfoServiceUser& user = GetInfoServiceUser();
    user.loggedIn = 1;
    user.departmentId = 10000;
    user.userId = 777;
    user.starLevelFlag = 1;
    CDlgQuenlorDataBrowse* browser = OpenInfoItem(nullptr, source, 0, 0);
    ASSERT_NE(browser, nullptr);
    DrainMessages();
    CPymListCtrlBase& list = browser->List();
    std::vector<CString> shown;
    for (int i = 0; i < list.GetItemCount(); ++i)
        shown.push_back(list.GetItemText(i, 0));
    // The list is filtered and sorted by date, so row numbers do not match item numbers. Each item
    // is looked for by its title, which is unique.
    for (size_t i = 0; i < std::size(rows); ++i) {
        const CString title = ("第" + std::to_string(i) + "条").c_str();
        const bool found = std::any_of(shown.begin(), shown.end(), [&](const CString& line) { return line.Find(title) >= 0; });
        EXPECT_EQ(found, rows[i].listed) << "item " << i;
    }
    // GetColumn copies the heading into the caller's buffer, so the structure must name a buffer
    // and its size. Its result also tells whether a column with index 3 exists, which the
    // logged-out case uses.
    LVCOLUMN column{};
    char text[32] = {};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    ASSERT_TRUE(list.GetColumn(3, &column));
    EXPECT_STREQ(text, "星级");

    // Logged out: every item, and no stars column.
    user.loggedIn = 0;
    // The open browser is refilled with the same source. The filter and the columns must therefore
    // be worked out anew at each opening, not just when the window is made.
    OpenInfoItem(nullptr, source, 0, 0);
    DrainMessages();
    EXPECT_EQ(list.GetItemCount(), static_cast<int>(std::size(rows)));
    EXPECT_FALSE(list.GetColumn(3, &column));
    GetInfoServiceUser() = saved;
}

TEST_F(InfoMineBrowserTest, ABrowserFirstOpenedForOneItemKeepsItsListHidden)
{
    CDlgQuenlorDataBrowse* browser = OpenFavourites(4);
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->List().IsWindowVisible());
    // The first browser is still open, so this call refills it. Mode 0 on its own would show the
    // list, but the window keeps what mode 4 decided.
    OpenFavourites(0);
    EXPECT_FALSE(browser->List().IsWindowVisible()) << "the flag is set only when the browser is made";
    EXPECT_EQ(browser->IsListShown(), 0);
}

TEST_F(InfoMineBrowserTest, EscapeClosesTheStandAloneBrowser)
{
    CDlgQuenlorDataBrowse* browser = OpenFavourites();
    ASSERT_NE(browser, nullptr);
    // A dialog turns the Escape key into this command, so sending it stands for the key press.
    browser->SendMessage(WM_COMMAND, IDCANCEL, 0);
    DrainMessages();
    EXPECT_EQ(GetInfoMineBrowser(), nullptr);
}

TEST_F(InfoMineBrowserTest, KeywordLinksNeedTheirNumber)
{
    CDlgQuenlorDataBrowse* browser = OpenFavourites();
    ASSERT_NE(browser, nullptr);
    // The keyword counts in either letter case and anywhere in the link, as the second row shows.
    // Attachment and reservation links need "&" and a number after the word. The update link needs
    // none, and an ordinary address gives 1.
    struct Row {
        const char* link;
        LRESULT result;
    } rows[] = {
        {"QUENLORATTATCH", 0},
        {"http://x/quenlorattatch", 0},
        {"QUENLORATTATCH&3", 1},
        {"quenlorreservation", 0},
        {"QUENLORRESERVATION&12", 1},
        {"quenlorquickupdate", 1},
        {"http://example.com/", 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(browser->SendMessage(RWM_HTML_MSG_CLICKURL, 0, reinterpret_cast<LPARAM>(row.link)), row.result)
            << row.link;
}

TEST_F(InfoMineBrowserTest, AnItemsAttachmentTableOffersItsAttachmentsForDownload)
{
    InfoTitleRecord item{};
    reinterpret_cast<uint8_t*>(&item)[InfoItem::kKind] = InfoItem::kServiceItem;
    item.date = 20240510;
    item.SetTitle("年报公告");
    item.SetFilePath("2024\\05\\item.htm");
    // Attachment ids are four-byte integers side by side, so the second one lies 4 bytes after the
    // first.
    InfoItem::SetInt(item, InfoItem::kAttachmentIds, 1715300000);
    InfoItem::SetInt(item, InfoItem::kAttachmentIds + 4, 1715300007);
    const std::vector<const InfoTitleRecord*> items = {&item};
    InfoMineSource source;
    source.items = &items;
    source.texts = {kInfoKeyIntraday, "资讯商", "上证分时资讯路径", ""};
    CDlgQuenlorDataBrowse* browser = OpenInfoItem(nullptr, source, 0, 0);
    ASSERT_NE(browser, nullptr);
    DrainMessages();
    ASSERT_NE(browser->CurrentItem(), nullptr) << "an item with attachments is the current item";

    std::string text = Utf8ToGbk("<P>公告</P>");
    for (const char* name : {"年报.pdf", "附表.xls"}) {
        // The attachment table follows the page text. Each entry is a GBK name padded with zeros
        // to 80 bytes and closed by a line break, 82 bytes in all. The replacement is as long as
        // what it replaces, so the padding keeps the entry at 80.
        std::string entry(80, '\0');
        const std::string gbk = Utf8ToGbk(name);
        entry.replace(0, gbk.size(), gbk);
        text += entry + "\r\n";
    }
    std::vector<uint8_t> answer = Answer(0x0503, NextRequestSerial(0), browser->OwnerKey(), text);
    Deliver(*browser, answer);
    ASSERT_EQ(browser->Attachments().size(), 2u);
    EXPECT_EQ(browser->Attachments()[1].Name(), "附表.xls");

    // The second argument is zero-based: with two attachments, 2 is the first number out of range
    // and 1 asks for 附表.xls.
    EXPECT_EQ(browser->RequestAttachment(0, 2), 0) << "past the item's attachments";
    EXPECT_EQ(browser->RequestAttachment(0, 1), 1);
    // RequestAttachment has already returned while the dialog is open, so the test finds it by its
    // caption and cancels it, leaving no window behind for later tests.
    const HWND download = ::FindWindowA(nullptr, "下载附件");
    ASSERT_NE(download, nullptr) << "the download dialog stands";
    ::SendMessageA(download, WM_COMMAND, IDCANCEL, 0);
    DrainMessages();
}

TEST_F(InfoMineBrowserTest, TheToolBarsFavouriteButtonKeepsTheItemOnce)
{
    const CString path = GetFavoritesFolder() + "最近收藏.fav";
    // The file lies in the program's favourites folder and may hold items already. The count at
    // the end is right only if it starts empty.
    ClearInfoFile(path, true);
    CDlgQuenlorDataBrowse* browser = OpenFavourites();
    ASSERT_NE(browser, nullptr);
    CWnd* bar = browser->GetDlgItem(0xE800);
    ASSERT_NE(bar, nullptr);
    RECT button{};
    ASSERT_TRUE(bar->SendMessage(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button)));
    // The button's rectangle is in the tool bar's own coordinates, as mouse messages expect. The
    // middle of the first button is a sure hit.
    const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    for (int click = 0; click < 2; ++click) {
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        bar->SendMessage(WM_LBUTTONUP, 0, at);
        DrainMessages();
    }
    const std::vector<InfoRecord> kept = LoadInfoRecordFile(path);
    ASSERT_EQ(kept.size(), 1u) << "the same item twice is kept once";
    // The item kept is the one shown when the button was clicked, here the preselected second
    // favourite.
    EXPECT_EQ(kept[0].title.Title(), "股本结构");
    ClearInfoFile(path, true);
}

// Without an index number, the name is the directory of the item's file plus the id in the given
// slot. Once an index number is set it takes over: 4711 and slot 2 give 4711 followed by 003, slot
// 11 gives 012. No id was stored for slot 2, so this form does without one.
TEST(InfoMineAttachments, TheServerNamesOfAttachments)
{
    InfoTitleRecord item{};
    item.SetFilePath("2024\\05\\item.htm");
    InfoItem::SetInt(item, InfoItem::kAttachmentIds, 1715300000);
    InfoItem::SetInt(item, InfoItem::kAttachmentIds + 4, 1715300007);
    EXPECT_EQ(AttachmentServerName(item, 1), "2024\\05\\1715300007") << "directory and the attachment's id";
    InfoItem::SetInt(item, InfoItem::kIndexNumber, 4711);
    EXPECT_EQ(AttachmentServerName(item, 2), "4711003") << "the base number and the 1-based number in three digits";
    EXPECT_EQ(AttachmentServerName(item, 11), "4711012");
}

TEST(InfoMineAttachments, TheUpgradePageLinksToTheGradeWizard)
{
    // The second placeholder is the beginning of the first, so the longer one must be replaced
    // before the shorter, or the link's target would be spoilt. The expected link has no break
    // inside, so the lines are joined without a separator.
    CStringArray lines;
    lines.Add("<a href=\"KRVHTML_Replace_Info_Href\">");
    lines.Add("KRVHTML_Replace_Info</a>");
    const CString page = BuildUpgradePage(&lines);
    EXPECT_EQ(page.Left(std::strlen("对不起，目前您没有权限查看该信息。")), "对不起，目前您没有权限查看该信息。");
    EXPECT_GE(page.Find("<a href=\"&QUENLORQUICKUPDATE&,-1\">马上升级</a>"), 0) << page.GetString();
    EXPECT_GE(BuildUpgradePage(nullptr).Find("<DIV>KRVHTML_Replace_Name_List</DIV>"), 0);
}

}  // namespace
