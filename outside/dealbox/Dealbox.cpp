// The business-container stand-in "Dealbox.dll": the order-entry window the
// program's order-entry bar embeds. It places no orders. It shows the
// stocks and the count of quote records the program sends it in "TRAMSIG"
// blocks {int32 kind, int32 count, records}, and, once made, asks the bar
// for quotes of its watch list (function code 2) as the real container does.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/TextEncoding.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

#define DEALBOX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kWindowClass = "DealboxStandInWnd";
constexpr UINT kAskWatchList = WM_USER + 1;
constexpr UINT kAnswerAssets = WM_USER + 2;
// The grade wizard's question for the user's average daily assets (in ten
// thousands), answered {int32 54, int32 0, double} to the wizard's window.
constexpr int32_t kAssetsQuery = 54;
constexpr double kDemoAssets = 35.5;
constexpr const char* kWizardCaption = "用户等级申请向导";
constexpr int32_t kFunctionFirstList = 2;
// The watch list the stand-in asks quotes for.
constexpr const char* kWatchList[] = {"000001", "600000", "000002"};
constexpr int kStockRecordSize = 52;
constexpr int kCodeOffset = 4 + 2;    // behind the record header and the market type
constexpr int kNameOffset = 4 + 8;

struct Block {
    int32_t kind = 0;
    int32_t count = 0;
};

struct State {
    std::mutex lock;  // the log is read by the test hook
    std::vector<Block> log;
    std::vector<std::string> stocks;  // "code name" lines of the last stock block
    int32_t quoteRecords = 0;
    HWND window = nullptr;
    HWND bar = nullptr;
};

State& Shared()
{
    static State state;
    return state;
}

UINT ContainerMessage()
{
    static const UINT message = ::RegisterWindowMessageA("TRAMSIG");
    return message;
}

// Record sizes of the kinds the program sends; 0 for a kind of its own choice.
int RecordSize(int32_t kind)
{
    switch (kind) {
    case 1:
    case 5:
        return kStockRecordSize;
    case 3:
        return 88;
    case 8:
        return 16;
    case 16:
        return 61;
    default:
        return 304;  // quote items (kind 2 and the function codes)
    }
}

// Takes a block only when its length agrees with its count.
void TakeBlock(const uint8_t* bytes, size_t length)
{
    if (!bytes || length < 8)
        return;
    Block block;
    std::memcpy(&block.kind, bytes, 4);
    std::memcpy(&block.count, bytes + 4, 4);
    const size_t size = static_cast<size_t>(RecordSize(block.kind));
    if (block.count < 0 || length != 8 + size * static_cast<size_t>(block.count))
        return;
    State& state = Shared();
    std::lock_guard<std::mutex> guard(state.lock);
    state.log.push_back(block);
    if (block.kind == 1 || block.kind == 5) {
        state.stocks.clear();
        for (int32_t i = 0; i < block.count; ++i) {
            const uint8_t* record = bytes + 8 + size * static_cast<size_t>(i);
            std::string line(reinterpret_cast<const char*>(record + kCodeOffset), 6);
            // The name field is GBK, cut at its first zero byte.
            const char* name = reinterpret_cast<const char*>(record + kNameOffset);
            const size_t nameLength = strnlen(name, 16);
            state.stocks.push_back(line + "  " + GbkToUtf8(std::string_view(name, nameLength)));
        }
    } else if (block.kind != 8 && block.kind != 16) {
        state.quoteRecords += block.count;
    }
}

void AskWatchList(HWND bar)
{
    const int32_t count = static_cast<int32_t>(std::size(kWatchList));
    std::vector<uint8_t> request(8 + 8 * static_cast<size_t>(count), 0);
    std::memcpy(request.data(), &kFunctionFirstList, 4);
    std::memcpy(request.data() + 4, &count, 4);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(request.data() + 8 + 8 * i + 2, kWatchList[i], 6);
    ::SendMessageA(bar, ContainerMessage(), request.size(), reinterpret_cast<LPARAM>(request.data()));
}

void Paint(HWND hWnd)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(hWnd, &paint);
    RECT client{};
    ::GetClientRect(hWnd, &client);
    HBRUSH face = ::CreateSolidBrush(RGB(236, 240, 248));
    ::FillRect(dc, &client, face);
    ::DeleteObject(face);
    RECT band{client.left, client.top, client.right, client.top + 22};
    HBRUSH title = ::CreateSolidBrush(RGB(40, 80, 150));
    ::FillRect(dc, &band, title);
    ::DeleteObject(title);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    const std::string caption = "委托下单（演示，不下真实委托）";
    ::TextOutA(dc, 6, 4, caption.c_str(), static_cast<int>(caption.size()));
    ::SetTextColor(dc, RGB(0, 0, 0));
    State& state = Shared();
    std::lock_guard<std::mutex> guard(state.lock);
    int y = 30;
    for (const std::string& line : state.stocks) {
        ::TextOutA(dc, 8, y, line.c_str(), static_cast<int>(line.size()));
        y += 18;
    }
    const std::string quotes = "行情记录: " + std::to_string(state.quoteRecords);
    ::TextOutA(dc, 8, y + 4, quotes.c_str(), static_cast<int>(quotes.size()));
    ::EndPaint(hWnd, &paint);
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == ContainerMessage() && message != 0) {
        int32_t kind = 0;
        if (lParam && wParam >= 4)
            std::memcpy(&kind, reinterpret_cast<const void*>(lParam), 4);
        if (kind == kAssetsQuery) {
            // Answered once the asker's own send has returned; a container
            // whose own server gives no assets (TIDEMARK_DEALBOX_NO_ASSETS,
            // for tests) leaves the question unanswered.
            if (!std::getenv("TIDEMARK_DEALBOX_NO_ASSETS"))
                ::PostMessageA(hWnd, kAnswerAssets, 0, 0);
            return 0;
        }
        TakeBlock(reinterpret_cast<const uint8_t*>(lParam), static_cast<size_t>(wParam));
        ::InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    }
    switch (message) {
    case kAskWatchList:
        if (HWND bar = ::GetParent(hWnd))
            AskWatchList(bar);
        return 0;
    case kAnswerAssets:
        if (HWND wizard = ::FindWindowA(nullptr, kWizardCaption)) {
            uint8_t answer[16] = {};
            std::memcpy(answer, &kAssetsQuery, 4);
            std::memcpy(answer + 8, &kDemoAssets, 8);
            ::SendMessageA(wizard, ContainerMessage(), sizeof answer, reinterpret_cast<LPARAM>(answer));
        }
        return 0;
    case WM_PAINT:
        Paint(hWnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_DESTROY: {
        State& state = Shared();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.window == hWnd)
            state.window = nullptr;
        return 0;
    }
    default:
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

void RegisterWindowClass()
{
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &WindowProc;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        return ::RegisterClassA(&wc) != 0;
    }();
    (void)registered;
}

}  // namespace

// The container window as a child of the parent (the order-entry bar), or
// a hidden window of its own without one.
DEALBOX_EXPORT HWND DLLDealbox(HWND parent)
{
    RegisterWindowClass();
    RECT client{};
    if (parent)
        ::GetClientRect(parent, &client);
    // Without a parent the container works unseen (it answers questions).
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN : WS_POPUP;
    HWND window = ::CreateWindowExA(0, kWindowClass, "", style, 0, 0, client.right - client.left,
                                    client.bottom - client.top, parent, nullptr, nullptr, nullptr);
    if (!window)
        return nullptr;
    {
        State& state = Shared();
        std::lock_guard<std::mutex> guard(state.lock);
        state.window = window;
        state.bar = parent;
    }
    ::PostMessageA(window, kAskWatchList, 0, 0);
    return window;
}

// The stand-in has no accounts: every login succeeds without doing anything.
DEALBOX_EXPORT int Login(const char*, const char*) { return 1; }
DEALBOX_EXPORT int LoginEx(const char*, const char*, int) { return 1; }
DEALBOX_EXPORT void KillDealbox()
{
    HWND window = nullptr;
    {
        State& state = Shared();
        std::lock_guard<std::mutex> guard(state.lock);
        window = state.window;
    }
    if (window)
        ::DestroyWindow(window);
}

// For tests: the blocks taken so far as "kind:count" joined by ";" (at most
// size - 1 bytes); the full length.
DEALBOX_EXPORT int DealboxBlockLog(char* out, int size)
{
    std::string text;
    State& state = Shared();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        for (const Block& block : state.log) {
            if (!text.empty())
                text += ';';
            text += std::to_string(block.kind) + ":" + std::to_string(block.count);
        }
    }
    if (out && size > 0) {
        const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(out, text.data(), copied);
        out[copied] = '\0';
    }
    return static_cast<int>(text.size());
}

DEALBOX_EXPORT void DealboxClearLog()
{
    State& state = Shared();
    std::lock_guard<std::mutex> guard(state.lock);
    state.log.clear();
    state.stocks.clear();
    state.quoteRecords = 0;
}
