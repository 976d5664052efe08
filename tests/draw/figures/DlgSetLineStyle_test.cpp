// "设置线条风格" on a public colour item: OK takes the chosen pen style and
// width; without an item the lists stay empty and OK changes nothing.

#include <gtest/gtest.h>

#include "draw/base/PublicData.h"
#include "draw/figures/DlgSetLineStyle.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinUser.h"

namespace tt = tidemark::testing;

namespace {

class DlgSetLineStyleTest : public ::testing::Test {
protected:
    void SetUp() override { GetPublicData()->InitDefaults(); }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        GetPublicData()->RestoreDefaults();
    }
};

TEST_F(DlgSetLineStyleTest, OkTakesTheChosenStyleAndWidthIntoTheColourItem)
{
    CColorItem* item = GetPublicData()->GetColorItem(21);  // 图形边框线: solid, 1 pixel
    ASSERT_NE(item, nullptr);
    LRESULT widthShown = -1;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        widthShown = ::SendMessage(d.Item(CDlgSetLineStyle::kWidthCombo), CB_GETCURSEL, 0, 0);
        d.Select(CDlgSetLineStyle::kStyleCombo, 2);  // the third style: dashed
        d.Select(CDlgSetLineStyle::kWidthCombo, 3);  // 4 pixels
        d.Click(IDOK);
    });
    EXPECT_EQ(CDlgSetLineStyle(item, nullptr).DoModal(), IDOK);
    EXPECT_EQ(widthShown, 0) << "1 pixel is shown";
    EXPECT_EQ(item->m_nPenWidth, 4);
    EXPECT_EQ(item->m_nPenStyle, 1) << "dashed is the GDI style 1";
}

TEST_F(DlgSetLineStyleTest, WithoutAColourItemNothingIsChosenOrChanged)
{
    LRESULT style = 0, width = 0;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        style = ::SendMessage(d.Item(CDlgSetLineStyle::kStyleCombo), CB_GETCURSEL, 0, 0);
        width = ::SendMessage(d.Item(CDlgSetLineStyle::kWidthCombo), CB_GETCURSEL, 0, 0);
        d.Click(IDOK);
    });
    EXPECT_EQ(CDlgSetLineStyle(nullptr, nullptr).DoModal(), IDOK);
    EXPECT_EQ(style, CB_ERR);
    EXPECT_EQ(width, CB_ERR);
}

}  // namespace
