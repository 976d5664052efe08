// The browser manager page's address rules. No browser window is made here:
// the engine starts only in the programs that show pages.

#include "web/QKHtmlManView.h"

#include <gtest/gtest.h>

#include <cstring>

#include "draw/base/PublicData.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/base/TextEncoding.h"
#include "platform/frame/FrameWnd.h"
#include "platform/window/WinApp.h"
#include "pages/PageViewBase.h"
#include "pages/PymCoolTab.h"

namespace {

TEST(QKHtmlManViewTest, StockPlaceholderOfAnAddressIsTheCurrentStock)
{
    struct Row {
        const char* address;
        const char* code;
        const char* loaded;
    } rows[] = {
        {"http://h/f10?code=%s", "600036", "http://h/f10?code=600036"},
        {"http://h/%S/%s", "000001", "http://h/000001/%s"},
        {"http://h/plain", "600036", "http://h/plain"},
        {"http://h/f10?code=%s", "", "http://h/f10?code=%s"},  // no stock shown: no stock made up
    };
    for (const Row& row : rows)
        EXPECT_EQ(CQKHtmlManView::ExpandAddress(row.address, row.code), row.loaded) << row.address;
}

TEST(QKHtmlManViewTest, TheUserCentreLoginIsPostedNotPutInTheAddress)
{
    CString address;
    std::string body;
    ASSERT_TRUE(CQKHtmlManView::UserCentreLogin("http://info.example/uc/default.aspx?username=", "张 三", "p&w=1",
                                                &address, &body));
    EXPECT_EQ(address, "http://info.example/uc/default.aspx");
    EXPECT_EQ(body, "username=%E5%BC%A0+%E4%B8%89&password=p%26w%3D1");
    EXPECT_FALSE(CQKHtmlManView::UserCentreLogin("http://h/news.htm", "u", "p", &address, &body));
}

TEST(QKHtmlManViewTest, MenuRecordGivesTheAssociation)
{
    char record[kMenuRecordSize] = {};
    CopyToGbkField(record + kMenuRecordAssocName, 128, "个股页");
    CopyToGbkField(record + kMenuRecordAssocString, 256, "http://h/%s.html");
    CQKHtmlManView* page = new CQKHtmlManView;  // a view: deleted by hand while it has no window
    page->LoadFromRecord(record);
    EXPECT_EQ(page->GetAssocName(), "个股页");
    EXPECT_EQ(page->GetAssocString(), "http://h/%s.html");
    page->SetDisplayMode(0);
    EXPECT_EQ(page->GetDisplayMode(), 0);
    EXPECT_EQ(page->GetAddressBar(), nullptr);
    delete page;
}

}  // namespace

namespace {

TEST(QKHtmlManViewTest, InformationTextLinksNameTheTextAndAPlainFile)
{
    struct Row {
        const char* link;
        bool taken;
        const char* address;
        const char* file;
    } rows[] = {
        {"http://h/t/news.txt?QUENLORQKURL&news", true, "http://h/t/news.txt", "news"},
        {"http://h/a.txt?quenlorqkurl&x&day", true, "http://h/a.txt", "day"},
        {"http://h/a.txt?QUENLORQKURL", false, "", ""},              // no name
        {"?QUENLORQKURL&n", false, "", ""},                           // no address before the word
        {"http://h/a.txt?QUENLORQKURL&../../etc/x", false, "", ""},  // a name that climbs out
        {"http://h/a.txt?QUENLORQKURL&..", false, "", ""},
        {"http://h/plain.htm&n", false, "", ""},
    };
    for (const Row& row : rows) {
        CString address;
        CString file;
        EXPECT_EQ(ParseInfoTextLink(row.link, &address, &file) != FALSE, row.taken) << row.link;
        if (row.taken) {
            EXPECT_EQ(address, row.address) << row.link;
            EXPECT_EQ(file, row.file) << row.link;
        }
    }
}

// A page read back from its file names its tab after the association: here
// the page that holds the browser is a tab of a split page's cell.
TEST(QKHtmlManViewTest, TheAssociationReadFromThePageFileNamesThePagesTab)
{
    AfxWinInit();
    GetPublicData()->InitDefaults();
    auto* host = new CFrameWnd;
    ASSERT_TRUE(host->Create(nullptr, "host", WS_POPUP, CRect(0, 0, 400, 300)));
    auto* cell = new CQKTabManagerView;
    ASSERT_TRUE(cell->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), host, 1));
    CView* page = cell->CreateNamedView(RUNTIME_CLASS(CPageViewBase), "浏览器", TRUE, -1);
    ASSERT_TRUE(page);
    auto* browser = new CQKHtmlManView;
    ASSERT_TRUE(browser->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), page, 2));

    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        out << CString() << CString("个股资料") << CString();
    }
    file.SeekToBegin();
    {
        CArchive in(&file, CArchive::load);
        browser->Serialize(in);
    }
    EXPECT_EQ(browser->GetAssocName(), "个股资料");
    EXPECT_EQ(cell->GetStrip()->GetItemText(0), "个股资料");
    host->DestroyWindow();
}

}  // namespace
