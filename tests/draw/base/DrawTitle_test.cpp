/*
 * Checks a title that draws its text, and an edit control that hands its text to an owner. The
 * title draws with a shared font, which is set before drawing and taken back before the font is
 * freed. The edit runs in a real parent window, with messages typed or sent to it; Esc, Return and
 * loss of focus each hide it, and the owner receives the text in the Esc and Return tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/base/DrawLEdit.h"
#include "draw/base/DrawTitle.h"
#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

TEST(DrawTitleTest, DrawsItsTextInItsColourAndNothingWithoutText)
{
    CPublicData data;
    std::unique_ptr<CFont> font(CPublicData::MakeFont("Arial", 14, 2));
    SetSharedTitleFont(font.get());
    COLORREF cyan = RGB(0, 255, 255);
    RECT r{4, 4, 196, 30};
    tt::ScratchDC scratch(200, 40, RGB(0, 0, 0));
    CDC* dc = CDC::FromHandle(scratch.dc());

    CDrawTitle empty(&r, nullptr, &cyan, DT_LEFT | DT_SINGLELINE);
    empty.Draw(dc, &r);
    // All 8000 pixels are still the background, so a title without text paints no backdrop either.
    EXPECT_EQ(scratch.Pixels().Count(RGB(0, 0, 0)), 200 * 40);

    CDrawTitle title(&r, "MACD(12,26,9)", &cyan, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    title.Draw(dc, &r);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("title.png"));
    tt::PixelGrid px = scratch.Pixels();
    EXPECT_GT(px.Count(cyan), 20) << "the text in the title colour";
    // Looks for any pixel that is not background, so blended edges of the letters count too.
    int rightmost = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (px.at(x, y) != RGB(0, 0, 0))
                rightmost = std::max(rightmost, x);
    EXPECT_LT(rightmost, 150) << "left-aligned text ends well before the right edge";
    title.SetText(nullptr, nullptr);
    EXPECT_TRUE(title.GetText().IsEmpty());
    // The shared pointer does not own the font, which is freed when this test ends; left set, it
    // would dangle for later tests.
    SetSharedTitleFont(nullptr);
}

// Records each call, so that a test can check how often the text was handed over as well as what
// it was.
class Owner : public CTextEditOwner {
public:
    void OnTextEdited(const CString& text, CWnd* parent) override
    {
        texts.emplace_back(text.GetString());
        parents.push_back(parent);
    }
    std::vector<std::string> texts;
    std::vector<CWnd*> parents;
};

class DrawLEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages left by an earlier test are cleared first, and those from creating the windows
        // after it, so that each test starts with an empty queue.
        testing_support::DrainQueue();
        parent.CreateEx(0, AfxRegisterWndClass(0), "chart", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0);
        edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 200, 34), &parent, 100);
        tt::DrainMessages();
    }
    // Destroying the parent destroys the edit too, as its child window.
    void TearDown() override { parent.DestroyWindow(); }

    CWnd parent;
    CDrawLEdit edit;
    Owner owner;
};

TEST_F(DrawLEditTest, EscHandsTheTypedTextOverAndHides)
{
    edit.SetOwner(&owner);
    edit.SetFocus();
    tt::TypeText(edit.GetSafeHwnd(), "Buy here");
    tt::Key(edit.GetSafeHwnd(), VK_ESCAPE);
    tt::DrainMessages();
    // Hiding a control that has the focus can take the focus away; one entry shows that the text
    // is not handed over a second time.
    ASSERT_EQ(owner.texts.size(), 1u);
    EXPECT_EQ(owner.texts[0], "Buy here");
    EXPECT_EQ(owner.parents[0], &parent);
    EXPECT_FALSE(edit.IsWindowVisible());
}

TEST_F(DrawLEditTest, EnterEndsTheEditLikeEsc)
{
    edit.SetOwner(&owner);
    edit.SetWindowText("line");
    // Sent straight to the window procedure, so the result is there without running the message
    // loop.
    edit.SendMessage(WM_CHAR, VK_RETURN, 0);
    ASSERT_EQ(owner.texts, std::vector<std::string>{"line"});
    EXPECT_FALSE(edit.IsWindowVisible());
}

TEST_F(DrawLEditTest, FocusLossWithoutOwnerOnlyHides)
{
    edit.SetFocus();
    edit.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(edit.IsWindowVisible());
    EXPECT_TRUE(owner.texts.empty());
}

}  // namespace
