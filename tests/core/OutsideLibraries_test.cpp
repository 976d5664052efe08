// Bindings of the libraries loaded by name: the formula library as built,
// and the optional outside libraries when they are missing.

#include <gtest/gtest.h>

#include "core/OutsideLibraries.h"

namespace {

TEST(OutsideLibraries, FormulaLibraryBindsItsExportsAndAnswersItsIdentity)
{
    CFormgateLib lib;
    ASSERT_TRUE(lib.Load()) << "libformgate.so is built beside the tests";
    // A second Load on a bound library succeeds as well, so callers need not check first.
    EXPECT_TRUE(lib.Load());
    EXPECT_EQ(lib.PymcedifExpress(), kFormgateIdentity);
    EXPECT_NE(lib.m_openCompile, nullptr);
    EXPECT_NE(lib.m_findExpression, nullptr);
    EXPECT_NE(lib.m_showExpression, nullptr);
}

TEST(OutsideLibraries, DownloaderStandInBindsItsExports)
{
    CDownloadLib download;
    ASSERT_TRUE(download.Load()) << "the downloader stand-in is built beside the tests";
    EXPECT_NE(download.m_start, nullptr);
    EXPECT_NE(download.m_end, nullptr);
    EXPECT_NE(download.m_operator, nullptr);
    EXPECT_NE(download.m_setOption, nullptr);
}

TEST(OutsideLibraries, MissingOptionalLibrariesAnswerZero)
{
    // Never loaded: stands for a downloader that is not installed.
    CDownloadLib download;
    DownloadTaskInfo task;
    EXPECT_EQ(download.OperatorA(&task), 0);

    CQkjyLib trading;
    // After the failed Load the object can still be called, and the window it returns is null.
    EXPECT_FALSE(trading.Load());
    EXPECT_EQ(trading.CreateJyWindow(nullptr, 0), nullptr);

    // An unbound formula library answers 0 everywhere.
    CFormgateLib unbound;
    EXPECT_EQ(unbound.PymcedifExpress(), 0u);
    EXPECT_EQ(unbound.PymOnMessage(0, 0, 0), 0);
    EXPECT_EQ(unbound.QKFindExpression("MA"), nullptr);
}

TEST(OutsideLibraries, MissingChatLibrarySaysWhichFileAndStartsNothing)
{
    CQkwinLib chat;
    // Start comes before any Load here, so the refusal does not depend on an earlier failed load.
    EXPECT_FALSE(chat.Start(ChatLogin{})) << "started without a library";
    EXPECT_FALSE(chat.Load());
    // The failed Load leaves this text, trailing blanks included, and Unload empties it even
    // though nothing was loaded.
    EXPECT_EQ(chat.ErrorText(), "装载失败,文件qkwin.dll不存在或者已损坏!   ");
    EXPECT_FALSE(chat.IsLoaded());
    chat.Unload();
    EXPECT_TRUE(chat.ErrorText().IsEmpty());
}

TEST(OutsideLibraries, ChatProxyModeFollowsTheSitesProxyType)
{
    struct Case {
        const char* name;
        BOOL useProxy;
        int type;
        int mode;
    };
    // useProxy is looked at first: type 1 gives mode 0 while it is FALSE and mode 3 once it is
    // TRUE. With a proxy, type 0 gives 1, and both 2 and the out-of-range 7 give 2, so an
    // unexpected type lands on the same mode as type 2.
    const Case cases[] = {
        {"no proxy", FALSE, 1, 0}, {"type 0", TRUE, 0, 1}, {"type 1", TRUE, 1, 3}, {"type 2", TRUE, 2, 2},
        {"type 7", TRUE, 7, 2},
    };
    for (const Case& c : cases) {
        ChatLogin login;
        login.useProxy = c.useProxy;
        login.proxyType = c.type;
        EXPECT_EQ(CQkwinLib::ProxyMode(login), c.mode) << c.name;
    }
}

}  // namespace
