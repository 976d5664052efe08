#include "tests/platform/frame/FrameTestSupport.h"

#include <memory>

#include "platform/controls/WinMenu.h"

namespace frame_test {

namespace {

class CFrameTestApp : public CWinApp {
public:
    CFrameTestApp() : CWinApp("FrameTest") {}
};

}  // namespace

CWinApp& App()
{
    static CFrameTestApp app;
    return app;
}

void EnsureGui()
{
    App();
    AfxWinInit();
}

void PumpPending()
{
    MSG msg;
    for (int i = 0; i < 10000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT)
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

CMDIFrameWnd* MakeMdiFrame(int cx, int cy, HMENU menu)
{
    EnsureGui();
    auto* frame = new CMDIFrameWnd;
    // The menu goes in through the frame's default menu.
    if (!frame->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, cx, cy), nullptr, nullptr))
        return nullptr;
    if (menu) {
        frame->m_hMenuDefault = menu;
        ::SetMenu(frame->m_hWnd, menu);
        frame->RecalcLayout();
    }
    App().m_pMainWnd = frame;
    return frame;
}

void RunIdleUpdate(CWnd* frame)
{
    ::SendMessageA(frame->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
}

HMENU MakeMenu(const char* popupText, const std::vector<std::pair<UINT, const char*>>& items)
{
    HMENU bar = ::CreateMenu();
    HMENU popup = ::CreatePopupMenu();
    for (const auto& [id, text] : items)
        ::AppendMenuA(popup, id ? MF_STRING : MF_SEPARATOR, id, text);
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), popupText);
    return bar;
}

}  // namespace frame_test
