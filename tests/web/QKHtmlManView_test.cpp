// The browser manager page's address rules. No browser window is made here:
// the engine starts only in the programs that show pages.

#include "web/QKHtmlManView.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/TextEncoding.h"

namespace {

TEST(QKHtmlManViewTest, StockPlaceholderOfAnAddress)
{
    struct Row {
        const char* address;
        const char* loaded;
    } rows[] = {
        {"http://h/f10?code=%s", "http://h/f10?code=600000"},
        {"http://h/%S/%s", "http://h/600000/%s"},
        {"http://h/plain", "http://h/plain"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CQKHtmlManView::ExpandAddress(row.address), row.loaded) << row.address;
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
