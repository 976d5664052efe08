/*
 * Checks the text box and arrow studies of a K-line figure through the public calls a view would
 * use. The fixture gives the figure 200 made bars and a study factory; each test that needs a
 * study creates it by command number, hands it to the figure and keeps a raw pointer for the
 * checks. Results are read back as pixels on a black canvas, as text, as anchors or from a saved
 * file. No view exists, so null is passed wherever a window is expected.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/LineStudyFile.h"
#include "draw/figures/TechKLine.h"
#include "draw/figures/TextArrowTools.h"
#include "platform/base/PathMap.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

namespace tt = tidemark::testing;

constexpr COLORREF kRed = RGB(255, 0, 0);

class TextArrowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        // The factory is set through a free function and outlives the fixture, so TearDown has to
        // clear it again.
        SetLineStudyFactory(CreateBuiltinLineStudy);
        figure.SetBars(bars.data(), 200);
    }
    void TearDown() override { SetLineStudyFactory(nullptr); }
    // The cast is unchecked: T must be the class the command creates, here CTextTool for 30308 and
    // CArrowTool for 30309 and 30310. The pointer is taken before the move and is valid while the
    // figure holds the study.
    template <class T>
    T* Make(UINT command, int x, int y, int w, int h)
    {
        const RECT r{x, y, x + w, y + h};
        std::unique_ptr<CLineStudy> study = figure.CreateLineStudy(command, &r);
        T* tool = static_cast<T*>(study.get());
        figure.AddLineStudy(std::move(study));
        return tool;
    }
    tt::PixelGrid Paint(const char* picture)
    {
        // The canvas has the size of the figure's rectangle, so study coordinates can be used
        // directly as pixel coordinates. Only studies are drawn on the black ground, with no bars
        // or axes, so red pixels can come from nowhere else.
        tt::ScratchDC scratch(800, 400, RGB(0, 0, 0));
        for (const auto& study : figure.LineStudies())
            study->Draw(CDC::FromHandle(scratch.dc()), nullptr);
        tt::SavePng(scratch.dc(), testing_support::PicturePath(picture));
        return scratch.Pixels();
    }
    // Counts exact colour matches; right and bottom are exclusive, so {0, 0, 290, 400} covers
    // columns 0 to 289.
    static int CountIn(const tt::PixelGrid& px, COLORREF c, RECT area)
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += px.at(x, y) == c;
        return n;
    }
    RECT rect{0, 0, 800, 400};
    CDrawTechKLine figure{&rect, "K", 4};
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(200);
};

TEST_F(TextArrowTest, NewTextBoxShowsTheDefaultTextInItsPenColour)
{
    auto* text = Make<CTextTool>(30308, 300, 150, 100, 20);
    // The shown text has a leading space that the stored text lacks, as the next test's Text()
    // check shows.
    EXPECT_STREQ(text->ShownText().GetString(), " 请输入文本");
    const tt::PixelGrid px = Paint("text_study.png");
    RECT box{};
    text->GetRect(&box);
    EXPECT_GT(CountIn(px, kRed, box), 20) << "the text inside its box";
    EXPECT_EQ(CountIn(px, kRed, RECT{0, 0, 290, 400}), 0);
}

TEST_F(TextArrowTest, AnEmptiedEditKeepsTheText)
{
    auto* text = Make<CTextTool>(30308, 300, 150, 100, 20);
    text->OnTextEdited("", nullptr);
    EXPECT_STREQ(text->Text().GetString(), "请输入文本");
    text->OnTextEdited("突破上轨", nullptr);
    EXPECT_STREQ(text->Text().GetString(), "突破上轨");
}

TEST_F(TextArrowTest, EditWidthIsEighteenSpacesUnlessTheTextOrBoxIsWider)
{
    // The width is the largest of 18 * 4 = 72, the first argument times 4, and the third argument.
    // Here 10 * 4 = 40 and 30 both lose to 72; in the last case 30 * 4 = 120 wins.
    EXPECT_EQ(CTextTool::EditWidth(10, 4, 30), 72);
    EXPECT_EQ(CTextTool::EditWidth(10, 4, 100), 100);
    EXPECT_EQ(CTextTool::EditWidth(30, 4, 10), 120);
}

TEST_F(TextArrowTest, TextStudyRecordKeepsItsText)
{
    auto* text = Make<CTextTool>(30308, 300, 150, 100, 20);
    text->OnTextEdited("突破上轨", nullptr);
    testing_support::TempDir dir;
    const CString path = (dir.str() + "text.dawline").c_str();
    ASSERT_TRUE(SerializeObjectFile(&figure, path, FALSE));
    // The exact total, 437 bytes for one text study, fails as soon as the stored layout changes
    // length.
    EXPECT_EQ(std::filesystem::file_size(ToNativePath(path.GetString())), 20u + 4 + 413);
    RECT r2{0, 0, 800, 400};
    CDrawTechKLine loaded(&r2, "K", 4);
    loaded.SetBars(bars.data(), 200);
    ASSERT_TRUE(SerializeObjectFile(&loaded, path, TRUE));
    ASSERT_EQ(loaded.LineStudies().size(), 1u);
    // A dynamic_cast here, unlike in Make, because the class rebuilt from the file is itself under
    // test.
    const auto* back = dynamic_cast<const CTextTool*>(loaded.LineStudies()[0].get());
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->Text().GetString(), "突破上轨");
}

TEST_F(TextArrowTest, ArrowsKeepTheirSizeAndMoveWhole)
{
    // The 40 by 40 drag rectangle does not set the size: the arrow comes out 12 by 18.
    auto* up = Make<CArrowTool>(30309, 200, 100, 40, 40);
    auto* down = Make<CArrowTool>(30310, 400, 100, 40, 40);
    const tt::PixelGrid px = Paint("arrows.png");
    RECT r{};
    up->GetRect(&r);
    EXPECT_EQ(r.right - r.left, 12);
    EXPECT_EQ(r.bottom - r.top, 18);
    EXPECT_EQ(px.at(r.left + 6, r.top + 4 + 3), kRed) << "the up arrow's head";
    EXPECT_EQ(px.at(r.left + 6, r.top + 4 + 8), kRed) << "its shaft";
    EXPECT_EQ(px.at(r.left + 1, r.top + 4 + 9), RGB(0, 0, 0)) << "beside the shaft";
    RECT d{};
    down->GetRect(&d);
    EXPECT_EQ(px.at(d.left + 6, d.top + 2 + 7), kRed) << "the down arrow's head";

    // Press inside, drag any handle: the whole arrow moves.
    ASSERT_EQ(up->HitTestBox(r.left + 5, r.top + 5), -1);
    // A copy by value, so the move below cannot alter it. The target is the pressed point plus 40
    // pixels across and none down: bar1 gains 40 / 4 = 10 and value1 stays.
    const StudyAnchors before = up->Anchors();
    up->MoveHandleTo(5, r.left + 5 + 40, r.top + 5, nullptr);
    EXPECT_EQ(up->Anchors().bar1, before.bar1 + 10) << "40 pixels at a pitch of 4";
    EXPECT_EQ(up->Anchors().value1, before.value1);
}

TEST_F(TextArrowTest, ArrowKeysMoveTheTextBoxAndOtherKeysStartEditing)
{
    auto* text = Make<CTextTool>(30308, 300, 150, 100, 20);
    RECT before{};
    text->GetRect(&before);
    EXPECT_TRUE(text->OnKey(VK_RIGHT, nullptr));
    RECT after{};
    text->GetRect(&after);
    EXPECT_EQ(after.left, before.left + 4);
    EXPECT_TRUE(text->OnKey(VK_ADD, nullptr)) << "plus starts editing";
    EXPECT_EQ(text->KeyStep(), 4) << "and leaves the step";
    EXPECT_EQ(text->EditControl(), nullptr) << "no view, no edit box";
}

}  // namespace
