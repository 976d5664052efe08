/*
 * Loads a picture from memory, cuts a GIF into frames and shows the result through an off-screen
 * canvas. LoadFromMemory drops the old picture, lets ParseGif split a GIF or decodes another
 * format whole, and then calls PrepareCanvas; Draw has to come after that. With several frames
 * Draw starts a thread in Animate, which loops over RenderFrame, a wait and Dispose, while a still
 * is drawn on the calling thread. OnPaint copies the canvas under the lock that the drawing also
 * takes. Stop joins the worker, and must do so before frames or canvas are freed.
 */
#include "controls/GifAnimStatic.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "core/RunLog.h"
#include "platform/base/KernelObject.h"
#include "platform/base/Sync.h"
#include "platform/gdi/Picture.h"
#include "platform/gdi/WinUserDraw.h"

BEGIN_MESSAGE_MAP(CGifAnimStatic, CStatic)
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr size_t kHeaderSize = 13;
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kPlainText = 0x01;
constexpr std::uint8_t kControl = 0xF9;
constexpr std::uint8_t kComment = 0xFE;
constexpr std::uint8_t kApplication = 0xFF;
// Zero can mark failure because a readable block has at least one byte. Callers test it before
// advancing, or the walk would stand still.
constexpr size_t kNotWalkable = 0;
// The largest picture shown: a side of 4096 and 4M pixels in all. A file
// claiming more (each side may say 65535) would make a canvas of gigabytes.
constexpr int kLargestSide = 4096;
constexpr int64_t kLargestArea = int64_t{1} << 22;

// Both limits count: 4096 x 1024 is exactly 4,194,304 pixels and fits, while 4096 x 4096 passes
// the side test but fails on area.
bool FitsShownSize(int width, int height)
{
    return width <= kLargestSide && height <= kLargestSide && int64_t{width} * height <= kLargestArea;
}

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Length of a sub-block chain up to and including its terminator; 0 when it runs off the data.
size_t SubBlocks(const std::uint8_t* data, size_t size, size_t at)
{
    size_t length = 0;
    // For the bytes 02 aa bb 01 cc 00 the length grows to 3, 5 and 6, where the empty block ends
    // the chain.
    while (at + length < size) {
        const size_t block = data[at + length];
        length += block + 1;
        if (block == 0)
            return length;
    }
    return 0;
}

// Copies a picture bitmap onto a DC keeping its transparent pixels out.
bool Render(HDC target, HBITMAP picture, int x, int y, int width, int height)
{
    if (!picture)
        return false;
    HDC source = ::CreateCompatibleDC(target);
    HGDIOBJ old = ::SelectObject(source, picture);
    BITMAP info{};
    ::GetObjectA(picture, sizeof info, &info);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL done = ::AlphaBlend(target, x, y, width, height, source, 0, 0, info.bmWidth, info.bmHeight, blend);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    return done != FALSE;
}

}  // namespace

// The event is manual-reset: once Stop sets it, it stays set, so a worker that has not begun to
// wait yet still sees it.
CGifAnimStatic::CGifAnimStatic() : m_event(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CGifAnimStatic::~CGifAnimStatic()
{
    UnLoad();
    if (m_event)
        ::CloseHandle(m_event);
}

// Delays count hundredths of a second, so 5 gives 50 ms, while 0 to 4 are slowed to 100 ms.
DWORD CGifAnimStatic::FrameTime(std::uint32_t delay)
{
    // A frame without a control block plays as a short one, not for 49.7 days.
    if (delay == kNoControlBlock || delay <= 4)
        return 100;
    return delay * 10;
}

bool CGifAnimStatic::Load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // An empty file still gets one byte, since a movable block of size zero cannot be locked. The
    // true size is passed on below.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(bytes.size(), 1));
    if (!memory)
        return false;
    if (void* p = ::GlobalLock(memory)) {
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(p));
        ::GlobalUnlock(memory);
    }
    const bool loaded = LoadFromMemory(memory, static_cast<DWORD>(bytes.size()));
    ::GlobalFree(memory);
    return loaded;
}

// Measures the block at the offset. A nonzero length stays within size, which is what lets
// ParseGif copy the block without checking again.
size_t CGifAnimStatic::BlockLength(const std::uint8_t* data, size_t size, size_t at) const
{
    if (at >= size)
        return kNotWalkable;
    auto chain = [&](size_t head) -> size_t {
        if (at + head > size)
            return kNotWalkable;
        const size_t rest = SubBlocks(data, size, at + head);
        return rest ? head + rest : kNotWalkable;
    };
    if (data[at] == kTrailer)
        return 1;
    if (data[at] == kImage) {
        if (at + 10 > size)
            return kNotWalkable;
        const std::uint8_t packed = data[at + 9];
        // The low three bits give the number of colours as a power of two, at three bytes each:
        // 0x81 gives 3 << 2 = 12 bytes for 4 colours.
        const size_t table = (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0;
        return chain(10 + table + 1);  // descriptor, local table, LZW minimum code size
    }
    if (data[at] != kExtension || at + 1 >= size)
        return kNotWalkable;
    switch (data[at + 1]) {
    // A control block has a fixed length, terminator included. The other extensions have a fixed
    // head followed by a sub-block chain of open length.
    case kControl: return at + 8 <= size ? 8 : kNotWalkable;
    case kComment: return chain(2);
    case kApplication: return chain(14);
    case kPlainText: return chain(15);
    default: return kNotWalkable;
    }
}

bool CGifAnimStatic::ParseGif(const std::uint8_t* data, size_t size)
{
    if (size < kHeaderSize)
        return false;
    m_width = Word(data + 6);
    m_height = Word(data + 8);
    if (!FitsShownSize(m_width, m_height)) {
        WriteErrorLog(MODULE_TOOLS, "GifAnimStatic", __LINE__, "GIF picture too large, not shown");
        return false;
    }
    m_colourTable = (data[10] & 0x80) ? 3u << ((data[10] & 7) + 1) : 0;
    const size_t first = kHeaderSize + m_colourTable;

    // Each frame: its blocks from after the previous frame up to and including its image.
    struct Span {
        size_t from, to;
    };
    std::vector<Span> spans;
    // Blocks collect until an image or plain text closes the span, so a control block goes with
    // the image after it. If the data breaks off or blocks follow the last image, that remainder
    // is dropped and the complete spans before it are kept.
    for (size_t at = first; at < size && data[at] != kTrailer;) {
        const size_t start = at;
        bool image = false;
        while (!image) {
            const size_t length = BlockLength(data, size, at);
            if (length == kNotWalkable || data[at] == kTrailer)
                break;
            image = data[at] == kImage || (data[at] == kExtension && data[at + 1] == kPlainText);
            // An image larger than the largest picture is refused like the picture.
            if (data[at] == kImage && at + 9 <= size && !FitsShownSize(Word(data + at + 5), Word(data + at + 7))) {
                WriteErrorLog(MODULE_TOOLS, "GifAnimStatic", __LINE__, "GIF image too large, not shown");
                return false;
            }
            at += length;
        }
        if (!image)
            break;
        spans.push_back({start, at});
    }
    if (spans.empty())
        return false;
    // One frame needs no worker: the data is decoded whole into m_single and m_frames stays empty.
    if (spans.size() == 1) {
        m_single = tidemark::gdi::LoadPictureData(data, size);
        return m_single != nullptr;
    }
    for (const Span& span : spans) {
        GifFrame frame;
        frame.delay = kNoControlBlock;
        // Copies the header and global colour table, which frames without a local table depend on.
        // A span exists only if first lies below size, so the range is valid.
        std::vector<std::uint8_t> gif(data, data + first);
        for (size_t at = span.from; at < span.to;) {
            const size_t length = BlockLength(data, size, at);
            const size_t copied = gif.size();
            gif.insert(gif.end(), data + at, data + at + length);
            if (data[at] == kExtension && data[at + 1] == kControl) {
                // Bits 2 to 4 hold the disposal: 0x09 gives 2, clear to background, and 0x0D gives
                // 3, restore the earlier pixels.
                frame.disposal = (data[at + 3] >> 2) & 7;
                frame.delay = Word(data + at + 4);
            } else if (data[at] == kImage) {
                frame.left = Word(data + at + 1);
                frame.top = Word(data + at + 3);
                frame.width = Word(data + at + 5);
                frame.height = Word(data + at + 7);
                // The standalone picture is the frame alone: its screen is the frame
                // and the frame lies at its origin, so the decoder adds no offset.
                std::fill_n(gif.begin() + static_cast<std::ptrdiff_t>(copied) + 1, 4, std::uint8_t{0});
                gif[6] = data[at + 5];
                gif[7] = data[at + 6];
                gif[8] = data[at + 7];
                gif[9] = data[at + 8];
            }
            at += length;
        }
        // The copied blocks end with the image, so the trailer is added to close the picture. A
        // frame that fails to decode is left out.
        gif.push_back(kTrailer);
        frame.picture = tidemark::gdi::LoadPictureData(gif.data(), gif.size());
        if (frame.picture)
            m_frames.push_back(frame);
    }
    return !m_frames.empty();
}

bool CGifAnimStatic::LoadFromMemory(HGLOBAL memory, DWORD size)
{
    UnLoad();
    const auto* data = static_cast<const std::uint8_t*>(::GlobalLock(memory));
    if (!data)
        return false;
    m_data.assign(data, data + size);
    ::GlobalUnlock(memory);
    bool loaded;
    if (size >= 3 && m_data[0] == 'G' && m_data[1] == 'I' && m_data[2] == 'F') {
        m_isGif = true;
        loaded = ParseGif(m_data.data(), m_data.size());
    } else {
        m_single = tidemark::gdi::LoadPictureData(m_data.data(), m_data.size());
        BITMAP info{};
        loaded = m_single && ::GetObjectA(m_single, sizeof info, &info);
        m_width = info.bmWidth;
        m_height = info.bmHeight;
    }
    // A refused picture leaves the control empty; the former one was already dropped at the start.
    if (!loaded || m_width <= 0 || m_height <= 0) {
        UnLoad();
        return false;
    }
    PrepareCanvas();
    return true;
}

void CGifAnimStatic::PrepareCanvas()
{
    if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, m_width, m_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // With no window yet, GetDC(nullptr) gives the screen DC, so the canvas can be made before the
    // control exists. The bitmap is created from this DC because a new memory DC would give a
    // monochrome one.
    HDC window = ::GetDC(m_hWnd);
    {
        std::lock_guard lock(m_canvasLock);
        m_canvas = ::CreateCompatibleDC(window);
        m_canvasBitmap = ::CreateCompatibleBitmap(window, m_width, m_height);
        m_canvasOld = ::SelectObject(m_canvas, m_canvasBitmap);
    }
    ::ReleaseDC(m_hWnd, window);
    m_background = ::GetSysColor(COLOR_BTNFACE);
    // FillCanvas locks m_canvasLock itself and the mutex is not recursive, so the scope above must
    // have ended first.
    FillCanvas(RECT{0, 0, m_width, m_height}, ::GetSysColor(COLOR_MENU));
    m_prepared = true;
}

void CGifAnimStatic::FillCanvas(const RECT& rect, COLORREF colour)
{
    std::lock_guard lock(m_canvasLock);
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(m_canvas, &rect, brush);
    ::DeleteObject(brush);
}

bool CGifAnimStatic::Draw()
{
    if (!m_prepared)
        return false;
    if (m_isGif && m_frames.size() > 1) {
        // Assigning to a joinable std::thread would terminate the program, so an earlier worker is
        // joined first. The new one resumes at m_current. False here means that drawing is left to
        // the worker, not that it failed.
        Stop();
        m_thread = std::thread([this] { Animate(); });
        return false;
    }
    bool drawn;
    {
        std::lock_guard lock(m_canvasLock);
        drawn = Render(m_canvas, m_single, 0, 0, m_width, m_height);
    }
    if (drawn && m_hWnd)
        InvalidateRect(nullptr, FALSE);
    return drawn;
}

void CGifAnimStatic::RenderFrame(const GifFrame& frame)
{
    bool drawn;
    {
        std::lock_guard lock(m_canvasLock);
        // Disposal 3 puts back what lay under the frame, so those pixels are saved before the
        // frame covers them.
        if (frame.disposal == 3) {
            HDC screen = ::GetDC(nullptr);
            m_saved = ::CreateCompatibleDC(screen);
            m_savedBitmap = ::CreateCompatibleBitmap(screen, frame.width, frame.height);
            ::ReleaseDC(nullptr, screen);
            m_savedOld = ::SelectObject(m_saved, m_savedBitmap);
            ::BitBlt(m_saved, 0, 0, frame.width, frame.height, m_canvas, frame.left, frame.top, SRCCOPY);
        }
        drawn = Render(m_canvas, frame.picture, frame.left, frame.top, frame.width, frame.height);
    }
    if (drawn && m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Call without m_canvasLock held, because both branches take it. Disposals other than 2 and 3
// leave the frame standing for the next one to build on.
void CGifAnimStatic::Dispose(const GifFrame& frame)
{
    const RECT area{frame.left, frame.top, frame.left + frame.width, frame.top + frame.height};
    if (frame.disposal == 2) {
        FillCanvas(area, m_background);
    } else if (frame.disposal == 3 && m_saved) {
        std::lock_guard lock(m_canvasLock);
        ::BitBlt(m_canvas, frame.left, frame.top, frame.width, frame.height, m_saved, 0, 0, SRCCOPY);
        ::SelectObject(m_saved, m_savedOld);
        ::DeleteObject(m_savedBitmap);
        ::DeleteDC(m_saved);
        m_saved = nullptr;
        m_savedBitmap = nullptr;
    }
}

void CGifAnimStatic::Animate()
{
    m_running = true;
    // A stop between drawing and disposal left the current frame undisposed.
    Dispose(m_frames[m_current]);
    while (!m_stop) {
        const GifFrame& frame = m_frames[m_current];
        RenderFrame(frame);
        if (m_stop)
            break;
        if (m_wait)
            m_wait(FrameTime(frame.delay), m_event);
        else
            ::WaitForSingleObject(m_event, FrameTime(frame.delay));
        // Leaving here keeps m_current on the undisposed frame, which is what the Dispose call at
        // the next start relies on.
        if (m_stop)
            break;
        Dispose(frame);
        if (++m_current >= m_frames.size()) {
            m_current = 0;
            FillCanvas(RECT{0, 0, m_width, m_height}, m_background);
        }
    }
    m_running = false;
}

void CGifAnimStatic::Stop()
{
    if (!m_thread.joinable())
        return;
    // The flag is set before the event so that a woken worker sees it. Both are reset after the
    // join; sooner, the worker could miss the request and play on.
    m_stop = true;
    ::SetEvent(m_event);
    m_thread.join();
    ::ResetEvent(m_event);
    m_stop = false;
}

void CGifAnimStatic::UnLoad()
{
    // Joining comes before locking: the worker needs m_canvasLock to draw, so waiting for it with
    // the lock held could deadlock.
    Stop();
    if (m_single)
        ::DeleteObject(m_single);
    m_single = nullptr;
    for (GifFrame& frame : m_frames)
        ::DeleteObject(frame.picture);
    m_frames.clear();
    std::lock_guard lock(m_canvasLock);
    // GDI does not delete a bitmap that is selected into a DC, so the old object goes back first.
    // m_saved is still set if a stop came before the disposal.
    if (m_saved) {
        ::SelectObject(m_saved, m_savedOld);
        ::DeleteObject(m_savedBitmap);
        ::DeleteDC(m_saved);
    }
    if (m_canvas) {
        ::SelectObject(m_canvas, m_canvasOld);
        ::DeleteObject(m_canvasBitmap);
        ::DeleteDC(m_canvas);
    }
    m_saved = m_canvas = nullptr;
    m_savedBitmap = m_canvasBitmap = nullptr;
    m_data.clear();
    m_isGif = m_prepared = false;
    m_width = m_height = 0;
    m_colourTable = 0;
    m_current = 0;
    m_background = RGB(255, 255, 255);
}

void CGifAnimStatic::OnPaint()
{
    PAINTSTRUCT ps{};
    // BeginPaint runs even without a canvas, since it validates the region; otherwise WM_PAINT
    // would keep coming.
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    {
        std::lock_guard lock(m_canvasLock);
        if (m_canvas)
            ::BitBlt(dc, 0, 0, m_width, m_height, m_canvas, 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CGifAnimStatic::OnDestroy()
{
    // The worker invalidates m_hWnd, so it is joined while the window still exists.
    Stop();
    CStatic::OnDestroy();
}
