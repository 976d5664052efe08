/*
 * Sends the help commands to a real page frame and checks which message boxes, downloads, opened
 * files and clicks follow. The fixture swaps the message box and the help hooks for lambdas that
 * record into its own members, so nothing is shown or fetched. The last test needs no window and
 * checks only the text of a menu item.
 */
#include "frames/FrameHelp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// Keeps the clicks it gets.
class CClickView : public CQKBaseView {
    DECLARE_DYNCREATE(CClickView)
public:
    std::vector<POINT> clicks;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LBUTTONUP)
            clicks.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The click is noted and then handled by the base view as usual.
        return CQKBaseView::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CClickView, CQKBaseView)

class FrameHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CClickView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
        ASSERT_TRUE(frame);
        // These lambdas hold the fixture's address, so TearDown has to take them out again before
        // the fixture is destroyed.
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            boxes.push_back(static_cast<const char*>(text));
            return answer;
        });
        FrameHelpHooks hooks;
        hooks.openDocument = [this](const CString& path) { opened.push_back(static_cast<const char*>(path)); };
        hooks.downloadHelp = [this](CQKChildFrame&) { ++downloads; };
        hooks.connected = [this] { return connected; };
        SetFrameHelpHooks(std::move(hooks));
        helpFile = std::filesystem::path(ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_SETTING)))) /
                   "help.chm";
        // Each test starts without the file; the one that needs it writes it itself.
        std::filesystem::remove(helpFile);
    }
    void TearDown() override
    {
        std::filesystem::remove(helpFile);
        SetFrameMessageBox(nullptr);
        SetFrameHelpHooks({});
        // TearDown also runs when an assertion in SetUp fails, and frame may still be null then.
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
    }

    MainFrameScope main;
    CQKChildFrame* frame = nullptr;
    std::filesystem::path helpFile;
    std::vector<std::string> boxes;
    std::vector<std::string> opened;
    int answer = IDYES;
    int downloads = 0;
    bool connected = false;
};

TEST_F(FrameHelpTest, APresentHelpFileOpensWithoutAsking)
{
    std::ofstream(helpFile) << "help";
    frame->SendMessage(WM_COMMAND, HELP_TOPICS_COMMAND, 0);
    ASSERT_EQ(opened.size(), 1u);
    // Only the file name is compared, since the folder in front of it depends on where the test
    // runs.
    EXPECT_NE(opened[0].find("help.chm"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

// Three rounds of the same command. Answering no ends after the question. Answering yes while
// offline adds a second box and downloads nothing. Answering yes with a connection starts one
// download. The hook merely counts, so the file stays missing and nothing is opened.
TEST_F(FrameHelpTest, AMissingHelpFileIsDownloadedOnlyOverAConnection)
{
    answer = IDNO;
    frame->SendMessage(WM_COMMAND, HELP_TOPICS_COMMAND, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"帮助文件不存在，是否下载？"});

    boxes.clear();
    answer = IDYES;
    frame->SendMessage(WM_COMMAND, HELP_TOPICS_COMMAND, 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "由于没有连接服务器，无法完成此功能。\n请在保持连接的情况下使用此功能！");
    EXPECT_EQ(downloads, 0);

    connected = true;
    frame->SendMessage(WM_COMMAND, HELP_TOPICS_COMMAND, 0);
    EXPECT_EQ(downloads, 1);
    EXPECT_TRUE(opened.empty());
}

TEST_F(FrameHelpTest, HelpModeWithShiftClicksTheSpotUnderTheCursorInTheViewsOwnCoordinates)
{
    auto* view = dynamic_cast<CClickView*>(frame->GetActiveBaseView());
    ASSERT_TRUE(view);
    CPublicData* data = GetPublicData();
    // The flag lives in data shared by the program and the command toggles it, so it has to start
    // out cleared.
    data->m_dwStyleId &= ~SYSTEM_FLAG_HELP_MODE;
    POINT origin{0, 0};
    ::ClientToScreen(view->m_hWnd, &origin);
    // At the corner, screen and view coordinates would be equal and the test could not tell
    // whether the conversion took place.
    ASSERT_TRUE(origin.x != 0 || origin.y != 0) << "the view lies away from the screen's corner";
    POINT savedCursor{};
    ::GetCursorPos(&savedCursor);
    ::SetCursorPos(origin.x + 10, origin.y + 20);
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    BYTE shifted[256];
    std::copy(std::begin(keys), std::end(keys), shifted);
    // The high bit marks the key as held down.
    shifted[VK_SHIFT] = 0x80;
    ::SetKeyboardState(shifted);

    frame->SendMessage(WM_COMMAND, CONTEXT_HELP_COMMAND, 0);
    // Results are kept in variables so that the keyboard and cursor can be restored before any
    // assertion leaves the test early.
    const bool on = (data->m_dwStyleId & SYSTEM_FLAG_HELP_MODE) != 0;
    frame->SendMessage(WM_COMMAND, CONTEXT_HELP_COMMAND, 0);  // off again: no click
    const bool off = (data->m_dwStyleId & SYSTEM_FLAG_HELP_MODE) == 0;

    ::SetKeyboardState(keys);
    ::SetCursorPos(savedCursor.x, savedCursor.y);
    EXPECT_TRUE(on);
    EXPECT_TRUE(off);
    ASSERT_EQ(view->clicks.size(), 1u);
    // The cursor was set 10 right of and 20 below the view's origin, so the click must arrive as
    // 10, 20 and not as the screen position.
    EXPECT_EQ(view->clicks[0].x, 10);
    EXPECT_EQ(view->clicks[0].y, 20);
}

// A plain ASCII first byte gets three spaces, a byte of a Chinese character gets two, and an empty
// text stays empty without any indent.
TEST(OnlineHelpItem, TheProfilesTextIsIndentedByItsFirstByte)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"", ""},
        {"Help online", "   Help online"},
        {"网上帮助", "  网上帮助"},
    };
    for (const auto& [profile, item] : cases)
        EXPECT_EQ(OnlineHelpItemText(profile), CString(item)) << profile;
}

}  // namespace
