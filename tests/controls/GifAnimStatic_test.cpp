// The GIF control: frames cut from a file played one by one on the worker
// (stepped by the test through its wait), their delays, disposal, the loop,
// a frame without a control block, single pictures and damaged files.

#include "controls/GifAnimStatic.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/KernelObject.h"
#include "platform/base/Sync.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace controls_test;
using Bytes = std::vector<std::uint8_t>;

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// Appends the low byte first, as GIF stores its 16-bit numbers: 60000 = 0xEA60 becomes 0x60, 0xEA.
// Values must lie in 0 to 65535, since higher bits are cut off.
void Word(Bytes& b, int v)
{
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Image data of one colour index: 3-bit codes with a clear code every two
// pixels, so the code table never grows past 3 bits.
Bytes ImageData(int pixels, int index)
{
    // With a minimum code size of 2 the colours are codes 0 to 3, 4 clears the table and 5 ends
    // the data. Four pixels of index 1 give 4, 1, 1, 4, 1, 1, 5.
    std::vector<int> codes;
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            codes.push_back(4);
        codes.push_back(index);
    }
    codes.push_back(5);
    Bytes packed;
    std::uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        // Codes are packed from the lowest bit upwards and may straddle bytes. The codes 4, 1, 1
        // make 4 + 8 + 64 = 0x4C as the first byte, and the ninth bit stays in `bits` for the next
        // one.
        bits |= static_cast<std::uint32_t>(code) << count;
        count += 3;
        while (count >= 8) {
            packed.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    // The last, partly filled byte is written with zeros in its upper bits.
    if (count)
        packed.push_back(static_cast<std::uint8_t>(bits));
    Bytes out{2};  // LZW minimum code size
    // The data is cut into sub-blocks of at most 255 bytes, because each length is a single byte;
    // a zero length ends the list. An 8 x 8 frame needs 64 + 32 + 1 = 97 codes, or 291 bits, and
    // so one sub-block of 37 bytes.
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at), packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
    return out;
}

// One image of the test file: its place on the screen, the index of its only colour (0 red, 1
// green, 2 blue, 3 white) and its timing. The delay counts hundredths of a second.
struct Frame {
    int left, top, width, height, index;
    int delay = -1;  // -1: no graphic control block
    int disposal = 0;
};

// An 8 x 8 GIF with a table of red, green, blue and white.
Bytes Gif(const std::vector<Frame>& frames)
{
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    Word(b, 8);
    Word(b, 8);
    // 0x81 announces a global colour table of 2^(1+1) = 4 entries, which are the twelve bytes that
    // follow.
    b.insert(b.end(), {0x81, 0, 0});
    b.insert(b.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    b.insert(b.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});  // a comment is walked over
    for (const Frame& f : frames) {
        if (f.delay >= 0) {
            // The disposal method sits in bits 2 to 4 of the flags, so method 2 is written as 8.
            b.insert(b.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(f.disposal << 2)});
            Word(b, f.delay);
            b.insert(b.end(), {0, 0});
        }
        b.push_back(0x2C);
        Word(b, f.left);
        Word(b, f.top);
        Word(b, f.width);
        Word(b, f.height);
        b.push_back(0);
        const Bytes data = ImageData(f.width * f.height, f.index);
        b.insert(b.end(), data.begin(), data.end());
    }
    b.push_back(0x3B);
    return b;
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Stands in for the worker's wait: records each frame's time and holds the
// worker there until the test lets it go on (or a stop wakes it).
class Stepper {
public:
    // The event resets itself and starts unset, so one Step releases exactly one wait.
    Stepper() : m_step(::CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
    ~Stepper() { ::CloseHandle(m_step); }
    // The returned function keeps a pointer to this object, so the worker must have been stopped
    // before the Stepper is destroyed.
    CGifAnimStatic::FrameWait Wait()
    {
        return [this](DWORD ms, HANDLE wake) {
            {
                // The lock is held only while the time is stored. If it were kept during the wait
                // below, Reached and Times would block for as long as the worker is held.
                std::lock_guard lock(m_mutex);
                m_times.push_back(ms);
            }
            m_arrived.notify_all();
            // Either handle ends the wait: `wake` when the control stops its worker, `m_step` when
            // the test lets it go on.
            const HANDLE handles[] = {wake, m_step};
            ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        };
    }
    // Waits (bounded) until the worker holds in its n-th wait.
    bool Reached(size_t n)
    {
        std::unique_lock lock(m_mutex);
        // The count is compared with >=, so a wait that began before this call is not missed. The
        // ten-second limit turns a stuck worker into a failed test.
        return m_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return m_times.size() >= n; });
    }
    void Step() { ::SetEvent(m_step); }
    std::vector<DWORD> Times()
    {
        std::lock_guard lock(m_mutex);
        return m_times;
    }

private:
    HANDLE m_step;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<DWORD> m_times;
};

class GifAnimStaticTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(100, 60));
        // The control starts 45 pixels wide and high, clearly different from the test pictures, so
        // the size check after Load means something.
        ASSERT_TRUE(gif.Create("", WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, CRect(5, 5, 50, 50), &parent, 0xFFFF));
    }
    void TearDown() override
    {
        gif.DestroyWindow();
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    tidemark::testing::PixelGrid Shown() { return Repainted(gif.m_hWnd); }

    testing_support::TempDir dir;
    CRecorderWnd parent;
    CGifAnimStatic gif;
};

// Delays below 5 hundredths, and a missing control block, play at 100 ms. From 5 upwards the delay
// counts in full: 5 gives 50 ms and 100 gives 1000 ms.
TEST(GifFrameTimeTest, ShortAndMissingDelaysPlayAtOneTenthOfASecond)
{
    const struct {
        std::uint32_t delay;
        DWORD ms;
    } cases[] = {{0, 100}, {4, 100}, {5, 50}, {100, 1000}, {CGifAnimStatic::kNoControlBlock, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(CGifAnimStatic::FrameTime(c.delay), c.ms) << c.delay;
}

TEST_F(GifAnimStaticTest, FramesPlayInTurnWithTheirDelaysDisposalAndLoop)
{
    const Bytes file = Gif({
        {0, 0, 8, 8, 0, 7, 1},   // red, 70 ms, left in place
        {2, 2, 4, 4, 1, 2, 2},   // green square, short delay, then background
        {0, 0, 2, 2, 2},         // blue corner without a control block
    });
    ASSERT_TRUE(gif.Load(dir.write("anim.gif", Text(file))));
    ASSERT_EQ(gif.FrameCount(), 3u);
    EXPECT_EQ(gif.Frames()[1].left, 2);
    EXPECT_EQ(gif.Frames()[1].disposal, 2);
    EXPECT_EQ(gif.Frames()[2].delay, CGifAnimStatic::kNoControlBlock);
    CRect window;
    gif.GetWindowRect(&window);
    EXPECT_EQ(window.Size(), CSize(8, 8)) << "the control takes the picture's size";

    Stepper stepper;
    // The wait is replaced before Draw, because Draw starts the worker and its very first wait
    // must already be the stepper's.
    gif.SetFrameWait(stepper.Wait());
    EXPECT_FALSE(gif.Draw()) << "an animation reports no drawing of its own";
    const COLORREF background = ::GetSysColor(COLOR_BTNFACE);

    // When the worker holds in its n-th wait, the n-th frame is on show, so the window can be read
    // without a race. Each Step comes only after the picture was checked.
    ASSERT_TRUE(stepper.Reached(1));
    auto shown = Shown();
    SavePicture(gif.m_hWnd, "gif-frame1.png");
    EXPECT_EQ(shown.Count(kRed), 64);
    stepper.Step();

    ASSERT_TRUE(stepper.Reached(2));
    shown = Shown();
    SavePicture(gif.m_hWnd, "gif-frame2.png");
    EXPECT_EQ(shown.at(3, 3), kGreen);
    // The second frame covers 4 x 4 = 16 pixels, and the red around it remains because the first
    // frame is left in place.
    EXPECT_EQ(shown.Count(kGreen), 16);
    EXPECT_EQ(shown.at(0, 0), kRed);
    stepper.Step();

    ASSERT_TRUE(stepper.Reached(3));
    shown = Shown();
    SavePicture(gif.m_hWnd, "gif-frame3.png");
    // The green square is cleared before the 2 x 2 blue corner is drawn. Pixel (3, 3) lay in the
    // square and shows the background, while (7, 7) lay outside it and is still red.
    EXPECT_EQ(shown.Count(kBlue), 4);
    EXPECT_EQ(shown.at(3, 3), background) << "the green square was disposed to the background";
    EXPECT_EQ(shown.at(7, 7), kRed);
    stepper.Step();

    ASSERT_TRUE(stepper.Reached(4));
    EXPECT_EQ(Shown().Count(kRed), 64) << "the loop starts again";
    // A delay of 7 gives 70 ms; the delay of 2 and the missing block both become 100; the fourth
    // wait belongs to the first frame again.
    EXPECT_EQ(stepper.Times(), (std::vector<DWORD>{70, 100, 100, 70}));
    EXPECT_TRUE(gif.IsRunning());
    // The worker is still held in its fourth wait here, so Stop has to wake it without a Step.
    gif.Stop();
    EXPECT_FALSE(gif.IsRunning());
}

TEST_F(GifAnimStaticTest, DestroyingDuringALongDelayWakesTheWorker)
{
    // A delay of 65535 hundredths is almost eleven minutes, and no stepper is set. The test can
    // only finish in time if destroying the window interrupts that wait.
    ASSERT_TRUE(gif.Load(dir.write("slow.gif", Text(Gif({{0, 0, 8, 8, 0, 65535}, {0, 0, 8, 8, 1, 65535}})))));
    gif.Draw();
    ASSERT_TRUE(PumpUntil([&] { return gif.IsRunning(); }));
    gif.DestroyWindow();
    EXPECT_FALSE(gif.IsRunning());
}

TEST_F(GifAnimStaticTest, SingleFrameAndOtherPicturesAreDrawnOnce)
{
    ASSERT_TRUE(gif.Load(dir.write("one.gif", Text(Gif({{0, 0, 8, 8, 2, 10}})))));
    EXPECT_TRUE(gif.IsGif());
    // A GIF with one frame counts as a GIF but keeps no frame list. Draw then paints it directly,
    // returns true and starts no worker.
    EXPECT_EQ(gif.FrameCount(), 0u);
    EXPECT_TRUE(gif.Draw());
    EXPECT_FALSE(gif.IsRunning());
    EXPECT_EQ(Shown().Count(kBlue), 64);

    tidemark::testing::ScratchDC picture(12, 6, kGreen);
    const std::string png = (dir / "still.png").string();
    ASSERT_TRUE(tidemark::testing::SavePng(picture.bitmap(), png));
    // The same control is loaded again, so the state left by the GIF must give way to the still
    // picture, whose 12 x 6 pixels are the 72 counted below.
    ASSERT_TRUE(gif.Load(png));
    EXPECT_FALSE(gif.IsGif());
    EXPECT_EQ(gif.PictureSize().cx, 12);
    EXPECT_TRUE(gif.Draw());
    EXPECT_EQ(Shown().Count(kGreen), 72);
}

TEST_F(GifAnimStaticTest, DamagedFilesFailToLoadAndDrawNothing)
{
    const Bytes good = Gif({{0, 0, 8, 8, 0, 7}, {0, 0, 8, 8, 1, 7}});
    // The offsets follow the layout made by Gif: 13 bytes of header and screen description, 12 of
    // colours, 7 of comment and 8 of control block, so the first image begins at byte 40. The
    // screen's width and height are bytes 6 to 9, and byte 25 is the start of the comment block.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"cut inside the first frame", Bytes(good.begin(), good.begin() + 40)},
        {"header only", Bytes(good.begin(), good.begin() + 13)},
        {"unknown block", [] { Bytes b = Gif({{0, 0, 8, 8, 0, 7}}); b[13 + 12] = 0x99; return b; }()},
        {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o'}},
        // Sizes whose canvas would take gigabytes are refused before any is made.
        {"a screen of 65535 x 65535", [&] { Bytes b = good; std::fill(b.begin() + 6, b.begin() + 10, 0xFF); return b; }()},
        {"a screen of 65281 x 429", [&] { Bytes b = good; b[6] = 0x01, b[7] = 0xFF, b[8] = 0xAD, b[9] = 0x01; return b; }()},
        {"an image of 60000 x 60000 on the small screen", [&] {
             Bytes b = good;
             const size_t image = 13 + 12 + 7 + 8;  // header, colours, comment, control block
             // Width and height follow the marker byte and the four bytes of position, hence the
             // offsets 5 to 8. Both become 0xEA60 = 60000.
             b[image + 5] = 0x60, b[image + 6] = 0xEA, b[image + 7] = 0x60, b[image + 8] = 0xEA;
             return b;
         }()},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same control and file name serve every case, so a refused file must also leave the
        // control fit for the next Load.
        EXPECT_FALSE(gif.Load(dir.write("bad.gif", Text(c.bytes))));
        EXPECT_FALSE(gif.Draw());
        Shown();  // paints without a canvas
    }
    EXPECT_FALSE(gif.Load((dir / "absent.gif").string()));
}

}  // namespace
