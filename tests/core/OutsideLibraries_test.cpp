// Bindings of the libraries loaded by name: the formula library as built,
// and the optional outside libraries when they are missing.

#include <gtest/gtest.h>

#include "core/OutsideLibraries.h"

namespace {

TEST(OutsideLibraries, FormulaLibraryBindsItsExportsAndAnswersItsIdentity)
{
    CFormgateLib lib;
    ASSERT_TRUE(lib.Load()) << "libformgate.so is built beside the tests";
    EXPECT_TRUE(lib.Load());
    EXPECT_EQ(lib.PymcedifExpress(), kFormgateIdentity);
    EXPECT_NE(lib.m_openCompile, nullptr);
    EXPECT_NE(lib.m_findExpression, nullptr);
    EXPECT_NE(lib.m_showExpression, nullptr);
}

TEST(OutsideLibraries, MissingOptionalLibrariesAnswerZero)
{
    CDownloadLib download;
    EXPECT_FALSE(download.Load());
    DownloadTaskInfo task;
    EXPECT_EQ(download.OperatorA(&task), 0);

    CQkjyLib trading;
    EXPECT_FALSE(trading.Load());
    EXPECT_EQ(trading.CreateJyWindow(nullptr, 0), nullptr);

    // An unbound formula library answers 0 everywhere.
    CFormgateLib unbound;
    EXPECT_EQ(unbound.PymcedifExpress(), 0u);
    EXPECT_EQ(unbound.PymOnMessage(0, 0, 0), 0);
    EXPECT_EQ(unbound.QKFindExpression("MA"), nullptr);
}

}  // namespace
