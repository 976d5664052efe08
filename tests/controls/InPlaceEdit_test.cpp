// The in-place cell edit: how it starts by the key that began it, which
// keys end it, the one end-of-edit notice it sends, its growth, its end.

#include "controls/InPlaceEdit.h"

#include <gtest/gtest.h>

#include "platform/gdi/WinUserDraw.h"
#include "tests/platform/controls/ControlsTestSupport.h"

namespace {

using namespace controls_test;

// One end-of-edit notice, copied out of the message: the cell, the final text and the key that
// ended the edit, 0 when there was none.
struct Ended {
    int row, column;
    std::string text;
    LPARAM key;
};

class InPlaceEditTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        parent.onMessage = [this](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message != WM_NOTIFY)
                return std::nullopt;
            // Other notices also arrive as WM_NOTIFY, so only the common header is read until the
            // code is known to be the end of an edit. The text is copied at once, since the
            // notice's data belongs to an edit that is about to go.
            const auto* info = reinterpret_cast<const GV_DISPINFO*>(lParam);
            if (info->hdr.code != static_cast<UINT>(GVN_ENDLABELEDIT))
                return std::nullopt;
            ended.push_back({info->item.row, info->item.col, static_cast<LPCSTR>(info->item.strText), info->item.lParam});
            return 0;
        };
        ASSERT_TRUE(parent.CreateFrame(200, 100));
    }
    void TearDown() override
    {
        // An ended edit goes while the queue is drained, so this comes before its parent window is
        // destroyed.
        DrainQueue();
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    // A new edit over the cell (2, 3); it deletes itself.
    HWND Open(const std::string& text, UINT key)
    {
        auto* edit = new CInPlaceEdit(&parent, CRect(20, 20, 80, 40), 0, 8, 2, 3, text, key);
        // Only the handle is returned: the edit deletes itself, so a kept pointer would dangle,
        // while a handle can still be given to IsWindow.
        return edit->m_hWnd;
    }
    std::string TextOf(HWND edit)
    {
        char text[256] = {};
        ::GetWindowTextA(edit, text, sizeof text);
        return text;
    }

    CRecorderWnd parent;
    std::vector<Ended> ended;
};

TEST_F(InPlaceEditTest, EscapeRestoresTheTextAndReportsOnceThenTheEditGoes)
{
    HWND edit = Open("12.5", VK_RETURN);
    EXPECT_EQ(::GetFocus(), edit);
    ::SendMessageA(edit, WM_CHAR, '7', 0);
    // The typed digit lands at the end, which shows that an edit begun with Enter keeps its text
    // and puts the caret behind it.
    EXPECT_EQ(TextOf(edit), "12.57");
    ::SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].row, 2);
    EXPECT_EQ(ended[0].column, 3);
    EXPECT_EQ(ended[0].text, "12.5");
    EXPECT_EQ(ended[0].key, VK_ESCAPE);
    ::SendMessageA(edit, WM_KEYUP, VK_ESCAPE, 0);
    DrainQueue();
    EXPECT_FALSE(::IsWindow(edit));
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(InPlaceEditTest, StartKeyDecidesTheFirstText)
{
    const struct {
        UINT key;
        const char* text;
    } cases[] = {{'A', "A"}, {VK_BACK, "12."}, {VK_RETURN, "12.5"}, {VK_LBUTTON, "12.5"}, {VK_HOME, "12.5"}};
    for (const auto& c : cases) {
        HWND edit = Open("12.5", c.key);
        EXPECT_EQ(TextOf(edit), c.text) << c.key;
        // Taking the focus away ends the edit, so each case adds one notice, and the queue is
        // drained before the next edit opens.
        parent.SetFocus();
        DrainQueue();
    }
    EXPECT_EQ(ended.size(), std::size(cases));
    EXPECT_EQ(ended[0].key, 0) << "a lost focus ends with no key";
}

TEST_F(InPlaceEditTest, ArrowsEndKeyboardEditsButMoveTheCaretOfMouseEditsUnlessCtrl)
{
    HWND keyboard = Open("abc", 'x');
    ::SendMessageA(keyboard, WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].key, VK_DOWN);
    EXPECT_EQ(ended[0].text, "x");
    DrainQueue();

    // An edit begun with the mouse keeps the plain arrow for its caret: the count stays at 1 and
    // the focus stays in the edit. With Ctrl held, the same key ends it.
    HWND mouse = Open("abc", VK_LBUTTON);
    ::SendMessageA(mouse, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_EQ(::GetFocus(), mouse);
    tidemark::window::SetKeyDown(VK_CONTROL, true);
    ::SendMessageA(mouse, WM_KEYDOWN, VK_LEFT, 0);
    // The key state outlives the message, so Ctrl is released again before the edits that follow.
    tidemark::window::SetKeyDown(VK_CONTROL, false);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].key, VK_LEFT);
    DrainQueue();

    HWND tab = Open("abc", VK_RETURN);
    ::SendMessageA(tab, WM_KEYUP, VK_TAB, 0);
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ended[2].key, VK_TAB);
}

TEST_F(InPlaceEditTest, LongTextWidensTheEditUpToTheParentEdge)
{
    HWND edit = Open("", VK_RETURN);
    for (char c : std::string(8, 'W'))
        ::SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 0);
    RECT rect{};
    ::GetWindowRect(edit, &rect);
    const int widened = rect.right - rect.left;
    // The cell is 80 - 20 = 60 pixels wide, so any larger width means that the edit grew with its
    // text.
    EXPECT_GT(widened, 60);
    for (char c : std::string(60, 'W'))
        ::SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 0);
    ::GetWindowRect(edit, &rect);
    ::MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    // Mapped as two points, the rectangle is now in the parent's client coordinates, where the
    // right edge is the 200 given to CreateFrame. Sixty more letters must not push the edit past
    // it.
    EXPECT_EQ(rect.right, 200);
    SavePicture(parent.m_hWnd, "in-place-edit.png");
}

}  // namespace
