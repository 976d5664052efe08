// Editing a line study the user drew: its "属性" sheet over the pen (colour,
// style, width, kept as the kind's default) and a text study's text typed
// into the edit box laid over the chart window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/figures/LevelLineTools.h"
#include "draw/figures/LinePropertySheet.h"
#include "draw/figures/LineStatPage.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/TechKLine.h"
#include "draw/figures/TextArrowTools.h"
#include "platform/controls/WinDialogs.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

namespace tt = tidemark::testing;

// A chart window as the studies' view: it paints the figure.
class ChartView : public CQKView {
public:
    ChartView()
    {
        // A real window is needed because the property sheet and the edit box take it as parent.
        // It is created visible since IsWindowVisible reports a child as visible only when its
        // parents are, and its 800 by 400 pixels match the figure's rectangle.
        wnd.CreateEx(0, AfxRegisterWndClass(0), "chart", WS_POPUP | WS_VISIBLE, 0, 0, 800, 400, nullptr, 0);
    }
    ~ChartView() override { wnd.DestroyWindow(); }
    CWnd* GetWnd() override { return &wnd; }
    HWND GetSafeHwnd() override { return wnd.GetSafeHwnd(); }
    BOOL InvalidateObject(CQKBase*) override
    {
        // Requests are counted but nothing is painted, so tests that look at pixels call Draw
        // themselves.
        ++invalidated;
        return TRUE;
    }
    CWnd wnd;
    int invalidated = 0;
};

// The sheet's page: the child window holding the colour list.
HWND PageOf(HWND sheet)
{
    // Only direct children are searched. If none holds the colour list, the sheet itself is
    // returned, so the caller still has a window to ask.
    for (HWND child = ::GetWindow(sheet, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::GetDlgItem(child, CLineStylePage::kColorCombo))
            return child;
    return sheet;
}

class StudyEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        SetLineStudyFactory(CreateBuiltinLineStudy);
        // Settings go to a file in the test's own temporary folder. It starts without pen entries,
        // so studies begin with built-in defaults, and a value saved by one test cannot reach
        // another.
        profile = dir.write("LumoStar.ini", "[system]\n");
        SetProgramProfilePath(profile.c_str());
        figure.SetBars(bars.data(), 300);
        figure.SetView(&view);
    }
    void TearDown() override
    {
        // A dialog hook that never ran would otherwise answer the first dialog of the next test.
        // The profile path is reset here while the string behind it still exists.
        tt::ClearPendingHooks();
        SetProgramProfilePath(nullptr);
        SetLineStudyFactory(nullptr);
    }
    template <class T>
    T* Make(UINT command, RECT r)
    {
        std::unique_ptr<CLineStudy> study = figure.CreateLineStudy(command, &r);
        // T must be the class the factory builds for the command, since the cast is unchecked. The
        // figure owns the study; the returned pointer ends with it. The study is also selected,
        // because the view commands and keys used below act on the selection.
        auto* tool = static_cast<T*>(study.get());
        figure.AddLineStudy(std::move(study));
        figure.SelectLineStudy(tool);
        return tool;
    }
    CString Setting(const char* section, const char* key) const
    {
        CString value;
        // Reads the test's own profile, so it shows what was really saved. A key that is not there
        // leaves the string empty.
        CPublicData::ReadSetting(section, key, &value, profile.c_str());
        return value;
    }
    int Count(const tt::PixelGrid& px, RECT r, COLORREF c) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += px.at(x, y) == c;
        return n;
    }

    testing_support::TempDir dir;
    std::string profile;
    // Declared before the figure that points to it, so the view is destroyed after the figure.
    ChartView view;
    RECT rect{0, 0, 800, 400};
    CDrawTechKLine figure{&rect, "K", 4};
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(300);
};

TEST_F(StudyEditingTest, ThePropertySheetChangesThePenAndKeepsItAsTheKindsDefault)
{
    auto* line = Make<CTrendLineTool>(30294, RECT{200, 300, 600, 100});
    ASSERT_EQ(line->StyleSection(), CString("trendline"));
    std::string caption, colourShown, styleShown, widthShown;
    // Starts as TRUE so that the test fails if the dialog hook never runs; the swatch counts start
    // at 0 for the same reason.
    BOOL textEnabled = TRUE;
    int redSwatch = 0, blackLine = 0;
    // The hook has to be set before the command is sent, because the sheet is modal and
    // OnViewNotify does not return until it closes. Findings are kept in captured locals and
    // checked afterwards.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        d.GrabPng(testing_support::PicturePath("study_property_sheet.png"));
        // The controls are children of the page and not of the sheet, so they need a driver of
        // their own. The OK button is clicked through the sheet's driver.
        tt::DialogDriver p(PageOf(d.hwnd()));
        colourShown = p.Text(CLineStylePage::kColorCombo);
        styleShown = p.Text(CLineStylePage::kStyleCombo);
        widthShown = p.Text(CLineStylePage::kWidthCombo);
        textEnabled = ::IsWindowEnabled(p.Item(CLineStylePage::kTextEdit));
        // The lists show drawn samples: the red swatch, a black line.
        const tt::PixelGrid px = d.Grab();
        // The picture is taken of the whole sheet while GetWindowRect gives screen coordinates, so
        // a control's rectangle is shifted by the sheet's corner before its pixels are counted.
        const auto countIn = [&](int id, COLORREF c) {
            RECT sheet{}, r{};
            ::GetWindowRect(d.hwnd(), &sheet);
            ::GetWindowRect(p.Item(id), &r);
            ::OffsetRect(&r, -sheet.left, -sheet.top);
            return Count(px, r, c);
        };
        redSwatch = countIn(CLineStylePage::kColorCombo, RGB(255, 0, 0));
        blackLine = countIn(CLineStylePage::kStyleCombo, RGB(0, 0, 0));
        p.Select(CLineStylePage::kColorCombo, 1);  // 蓝色
        p.Select(CLineStylePage::kStyleCombo, 0);  // 实线
        p.Select(CLineStylePage::kWidthCombo, 2);  // 3 pixels
        d.Click(IDOK);
    });
    EXPECT_EQ(figure.OnViewNotify(&view, 0, 0), 1) << "属性 of the selected study";
    EXPECT_EQ(caption, "属性");
    EXPECT_EQ(colourShown, "红色") << "the study's red pen";
    EXPECT_EQ(styleShown, "实线");
    EXPECT_EQ(widthShown, "1");
    EXPECT_FALSE(textEnabled) << "a line has no text";
    EXPECT_GT(redSwatch, 40) << "the colour list draws the pen's colour";
    EXPECT_GT(blackLine, 40) << "the style list draws a line of the style";
    EXPECT_EQ(line->PenColor(), RGB(0, 0, 255));
    EXPECT_EQ(line->m_penWidth.x, 3);
    EXPECT_EQ(line->m_nPenStyle, PS_SOLID);
    EXPECT_GT(view.invalidated, 0) << "the figure repainted";
    // A COLORREF keeps blue in its third byte, so RGB(0, 0, 255) is saved as 255 * 65536 =
    // 16711680.
    EXPECT_EQ(Setting("trendline", "PenColor"), CString("16711680")) << "the new default of the kind";
    EXPECT_EQ(Setting("trendline", "PenWidth"), CString("3"));

    // Drawn in the new pen: three pixels of blue across the line's middle.
    tt::ScratchDC scratch(800, 400, GetPublicData()->ColorOf(4));
    figure.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("study_blue_pen.png"));
    const LineSegment s = line->GetSegment(1);
    ASSERT_FALSE(s.IsEmpty());
    const int mx = (s.x1 + s.x2) / 2;
    const int my = (s.y1 + s.y2) / 2;
    int blue = 0;
    // Scans seven pixels straight down through the middle of the segment, wide enough to hold a
    // 3-pixel pen even if the computed middle is a pixel off.
    for (int dy = -3; dy <= 3; ++dy)
        blue += scratch.Pixels().at(mx, my + dy) == RGB(0, 0, 255);
    EXPECT_GE(blue, 3) << "a 3-pixel pen";

    // A new study of the kind starts in the saved pen.
    auto* next = Make<CTrendLineTool>(30294, RECT{100, 100, 200, 200});
    EXPECT_EQ(next->PenColor(), RGB(0, 0, 255));
}

TEST_F(StudyEditingTest, GivenLevelsTheSheetEditsThemOnTheirOwnPageAndPacksThePositiveOnesFirst)
{
    auto* golden = Make<CGoldenLineTool>(30297, RECT{200, 300, 600, 100});
    LineStyleRecord pen;
    // The remaining rows are zero, which stands for a row without a level. The sheet writes its
    // result back into this same array.
    double levels[CLineStatPage::kRows] = {0.236, 0.382, 0.5, 0.618};
    LinePropertyItems items;
    items.figure = &figure;
    items.pen = &pen;
    items.section = "GoldenLine";
    items.line = golden;
    // The items hold plain pointers, so the pen and the levels must live until the sheet has
    // closed. Passing levels is what adds the second page.
    items.levels = levels;
    std::string firstShown, fourthShown;
    BOOL fifthEnabled = TRUE;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        ::SendMessageA(d.hwnd(), PSM_SETCURSEL, 1, 0);
        // A property sheet creates a page when it is first shown, so the second page is selected
        // before its window is looked for. It is recognised by holding the first level edit.
        HWND page = d.hwnd();
        for (HWND child = ::GetWindow(d.hwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            if (::GetDlgItem(child, CLineStatPage::kFirstEdit))
                page = child;
        tt::DialogDriver p(page);
        d.GrabPng(testing_support::PicturePath("study_levels_page.png"));
        firstShown = p.Text(CLineStatPage::kFirstEdit);
        fourthShown = p.Text(CLineStatPage::kFirstEdit + 3);
        fifthEnabled = ::IsWindowEnabled(p.Item(CLineStatPage::kFirstEdit + 4));
        p.Check(CLineStatPage::kFirstCheck + 1, BST_UNCHECKED);  // 0.382 off
        // Row 6 starts without a level, and the edit of such a row is disabled, so the row is
        // checked before its text is set.
        p.Check(CLineStatPage::kFirstCheck + 6);                 // a new row...
        p.SetText(CLineStatPage::kFirstEdit + 6, "1.618");       // ...with its level
        p.SetText(CLineStatPage::kFirstEdit + 2, "half");        // no number: off
        d.Click(IDOK);
    });
    ASSERT_EQ(ShowLinePropertySheet(&view.wnd, items), IDOK);
    EXPECT_EQ(firstShown, "0.236000");
    EXPECT_EQ(fourthShown, "0.618000");
    EXPECT_FALSE(fifthEnabled) << "a row without a level";
    // Row 1 was unchecked and row 2 holds no number, so rows 0, 3 and 6 remain. They move up to
    // the first three places and the rest become zero, in the caller's array and in the study
    // alike.
    const double expected[CLineStatPage::kRows] = {0.236, 0.618, 1.618};
    for (int k = 0; k < CLineStatPage::kRows; ++k) {
        EXPECT_DOUBLE_EQ(levels[k], expected[k]) << k;
        EXPECT_DOUBLE_EQ(golden->Levels()[static_cast<size_t>(k)], expected[k]) << k;
    }
    // Each level is saved with six decimals and a closing semicolon; the zero rows are left out.
    EXPECT_EQ(Setting("GoldenLine", "Percent"), CString("0.236000;0.618000;1.618000;")) << "the kind's new default";

    // Without levels the sheet has the style page alone.
    int pages = 0;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        pages = static_cast<int>(::SendMessageA(d.hwnd(), TCM_GETITEMCOUNT, 0, 0));
        // A child holding the first level edit adds 100, far above the number of tabs, so a total
        // below 100 shows that no such page was found.
        for (HWND child = ::GetWindow(d.hwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            pages += ::GetDlgItem(child, CLineStatPage::kFirstEdit) != nullptr ? 100 : 0;
        d.Click(IDCANCEL);
    });
    items.levels = nullptr;
    EXPECT_EQ(ShowLinePropertySheet(&view.wnd, items), IDCANCEL);
    EXPECT_LT(pages, 100) << "no level page";
}

TEST_F(StudyEditingTest, CancelChangesNothingAndAColourOutsideTheListMustBeChosen)
{
    auto* line = Make<CTrendLineTool>(30294, RECT{200, 300, 600, 100});
    tt::OnNextDialog([](tt::DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_EQ(figure.OnViewNotify(&view, 0, 0), 1);
    EXPECT_EQ(line->PenColor(), RGB(255, 0, 0));
    EXPECT_TRUE(Setting("trendline", "PenColor").IsEmpty()) << "nothing saved";

    // This colour is not in the list, so the sheet opens with no colour selected.
    line->m_penColor = RGB(1, 2, 3);
    bool stayed = false;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        HWND pageWnd = PageOf(d.hwnd());
        d.Click(IDOK);
        // The follow-up runs after the first OK has been handled, when the outer function has
        // already returned. The page handle is therefore captured by value, while the flag belongs
        // to the test body and may be captured by reference.
        d.Then([&, pageWnd](tt::DialogDriver& again) {
            stayed = ::IsWindow(again.hwnd()) != FALSE;
            // Choosing a listed colour lets the second OK close the sheet; otherwise the modal
            // call below would not return.
            tt::DialogDriver(pageWnd).Select(CLineStylePage::kColorCombo, 6);  // 黄色
            again.Click(IDOK);
        });
    });
    EXPECT_EQ(figure.OnViewNotify(&view, 0, 0), 1);
    EXPECT_TRUE(stayed) << "OK without a colour keeps the sheet open";
    EXPECT_EQ(line->PenColor(), RGB(255, 255, 0));
}

TEST_F(StudyEditingTest, ATextStudyIsTypedIntoTheBoxOverTheChart)
{
    auto* text = Make<CTextTool>(30308, RECT{300, 150, 400, 170});
    CDC* windowDC = view.wnd.GetDC();
    figure.Draw(windowDC, &rect);
    view.wnd.ReleaseDC(windowDC);
    // Drawing a text study does not create its edit box; that waits for the first character key.
    ASSERT_EQ(text->EditControl(), nullptr);

    // A character key on the selected study opens the edit box, empty for
    // the default text, over the study in the chart window.
    EXPECT_TRUE(figure.OnObjectKey('A', 1, 0, &view));
    CDrawLEdit* edit = text->EditControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(::GetParent(edit->GetSafeHwnd()), view.GetSafeHwnd());
    EXPECT_TRUE(edit->IsWindowVisible());
    CString shown;
    edit->GetWindowText(shown);
    EXPECT_TRUE(shown.IsEmpty()) << "the default text is not offered for editing";
    RECT box{};
    edit->GetWindowRect(&box);
    // The box reports screen coordinates and the study's rectangle is in the chart window's client
    // area, so the corner is converted before the two are compared.
    POINT corner{box.left, box.top};
    ::ScreenToClient(view.GetSafeHwnd(), &corner);
    RECT studyRect{};
    text->GetRect(&studyRect);
    EXPECT_EQ(corner.x, studyRect.left);
    EXPECT_EQ(corner.y, studyRect.top);

    edit->SetWindowText("突破位");
    // Pending paint messages are handled first, so the picture shows the new text.
    tt::DrainMessages();
    tt::SaveWindowPng(view.GetSafeHwnd(), testing_support::PicturePath("text_study_editing.png"), true);
    // Leaving the box hands the text to the study.
    ::SetFocus(view.GetSafeHwnd());
    // The checks below wait until the messages caused by the focus change are handled, since
    // losing the focus is what passes the text on and hides the box.
    tt::DrainMessages();
    EXPECT_EQ(text->Text(), CString("突破位"));
    EXPECT_FALSE(edit->IsWindowVisible()) << "the box hides";

    tt::ScratchDC scratch(800, 400, GetPublicData()->ColorOf(4));
    figure.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("text_study_typed.png"));
    // The rectangle is read again after the typed text was drawn, so the count covers the study as
    // it now stands.
    text->GetRect(&studyRect);
    EXPECT_GT(Count(scratch.Pixels(), studyRect, text->PenColor()), 20) << "the typed text in the pen colour";

    // Arrows move the selected box; Delete removes it.
    const RECT before = studyRect;
    EXPECT_TRUE(figure.OnObjectKey(VK_RIGHT, 1, 0, &view));
    text->GetRect(&studyRect);
    // One arrow key press moves the box by 4 pixels.
    EXPECT_EQ(studyRect.left, before.left + 4);
    EXPECT_TRUE(figure.OnObjectKey(VK_DELETE, 1, 0, &view));
    // The figure owned the study, so the text pointer must not be used after Delete. The selection
    // has to be cleared with it, or the next key would reach a deleted study.
    EXPECT_TRUE(figure.LineStudies().empty());
    EXPECT_EQ(figure.SelectedStudy(), nullptr);
    EXPECT_FALSE(figure.OnObjectKey(VK_RIGHT, 1, 0, &view)) << "nothing selected";
}

}  // namespace
