// Bitmaps, icons and cursors by resource id (see Resources.h), the system
// bitmaps and icons, and LoadImage from files.

#include "platform/gdi/Resources.h"

#include <QFile>
#include <QImageReader>
#include <QPainterPath>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/base/PathMap.h"
#include "platform/base/ResourceFolder.h"
#include "platform/gdi/BmpCodec.h"
#include "platform/gdi/detail/DeviceContext.h"

using namespace tidemark::gdi::detail;
namespace fs = std::filesystem;

namespace tidemark::gdi {
namespace {

bool IsFile(const fs::path& p)
{
    std::error_code ec;
    // The overload with an error code does not throw, so a missing or unreachable path simply
    // counts as no file.
    return fs::is_regular_file(p, ec);
}

}  // namespace

std::string ResourceFolder() { return tidemark::ResourceFolder(); }

std::string FindResourceFile(std::string_view kind, UINT id)
{
    // A numeric id is looked up under its decimal digits: 128 in "bitmaps" becomes "bitmaps/128".
    return FindResourceFile(kind, std::to_string(id));
}

std::string FindResourceFile(std::string_view kind, std::string_view name)
{
    const std::string folder = ResourceFolder();
    if (folder.empty() || name.empty())
        return {};
    const std::string base = folder + "/" + std::string(kind) + "/" + std::string(name);
    // The bare name is tried first, so a name that already has its extension is found as it
    // stands; after that .bmp goes before .png. The first existing file wins.
    for (const char* extension : {"", ".bmp", ".png"}) {
        const std::string path = ToNativePath(base + extension);
        if (IsFile(path))
            return path;
    }
    return {};
}

}  // namespace tidemark::gdi

namespace {

using tidemark::gdi::FindResourceFile;

QImage ReadImage(const std::string& path)
{
    if (path.empty())
        return {};
    EnsureApplication();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    // A PNG (the cursors, the icons) goes straight to Qt's own reader: left
    // to find the format, the reader first loads every image plugin to ask
    // each whether it reads the file.
    static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
    // peek leaves the read position at the start, so the reader still finds the signature it
    // needs.
    if (file.peek(kPngSignature.size()) == kPngSignature) {
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    }
    return reader.read();
}

// A bitmap from a file: BMP through our own reader (keeping its colour
// table), other formats through Qt.
std::shared_ptr<BitmapObject> BitmapFromFile(const std::string& path)
{
    if (path.empty())
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    char signature[2] = {};
    in.read(signature, 2);
    // A file shorter than two bytes leaves the stream failed and falls through to ReadImage.
    if (in && signature[0] == 'B' && signature[1] == 'M') {
        HBITMAP handle = tidemark::gdi::ReadBmpFile(path.c_str());
        // The shared pointer is taken before the handle is retired, which keeps the bitmap object
        // alive without it.
        auto bitmap = LookupBitmap(handle);
        RetireObject(handle);  // the caller registers its own handle
        return bitmap;
    }
    QImage image = ReadImage(path);
    if (image.isNull())
        return nullptr;
    return NewBitmapFromImage(
        image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : kSurfaceFormat));
}

// System bitmaps, drawn by the frame-control code.
std::shared_ptr<BitmapObject> SystemBitmap(int id)
{
    // The defaults suit the scroll bar glyphs, so those cases set only their state; menu and
    // caption glyphs replace the type, and the menu ones the size as well.
    int size = 16;
    UINT type = DFC_SCROLL, state = 0;
    switch (id) {
    case OBM_CHECK:
        size = 13;
        type = DFC_MENU;
        state = DFCS_MENUCHECK;
        break;
    case OBM_MNARROW:
        size = 13;
        type = DFC_MENU;
        state = DFCS_MENUARROW;
        break;
    case OBM_UPARROW: state = DFCS_SCROLLUP; break;
    case OBM_DNARROW: state = DFCS_SCROLLDOWN; break;
    case OBM_LFARROW: state = DFCS_SCROLLLEFT; break;
    case OBM_RGARROW: state = DFCS_SCROLLRIGHT; break;
    case OBM_COMBO: state = DFCS_SCROLLCOMBOBOX; break;
    case OBM_CLOSE:
        type = DFC_CAPTION;
        state = DFCS_CAPTIONCLOSE;
        break;
    case OBM_REDUCE:
        type = DFC_CAPTION;
        state = DFCS_CAPTIONMIN;
        break;
    case OBM_ZOOM:
        type = DFC_CAPTION;
        state = DFCS_CAPTIONMAX;
        break;
    case OBM_RESTORE:
        type = DFC_CAPTION;
        state = DFCS_CAPTIONRESTORE;
        break;
    case OBM_SIZE:
        state = DFCS_SCROLLSIZEGRIP;
        break;
    default: return nullptr;
    }
    // Drawing needs a DC and a bitmap handle, so both exist just for this call. The old bitmap is
    // selected back before the DC is deleted and the handle is retired last; the object goes on to
    // a caller that registers its own.
    HDC dc = CreateCompatibleDC(nullptr);
    auto bitmap = NewBitmap(size, size, 32);
    HBITMAP handle = Register<HBITMAP>(bitmap);
    HGDIOBJ old = SelectObject(dc, handle);
    RECT r{0, 0, size, size};
    DrawFrameControl(dc, &r, type, state);
    SelectObject(dc, old);
    DeleteDC(dc);
    RetireObject(handle);
    // Only the recorded depth changes; the pixels stay in the 32-bit image.
    if (type == DFC_MENU)
        bitmap->bitsPixel = 1;  // menu glyphs are monochrome masks
    return bitmap;
}

QImage SystemIconImage(int id)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents; zero makes everything outside the symbol transparent.
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    auto symbol = [&](const QColor& fill, const QString& text) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(fill);
        // The half coordinates put the middle of the one-pixel outline on pixel centres, which
        // keeps it crisp under antialiasing.
        p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
        QFont font;
        font.setPixelSize(20);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, text);
    };
    switch (id) {
    case 32513: symbol(QColor(200, 0, 0), QStringLiteral("×")); break;
    case 32514: symbol(QColor(0, 70, 190), QStringLiteral("?")); break;
    case 32516: symbol(QColor(0, 70, 190), QStringLiteral("i")); break;
    case 32515: {
        QPainterPath triangle;
        triangle.moveTo(16, 2);
        triangle.lineTo(30, 29);
        triangle.lineTo(2, 29);
        triangle.closeSubpath();
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 210, 0));
        p.drawPath(triangle);
        QFont font;
        font.setPixelSize(18);
        font.setBold(true);
        p.setFont(font);
        // The pen is still the black one of the outline, so the mark is black, unlike the white
        // text drawn by `symbol`.
        p.drawText(QRect(0, 8, 32, 22), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    default:
        // The application: a small window.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 5.5, 25, 21));
        p.fillRect(QRectF(4, 6, 25, 5), QColor(10, 36, 106));
        break;
    }
    return image;
}

// Greys of button faces in pictures take the system's colours (LR_LOADMAP3DCOLORS).
void MapButtonGreys(QImage& image)
{
    const struct {
        QRgb from;
        int to;
    } maps[] = {{qRgb(128, 128, 128), COLOR_3DSHADOW}, {qRgb(192, 192, 192), COLOR_3DFACE},
                {qRgb(223, 223, 223), COLOR_3DLIGHT}};
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            for (const auto& m : maps) {
                // Only fully opaque pixels are mapped; a translucent grey keeps its colour.
                if ((line[x] | 0xFF000000u) == m.from && qAlpha(line[x]) == 255) {
                    line[x] = ToQRgb(GetSysColor(m.to));
                    // Stops at the first match, so a pixel that has just been given a system
                    // colour is not compared with the remaining entries.
                    break;
                }
            }
        }
    }
}

// The colour of the first pixel becomes the window colour (LR_LOADTRANSPARENT).
void MapFirstPixelToWindow(QImage& image)
{
    if (image.isNull())
        return;
    // Taken before the loop, which may overwrite the first pixel itself. The comparison includes
    // alpha, so the same colour with another alpha stays.
    const QRgb key = image.pixel(0, 0);
    const QRgb window = ToQRgb(GetSysColor(COLOR_WINDOW));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key)
                line[x] = window;
    }
}

std::shared_ptr<BitmapObject> LoadBitmapObject(LPCSTR name, bool fromFile)
{
    if (!name)
        return nullptr;
    if (fromFile)
        return BitmapFromFile(ToNativePath(name));
    if (IS_INTRESOURCE(name)) {
        // An id travels in the pointer value itself, as MAKEINTRESOURCE makes it, so it must not
        // be read as a string.
        const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
        // The resource folder goes first, so a file there replaces the system bitmap of the same
        // id. Ids known to neither give null.
        if (auto found = BitmapFromFile(FindResourceFile("bitmaps", id)))
            return found;
        return SystemBitmap(static_cast<int>(id));
    }
    return BitmapFromFile(FindResourceFile("bitmaps", std::string_view(name)));
}

QImage LoadIconImage(LPCSTR name, bool fromFile, UINT type, POINT* hotspot)
{
    const char* kind = type == IMAGE_CURSOR ? "cursors" : "icons";
    std::string path;
    if (fromFile) {
        path = ToNativePath(name);
    } else if (IS_INTRESOURCE(name)) {
        const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
        path = FindResourceFile(kind, id);
        // Drawn system icons are a fallback for icons only, and only when the folder has no file
        // for the id.
        if (path.empty() && type == IMAGE_ICON && id >= 32512 && id <= 32517)
            return SystemIconImage(static_cast<int>(id));
    } else {
        path = FindResourceFile(kind, std::string_view(name));
    }
    if (hotspot && !path.empty()) {
        // A cursor's hot spot sits beside it: "<id>.hotspot" holding "x y".
        std::ifstream in(fs::path(path).replace_extension(".hotspot"));
        // Without such a file the hot spot keeps the value the caller set, which is (0, 0).
        if (in)
            in >> hotspot->x >> hotspot->y;
    }
    return ReadImage(path);
}

// Guards the map of shared images, including the loading of a new entry.
std::mutex g_sharedMutex;
std::map<std::tuple<UINT, std::string, int, int, UINT>, HANDLE>& SharedImages()
{
    // Allocated once and not deleted, so the map stays usable while other static objects are
    // destroyed at exit.
    static auto* map = new std::map<std::tuple<UINT, std::string, int, int, UINT>, HANDLE>;
    return *map;
}

std::string KeyOf(LPCSTR name)
{
    if (IS_INTRESOURCE(name)) {
        // The '#' keeps an id apart from a name made of the same digits: id 5 becomes "#5", the
        // name "5" stays "5".
        std::string key(1, '#');
        key += std::to_string(reinterpret_cast<ULONG_PTR>(name));
        return key;
    }
    return name ? std::string(name) : std::string();
}

HANDLE LoadImageUncached(LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    const bool fromFile = flags & LR_LOADFROMFILE;
    if (type == IMAGE_BITMAP) {
        auto bitmap = LoadBitmapObject(name, fromFile);
        if (!bitmap)
            return nullptr;
        // The QImage shares its pixels until one side writes, so the edits below work on a
        // separate copy and leave the loaded bitmap unchanged.
        QImage image = bitmap->image();
        bool changed = false;
        if (flags & LR_LOADMAP3DCOLORS) {
            MapButtonGreys(image);
            changed = true;
        }
        if (flags & LR_LOADTRANSPARENT) {
            MapFirstPixelToWindow(image);
            changed = true;
        }
        // A size of 0 keeps the picture's own extent on that axis. Whole pixels are repeated or
        // skipped, so the colours mapped above stay exact.
        if ((cx > 0 && cx != image.width()) || (cy > 0 && cy != image.height())) {
            image = image.scaled(cx > 0 ? cx : image.width(), cy > 0 ? cy : image.height(), Qt::IgnoreAspectRatio,
                                 Qt::FastTransformation);
            changed = true;
        }
        if (flags & LR_MONOCHROME) {
            // The threshold is Qt's weighted grey: pure red gives 255 * 11 / 32 = 87 and turns
            // black, yellow gives 215 and turns white.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qGray(image.pixel(x, y)) >= 128 ? 0xFFFFFFFFu : 0xFF000000u);
            changed = true;
        }
        if (changed) {
            auto copy = NewBitmapFromImage(image);
            if (!copy)
                return nullptr;
            // A bitmap made from an image knows nothing of the file's colour table or depth, so
            // both are carried over; monochrome overrides the depth.
            copy->colorTable = bitmap->colorTable;
            copy->bitsPixel = (flags & LR_MONOCHROME) ? 1 : bitmap->bitsPixel;
            bitmap = copy;
        }
        return Register<HBITMAP>(bitmap);
    }
    if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        POINT hotspot{0, 0};
        QImage image = LoadIconImage(name, fromFile, type, type == IMAGE_CURSOR ? &hotspot : nullptr);
        if (image.isNull())
            return nullptr;
        // The system size fills in only the extents the caller left open. Without this flag, 0
        // means the picture's own size.
        if (flags & LR_DEFAULTSIZE) {
            if (cx <= 0)
                cx = GetSystemMetrics(type == IMAGE_ICON ? SM_CXICON : SM_CXCURSOR);
            if (cy <= 0)
                cy = GetSystemMetrics(type == IMAGE_ICON ? SM_CYICON : SM_CYCURSOR);
        }
        if ((cx > 0 && cx != image.width()) || (cy > 0 && cy != image.height()))
            image = image.scaled(cx > 0 ? cx : image.width(), cy > 0 ? cy : image.height(), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        // An icon's hot spot is its centre, computed after scaling: (16, 16) for a 32 by 32 icon.
        if (type == IMAGE_ICON)
            hotspot = {image.width() / 2, image.height() / 2};
        return NewIcon(image, type == IMAGE_ICON, hotspot);
    }
    return nullptr;
}

}  // namespace

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (!name)
        return nullptr;
    if (!(flags & LR_SHARED))
        return LoadImageUncached(name, type, cx, cy, flags);
    // Shared images are loaded once and live for the process.
    std::lock_guard lock(g_sharedMutex);
    // Size and flags are part of the key, so the same picture asked for in another size is an
    // entry of its own.
    const auto key = std::make_tuple(type, KeyOf(name), cx, cy, flags);
    // The lock is held from here through loading, so two threads asking for the same image get one
    // handle.
    auto& slot = SharedImages()[key];
    // A failed load leaves the slot null, and the next call tries again.
    if (!slot) {
        slot = LoadImageUncached(name, type, cx, cy, flags);
        if (auto object = LookupObject(slot))
            object->permanent = true;
    }
    return slot;
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    // Not shared: each call loads the bitmap again and returns a handle of its own.
    return static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, 0));
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    // Shared: repeated calls for the same icon return the same handle.
    return static_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, 0, 0, LR_SHARED));
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags)
{
    HANDLE copy = nullptr;
    if (type == IMAGE_BITMAP) {
        auto bitmap = LookupBitmap(image);
        if (!bitmap)
            return nullptr;
        if (bitmap->selectedCount == 0)
            bitmap->PullDib();
        // A deep copy, so later drawing on the original does not reach the new bitmap.
        QImage pixels = bitmap->image().copy();
        if ((cx > 0 && cx != pixels.width()) || (cy > 0 && cy != pixels.height()))
            pixels = pixels.scaled(cx > 0 ? cx : pixels.width(), cy > 0 ? cy : pixels.height(), Qt::IgnoreAspectRatio,
                                   Qt::FastTransformation);
        auto object = NewBitmapFromImage(pixels);
        if (!object)
            return nullptr;
        object->bitsPixel = (flags & LR_MONOCHROME) ? 1 : bitmap->bitsPixel;
        object->colorTable = bitmap->colorTable;
        copy = Register<HBITMAP>(object);
    } else if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        auto icon = LookupIcon(image);
        if (!icon)
            return nullptr;
        QImage pixels = icon->image;
        if ((cx > 0 && cx != pixels.width()) || (cy > 0 && cy != pixels.height()))
            pixels = pixels.scaled(cx > 0 ? cx : pixels.width(), cy > 0 ? cy : pixels.height(), Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation);
        // Whether the copy is an icon or a cursor follows the original object, not the type
        // argument, and the hot spot goes with it.
        copy = NewIcon(pixels, icon->isIcon, icon->hotspot);
    }
    // The original is deleted only once the copy exists; after a failure the caller still has it.
    if (copy && (flags & LR_COPYDELETEORG)) {
        if (type == IMAGE_BITMAP)
            DeleteObject(image);
        else
            DestroyIcon(static_cast<HICON>(image));
    }
    return copy;
}
