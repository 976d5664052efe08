/*
 * Exercises the small box that shows the values under the cursor on a quote page. One test asks
 * the static mode tables for their rows and labels; the others open a page frame, take its box and
 * fill it through SetContent. What follows is judged from the outside: by the colours in a grab of
 * the window, its size and visibility, and the keys that reach the page view. The box belongs to
 * the frame, and the view is handed over with each SetContent.
 */
#include "frames/CutPageBox.h"

#include <gtest/gtest.h>

#include <vector>

#include "draw/base/PublicData.h"
#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "platform/testing/Window.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/support/Pictures.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;
using tidemark::testing::DrainMessages;
using tidemark::testing::GrabWindow;

namespace {

// A page view that keeps the keys it is sent.
class CKeyView : public CQKBaseView {
    DECLARE_DYNCREATE(CKeyView)
public:
    std::vector<std::pair<WPARAM, LPARAM>> keys;

protected:
    // Key presses are noted before the base class handles them, and are still passed on, so the
    // view behaves as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN)
            keys.emplace_back(wParam, lParam);
        return CQKBaseView::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CKeyView, CQKBaseView)

TEST(QuoteBoxModes, RowsAndLabelsOfEachMode)
{
    // Every label takes two rows, one for itself and one for its value, so 9 labels need 18 rows.
    // The last case combines two mode bits: the bar mode wins over the index mode, giving 18 rows
    // and not 8.
    struct Case {
        int mode;
        int rows;
        int labels;
        const char* last;
    } cases[] = {
        {CCutPageBox::kModeBar, 18, 9, "换手"},     {CCutPageBox::kModeNetValue, 20, 10, "净值"},
        {CCutPageBox::kModeInterest, 20, 10, "利息"}, {CCutPageBox::kModeIndex, 8, 4, "手数"},
        {CCutPageBox::kModeTick, 8, 4, "跳动量"},     {CCutPageBox::kModeMinute, 10, 5, "手数"},
        {CCutPageBox::kModeBar | CCutPageBox::kModeIndex, 18, 9, "换手"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCutPageBox::RowsOfMode(c.mode), c.rows) << c.mode;
        const char* const* labels = nullptr;
        // This must stop the test on a wrong count, because the count is used below as an index
        // into the label array.
        ASSERT_EQ(CCutPageBox::LabelsOfMode(c.mode, &labels), c.labels) << c.mode;
        EXPECT_STREQ(labels[0], "时间");
        EXPECT_STREQ(labels[c.labels - 1], c.last) << c.mode;
    }
}

class QuoteBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        // The program's colours (a dark background) as at start-up.
        GetPublicData()->InitDefaults();
        ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CKeyView))->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
        ASSERT_TRUE(frame);
        view = DYNAMIC_DOWNCAST(CKeyView, frame->GetActiveView());
        ASSERT_TRUE(view);
        box = frame->GetPageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(frame->GetPageBox(), box) << "one box per frame";
        // A bar under the cursor: 31 December 15:30, a rise, the volume.
        for (const char* text : {" 12311530", "+10.50", "+10.80", "-10.20", "+10.60", " 12345", " 1.2亿", "+0.10",
                                 " 1.5%"})
            bar.Add(text);
    }
    CRect BoxRect()
    {
        CRect rect;
        box->GetWindowRect(&rect);
        return rect;
    }
    MainFrameScope main;
    CQKChildFrame* frame = nullptr;
    CKeyView* view = nullptr;
    CCutPageBox* box = nullptr;
    // Nine texts, one for each label of the bar mode and in the same order. The sign in front
    // picks the colour: +10.50 is drawn as a rise and -10.20 as a fall.
    CStringArray bar;
};

TEST_F(QuoteBoxTest, ABarsValuesAreShownUnderTheirLabelsInTheirColours)
{
    box->SetContent(&bar, nullptr, CCutPageBox::kModeBar, view, 0);
    ASSERT_TRUE(DrainMessages());
    ASSERT_TRUE(box->IsWindowVisible());
    EXPECT_EQ(box->GetMode(), CCutPageBox::kModeBar);
    const auto grid = GrabWindow(box->m_hWnd, true);
    tidemark::testing::SaveWindowPng(box->m_hWnd, testing_support::PicturePath("quote_box.png"), true);
    // Counts the pixels of exactly this colour between two heights. The range is clamped to the
    // picture, so a band that reaches past the edge is cut and not read out of bounds.
    auto count = [&](COLORREF color, int top, int bottom) {
        int n = 0;
        for (int y = std::max(0, top); y < std::min(grid.height, bottom); ++y)
            for (int x = 0; x < grid.width; ++x)
                n += grid.at(x, y) == color ? 1 : 0;
        return n;
    };
    // The bar mode has 18 rows. Label number n, counted from 0, stands on row 2n and its value on
    // row 2n + 1: the stamp on row 1, the open on row 3 and the low, text number 3, on row 7. The
    // few extra pixels in the bands below allow for rounding.
    const int row = (grid.height - 6) / 18;
    CPublicData* data = GetPublicData();
    // If one of these colours were the same as the background, counting its pixels would prove
    // nothing.
    for (int item : {7, 9, 10})
        ASSERT_NE(data->ColorOf(item), data->ColorOf(4)) << "colour " << item << " shows on the background";
    // A COLORREF holds red in its lowest byte, so 0x00FFFF is red plus green, which is yellow.
    EXPECT_GT(count(0x00FFFF, row, 2 * row + 4), 0)
        << "the hour and minute of the stamp in yellow";
    EXPECT_GT(count(data->ColorOf(9), 3 * row, 4 * row + 4), 0) << "the rising open in the rise colour";
    EXPECT_GT(count(data->ColorOf(10), 7 * row, 8 * row + 4), 0) << "the falling low in the fall colour";
    EXPECT_GT(count(data->ColorOf(7), 0, row + 2), 0) << "the first label";
}

TEST_F(QuoteBoxTest, NoTextsHideTheBoxAndAMinimisedProgramChangesNothing)
{
    box->SetContent(&bar, nullptr, CCutPageBox::kModeBar, view, 0);
    ASSERT_TRUE(box->IsWindowVisible());
    CStringArray none;
    // An empty list hides the box and returns before the new mode is taken over, so the bar mode
    // set above remains.
    box->SetContent(&none, nullptr, CCutPageBox::kModeMinute, view, 0);
    EXPECT_FALSE(box->IsWindowVisible());
    EXPECT_EQ(box->GetMode(), CCutPageBox::kModeBar) << "nothing else changes";

    main->ShowWindow(SW_MINIMIZE);
    CStringArray minute;
    minute.Add(" 1030");
    box->SetContent(&minute, nullptr, CCutPageBox::kModeMinute, view, 0);
    // The first text is still the bar's stamp and not 1030: while the main window is minimised the
    // call is ignored as a whole.
    EXPECT_EQ(box->GetTexts()[0], " 12311530");
    EXPECT_FALSE(box->IsWindowVisible());
}

TEST_F(QuoteBoxTest, TheCornerCollapsesTheBoxUntilClickedAgain)
{
    box->SetContent(&bar, nullptr, CCutPageBox::kModeBar, view, 0);
    ASSERT_TRUE(DrainMessages());
    const CRect open = BoxRect();
    // The corner is given in the box's own client coordinates. It is asked for again before the
    // second click, because the collapsed box has another size.
    const CPoint corner = box->CornerRect().CenterPoint();
    tidemark::testing::Click(box->m_hWnd, corner);
    ASSERT_TRUE(DrainMessages());
    EXPECT_TRUE(box->IsCollapsed());
    EXPECT_EQ(BoxRect().Size(), CSize(30, 20));
    // New values arrive while the box is collapsed; they must not bring it back to full size, only
    // a click on the corner does.
    box->SetContent(&bar, nullptr, CCutPageBox::kModeBar, view, 0);
    EXPECT_EQ(BoxRect().Size(), CSize(30, 20)) << "new values keep it collapsed";
    tidemark::testing::Click(box->m_hWnd, box->CornerRect().CenterPoint());
    ASSERT_TRUE(DrainMessages());
    EXPECT_FALSE(box->IsCollapsed());
    EXPECT_EQ(BoxRect().Size(), open.Size());
}

TEST_F(QuoteBoxTest, KeysGoToThePage)
{
    box->SetContent(&bar, nullptr, CCutPageBox::kModeBar, view, 0);
    // Keys the view may have received while the page was opening are dropped, so the count below
    // covers this one key.
    view->keys.clear();
    box->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_EQ(view->keys.size(), 1u);
    EXPECT_EQ(view->keys[0].first, static_cast<WPARAM>(VK_DOWN));
    // The key was sent with an LPARAM of 0 but arrives with the high word set to 0xFFFF: the box
    // passes on a value of its own. Only the low 32 bits are compared, as LPARAM is wider on
    // 64-bit systems.
    EXPECT_EQ(static_cast<uint32_t>(view->keys[0].second), 0xFFFF0000u);
}

}  // namespace
