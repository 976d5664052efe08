/*
 * Feeds login texts to TakeInfoLoginSettings and checks which fields of an InfoServiceUser change.
 * Take converts the UTF-8 literals to GBK unless told not to, so one text serves both encodings.
 */
#include <gtest/gtest.h>

#include <string>

#include "info/InfoServiceUser.h"
#include "platform/base/TextEncoding.h"

namespace {

bool Take(const std::string& utf8Text, InfoServiceUser& user, bool gbk = true)
{
    const std::string text = gbk ? Utf8ToGbk(utf8Text) : utf8Text;
    return TakeInfoLoginSettings(text.data(), text.size(), user);
}

// The login's user section sets the fields it names, in GBK as servers
// send it or in UTF-8, and only within its own section.
TEST(InfoLoginSettings, TheUserSectionSetsTheFieldsItNames)
{
    for (bool gbk : {true, false}) {
        InfoServiceUser user;
        ASSERT_TRUE(Take("[资讯路径-F10]\r\n用户编号=wrong\r\n[资讯用户]\r\n用户编号= demo01 \r\n用户名称=演示用户\r\n"
                         "营业部=10020\r\n当前等级编号=1\r\n当前等级名称=白金\r\n日均资产申请=1\r\n会员申请=0\r\n"
                         "阅读报告=1\r\n权限=0x10800000\r\n研究股票上限=5\r\n[其他]\r\n用户名称=别人\r\n",
                         user, gbk));
        // The blanks around the value in the text are dropped.
        EXPECT_EQ(user.userNumber, "demo01");
        EXPECT_EQ(user.userName, "演示用户");
        EXPECT_EQ(user.departmentId, 10020);
        EXPECT_EQ(user.currentGradeNumber, "1");
        EXPECT_EQ(user.currentGradeName, "白金");
        EXPECT_EQ(user.mayApplyByAssets, 1);
        // For the two application settings a 1 is stored as 1 and a 0 as -1.
        EXPECT_EQ(user.mayApplyByMembership, -1);
        EXPECT_EQ(user.readReport, 1);
        EXPECT_EQ(user.rightsWord, 0x10800000u);
        EXPECT_EQ(user.researchStockLimit, 5);
    }
}

TEST(InfoLoginSettings, ATextWithoutTheSectionChangesNothing)
{
    InfoServiceUser user;
    user.userNumber = "kept";
    // The last text has the section name without its closing bracket, which does not open the
    // section.
    for (const char* text : {"", "用户编号=x\r\n", "[资讯路径-F10]\r\n用户编号=x\r\n", "[资讯用户"}) {
        EXPECT_FALSE(Take(text, user)) << text;
        EXPECT_EQ(user.userNumber, "kept") << text;
    }
    // A null text is refused even when a size comes with it.
    EXPECT_FALSE(TakeInfoLoginSettings(nullptr, 5, user));
}

}  // namespace
