// Message dispatch: same-thread SendMessage through a three-level message map
// against a plain virtual call, and cross-thread SendMessage round trips
// against a plain condition-variable round trip.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/window/Window.h"

namespace {

UINT g_msgCommData = ::RegisterWindowMessageA("PYM Comm Data");
UINT g_msgCompileData = ::RegisterWindowMessageA("Compile Data");

// Three levels of tables the size of a page frame's, the handled message in
// the root class, so a lookup without the cache walks all of them.
class CBenchBase : public CWnd {
protected:
    afx_msg LRESULT OnTarget(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) + lParam; }
    afx_msg LRESULT OnOther(WPARAM, LPARAM) { return 0; }
    afx_msg void OnTimer(UINT_PTR) {}
    afx_msg void OnSize(UINT, int, int) {}
    afx_msg void OnPaint() {}
    afx_msg void OnDestroy() { CWnd::OnDestroy(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchBase, CWnd)
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_USER + 1, OnOther)
    ON_MESSAGE(WM_USER + 2, OnOther)
    ON_MESSAGE(WM_USER + 3, OnOther)
    ON_MESSAGE(WM_USER + 4, OnOther)
    ON_MESSAGE(WM_USER + 5, OnTarget)
END_MESSAGE_MAP()

class CBenchMiddle : public CBenchBase {
protected:
    afx_msg void OnLButtonDown(UINT, CPoint) {}
    afx_msg void OnLButtonUp(UINT, CPoint) {}
    afx_msg void OnMouseMove(UINT, CPoint) {}
    afx_msg void OnKeyDown(UINT, UINT, UINT) {}
    afx_msg void OnChar(UINT, UINT, UINT) {}
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) + lParam; }
    afx_msg LRESULT OnOther(WPARAM, LPARAM) { return 0; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchMiddle, CBenchBase)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_REGISTERED_MESSAGE(g_msgCompileData, OnOther)
    ON_REGISTERED_MESSAGE(g_msgCommData, OnCommData)
    ON_MESSAGE(WM_USER + 10, OnOther)
    ON_MESSAGE(WM_USER + 11, OnOther)
END_MESSAGE_MAP()

class CBenchWnd : public CBenchMiddle {
protected:
    afx_msg void OnRButtonDown(UINT, CPoint) {}
    afx_msg void OnRButtonUp(UINT, CPoint) {}
    afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { return TRUE; }
    afx_msg void OnKillFocus(CWnd*) {}
    afx_msg void OnSetFocus(CWnd*) {}
    afx_msg LRESULT OnOther(WPARAM, LPARAM) { return 0; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchWnd, CBenchMiddle)
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEWHEEL()
    ON_WM_KILLFOCUS()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_USER + 20, OnOther)
    ON_MESSAGE(WM_USER + 21, OnOther)
    ON_MESSAGE(WM_USER + 22, OnOther)
END_MESSAGE_MAP()

// The same work behind a plain virtual call.
struct Handler {
    virtual ~Handler() = default;
    virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};
struct PlainHandler : Handler {
    // Not inlined: the baseline is a real indirect call, as a message handler is.
    __attribute__((noinline)) LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return message == WM_USER + 5 ? static_cast<LRESULT>(wParam) + lParam : 0;
    }
};

void BM_VirtualCall(benchmark::State& state)
{
    PlainHandler plain;
    Handler* handler = &plain;
    benchmark::DoNotOptimize(handler);
    WPARAM i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(handler->Handle(WM_USER + 5, ++i, 1));
}
BENCHMARK(BM_VirtualCall);

void BM_SendMessageSameThread(benchmark::State& state)
{
    CBenchWnd wnd;
    wnd.CreateEx(0, nullptr, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
    const HWND hWnd = wnd.m_hWnd;
    WPARAM i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(::SendMessageA(hWnd, WM_USER + 5, ++i, 1));
}
BENCHMARK(BM_SendMessageSameThread);

void BM_SendMessageSameThreadRegistered(benchmark::State& state)
{
    CBenchWnd wnd;
    wnd.CreateEx(0, nullptr, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
    const HWND hWnd = wnd.m_hWnd;
    WPARAM i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(::SendMessageA(hWnd, g_msgCommData, ++i, 1));
}
BENCHMARK(BM_SendMessageSameThreadRegistered);

// A worker thread with a window, in its message loop (it waits on its queue).
void BM_SendMessageCrossThread(benchmark::State& state)
{
    std::atomic<HWND> target{nullptr};
    std::atomic<DWORD> workerId{0};
    std::thread worker([&] {
        CBenchWnd wnd;
        wnd.CreateEx(0, nullptr, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
        workerId = ::GetCurrentThreadId();
        target = wnd.m_hWnd;
        MSG msg;
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageA(&msg);
    });
    while (!target.load())
        std::this_thread::yield();
    WPARAM i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(::SendMessageA(target, WM_USER + 5, ++i, 1));
    ::PostThreadMessageA(workerId, WM_QUIT, 0, 0);
    worker.join();
}
BENCHMARK(BM_SendMessageCrossThread)->UseRealTime();

// A worker sending to a window of the GUI thread, which waits inside Qt's event loop.
void BM_SendMessageToGuiThread(benchmark::State& state)
{
    constexpr int kBatch = 2000;
    CBenchWnd wnd;
    wnd.CreateEx(0, nullptr, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
    const HWND hWnd = wnd.m_hWnd;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        double seconds = 0;
        std::thread worker([&] {
            const auto start = std::chrono::steady_clock::now();
            for (WPARAM i = 0; i < kBatch; ++i)
                benchmark::DoNotOptimize(::SendMessageA(hWnd, WM_USER + 5, i, 1));
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            done = true;
            ::PostMessageA(hWnd, WM_NULL, 0, 0);  // wakes the loop below
        });
        MSG msg;
        while (!done && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageA(&msg);
        worker.join();
        state.SetIterationTime(seconds / kBatch);
    }
}
BENCHMARK(BM_SendMessageToGuiThread)->UseManualTime()->Iterations(50);

// The floor: one request and one answer between two threads with a mutex
// and a condition variable.
void BM_ConditionVariableRoundTrip(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t request = 0;
    uint64_t answer = 0;
    bool stop = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            cv.wait(lock, [&] { return stop || request != answer; });
            if (stop)
                return;
            answer = request;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        ++request;
        cv.notify_all();
        cv.wait(lock, [&] { return answer == request; });
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    cv.notify_all();
    worker.join();
}
BENCHMARK(BM_ConditionVariableRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    AfxWinInit(argc, argv);  // the Qt application; headless without a display
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
