// The information view's list mode as the information-mine item opener
// reaches it: items opened for a page frame (mode 1) are listed in the
// frame's information view, newest first; a double click asks for the
// title's text with the list's path entry (a stored record with its own)
// and shows the content; Escape goes back to the list.

#include "info/views/ViewInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/FolderTable.h"
#include "comm/local/InfoServiceParts.h"
#include "core/IniAccess.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/testing/Window.h"
#include "tests/frames/RecordingSender.h"
#include "tests/frames/TestMarkets.h"
#include "tests/info/InfoTestApp.h"
#include "tests/support/Pictures.h"
#include "tests/info/TitleRecords.h"
#include "controls/PymListCtrlBase.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

namespace tt = tidemark::testing;

// Keeps the bytes of every packet written to a channel.
class PacketSender : public RecordingSender {
public:
    // One entry per write, in the order written; tests index it to read a request's fields.
    std::vector<std::vector<uint8_t>> packets;

protected:
    int WriteToChannel(const ChannelPick& pick, const uint8_t* data, int length) override
    {
        // The bytes are copied, so a test can read them long after the write has returned. The
        // base class still runs and its result is passed on.
        packets.emplace_back(data, data + length);
        return RecordingSender::WriteToChannel(pick, data, length);
    }
};

// Builds the surroundings an information page needs: main window, page template, market, provider
// entry and request sender. It then opens a page by its template id, so the view is made by the
// program's own road.
class InfoViewTitleList : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 640)));
        AfxGetApp()->m_pMainWnd = main;
        CPageFrameBase::SetProgramClosing(FALSE);
        pages = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CQKChildFrame),
                                        RUNTIME_CLASS(CViewInfo));
        // The id has to be the one OpenPageByTemplateId is given below, which finds the template
        // by it.
        RegisterTemplateId(28491, pages);
        AddTestMarket(0x1100, {{0x1101, {"600000"}}});
        const CString paths = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
        ::WritePrivateProfileStringA("演示", nullptr, nullptr, paths);
        WriteIniString("演示", "上证盘后资讯路径", "AFTER\\$code.lst;AFTER\\%s", paths);
        SetCurrentInfoProvider("演示", false);
        // One channel counts as connected, so requests have somewhere to be written. The sender is
        // installed before the page opens, so requests made while opening go to it as well.
        sender.connected = {1};
        SetProgramRequestSender(&sender);
        frame = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(28491, TRUE));
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CViewInfo*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        tt::DrainMessages();
        // Drops what opening the page sent, so the single packet the tests expect is the one from
        // the double click.
        sender.packets.clear();
    }
    void TearDown() override
    {
        // The sender is a member of the fixture and is taken out of the program first, so closing
        // pages cannot write to it.
        SetProgramRequestSender(nullptr);
        // The closing flag is static. It is raised just round closing the frames and lowered
        // again, so that it does not stay set for the next test.
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
        tt::DrainMessages();
        ClearTemplateIds();
        // The template goes after the frames made from it are closed and its id is no longer
        // registered.
        delete pages;
        AfxGetApp()->m_pMainWnd = nullptr;
        if (::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        tt::DrainMessages();
        ResetCurrentInfoProvider();
        RemoveMarket(0x1100);
    }
    std::vector<CString> Shown() const
    {
        std::vector<CString> lines;
        CPymListCtrlBase* list = view->GetTitleList();
        // A view without a title list gives no lines here, not a crash.
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            lines.push_back(list->GetItemText(i, 0));
        return lines;
    }
    // A double click on the line's text.
    void DoubleClick(int line)
    {
        CPymListCtrlBase* list = view->GetTitleList();
        CRect item;
        // The rectangle of the text and not of the whole row, so its centre lies on the words. A
        // failed assertion leaves this helper but not the test, whose own packet count then
        // reports the missing click.
        ASSERT_TRUE(list->GetItemRect(line, &item, LVIR_LABEL));
        tt::MouseDoubleClick(list->m_hWnd, item.CenterPoint());
        tt::DrainMessages();
    }
    // Reads a fixed-width GBK field at an offset of a recorded packet. at() throws for a packet
    // that was not sent.
    CString RequestText(size_t packet, int at, int width) const
    {
        return ReadGbkField(reinterpret_cast<const char*>(sender.packets.at(packet).data() + at), width).c_str();
    }

    CMDIFrameWnd* main = nullptr;
    CQKMultiDocTemplate* pages = nullptr;
    CQKChildFrame* frame = nullptr;
    CViewInfo* view = nullptr;
    PacketSender sender;
};

TEST_F(InfoViewTitleList, ItemsOpenedForAPageFrameAreListedInItsInformationViewAndOpenWithTheListsEntry)
{
    StockCode stock{};
    stock.Set(0x1101, "600000");
    const InfoTitleRecord older = TitleRecord(20240509, 160000, "旧");
    const InfoTitleRecord newer = TitleRecord(20240510, 153000, "新");
    const std::vector<const InfoTitleRecord*> items{&older, &newer};
    InfoMineSource source;
    source.caption = kInfoKeyAfterHours;  // the key format in the caption's place, as the charts pass it
    source.current = &older;
    source.stock = &stock;
    source.items = &items;
    source.texts = {"", "", "", kInfoPathFile};
    EXPECT_EQ(OpenInfoItem(frame, source, 0, 1), nullptr) << "the browser is not used";
    EXPECT_EQ(GetInfoMineBrowser(), nullptr);
    ASSERT_TRUE(view->IsListMode());
    EXPECT_EQ(Shown(), (std::vector<CString>{"2024年05月10日15:30:00   新", "2024年05月09日16:00:00   旧"}));
    EXPECT_EQ(view->GetTitleList()->GetNextItem(-1, LVNI_SELECTED), 1) << "the current title is chosen";
    EXPECT_TRUE(view->GetTitleList()->IsWindowVisible());
    EXPECT_FALSE(view->GetTextWindow()->IsWindowVisible());
    tt::DrainMessages();
    tt::SaveWindowPng(view->m_hWnd, testing_support::PicturePath("info-view-title-list.png"), true);
    EXPECT_GT(tt::GrabWindow(view->m_hWnd, true).Count(RGB(255, 255, 0)), 30) << "the titles in the text colour";

    DoubleClick(0);
    ASSERT_EQ(sender.packets.size(), 1u);
    const std::vector<uint8_t>& request = sender.packets[0];
    // The type is stored low byte first: 0x03 and then 0x05 give 0x0503.
    EXPECT_EQ(request[0] | request[1] << 8, 0x0503);
    EXPECT_EQ(RequestText(0, kInfoRequestTitle, 64), "新");
    CString format, provider, key, file;
    // Takes the tree line apart again; the format part has to be the key that came in as the
    // caption.
    SplitInfoTreeParts(RequestText(0, kInfoRequestTreeLine, 128), format, provider, key, file);
    EXPECT_EQ(format, kInfoKeyAfterHours) << "the list's key format";
    // SetUp's entry has AFTER\%s after the semicolon; the request carries it without the %s, and
    // the title travels in its own field.
    EXPECT_EQ(RequestText(0, kInfoRequestPath, 192).CompareNoCase("AFTER\\"), 0) << "the entry's item path";
    // The content is shown in place of the list, waiting for the text.
    EXPECT_FALSE(view->GetTitleList()->IsWindowVisible());
    EXPECT_TRUE(view->GetTextWindow()->IsWindowVisible());
    // Nothing answers the recorded request, so the waiting text stays.
    EXPECT_EQ(view->GetTextWindow()->GetText(), "数据传输中,请稍候...");

    view->HandleKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_TRUE(view->GetTitleList()->IsWindowVisible()) << "Escape goes back to the list";
    EXPECT_TRUE(view->IsListMode());
    // Opening a title merely hid the list and left list mode on; choosing a tab ends the mode
    // itself.
    view->SetTabMode(1);
    EXPECT_FALSE(view->IsListMode()) << "a tab mode ends the list";
    EXPECT_FALSE(view->GetTitleList()->IsWindowVisible());
}

TEST_F(InfoViewTitleList, AStoredRecordAsksWithItsOwnEntryAndStock)
{
    std::vector<InfoRecord> stored(1);
    stored[0].title = TitleRecord(20240510, 0, "收藏");
    stored[0].stock.Set(0x1101, "600000");
    // The record brings its own provider and after-hours key, which the request has to use in
    // place of those of the list.
    CopyToGbkField(stored[0].treeLine, sizeof stored[0].treeLine,
                   MakeInfoTreeLine(kInfoKeyAfterHours, "演示", "", kInfoPathFile).GetString(), false);
    InfoMineSource source;
    source.caption = "我的收藏";
    // Favourites go in as a pointer and a count, so the vector has to stay alive and unchanged
    // while the source is in use.
    source.favourites = stored.data();
    source.count = 1;
    source.texts = {"%sF10资讯路径", "", "", kInfoPathFile};
    OpenInfoItem(frame, source, 0, 1);
    ASSERT_EQ(Shown(), (std::vector<CString>{"2024年05月10日   收藏"}));
    EXPECT_EQ(view->GetPageTitleText(), "我的收藏");
    DoubleClick(0);
    ASSERT_EQ(sender.packets.size(), 1u);
    EXPECT_EQ(RequestText(0, kInfoRequestPath, 192).CompareNoCase("AFTER\\"), 0) << "the record's own entry, not the list's";
}

}  // namespace
