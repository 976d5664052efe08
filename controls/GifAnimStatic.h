#pragma once
// A static control that shows a picture file and plays an animated GIF on a
// worker thread: each frame is cut out as a standalone GIF, decoded, and
// composed into an off-screen canvas with its delay and disposal; the window
// copies the canvas when it paints.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/GlobalMemory.h"
#include "platform/controls/Static.h"
#include "platform/window/MessageMap.h"

class CGifAnimStatic : public CStatic {
public:
    struct GifFrame {
        HBITMAP picture = nullptr;
        int width = 0;
        int height = 0;
        int left = 0;
        int top = 0;
        std::uint32_t delay = 0;  // hundredths of a second
        int disposal = 0;
    };
    // How the worker waits between frames: milliseconds, and the event that
    // wakes it for a stop. The default waits on the event; tests step the
    // worker through their own.
    using FrameWait = std::function<void(DWORD milliseconds, HANDLE wake)>;

    CGifAnimStatic();
    ~CGifAnimStatic() override;

    bool Load(const std::string& path);
    bool LoadFromMemory(HGLOBAL memory, DWORD size);
    bool Draw();
    void Stop();
    void UnLoad();

    void SetFrameWait(FrameWait wait) { m_wait = std::move(wait); }
    // The time a frame with this delay stays shown.
    static DWORD FrameTime(std::uint32_t delay);
    // The delay a frame without a graphic control block gets.
    static constexpr std::uint32_t kNoControlBlock = 0xFFFFFFFFu;

    bool IsGif() const { return m_isGif; }
    bool IsRunning() const { return m_running; }
    size_t FrameCount() const { return m_frames.size(); }
    const std::vector<GifFrame>& Frames() const { return m_frames; }
    SIZE PictureSize() const { return {m_width, m_height}; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    bool ParseGif(const std::uint8_t* data, size_t size);
    size_t BlockLength(const std::uint8_t* data, size_t size, size_t at) const;
    void PrepareCanvas();
    void Animate();
    void RenderFrame(const GifFrame& frame);
    void Dispose(const GifFrame& frame);
    void FillCanvas(const RECT& rect, COLORREF colour);

    std::vector<std::uint8_t> m_data;
    bool m_isGif = false;
    int m_width = 0;
    int m_height = 0;
    size_t m_colourTable = 0;
    COLORREF m_background = RGB(255, 255, 255);
    HBITMAP m_single = nullptr;
    std::vector<GifFrame> m_frames;
    size_t m_current = 0;

    // The canvas is drawn by the worker and copied by WM_PAINT: both hold the lock.
    std::mutex m_canvasLock;
    HDC m_canvas = nullptr;
    HBITMAP m_canvasBitmap = nullptr;
    HGDIOBJ m_canvasOld = nullptr;
    HDC m_saved = nullptr;
    HBITMAP m_savedBitmap = nullptr;
    HGDIOBJ m_savedOld = nullptr;

    bool m_prepared = false;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    HANDLE m_event = nullptr;
    FrameWait m_wait;
};
