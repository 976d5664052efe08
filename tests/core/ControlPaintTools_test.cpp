// The drawing tools of the owner-drawn controls.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "core/ControlPaintTools.h"
#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "platform/controls/WinMenu.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"

namespace {

TEST(ControlPaintTools, WindowBitmapFileHasItsHeadersAndSize)
{
    AfxWinInit();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = "ControlPaintToolsTest";
    ::RegisterClassA(&wc);
    // A popup without caption or border, so the captured picture measures exactly the 100 by 50
    // asked for.
    HWND window = ::CreateWindowExA(0, "ControlPaintToolsTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const CString path = GetFolderPath(FOLDER_SETTING) + "capture.bmp";
    EXPECT_EQ(SaveWindowBitmap(path.GetString(), window), 1);
    ::DestroyWindow(window);

    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 is the file header of 14 bytes plus the info header of 40. Stopping here keeps the two
    // copies below inside the buffer.
    ASSERT_GE(bytes.size(), 54u);
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    std::memcpy(&file, bytes.data(), sizeof file);
    std::memcpy(&info, bytes.data() + sizeof file, sizeof info);
    // The unary plus makes a copy of the packed field, because the test macro would otherwise bind
    // a reference to a possibly unaligned member.
    EXPECT_EQ(+file.bfType, 0x4D42);
    EXPECT_EQ(+file.bfOffBits, 54u);
    EXPECT_EQ(+file.bfSize, bytes.size());
    EXPECT_EQ(info.biWidth, 100);
    EXPECT_EQ(info.biHeight, 50);
    EXPECT_EQ(info.biBitCount, 32);
    // At 32 bits a row takes 100 x 4 = 400 bytes, already a multiple of four, so no row padding
    // enters the sum.
    EXPECT_EQ(bytes.size(), 54u + 100 * 50 * 4);
}

TEST(ControlPaintTools, NoFileWithoutAWindowOrABitFieldsImage)
{
    EXPECT_EQ(SaveWindowBitmap("nothing.bmp", nullptr), 0);
    EXPECT_EQ(BitmapToDIB(nullptr, BI_RGB, nullptr), nullptr);
    EXPECT_EQ(SaveDIBToFile("nothing.bmp", nullptr), 0);
}

TEST(ControlPaintTools, EmptyFaceGivesTheDefaultFontWithoutStyle)
{
    // An empty face overrides the other arguments too: size 30 and bold are dropped for height -16
    // and weight 400. The caller owns the returned font.
    std::unique_ptr<CFont> font(CreateFontEx("", 30, FONT_STYLE_BOLD));
    ASSERT_NE(font, nullptr);
    LOGFONTA made{};
    font->GetLogFont(&made);
    EXPECT_STREQ(made.lfFaceName, "宋体");
    EXPECT_EQ(made.lfHeight, -16);
    EXPECT_EQ(made.lfWeight, 400);

    std::unique_ptr<CFont> styled(CreateFontEx("Arial", 12, FONT_STYLE_BOLD | FONT_STYLE_UNDERLINE));
    styled->GetLogFont(&made);
    // A negative lfHeight asks for the character height without internal leading, so size 12
    // becomes -12.
    EXPECT_EQ(made.lfHeight, -12);
    EXPECT_EQ(made.lfWeight, 700);
    EXPECT_EQ(made.lfUnderline, 1);
    EXPECT_EQ(made.lfItalic, 0);
}

TEST(ControlPaintTools, MenuItemsFromAPositionOn)
{
    HMENU menu = ::CreatePopupMenu();
    for (UINT id = 1; id <= 4; ++id)
        ::AppendMenuA(menu, MF_STRING, id, "x");
    EXPECT_EQ(DeleteMenuItemsFrom(menu, 9), 0);
    // Positions count from 0, so starting at 1 removes ids 2, 3 and 4 and keeps id 1. Position 9
    // above lies past the end and removes nothing.
    EXPECT_EQ(DeleteMenuItemsFrom(menu, 1), 3);
    EXPECT_EQ(::GetMenuItemCount(menu), 1);
    EXPECT_EQ(::GetMenuItemID(menu, 0), 1u);
    EXPECT_EQ(DeleteMenuItemsFrom(nullptr, 0), 0);
    ::DestroyMenu(menu);
}

}  // namespace
