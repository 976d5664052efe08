/*
 * Hosts the real application and main frame in a test process and provides the file helpers the
 * shell tests build their inputs with. The application object is built on the first request and
 * shared from then on, while frames come and go: making one registers it as the application's main
 * window, and destroying it clears that pointer and empties the message queue. The two calls
 * belong in pairs, with one frame at a time. The file helpers translate program paths to native
 * ones and work on raw bytes, so line ends and bitmaps pass unchanged.
 */
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "platform/base/PathMap.h"
#include "platform/window/WinApp.h"
#include "tests/support/MessageLoop.h"

namespace shell_test {

CTidemarkApp& App()
{
    static CTidemarkApp* app = [] {
        auto* made = new CTidemarkApp;
        AfxWinInit();
        // The qualified name bypasses virtual dispatch: the base class's initialisation runs
        // without entering an override in CTidemarkApp.
        made->CQKControlApp::InitInstance();
        return made;
    }();
    return *app;
}

CMainFrame* MakeMainFrame()
{
    App();
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, 0xCF8000, nullptr, nullptr)) {
        ADD_FAILURE() << "the main frame was not made";
        delete frame;
        return nullptr;
    }
    App().m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    return frame;
}

void DestroyMainFrame(CMainFrame* frame)
{
    if (frame && ::IsWindow(frame->m_hWnd))
        frame->DestroyWindow();
    // The application object outlives the frame, so the pointer must not stay behind for the next
    // test.
    App().m_pMainWnd = nullptr;
    // The main window's end posts WM_QUIT; the next test starts without it.
    testing_support::DrainQueue();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(ToNativePath(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(ToNativePath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string SolidBitmapFile(unsigned long color)
{
    // 54 bytes of headers (14 for the file, 40 for the bitmap) and 48 of pixels. A row is 4 x 3 =
    // 12 bytes, already a multiple of four, so it needs no padding.
    std::string file(54 + 48, '\0');
    // Stores a number with its lowest byte first, as the bitmap format wants, whatever the host's
    // byte order.
    auto put32 = [&file](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    // From here on: where the pixels start, the size of the second header, width, height, one
    // plane and 24 bits per pixel. The fields left at zero include the compression, where zero
    // means none.
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 4);
    file[26] = 1;
    file[28] = 24;
    for (size_t pixel = 0; pixel < 16; ++pixel) {
        // The file holds blue, green, red, while the colour has red in its lowest byte. RGB(200,
        // 30, 60) is 0x003C1EC8 and is written as 3C 1E C8.
        file[54 + 3 * pixel] = static_cast<char>((color >> 16) & 0xFF);
        file[54 + 3 * pixel + 1] = static_cast<char>((color >> 8) & 0xFF);
        file[54 + 3 * pixel + 2] = static_cast<char>(color & 0xFF);
    }
    return file;
}

}  // namespace shell_test
