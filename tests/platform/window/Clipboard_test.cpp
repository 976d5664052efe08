/*
 * Exercises the Win32-style clipboard calls against Qt's clipboard in both directions: what
 * SetClipboardData stores is read back through GetClipboardData and through
 * QGuiApplication::clipboard(), and what Qt places there is read through the Win32 calls. The
 * fixture opens and empties the clipboard before each test body and closes it afterwards, so a
 * body starts with it open and empty. Many tests call Reopen between writing and reading, because
 * content is then fetched in a new session, as another program would fetch it. Expected values are
 * spelled out as bytes, so conversions of encoding, pixel layout and HTML offsets are checked
 * exactly.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/window/Clipboard.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

// 浦发银行 in GBK, as the program's ANSI text holds it.
const std::string kGbkName = "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 600000";
const std::u16string kWideName = u"浦发银行 600000";

// Copies `size` bytes into a new movable block, the kind of handle SetClipboardData takes for
// memory formats. The size is used as given, so for text the caller has to count the terminator.
HGLOBAL Block(const void* data, size_t size)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    std::memcpy(GlobalLock(handle), data, size);
    GlobalUnlock(handle);
    return handle;
}

// Copies the whole block by its GlobalSize, so terminators and embedded NULs are kept. The result
// is a copy and stays usable after the clipboard drops the handle. The handle must not be null;
// callers check that first.
std::vector<uint8_t> Bytes(HANDLE handle)
{
    const auto* p = static_cast<const uint8_t*>(GlobalLock(handle));
    std::vector<uint8_t> bytes(p, p + GlobalSize(handle));
    GlobalUnlock(handle);
    return bytes;
}

class ClipboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
    }
    void TearDown() override { CloseClipboard(); }

    // Reopens, as a reader would, so the handles of the last read are gone.
    void Reopen()
    {
        ASSERT_TRUE(CloseClipboard());
        ASSERT_TRUE(OpenClipboard(nullptr));
    }
    static std::string Text(UINT format)
    {
        // A missing format gives the marker "<null>", which a comparison can tell from an empty
        // block. Text that is present keeps its terminator, which is why expectations append '\0'.
        HANDLE handle = GetClipboardData(format);
        if (!handle)
            return "<null>";
        const auto bytes = Bytes(handle);
        return std::string(bytes.begin(), bytes.end());
    }
    static std::u16string Wide()
    {
        // Unlike Text, this stops at the first NUL, so the terminator is not part of the result.
        HANDLE handle = GetClipboardData(CF_UNICODETEXT);
        if (!handle)
            return u"<null>";
        std::u16string text(static_cast<const char16_t*>(GlobalLock(handle)));
        GlobalUnlock(handle);
        return text;
    }
};

TEST_F(ClipboardTest, ChineseTextSetInEitherFormReadsInBothAndReachesTheDesktopAsUnicode)
{
    for (UINT setAs : {CF_TEXT, CF_UNICODETEXT}) {
        SCOPED_TRACE(setAs);
        ASSERT_TRUE(EmptyClipboard());
        // Both sizes include the terminator: the GBK text is 8 + 7 = 15 bytes, so 16 are copied;
        // the wide text is 11 units, so (11 + 1) * 2 = 24 bytes.
        HGLOBAL data = setAs == CF_TEXT ? Block(kGbkName.c_str(), kGbkName.size() + 1)
                                        : Block(kWideName.c_str(), (kWideName.size() + 1) * 2);
        EXPECT_EQ(SetClipboardData(setAs, data), data);
        Reopen();
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
        EXPECT_EQ(Text(CF_TEXT), kGbkName + '\0');
        EXPECT_EQ(Wide(), kWideName);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdU16String(kWideName));
    }
}

TEST_F(ClipboardTest, AnotherProgramsTextIsConvertedToGbkAndWhatItLacksIsNull)
{
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(kWideName));
    Reopen();
    EXPECT_EQ(Text(CF_TEXT), kGbkName + '\0');
    EXPECT_EQ(Wide(), kWideName);
    const UINT custom = RegisterClipboardFormat("Tidemark Stock Code");
    // The registered format has a valid number but no data under it, so it has to answer as absent
    // just like the two image formats.
    for (UINT absent : {CF_BITMAP, CF_DIB, custom}) {
        EXPECT_FALSE(IsClipboardFormatAvailable(absent)) << absent;
        EXPECT_EQ(GetClipboardData(absent), nullptr) << absent;
    }

    // Foreign content with no text at all.
    auto* mime = new QMimeData;
    mime->setData("application/x-foreign-thing", QByteArray("\x01\x02\x03", 3));
    // The clipboard takes ownership of the mime object here, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    Reopen();
    for (UINT absent : {CF_TEXT, CF_UNICODETEXT, CF_BITMAP, CF_DIB, custom}) {
        EXPECT_FALSE(IsClipboardFormatAvailable(absent)) << absent;
        EXPECT_EQ(GetClipboardData(absent), nullptr) << absent;
    }
}

TEST_F(ClipboardTest, BitmapRoundTripsAsBitmapAndAsPackedDib)
{
    // 3 x 2, 32 bits, top row red green blue, bottom row white black grey.
    const uint32_t pixels[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    // The pixels are read as 0xRRGGBB, row by row from the top, so pixel (x, y) is pixels[y * 3 +
    // x]. For example, (2, 1) is pixels[5], the grey.
    HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, pixels);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    Reopen();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));

    const QImage desktop = QGuiApplication::clipboard()->image();
    ASSERT_EQ(desktop.size(), QSize(3, 2));
    // The mask drops the alpha byte of Qt's ARGB value, leaving only the colour to compare.
    EXPECT_EQ(desktop.pixel(1, 0) & 0xFFFFFF, 0x00FF00u);

    HANDLE dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    const auto bytes = Bytes(dib);
    // DIB rows are padded to a multiple of four bytes: 3 pixels * 3 bytes = 9, padded to 12, and
    // there are two rows. With the 40-byte header the block holds at least 64 bytes.
    ASSERT_GE(bytes.size(), sizeof(BITMAPINFOHEADER) + 2 * 12);
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(std::abs(header.biHeight), 2);
    // 24-bit rows, bottom-up when the height is positive: the first row
    // stored is white black grey (blue, green, red byte order).
    const uint8_t* firstRow = bytes.data() + header.biSize;
    // The sign of the height says which row is stored first, and either order is accepted.
    // Top-down storage starts with red green blue, which in blue, green, red byte order is 00 00
    // FF, 00 FF 00, FF 00 00.
    const std::vector<uint8_t> expected = header.biHeight > 0
                                              ? std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80}
                                              : std::vector<uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0};
    // Only the 9 pixel bytes are compared; the 3 padding bytes of the row are left out.
    EXPECT_EQ(std::vector<uint8_t>(firstRow, firstRow + 9), expected);

    HBITMAP back = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(back, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, back);
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 0xFF));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0x80, 0x80, 0x80));
    // The bitmap came from GetClipboardData and belongs to the clipboard, so it is only taken out
    // of the DC and not deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
}

TEST_F(ClipboardTest, RegisteredFormatsKeepTheirBytesAndHtmlFormatIsOfferedAsHtml)
{
    const UINT html = RegisterClipboardFormat("HTML Format");
    // Registered format numbers start at 0xC000. Names are matched without regard to case, so a
    // second spelling gives the same number, and an empty name is refused with 0.
    EXPECT_GE(html, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("html format"), html);
    EXPECT_NE(RegisterClipboardFormat("Another Format"), html);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    char name[32];
    EXPECT_EQ(GetClipboardFormatNameA(html, name, sizeof name), 11);
    EXPECT_STREQ(name, "HTML Format");

    const std::string block = "Version:0.9\r\nStartHTML:00000051\r\nEndHTML:00000080\r\n"
                              "<html><body>abc</body></html>";
    // The header lines take 13 + 20 + 18 = 51 bytes and the markup 29, which gives the end offset
    // of 80. These asserts guard the literal: if it is edited, the offsets written in it must
    // change too.
    ASSERT_EQ(block.find("<html>"), 51u);
    ASSERT_EQ(block.size(), 80u);
    // The explicit length of 4 keeps the embedded NULs, making 84 bytes. Readers of the registered
    // format must get all 84, while the HTML offered to the desktop ends at offset 80.
    const std::string withNul = block + std::string("\0\x7F\x00\x01", 4);
    ASSERT_NE(SetClipboardData(html, Block(withNul.data(), withNul.size())), nullptr);
    ASSERT_NE(SetClipboardData(CF_TEXT, Block("abc", 4)), nullptr);
    Reopen();
    EXPECT_TRUE(IsClipboardFormatAvailable(html));
    EXPECT_EQ(Text(html), withNul);
    EXPECT_EQ(Text(CF_TEXT), std::string("abc", 4));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->html(), "<html><body>abc</body></html>");
    EXPECT_EQ(mime->text(), "abc");
}

TEST_F(ClipboardTest, AnotherProgramsHtmlReadsAsAnHtmlFormatBlockWhoseOffsetsHold)
{
    const UINT html = RegisterClipboardFormat("HTML Format");
    auto* mime = new QMimeData;
    mime->setHtml(QString::fromUtf8("<b>浦发</b>"));
    QGuiApplication::clipboard()->setMimeData(mime);
    Reopen();
    ASSERT_TRUE(IsClipboardFormatAvailable(html));
    std::string block = Text(html);
    ASSERT_FALSE(block.empty());
    ASSERT_EQ(block.back(), '\0');
    // The terminator is removed first, because EndHTML is compared with the block's size without
    // it.
    block.pop_back();
    auto field = [&](const std::string& key) {
        const size_t at = block.find(key + ":");
        EXPECT_NE(at, std::string::npos) << key;
        // Reads the eight decimal digits after "key:", so "00000051" becomes 51. A missing key
        // fails the expectation and yields 0, which lets the remaining checks run.
        return at == std::string::npos ? 0 : std::stoul(block.substr(at + key.size() + 1, 8));
    };
    EXPECT_EQ(block.compare(field("StartHTML"), 6, "<html>"), 0);
    EXPECT_EQ(field("EndHTML"), block.size());
    const size_t start = field("StartFragment");
    // Offsets count UTF-8 bytes, not characters: the two Chinese characters take 6, so the
    // fragment is 3 + 6 + 4 = 13 bytes long.
    EXPECT_EQ(block.substr(start, field("EndFragment") - start), "<b>\xE6\xB5\xA6\xE5\x8F\x91</b>");
}

TEST_F(ClipboardTest, EmptyingDropsEveryFormat)
{
    ASSERT_NE(SetClipboardData(CF_TEXT, Block("x", 2)), nullptr);
    ASSERT_TRUE(EmptyClipboard());
    // Only CF_TEXT was set, but CF_UNICODETEXT is offered by conversion from it and has to vanish
    // as well.
    for (UINT format : {CF_TEXT, CF_UNICODETEXT, CF_BITMAP, CF_DIB}) {
        EXPECT_FALSE(IsClipboardFormatAvailable(format)) << format;
        EXPECT_EQ(GetClipboardData(format), nullptr) << format;
    }
}

TEST_F(ClipboardTest, BadCallsFailWithoutTouchingTheContent)
{
    ASSERT_NE(SetClipboardData(CF_TEXT, Block("keep", 5)), nullptr);
    // A null handle, format 0 and a memory block passed as a bitmap are each refused with null,
    // and "keep" has to survive them.
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    EXPECT_EQ(SetClipboardData(0, Block("x", 2)), nullptr);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, Block("x", 2)), nullptr);  // not a bitmap

    // Another thread cannot open it, nor set or read through it, while this one has it.
    BOOL otherOpened = TRUE;
    // The results start out non-null, and otherOpened starts as TRUE, so the values checked below
    // can only come from the calls on the other thread.
    HANDLE otherSet = reinterpret_cast<HANDLE>(1);
    HANDLE otherGot = reinterpret_cast<HANDLE>(1);
    std::thread([&] {
        otherOpened = OpenClipboard(nullptr);
        otherSet = SetClipboardData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE, 4));
        otherGot = GetClipboardData(CF_TEXT);
    }).join();
    EXPECT_FALSE(otherOpened);
    EXPECT_EQ(otherSet, nullptr);
    EXPECT_EQ(otherGot, nullptr);
    EXPECT_EQ(Text(CF_TEXT), std::string("keep", 5));

    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));  // needs no opening
    // Opened again so that TearDown has an open clipboard to close.
    ASSERT_TRUE(OpenClipboard(nullptr));
}

}  // namespace
