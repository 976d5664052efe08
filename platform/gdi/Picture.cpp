/*
 * Decodes pictures through Qt's image readers into bitmap handles. A path or a block of memory
 * becomes a QImage, and FromImage turns that into a registered bitmap, clearing the pixels of a
 * key colour on the way when one is given. A picture that could not be read travels on as a null
 * QImage and ends as a null handle, so the single-picture loaders need no error path of their own.
 * Animated pictures go through ReadFrames instead, which makes one bitmap per frame from either
 * kind of input.
 */
#include "platform/gdi/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "platform/base/PathMap.h"
#include "platform/gdi/detail/DeviceContext.h"

using namespace tidemark::gdi::detail;

namespace tidemark::gdi {
namespace {

HBITMAP FromImage(QImage image, const COLORREF* key)
{
    if (image.isNull())
        return nullptr;
    if (key) {
        // Unpremultiplied pixels, so the comparison sees the picture's own colours. Alpha is
        // masked off: 0xFFFF00FF and 0x80FF00FF both compare as 0x00FF00FF.
        image = image.convertToFormat(QImage::Format_ARGB32);
        const QRgb k = ToQRgb(PlainColor(*key)) & 0xFFFFFFu;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == k)
                    line[x] = 0;
        }
    }
    // Keying has given the image an alpha channel, so a keyed picture comes out premultiplied even
    // when its file was opaque.
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : kSurfaceFormat);
    auto bitmap = NewBitmapFromImage(std::move(image));
    return bitmap ? Register<HBITMAP>(bitmap) : nullptr;
}

QImage ReadFile(const char* path)
{
    if (!path)
        return {};
    EnsureApplication();  // image plug-ins are found through the application
    QImageReader reader(QString::fromStdString(ToNativePath(path)));
    return reader.read();
}

// What read makes of a reader over the bytes; nothing for no bytes.
template <class Result, class Read>
Result ReadFromData(const void* data, size_t size, Read read)
{
    if (!data || size == 0)
        return {};
    EnsureApplication();
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return read(reader);
}

QImage ReadData(const void* data, size_t size)
{
    return ReadFromData<QImage>(data, size, [](QImageReader& reader) { return reader.read(); });
}

std::vector<PictureFrame> ReadFrames(QImageReader& reader)
{
    std::vector<PictureFrame> frames;
    // Qt's GIF reader gives each frame already composed over the earlier ones.
    while (true) {
        QImage image = reader.read();
        if (image.isNull())
            break;
        const int delay = reader.nextImageDelay();
        // A frame without a positive delay of its own stays for 100 ms.
        frames.push_back({FromImage(std::move(image), nullptr), delay > 0 ? delay : 100});
        // A format without animation ends after its first image; the limit of 10000 bounds a
        // reader that keeps delivering frames.
        if (!reader.supportsAnimation() || frames.size() >= 10000)
            break;
    }
    return frames;
}

}  // namespace

HBITMAP LoadPictureFile(const char* path) { return FromImage(ReadFile(path), nullptr); }
HBITMAP LoadPictureData(const void* data, size_t size) { return FromImage(ReadData(data, size), nullptr); }
HBITMAP LoadPictureFileKeyed(const char* path, COLORREF key) { return FromImage(ReadFile(path), &key); }
HBITMAP LoadPictureDataKeyed(const void* data, size_t size, COLORREF key)
{
    return FromImage(ReadData(data, size), &key);
}

std::vector<PictureFrame> LoadPictureFrames(const char* path)
{
    if (!path)
        return {};
    EnsureApplication();
    QImageReader reader(QString::fromStdString(ToNativePath(path)));
    return ReadFrames(reader);
}

std::vector<PictureFrame> LoadPictureFramesData(const void* data, size_t size)
{
    return ReadFromData<std::vector<PictureFrame>>(data, size, ReadFrames);
}

SIZE PictureSize(const char* path)
{
    if (!path)
        return {0, 0};
    EnsureApplication();
    QImageReader reader(QString::fromStdString(ToNativePath(path)));
    const QSize size = reader.size();
    // Qt also reports an invalid size for a format that cannot tell it before decoding.
    if (!size.isValid())
        return {0, 0};
    return {size.width(), size.height()};
}

}  // namespace tidemark::gdi
