// GDI+ images: decoded whole from a file or a stream into 32-bit ARGB
// pixels, new bitmaps, pixel access and GDI bitmaps.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <sys/stat.h>

#include "platform/base/PathMap.h"
#include "platform/gdi/detail/DeviceContext.h"
#include "platform/gdi/detail/GdiplusData.h"

namespace Gdiplus {

namespace {

// Decodes the bytes; UnknownImageFormat when they are no image we read.
Status Decode(QIODevice& device, detail::ImageData& data)
{
    // Auto-transform is off, so an orientation tag in the file is ignored: pixels, width and
    // height come back as they are stored.
    QImageReader reader(&device);
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return UnknownImageFormat;
    // The format is taken from the decoded image before conversion, because ARGB32 has an alpha
    // channel whatever the source had. An opaque picture thus reports 24bppRGB although it is held
    // as 32-bit pixels.
    data.format = image.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    data.image = image.convertToFormat(QImage::Format_ARGB32);
    return data.image.isNull() ? OutOfMemory : Ok;
}

// Reading the status also resets it, so a second call in a row gives Ok.
Status TakeLast(Status& last) { return std::exchange(last, Ok); }

}  // namespace

Image::Image() : m_data(std::make_unique<detail::ImageData>()) {}

// A constructor can't return a Status, so a failed load leaves the image null and the reason waits
// in GetLastStatus.
Image::Image(StringArg filename, BOOL) : Image() { LoadFile(filename); }

Image::Image(IStream* stream, BOOL) : Image() { LoadStream(stream); }

Image::~Image() = default;

void Image::LoadFile(StringArg filename)
{
    if (filename.IsNull()) {
        SetStatus(InvalidParameter);
        return;
    }
    const std::string path = ::ToNativePath(filename.ToUtf8());
    struct stat st {};
    // Checked before opening, so that a missing path or a directory gives FileNotFound and
    // AccessDenied is left for a regular file that won't open.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetStatus(FileNotFound);
        return;
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        SetStatus(AccessDenied);
        return;
    }
    SetStatus(Decode(file, *m_data));
}

void Image::LoadStream(IStream* stream)
{
    if (!stream) {
        SetStatus(InvalidParameter);
        return;
    }
    // From the stream's position to its end, as GDI+ reads it.
    QByteArray bytes;
    char chunk[64 * 1024];
    // A read that fills less than the chunk ends the loop. 100000 bytes take two reads, 65536 and
    // 34464; exactly 65536 bytes also take two, the second adding nothing.
    for (;;) {
        ULONG read = 0;
        const HRESULT hr = stream->Read(chunk, sizeof chunk, &read);
        if (FAILED(hr)) {
            SetStatus(Win32Error);
            return;
        }
        bytes.append(chunk, static_cast<qsizetype>(read));
        if (read < sizeof chunk)
            break;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    SetStatus(Decode(buffer, *m_data));
}

Image* Image::FromFile(StringArg filename, BOOL useEmbeddedColorManagement)
{
    // The result is non-null even when loading failed, so callers must check GetLastStatus. They
    // own the object.
    return new Image(filename, useEmbeddedColorManagement);
}

Image* Image::FromStream(IStream* stream, BOOL useEmbeddedColorManagement)
{
    return new Image(stream, useEmbeddedColorManagement);
}

Image* Image::Clone() const
{
    // QImage shares its pixels until one side writes, so the copy is cheap at first. The last
    // status is not carried over.
    auto* copy = new Image();
    *copy->m_data = *m_data;
    return copy;
}

UINT Image::GetWidth() const { return static_cast<UINT>(std::max(0, m_data->image.width())); }
UINT Image::GetHeight() const { return static_cast<UINT>(std::max(0, m_data->image.height())); }
ImageType Image::GetType() const { return m_data->image.isNull() ? ImageTypeUnknown : ImageTypeBitmap; }
PixelFormat Image::GetPixelFormat() const { return m_data->image.isNull() ? PixelFormatUndefined : m_data->format; }
Status Image::GetLastStatus() const { return TakeLast(m_lastStatus); }

// Records a failure and hands the status back, so callers can do both in one return. Ok never
// clears an earlier error; only GetLastStatus does, and a later error replaces it.
Status Image::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastStatus = status;
    return status;
}

// ---------------------------------------------------------------------------
// Bitmaps

Bitmap::Bitmap(StringArg filename, BOOL) { LoadFile(filename); }

Bitmap::Bitmap(IStream* stream, BOOL) { LoadStream(stream); }

Bitmap::Bitmap(INT width, INT height, PixelFormat format)
{
    // The product is widened first: 65536 x 65536 would overflow 32 bits. The limit is 2^28
    // pixels, or 1 GiB at four bytes each, so 16384 x 16384 still passes.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (int64_t{1} << 28)) {
        SetStatus(InvalidParameter);
        return;
    }
    m_data->image = QImage(width, height, QImage::Format_ARGB32);
    if (m_data->image.isNull()) {
        SetStatus(OutOfMemory);
        return;
    }
    // A new QImage has uninitialised memory; zero makes every pixel transparent black.
    m_data->image.fill(0);
    // Only the reported format changes with the argument; the pixels stay ARGB32.
    m_data->format = format;
}

Bitmap::Bitmap(HBITMAP hbm, HPALETTE)
{
    auto bitmap = tidemark::gdi::detail::LookupBitmap(hbm);
    if (!bitmap || bitmap->image().isNull()) {
        SetStatus(InvalidParameter);
        return;
    }
    bitmap->PullDib();
    // A GDI bitmap has no alpha: every pixel is opaque.
    m_data->image = bitmap->image().convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    // The round trip through RGB32 drops the alpha channel and sets it to 255, so the format
    // reports none.
    m_data->format = PixelFormat32bppRGB;
}

Bitmap* Bitmap::FromFile(StringArg filename, BOOL useEmbeddedColorManagement)
{
    return new Bitmap(filename, useEmbeddedColorManagement);
}

Bitmap* Bitmap::FromStream(IStream* stream, BOOL useEmbeddedColorManagement)
{
    return new Bitmap(stream, useEmbeddedColorManagement);
}

Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE hpal) { return new Bitmap(hbm, hpal); }

Image* Bitmap::Clone() const
{
    // Must create a Bitmap, not an Image, so that the result can be cast back. The lock state
    // isn't copied.
    auto* copy = new Bitmap();
    *copy->m_data = *m_data;
    return copy;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) const
{
    // A null image has no valid coordinates, so it ends here too.
    if (!color || !m_data->image.valid(x, y))
        return SetStatus(InvalidParameter);
    color->SetValue(m_data->image.pixel(x, y));
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    if (!m_data->image.valid(x, y))
        return SetStatus(InvalidParameter);
    if (m_locked)
        return SetStatus(WrongState);
    m_data->image.setPixel(x, y, color.GetValue());
    return Ok;
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData)
{
    if (!lockedBitmapData || m_data->image.isNull())
        return SetStatus(InvalidParameter);
    if (m_locked)
        return SetStatus(WrongState);
    // The lock exposes the image's own memory without converting, so only the layout it already
    // has can be offered.
    if (format != PixelFormat32bppARGB || (flags & ImageLockModeUserInputBuf))
        return SetStatus(NotImplemented);
    const QRect whole = m_data->image.rect();
    const QRect area = rect ? QRect(rect->X, rect->Y, rect->Width, rect->Height) : whole;
    if (area.isEmpty() || !whole.contains(area))
        return SetStatus(InvalidParameter);
    // Format_ARGB32 holds each pixel as 0xAARRGGBB in native order, as 32bppARGB does.
    uchar* bits = m_data->image.bits();
    const INT stride = static_cast<INT>(m_data->image.bytesPerLine());
    lockedBitmapData->Width = static_cast<UINT>(area.width());
    lockedBitmapData->Height = static_cast<UINT>(area.height());
    lockedBitmapData->Stride = stride;
    lockedBitmapData->PixelFormat = PixelFormat32bppARGB;
    // The stride is that of the whole image, even for a smaller area. In an image 100 pixels wide
    // it is 400, so an area at (10, 3) starts at byte 3 * 400 + 10 * 4 = 1240.
    lockedBitmapData->Scan0 = bits + static_cast<size_t>(area.y()) * stride + static_cast<size_t>(area.x()) * 4;
    lockedBitmapData->Reserved = flags;
    m_locked = true;
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData* lockedBitmapData)
{
    if (!lockedBitmapData || !m_locked)
        return SetStatus(WrongState);
    // Nothing is copied back: writes through Scan0 went straight into the image.
    m_locked = false;
    return Ok;
}

Status Bitmap::GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn) const
{
    if (!hbmReturn || m_data->image.isNull())
        return SetStatus(InvalidParameter);
    QImage flat(m_data->image.size(), QImage::Format_RGB32);
    // The background's own alpha is replaced by 255. Red at alpha 128 over white comes out near
    // (255, 127, 127).
    flat.fill(detail::ToQColor(Color(255, colorBackground.GetR(), colorBackground.GetG(), colorBackground.GetB())));
    {
        // The block ends the painter before the image it paints on is moved away.
        QPainter painter(&flat);
        painter.drawImage(0, 0, m_data->image);
    }
    auto bitmap = tidemark::gdi::detail::NewBitmapFromImage(std::move(flat));
    // On failure the caller's handle variable is left untouched.
    if (!bitmap)
        return SetStatus(OutOfMemory);
    *hbmReturn = tidemark::gdi::detail::Register<HBITMAP>(bitmap);
    return Ok;
}

}  // namespace Gdiplus
