// Skin bitmaps of the docking kit: a push button's caption names its skin
// file, a dock bar's background takes "menu_back.bmp", both from face 2
// beside the program; without the files the kit's own drawing stays.

#include <gtest/gtest.h>

#include <string>

#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/SkinBitmaps.h"
#include "shell/SkinPaintManager.h"

namespace {

class SkinPaintManagerTest : public ::testing::Test {
protected:
    // CreateDirectoryA makes one level at a time, so the folders are made from the outside in. A
    // folder that is already there just makes its call fail, which does no harm.
    void SetUp() override
    {
        shell_test::App();
        ::CreateDirectoryA((GetProgramFolder() + "Face").GetString(), nullptr);
        ::CreateDirectoryA(GetFaceFolder(2).GetString(), nullptr);
        ::CreateDirectoryA((GetFaceFolder(2) + "images").GetString(), nullptr);
    }
    void TearDown() override
    {
        // Names the files the tests here put in place. A new skin file has to be added to this
        // list, or it stays on disk and changes what later tests paint.
        for (const char* name : {"menu_back.bmp", "确定.bmp", "确定2.bmp"})
            ::DeleteFileA(GetFaceImagePath(name, 2).GetString());
    }
    // Writes a one-colour skin, so a single pixel tells which file was painted. It relies on the
    // folders made in SetUp.
    static void Put(const char* name, COLORREF color)
    {
        shell_test::WriteFile(GetFaceImagePath(name, 2).GetString(), shell_test::SolidBitmapFile(color));
    }
};

// A plain TEST without the fixture: names and paths are compared as text, and no file has to
// exist.
TEST(SkinFiles, AButtonsCaptionStemNamesItsFile)
{
    struct Row {
        const char* caption;
        bool transparent;
        const char* file;
    };
    // The stem is the caption up to the bracket with the access key: "确定(&O)" gives "确定". A button
    // that is not transparent gets a "2" after the stem, and an empty caption gives an empty name
    // rather than ".bmp".
    const Row rows[] = {
        {"确定(&O)", true, "确定.bmp"},
        {"确定(&O)", false, "确定2.bmp"},
        {"菜单", true, "菜单.bmp"},
        {"", true, ""},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(CSkinPaintManager::ButtonSkinFile(row.caption, row.transparent).GetString(), row.file)
            << row.caption;
    EXPECT_STREQ(GetFaceImagePath("menu_back.bmp", 2).GetString(),
                 (GetProgramFolder() + "Face\\2\\images\\menu_back.bmp").GetString());
}

TEST_F(SkinPaintManagerTest, TheDockBarBackgroundTakesItsSkinWhileTheFileIsThere)
{
    CSkinPaintManager manager;
    tidemark::testing::ScratchDC scratch(40, 20);
    CDC* dc = CDC::FromHandle(scratch.dc());
    const CRect area(0, 0, 40, 20);
    manager.PaintDockBarClientArea(*dc, area, nullptr);
    // The kit's own colour is sampled before the skin exists, so the last check compares with what
    // this system really paints and not with a fixed colour.
    const COLORREF kit = tidemark::testing::ReadPixels(scratch.dc()).at(20, 10);

    Put("menu_back.bmp", RGB(200, 30, 60));
    // The same manager painted a moment ago without the file. That it now shows the skin means the
    // earlier absence was not remembered.
    manager.PaintDockBarClientArea(*dc, area, nullptr);
    EXPECT_EQ(tidemark::testing::ReadPixels(scratch.dc()).at(20, 10), RGB(200, 30, 60));

    // Removing the file brings the kit's background back at the next paint.
    ::DeleteFileA(GetFaceImagePath("menu_back.bmp", 2).GetString());
    manager.PaintDockBarClientArea(*dc, area, nullptr);
    EXPECT_EQ(tidemark::testing::ReadPixels(scratch.dc()).at(20, 10), kit);
}

TEST_F(SkinPaintManagerTest, APushButtonShowsItsSkinInsteadOfItsCaption)
{
    Put("确定.bmp", RGB(10, 120, 220));
    Put("确定2.bmp", RGB(240, 200, 0));
    CSkinPaintManager manager;
    tidemark::testing::ScratchDC scratch(80, 24);
    CDC* dc = CDC::FromHandle(scratch.dc());
    CExtPaintManager::PAINTPUSHBUTTONDATA data;
    data.rcClient = CRect(0, 0, 80, 24);
    data.sText = "确定(&O)";
    data.bTransparentBackground = true;
    // With a drop-down part the skin stops short of the right end: in a button 80 wide, x = 30
    // lies in the skinned part and x = 75 in the drop-down part.
    data.bDropDown = true;
    manager.PaintPushButton(*dc, data);
    tidemark::testing::PixelGrid pixels = tidemark::testing::ReadPixels(scratch.dc());
    EXPECT_EQ(pixels.at(30, 12), RGB(10, 120, 220));
    EXPECT_NE(pixels.at(75, 12), RGB(10, 120, 220)) << "the drop-down part keeps the kit's drawing";

    // Not transparent selects 确定2.bmp, and without the drop-down part the skin now reaches x = 75
    // as well.
    data.bTransparentBackground = false;
    data.bDropDown = false;
    manager.PaintPushButton(*dc, data);
    EXPECT_EQ(tidemark::testing::ReadPixels(scratch.dc()).at(75, 12), RGB(240, 200, 0));

    // Another caption without a file: the kit paints its caption on its face.
    data.sText = "取消";
    manager.PaintPushButton(*dc, data);
    pixels = tidemark::testing::ReadPixels(scratch.dc());
    // Counts the black pixels over the whole button. More than ten are taken as the caption's
    // strokes, which avoids depending on the exact shapes of a font.
    int dark = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 24; ++y)
            dark += pixels.at(x, y) == RGB(0, 0, 0);
    EXPECT_GT(dark, 10) << "the caption is drawn";
    // The previous skin filled this same surface, so a count of zero also shows that the kit
    // repaints the full button and leaves nothing of it behind.
    EXPECT_EQ(pixels.Count(RGB(240, 200, 0)), 0);
}

}  // namespace
