/*
 * Exercises the information page, CViewInfo, and its text window, CInfoTextCtrl, with hand-built
 * answer packets and with the profile and INI entries that steer them. Answer lays out a packet,
 * Deliver sends it to a text window as a communication message, and CRecordingOwner notes what
 * that window passes up to its owner. The page tests skip the message and call the view's handlers
 * directly on a view inside a real frame. Profile, settings folder, markets and current provider
 * outlive a single test, so a test that depends on an entry writes it first, and several clear or
 * reset what they changed.
 */
#include "info/views/ViewInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "comm/Packet.h"
#include "comm/local/InfoServiceParts.h"
#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "info/InfoPaths.h"
#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/base/MemFile.h"
#include "platform/base/TextEncoding.h"
#include "platform/frame/FrameWnd.h"
#include "platform/testing/Window.h"
#include "core/IniAccess.h"
#include "tests/frames/TestMarkets.h"
#include "tests/info/InfoTestApp.h"
#include "pages/PymCoolTab.h"

namespace {

using tidemark::testing::DrainMessages;

// A complete information answer: type, serial, owner, tree line, data.
std::vector<uint8_t> Answer(uint16_t type, uint8_t serial, uint32_t owner, const std::string& data,
                            const char* keyFormat = kInfoKeyCompany)
{
    // The buffer starts zeroed, so header bytes that are not set below, such as byte 3, are 0
    // rather than random.
    std::vector<uint8_t> answer(kInfoAnswerData + data.size(), 0);
    std::memcpy(answer.data(), &type, 2);
    answer[2] = serial;
    std::memcpy(answer.data() + 4, &owner, 4);
    // The tree line names the kind of list the answer belongs to. It comes from the same helper
    // and key format as the product code uses, so a test can pass another keyFormat and get an
    // answer that a company page has to ignore.
    CopyToGbkField(reinterpret_cast<char*>(answer.data() + kInfoAnswerTreeLine), 128,
                   MakeInfoTreeLine(keyFormat, "P", "", "infopath.ini").GetString());
    const int32_t length = static_cast<int32_t>(data.size());
    std::memcpy(answer.data() + kInfoAnswerLength, &length, 4);
    std::memcpy(answer.data() + kInfoAnswerData, data.data(), data.size());
    return answer;
}

// Builds the body of a list answer: fixed-size title records back to back with no count in front,
// so two titles give exactly twice sizeof(InfoTitleRecord) bytes. All records share one date, and
// secondKey runs 1, 2, 3 to keep them distinct.
std::string ListOf(std::initializer_list<const char*> titles)
{
    std::string body;
    int32_t second = 1;
    for (const char* title : titles) {
        InfoTitleRecord record{};
        record.date = 20240510;
        record.secondKey = second++;
        record.SetTitle(title);
        body.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return body;
}

// The event is a local that only points into the caller's vector. SendMessage returns after the
// window has handled the message, so both are still alive while it reads them; a posted message
// would find the event gone.
LRESULT Deliver(CWnd& window, std::vector<uint8_t>& answer)
{
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = answer.data();
    event.m_nTotal = static_cast<int32_t>(answer.size());
    return window.SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
}

// A window that owns a text window and notes what it is told.
class CRecordingOwner : public CFrameWnd, public IInfoTextOwner {
public:
    void OnItemListAnswer(int viewKind, const CommEvent*) override { lists.push_back(viewKind); }
    void ShowContent(CString& text, int mode, const char*) override
    {
        contents.push_back(text);
        modes.push_back(mode);
    }
    // Item answers have to carry this key: the text window test sends one for 77, which arrives,
    // and one for 78, which does not.
    uint32_t GetOwnerKey() const override { return 77; }
    // Reads a plain flag, so a test can turn the page's colours on after the windows exist.
    bool UsesCompanyPageColors() const override { return companyPage; }
    std::vector<int> lists;
    std::vector<CString> contents;
    std::vector<int> modes;
    bool companyPage = false;
};

class InfoViewsTest : public ::testing::Test {
protected:
    void SetUp() override { info_test::EnsureGui(); }
};

TEST_F(InfoViewsTest, ContentTextKinds)
{
    // The rows sit on the boundaries of both checks. A bare "<p>" is not HTML but "<p>x" is, so
    // something has to follow the tag; "http" alone is no address but "HTTP:/" is. Upper and lower
    // case count the same.
    struct Row {
        const char* text;
        bool html;
        bool address;
    } rows[] = {
        {"<p>", false, false},       {"<p>x", true, false},    {"<P>y", true, false},
        {"www.a", false, true},      {"http", false, false},   {"HTTP:/", false, true},
        {"plain text", false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CViewInfo::IsHtmlText(row.text), row.html) << row.text;
        EXPECT_EQ(CViewInfo::IsAddressText(row.text), row.address) << row.text;
    }
}

TEST_F(InfoViewsTest, TextWindowTakesOnlyCurrentAnswersAndHandsThemToItsOwner)
{
    auto* owner = new CRecordingOwner;  // a frame deletes itself when its window goes
    ASSERT_TRUE(owner->Create(nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    auto* text = new CInfoTextCtrl;
    ASSERT_TRUE(text->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), owner, kInfoTextCtrlId));
    // The answers below carry the serial drawn here. The stale one uses serial + 1, cut back to a
    // byte, so 255 wraps to 0 and still differs.
    const uint8_t serial = NextRequestSerial(1);
    // Packets carry GBK while the expectations are written in UTF-8, so the comparisons also show
    // that the text is converted on its way to the owner.
    const std::string gbk = Utf8ToGbk("公司概况");

    // The list is addressed to key 5, not to the owner's 77, and is still taken: a list is matched
    // by its serial, an item by serial and owner key.
    std::vector<uint8_t> list = Answer(0x0502, serial, 5, ListOf({"a"}));
    Deliver(*text, list);
    std::vector<uint8_t> stale = Answer(0x0502, static_cast<uint8_t>(serial + 1), 5, ListOf({"a"}));
    Deliver(*text, stale);
    EXPECT_EQ(owner->lists, std::vector<int>{80}) << "one list answer of the current serial, as view kind 80";

    std::vector<uint8_t> item = Answer(0x0503, serial, 77, gbk);
    Deliver(*text, item);
    std::vector<uint8_t> foreign = Answer(0x0503, serial, 78, gbk);
    Deliver(*text, foreign);
    ASSERT_EQ(owner->contents.size(), 1u) << "only the owner's item";
    EXPECT_EQ(owner->contents[0], "公司概况");
    EXPECT_EQ(owner->modes[0], -1);

    // Type 0x0504 goes another way than 0x0503: owner key 0 does not match 77, yet the text is
    // accepted and appears in the control.
    std::vector<uint8_t> own = Answer(0x0504, serial, 0, Utf8ToGbk("自定义"));
    Deliver(*text, own);
    EXPECT_EQ(text->GetText(), "自定义") << "a user-defined file is shown by the text window itself";

    text->SendMessage(WM_INFO_TEXT_CONTROL, kInfoTextClear, 0);
    EXPECT_EQ(text->GetText(), "");
    owner->DestroyWindow();
}

TEST_F(InfoViewsTest, ContextMenuStatesFollowTheSelectionAndTheScrollPosition)
{
    auto* owner = new CRecordingOwner;
    ASSERT_TRUE(owner->Create(nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200)));
    auto* text = new CInfoTextCtrl;
    ASSERT_TRUE(text->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), owner, kInfoTextCtrlId));
    // Builds a new menu for each question, because the gray states are settled while the menu is
    // built. The commands sit in the first submenu, so the state is asked there and not on the
    // outer menu.
    auto grayed = [&](UINT id) {
        CMenu menu;
        EXPECT_TRUE(text->BuildContextMenu(menu));
        return (menu.GetSubMenu(0)->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    // One character fits the window whole, so there is nothing to scroll to in either direction,
    // and setting the text leaves no selection to copy.
    text->SetText("短");
    EXPECT_TRUE(grayed(32790)) << "copy without a selection";
    EXPECT_TRUE(grayed(ID_INFO_SCROLL_LINE_UP)) << "the top shows";
    EXPECT_TRUE(grayed(ID_INFO_SCROLL_PAGE_DOWN)) << "the end shows";
    // Two hundred lines cannot fit a window 200 pixels high, so with the top showing there is more
    // text below.
    CString lines;
    for (int i = 0; i < 200; ++i)
        lines += "一行\r\n";
    text->SetText(lines);
    EXPECT_FALSE(grayed(ID_INFO_SCROLL_LINE_DOWN)) << "a long text goes on below";
    // Command 32789 selects everything. It is sent, not posted, so the selection exists before the
    // next menu is built and copy, 32790, becomes available.
    text->SendMessage(WM_COMMAND, 32789);
    EXPECT_FALSE(grayed(32790)) << "select all, then copy";
    owner->DestroyWindow();
}

TEST_F(InfoViewsTest, TextWindowColoursAndScrollSteps)
{
    COLORREF color = 0;
    // Parts are read in the order red, green, blue: "0,128" gives red 0 and green 128, and the
    // absent blue becomes 0. A text with no parts at all is refused, as the next check shows.
    ASSERT_TRUE(CInfoTextCtrl::ParseColorText("0,128", color));
    EXPECT_EQ(color, RGB(0, 128, 0)) << "missing parts are 0";
    EXPECT_FALSE(CInfoTextCtrl::ParseColorText("", color));
    // One step up and one step down wait equally long: the sign gives the direction, not the
    // speed.
    EXPECT_EQ(CInfoTextCtrl::ScrollInterval(1), 1000u);
    EXPECT_EQ(CInfoTextCtrl::ScrollInterval(-1), 1000u);

    // The profile entry is in place before the control is made. The first colour check therefore
    // fails to match only because companyPage is false, and turning the flag on changes the answer
    // without creating the window again.
    info_test::App().WriteProfileString("system", "F10前景颜色", "10,20,30");
    auto* owner = new CRecordingOwner;
    ASSERT_TRUE(owner->Create(nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    auto* text = new CInfoTextCtrl;
    ASSERT_TRUE(text->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), owner, kInfoTextCtrlId));
    EXPECT_NE(text->TextColor(), RGB(10, 20, 30)) << "the profile's colours are the company page's only";
    owner->companyPage = true;
    EXPECT_EQ(text->TextColor(), RGB(10, 20, 30));
    owner->DestroyWindow();
    // Overwrites the entry, so later tests that use the same profile do not find 10,20,30.
    info_test::App().WriteProfileString("system", "F10前景颜色", "");
}

TEST_F(InfoViewsTest, PageMarginsFallBackOnABadProfileValue)
{
    // The margins are stored as a CRect, four 32-bit values or 16 bytes. Fifteen bytes are one
    // short, so the entry is refused as a whole and the default margins are used.
    BYTE fifteen[15] = {};
    info_test::App().WriteProfileBinary("信息浏览-设置", "szPageMargin", fifteen, sizeof fifteen);
    {
        // No window is created for this control, so no window destruction can free it and the test
        // deletes it itself.
        auto* text = new CInfoTextCtrl;
        EXPECT_EQ(text->GetPageMargins(), CRect(612, 1440, 1179, 1440));
        delete text;
    }
    // GetProfileBinary allocates the buffer with new[] and leaves it to the caller, hence the
    // unique_ptr for an array. The entry is read after the control is gone, so the test does not
    // fix the moment at which the default is written.
    LPBYTE bytes = nullptr;
    UINT size = 0;
    ASSERT_TRUE(info_test::App().GetProfileBinary("信息浏览-设置", "szPageMargin", &bytes, &size));
    std::unique_ptr<BYTE[]> owned(bytes);
    ASSERT_EQ(size, 16u) << "the default is written back whole";
}

// Puts a real view into a visible frame for each test. The view is a child of host, so destroying
// the frame destroys the view's window too, and TearDown touches only host.
class ViewInfoPage : public InfoViewsTest {
protected:
    void SetUp() override
    {
        InfoViewsTest::SetUp();
        host = new CFrameWnd;
        ASSERT_TRUE(host->Create(nullptr, "page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
        view = new CViewInfo;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), host, 0xE900));
        // The view is created directly and not through a document template, which would normally
        // trigger the initial update, so the call is made by hand.
        view->OnInitialUpdate();
    }
    void TearDown() override
    {
        if (host)
            host->DestroyWindow();
    }
    CFrameWnd* host = nullptr;
    CViewInfo* view = nullptr;
};

TEST_F(ViewInfoPage, ListAnswerBecomesItemTabs)
{
    ASSERT_NE(view->GetItemTabs(), nullptr);
    // Serial 0 and owner 1 are arbitrary here: the list goes straight to the view's handler and
    // passes by the text window, which is where serials are compared.
    std::vector<uint8_t> list = Answer(0x0502, 0, 1, ListOf({"公司概况", "股本结构"}));
    CommEvent event;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = list.data();
    event.m_nTotal = static_cast<int32_t>(list.size());
    view->OnItemListAnswer(80, &event);
    CPymCoolTab* tabs = view->GetItemTabs();
    ASSERT_EQ(tabs->GetItemCount(), 2);
    EXPECT_EQ(tabs->GetItemText(0), "公司概况");
    EXPECT_EQ(tabs->GetItemText(1), "股本结构");
    EXPECT_EQ(tabs->GetCurSel(), 0) << "the first item is chosen";
    // Each tab keeps its title record as item data, so the record behind a tab can be reached from
    // its index.
    EXPECT_EQ(reinterpret_cast<const InfoTitleRecord*>(tabs->GetItemData(1))->Title(), "股本结构");

    // Same type, serial and owner as the first list; the key format in the tree line is what marks
    // it as another kind. Had it been taken, the count would be 1.
    std::vector<uint8_t> intraday = Answer(0x0502, 0, 1, ListOf({"x"}), kInfoKeyIntraday);
    event.m_pData = intraday.data();
    event.m_nTotal = static_cast<int32_t>(intraday.size());
    view->OnItemListAnswer(80, &event);
    EXPECT_EQ(tabs->GetItemCount(), 2) << "another kind's list leaves the tabs";
}

TEST_F(ViewInfoPage, PlainContentInTheTextWindowAndHtmlInAPageFile)
{
    CString plain = "第一行\r\n第二行";
    view->ShowContent(plain, -1, nullptr);
    EXPECT_FALSE(view->IsHtmlShown());
    EXPECT_EQ(view->GetTextWindow()->GetText().Find("第二行") >= 0, true);

    // The block has to be set before the content is shown, since its m_nParam names the file: 96
    // leads to 96.htm in the HTML folder.
    PageStockRecord block;
    block.m_nPageKind = 80;
    block.m_nParam = 96;
    view->SetContextBlock(&block);
    CString html = "<p>资料</p>";
    view->ShowContent(html, -1, "标题");
    CFile file;
    ASSERT_TRUE(file.Open(GetFolderPath(FOLDER_HTML) + "96.htm", CFile::modeRead | CFile::typeBinary))
        << "the page file is named by the page kind";
    // The file is read as raw bytes and decoded afterwards, so the searches below compare UTF-8
    // text whatever encoding the page was written in.
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    const std::string page = DecodeFileText(bytes);
    EXPECT_NE(page.find("<title>标题</title>"), std::string::npos);
    EXPECT_NE(page.find("<BODY text=RGB(255,255,0) bgColor=RGB(0,0,0) ></body><p>资料</p>"), std::string::npos)
        << "the information colours before the content";
    EXPECT_EQ(page.find("charset"), std::string::npos) << "no item chosen: no charset line";
    // This test program has no browser: the page stays with its text.
    EXPECT_EQ(view->GetBrowserWindow(), nullptr);
    EXPECT_FALSE(view->IsHtmlShown());
    EXPECT_TRUE(view->GetTextWindow()->GetStyle() & WS_VISIBLE);
}

TEST_F(ViewInfoPage, LayoutWordCarriesHtmlShownAndTabMode)
{
    view->SetTabMode(2);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        view->SerializeLayout(ar);
        // Closing flushes the archive's buffer into the memory file; before that the length could
        // fall short.
        ar.Close();
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    // After the presence byte comes a four-byte word, low byte first: the HTML flag in its lowest
    // byte and the tab mode in the next. Mode 2 without HTML therefore starts 00 02.
    ASSERT_EQ(bytes.size(), 5u) << "the page's presence byte and the word";
    EXPECT_EQ(bytes[1], 0) << "no HTML shown";
    EXPECT_EQ(bytes[2], 2) << "tab mode";

    // Sets the mode back to 0, so the 2 found after loading can only come from the archive. The
    // file is rewound as well, because reading the bytes left its position at the end.
    view->SetTabMode(0);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    view->SerializeLayout(ar);
    EXPECT_EQ(view->GetTabMode(), 2);
}

TEST_F(ViewInfoPage, StockRequestsUseTheViewsKeyFormatNotThePathValue)
{
    AddTestMarket(0x1100, {{0x1101, {"600000"}}});
    const CString paths = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
    // The section as this test writes it, whatever tests before it left.
    ::WritePrivateProfileStringA("演示", nullptr, nullptr, paths);
    // The value holds two paths parted by a semicolon. The request takes the first, puts the
    // stock's code in place of $code and lowers the case: F10\$code.lst becomes f10\600000.lst.
    WriteIniString("演示", "上证F10资讯路径", "F10\\$code.lst;F10\\%s", paths);
    SetCurrentInfoProvider("演示", false);
    PageStockRecord block;
    block.m_nPageKind = 80;
    block.m_nParam = 96;
    block.m_code.Set(0x1101, "600000");
    view->ChangeStock(&block, 1, 1, 0, 0);
    const std::vector<uint8_t> request = view->BuildRequest(9);
    // The tree line keeps its %s unfilled, as the view's own key format, while the path field
    // carries the finished path. Mixing the two up would send the path value as a key.
    ASSERT_EQ(request.size(), 420u);
    EXPECT_EQ(ReadGbkField(reinterpret_cast<const char*>(request.data() + kInfoRequestTreeLine), 128),
              "%sF10资讯路径; ; ;infopath.ini");
    EXPECT_EQ(ReadGbkField(reinterpret_cast<const char*>(request.data() + kInfoRequestPath), 192), "f10\\600000.lst");
    // The section was emptied and given one entry above, so a second key would mean that a path
    // had been used as a key name.
    CStringArray keys;
    ReadIniSectionKeys("演示", keys, paths);
    EXPECT_EQ(keys.GetSize(), 1) << "no entry named by the path value is left behind";
    // The request hands the page's stock through the text window to the item
    // strip, which names it under its first item.
    EXPECT_EQ(view->GetItemTabs()->GetStock(), block.m_code);
    // The provider and the market are shared by the whole process, so both are taken back before
    // the next test.
    ResetCurrentInfoProvider();
    RemoveMarket(0x1100);
}

// The steps build on each other and show which setting wins: without a block the general title
// stands, page parameter 28490 makes it the browser's, tab mode 1 overrides that, and style
// 0x20000 overrides the tab mode.
TEST_F(ViewInfoPage, TitlesByStyleAndKind)
{
    EXPECT_EQ(view->GetPageTitleText(), "信息浏览");
    PageStockRecord block;
    block.m_nPageKind = 80;
    block.m_nParam = 28490;
    view->SetContextBlock(&block);
    EXPECT_EQ(view->GetPageTitleText(), "浏览器");
    view->SetTabMode(1);
    EXPECT_EQ(view->GetPageTitleText(), "信息浏览");
    view->AddViewStyle(0x20000);
    EXPECT_EQ(view->GetPageTitleText(), "基本面分析");
}

TEST_F(ViewInfoPage, AUserDefinedPageAsksForItsFileWithItsTitle)
{
    const CString file = GetFolderPath(FOLDER_SETTING) + "userdefinfo.ini";
    ::WritePrivateProfileStringA("用户自定义", nullptr, nullptr, file);
    // The entry's key is the title and its value names the file. The request has to carry the key,
    // which the last check looks for.
    WriteIniString("用户自定义", "我的资料", "0,USER\\mine.txt", file);
    PageStockRecord block;
    block.m_nPageKind = 80;
    block.m_nParam = 28514;
    view->ChangeStock(&block, 1, 1, 0, 0);
    const std::vector<uint8_t> request = view->BuildRequest(7);
    ASSERT_EQ(request.size(), 420u) << "the request is made, not dropped for want of a title";
    // The type is stored low byte first, so byte 0 holds 04 and byte 1 holds 05. It is the type
    // whose answer the text window shows itself.
    EXPECT_EQ(request[0] | request[1] << 8, 0x0504);
    EXPECT_EQ(ReadGbkField(reinterpret_cast<const char*>(request.data() + kInfoRequestTitle), 64), "我的资料");
    ::WritePrivateProfileStringA("用户自定义", nullptr, nullptr, file);
}

}  // namespace
