// The stock-pool page in the running program: a page of the user's of that
// kind, opened from the 页面 button's menu, stands on the picture named after
// the page in the program folder.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;


bool IsPictureBlue(QRgb c) { return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) > 235; }

// A picture of the size, all pure blue: a 24-bit bitmap file.
std::string BluePicture(int width, int height)
{
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t size = 54 + static_cast<uint32_t>(rowBytes * height);
    std::string file(size, '\0');
    const auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            file[54 + y * rowBytes + x * 3] = static_cast<char>(0xFF);
    return file;
}

class StockPoolPageTest : public ProgramScreenTest {};

TEST_F(StockPoolPageTest, TheStockPoolPageStandsOnThePictureNamedAfterIt)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    // A page of the user's of the stock-pool kind, listed in the page menu,
    // and its picture in the program folder.
    root.write("SelfDir/页面设置.cfg", "[我的股票池]\r\n页面ID=28495\r\n");
    root.write("SelfDir/我的股票池.qte", "");
    root.write("我的股票池.bmp", BluePicture(120, 80));
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");

    std::optional<Process> program;
    std::optional<XSession::Window> window;
    int row = 0;
    ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(program, window, root.str(), row, "stock-pool-"));

    // The picture at the page's top left, at its own size: a blue block of
    // 120 x 80 below the strip.
    const QRect area(0, row + 8, 400, 300);
    const auto showsPicture = [&](const QImage& s) {
        const int blue = CountIn(s, area, IsPictureBlue);
        return blue > 120 * 80 * 9 / 10 && blue <= 120 * 80;
    };
    const QImage screen = Save(GrabUntil(*program, showsPicture, 30s), "stock-pool-page.png");
    EXPECT_TRUE(showsPicture(screen)) << CountIn(screen, area, IsPictureBlue) << " blue pixels";
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
