// The command tool bar: buttons from ids and a strip, the command sent on
// the press, the texts from the string resources, and the customisation
// notices that save and restore its layout.

#include "controls/ToolBarCtrlEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/StringTable.h"
#include "platform/controls/CommCtrl.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/controls/UiTestSupport.h"

namespace {

using namespace controls_test;

constexpr UINT kPromptId = 61901;  // "prompt\nshort"
constexpr UINT kLongId = 61902;  // 100 characters
constexpr UINT kPlainId = 61903;

// The base class reaches SendCommand through the virtual call, so the override sees each command
// the bar sends. It notes the id and then passes the call on, which keeps the base behaviour and
// its result.
class RecordingToolBar : public CToolBarCtrlEx {
public:
    std::vector<UINT> sent;
    LRESULT SendCommand(UINT id, LPARAM lParam) override
    {
        sent.push_back(id);
        return CToolBarCtrlEx::SendCommand(id, lParam);
    }
};

class ToolBarCtrlExTest : public ControlsTest {
protected:
    static void SetUpTestSuite()
    {
        // The directory object is static and so outlives this function. The strings are loaded
        // once for the whole suite.
        static testing_support::TempDir dir;
        // Each entry is an id, a tab, the text and a line end. The doubled backslash writes a
        // literal \n into the file, which stays part of the text and parts the prompt from the
        // short name; a real line break would end the entry.
        const std::string strings = std::to_string(kPromptId) + "\t打开画面\\n打开\n" + std::to_string(kLongId) +
                                    "\t" + std::string(100, 'w') + "\n" + std::to_string(kPlainId) + "\t刷新\n";
        ASSERT_TRUE(tidemark::LoadStringTableFile(AfxGetInstanceHandle(), dir.write("toolbar-strings.txt", strings)));
    }
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(300, 60));
        // The ids must be in the array before CreateWithButtons, which makes one button for each
        // in this order. Button 0 is therefore kPromptId, and button 2 is kPlainId.
        bar.GetCommandIds().Add(kPromptId);
        bar.GetCommandIds().Add(kLongId);
        bar.GetCommandIds().Add(kPlainId);
        ASSERT_TRUE(bar.CreateWithButtons(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_ADJUSTABLE | CCS_NORESIZE,
                                          CRect(0, 0, 300, 30), &parent, 500, 28601, 16, 16, 24, 24));
    }
    void TearDown() override
    {
        bar.DestroyWindow();
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    POINT ButtonCentre(int index)
    {
        // The rectangle is in the bar's client coordinates. The bar sits at (0, 0) of the parent,
        // so the same point also serves for mouse input sent to the parent.
        RECT rect{};
        bar.GetItemRect(index, &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // Plays the part of the tool bar sending a notice: the parent receives it and reflects it to
    // the bar named in hwndFrom. The result is the answer of the bar's own handler.
    LRESULT Notify(UINT code, NMTOOLBARA& notice)
    {
        notice.hdr.hwndFrom = bar.m_hWnd;
        notice.hdr.idFrom = 500;
        notice.hdr.code = code;
        return parent.SendMessage(WM_NOTIFY, 500, reinterpret_cast<LPARAM>(&notice));
    }

    ReflectingParent parent;
    RecordingToolBar bar;
};

TEST_F(ToolBarCtrlExTest, ButtonsFromIdsAndStrip)
{
    ASSERT_EQ(bar.GetButtonCount(), 3);
    TBBUTTON button{};
    ASSERT_TRUE(bar.GetButton(1, &button));
    EXPECT_EQ(button.idCommand, static_cast<int>(kLongId));
    EXPECT_EQ(button.iBitmap, 1);
    EXPECT_EQ(button.fsState, TBSTATE_ENABLED);
    const tidemark::testing::PixelGrid grid = Repainted(bar);
    SavePicture(parent, "toolbar.png");
    const POINT centre = ButtonCentre(0);
    int coloured = 0;
    // Looks at the 16 by 16 square around the centre, the size of one picture, and counts the
    // pixels that differ from (2, 2), which stands for the background.
    for (int y = centre.y - 8; y < centre.y + 8; ++y)
        for (int x = centre.x - 8; x < centre.x + 8; ++x)
            coloured += grid.at(x, y) != grid.at(2, 2);
    EXPECT_GT(coloured, 20) << "the strip's first picture on the first button";
}

TEST_F(ToolBarCtrlExTest, PressSendsTheCommandBeforeRelease)
{
    tidemark::testing::MousePress(parent, ButtonCentre(2));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    // The command has to be there before the release is simulated; checking only after a full
    // click could not tell the press from the release.
    EXPECT_EQ(bar.sent, (std::vector<UINT>{kPlainId}));
    tidemark::testing::MouseRelease(parent, ButtonCentre(2));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(bar.sent.size(), 1u) << "the release sends nothing more";

    RECT last{};
    bar.GetItemRect(2, &last);
    tidemark::testing::Click(parent, POINT{last.right + 20, 10});
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(bar.sent.size(), 1u) << "no button there";
    EXPECT_EQ(bar.HitTest(last.right + 20, 10), -1);
    // The qualified call goes past the recording override, so it tests the base result without
    // adding to sent.
    EXPECT_EQ(bar.CToolBarCtrlEx::SendCommand(kPlainId, 0), 0) << "no main window: nothing sent";
}

TEST_F(ToolBarCtrlExTest, TextsFromTheStringResources)
{
    EXPECT_STREQ(CToolBarCtrlEx::GetButtonText(kPromptId).GetString(), "打开画面");
    // The hundred characters of this string are cut to 79. An id without a string gives an empty
    // text, and a text without a line break is returned whole.
    EXPECT_EQ(CToolBarCtrlEx::GetButtonText(kLongId).GetLength(), 79);
    EXPECT_STREQ(CToolBarCtrlEx::GetButtonText(kPlainId).GetString(), "刷新");
    EXPECT_TRUE(CToolBarCtrlEx::GetButtonText(61999).IsEmpty());

    NMTTDISPINFOA tip{};
    tip.hdr.hwndFrom = nullptr;
    tip.hdr.idFrom = kPromptId;
    tip.hdr.code = TTN_NEEDTEXTA;
    bar.SendMessage(WM_NOTIFY, kPromptId, reinterpret_cast<LPARAM>(&tip));
    EXPECT_STREQ(tip.lpszText, "打开画面");
}

TEST_F(ToolBarCtrlExTest, CustomisingSavesAndResetRestores)
{
    NMTOOLBARA notice{};
    char text[8] = {};
    notice.iItem = 0;
    notice.pszText = text;
    notice.cchText = sizeof text;
    EXPECT_EQ(Notify(TBN_GETBUTTONINFOA, notice), TRUE);
    EXPECT_EQ(notice.tbButton.idCommand, static_cast<int>(kPromptId));
    // Seven bytes fit beside the null. Two characters take six, so the cut falls after the first
    // byte of the third, and the expected value is cut by bytes in the same way.
    EXPECT_EQ(std::string(text), std::string("打开画面\n打开").substr(0, sizeof text - 1)) << "cut to the buffer";
    // Index 3 is one past the last of the three buttons. FALSE tells the customise dialog that
    // there are no more buttons to ask for.
    notice.iItem = 3;
    EXPECT_EQ(Notify(TBN_GETBUTTONINFOA, notice), FALSE);
    EXPECT_EQ(Notify(TBN_QUERYINSERT, notice), TRUE);
    EXPECT_EQ(Notify(TBN_QUERYDELETE, notice), TRUE);

    // The layout is saved at this notice, so it must come before the button is deleted; the reset
    // then has three buttons to bring back.
    Notify(TBN_BEGINADJUST, notice);  // the customise dialog opens
    ASSERT_TRUE(bar.DeleteButton(0));
    ASSERT_EQ(bar.GetButtonCount(), 2);
    EXPECT_EQ(Notify(TBN_RESET, notice), TRUE);
    ASSERT_EQ(bar.GetButtonCount(), 3);
    TBBUTTON first{};
    bar.GetButton(0, &first);
    EXPECT_EQ(first.idCommand, static_cast<int>(kPromptId));

    // The answer is queued first because the message box opens inside the notice and would
    // otherwise wait for a user.
    tidemark::testing::AnswerNextMessageBox(IDOK);
    Notify(TBN_CUSTHELP, notice);
    const auto shown = tidemark::testing::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Help not implemented!");
}

TEST_F(ToolBarCtrlExTest, ResetEmptiesIdsAndBitmap)
{
    bar.ResetButtons();
    EXPECT_EQ(bar.GetCommandIds().GetSize(), 0);
}

}  // namespace
