// Frame titles, status-bar indicators and the class library's formatted
// messages come from the program's string table.

#include <gtest/gtest.h>

#include "platform/base/ResourceHandle.h"
#include "platform/base/StringTable.h"
#include "tests/platform/frame/FrameTestSupport.h"
#include "tests/support/TempDir.h"

using namespace frame_test;

namespace {

class StringResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        // The doubled backslashes put a literal \n inside the title entry, while the plain ones
        // end each entry. 0xE701 and 0xE702 are ID_INDICATOR_CAPS and ID_INDICATOR_NUM;
        // ID_INDICATOR_SCRL has no entry, which the failing case below needs.
        ASSERT_TRUE(tidemark::LoadStringTableFile(
            AfxGetInstanceHandle(), dir.write("strings.txt", "7001\t深证行情\\n\\n行情\n"
                                                             "0xE701\t大写\n"
                                                             "0xE702\t数字键盘\n")));
    }
    // Uses the same instance handle as the load, so the strings do not carry over into later
    // tests.
    void TearDown() override { tidemark::UnloadStringTable(AfxGetInstanceHandle()); }
    testing_support::TempDir dir;
};

TEST_F(StringResourcesTest, LoadFrameTitleAndIndicatorsComeFromTheTable)
{
    auto* frame = new CFrameWnd;  // deletes itself with its window
    ASSERT_TRUE(frame->LoadFrame(7001, WS_OVERLAPPEDWINDOW, nullptr, nullptr));
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, "深证行情") << "the part before the first line feed";

    CStatusBar status;
    ASSERT_TRUE(status.Create(frame));
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
    ASSERT_TRUE(status.SetIndicators(indicators, 3));
    EXPECT_EQ(status.GetPaneText(1), "大写");
    EXPECT_EQ(status.GetPaneText(2), "数字键盘");
    UINT id = 0, style = 0;
    int caps = 0, num = 0;
    status.GetPaneInfo(1, id, style, caps);
    status.GetPaneInfo(2, id, style, num);
    EXPECT_GT(caps, 0);
    // Four characters against two, so the widths are exactly double only if they hold no fixed
    // padding.
    EXPECT_EQ(num, 2 * caps) << "each pane as wide as its text";

    static const UINT missing[] = {ID_SEPARATOR, ID_INDICATOR_SCRL};
    EXPECT_FALSE(status.SetIndicators(missing, 2)) << "an indicator without its string";
    // The failed call does not bring back the earlier text: pane 1 no longer reads "大写".
    EXPECT_EQ(status.GetPaneText(1), "");
    // Also destroys the status bar's window, while the status object is still in scope.
    frame->DestroyWindow();
}

}  // namespace
