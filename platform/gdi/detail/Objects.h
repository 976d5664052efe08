#pragma once
// For use inside the drawing layer: the objects behind drawing handles, and
// the process-wide handle table.
//
// Handles are numbers handed out once and never reused, so a stale handle
// never reaches a newer object. A DC keeps the objects selected into it
// alive (shared ownership), so deleting a selected object only retires its
// handle.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRegion>
#include <QString>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gdi/detail/Surface.h"

namespace tidemark::gdi::detail {

enum class Kind : uint8_t { Pen, Brush, Font, Bitmap, Region, Palette, Dc, Icon, ImageList };

struct GdiObject {
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;
    const Kind kind;
    bool permanent = false;  // stock and system-colour objects: DeleteObject leaves them
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(Kind::Pen) {}
    DWORD style = PS_SOLID;  // full style word (type, caps, joins, dash style)
    int width = 0;           // logical units; 0 is one device pixel
    COLORREF color = 0;
    bool extended = false;   // made by ExtCreatePen
    bool dcColor = false;    // the stock DC_PEN: the DC's pen colour
    std::vector<DWORD> userStyle;
    int Dash() const { return static_cast<int>(style & PS_STYLE_MASK); }
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    HBITMAP patternHandle = nullptr;  // as given, for GetObject
    QImage pattern;                   // a copy of the pattern bitmap
    bool monoPattern = false;         // 1-bit pattern: text and background colours of the DC
    bool dcColor = false;             // the stock DC_BRUSH: the DC's brush colour
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(Kind::Font) {}
    LOGFONTA log{};
    QFont font;  // at 1:1 mapping; measured and drawn with on `maker` only (see FontOfThread)
    std::thread::id maker = std::this_thread::get_id();
    bool vertical = false;  // an "@" face: CJK characters stand upright along the escapement
    int pixelSize = 12;     // the cell's pixel size the font was made at
    std::unique_ptr<QFontMetrics> fm;
    // What GetTextMetrics gives back, measured on first use: measuring loads
    // the face's glyph tables, and most fonts a program makes at start are
    // never measured nor drawn before its first screen shows.
    const TEXTMETRICA& Metrics() const;

private:
    mutable std::once_flag m_measured;
    mutable TEXTMETRICA m_metrics{};
};

struct BitmapObject : GdiObject, ImageSurface {
    BitmapObject() : GdiObject(Kind::Bitmap) {}
    ~BitmapObject() override;
    DeviceInfo Info() const override;

    int bitsPixel = 32;  // 1 or 32; what GetObject and compatible DCs see
    std::vector<RGBQUAD> colorTable;  // of the DIB it was made from, for GetDIBits
    SIZE dimension{0, 0};             // SetBitmapDimensionEx
    int selectedCount = 0;            // memory DCs holding it

    // A DIB section keeps the caller's pixel memory beside the image.
    struct Dib {
        BITMAPINFOHEADER header{};
        DWORD masks[3]{};
        std::unique_ptr<uint8_t[]> bits;
        size_t size = 0;
        bool shared = false;  // 32-bit top-down: the image wraps the memory itself
    };
    std::unique_ptr<Dib> dib;
    // Bring the image up to date from the section's memory, or the memory from the image.
    void PullDib();
    void PushDib();
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(Kind::Region) {}
    QRegion region;
};

struct PaletteObject : GdiObject {
    PaletteObject() : GdiObject(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct IconObject : GdiObject {
    IconObject() : GdiObject(Kind::Icon) {}
    QImage image;  // premultiplied ARGB
    bool isIcon = true;
    POINT hotspot{0, 0};
};

// ---------------------------------------------------------------------------
// Handle table

uintptr_t RegisterObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupObject(const void* handle);
// Takes the handle out of the table; false when it names nothing.
bool RetireObject(const void* handle);
// Every live object of a kind (for the rare whole-table operations).
std::vector<std::shared_ptr<GdiObject>> LiveObjects(Kind kind);

template <class T>
std::shared_ptr<T> Lookup(const void* handle, Kind kind)
{
    auto object = LookupObject(handle);
    if (!object || object->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(std::move(object));
}
inline std::shared_ptr<PenObject> LookupPen(const void* h) { return Lookup<PenObject>(h, Kind::Pen); }
inline std::shared_ptr<BrushObject> LookupBrush(const void* h) { return Lookup<BrushObject>(h, Kind::Brush); }
inline std::shared_ptr<FontObject> LookupFont(const void* h) { return Lookup<FontObject>(h, Kind::Font); }
inline std::shared_ptr<BitmapObject> LookupBitmap(const void* h) { return Lookup<BitmapObject>(h, Kind::Bitmap); }
inline std::shared_ptr<RegionObject> LookupRegion(const void* h) { return Lookup<RegionObject>(h, Kind::Region); }
inline std::shared_ptr<PaletteObject> LookupPalette(const void* h) { return Lookup<PaletteObject>(h, Kind::Palette); }
inline std::shared_ptr<IconObject> LookupIcon(const void* h) { return Lookup<IconObject>(h, Kind::Icon); }

template <class H, class T>
H Register(std::shared_ptr<T> object)
{
    return reinterpret_cast<H>(RegisterObject(std::move(object)));
}

// A brush given as a system colour index plus one, or a real brush handle.
std::shared_ptr<BrushObject> ResolveBrush(HBRUSH brush);

// New objects, for code of the layer that builds them without handles.
std::shared_ptr<BitmapObject> NewBitmap(int width, int height, int bitsPixel);
std::shared_ptr<BitmapObject> NewBitmapFromImage(QImage image);
std::shared_ptr<FontObject> NewFont(const LOGFONTA& log);
HICON NewIcon(QImage image, bool isIcon, POINT hotspot);

// The stock objects by index; the 1 x 1 monochrome bitmap new memory DCs hold.
std::shared_ptr<GdiObject> StockObject(int index, HGDIOBJ* handle);
HGDIOBJ StockBitmapHandle();

// Region shapes (pixels whose centres lie inside).
QRegion PolygonRegion(const POINT* points, const INT* counts, int polygons, int fillMode);
QRegion EllipseRegion(const QRect& box);
QRegion RoundRectRegion(const QRect& box, int width, int height);

// The installed font family that stands for a face name the program uses
// (one substitution table for the whole program).
QString InstalledFamily(const QString& face);
// Whether the face is one the program names or an installed family.
bool IsKnownFace(const QString& face);
// A font of the face at a pixel size (rounded to whole pixels), smoothed when
// asked except at sizes the face has bitmaps for.
QFont FaceFont(const QString& face, double pixelSize, bool bold, bool italic, bool underline, bool strikeOut,
               bool smooth);
// A copy of the font that shares nothing with it. Qt fills a font's engines
// lazily into the data its copies share, and a thread that finds engines
// another thread filled frees them without a lock: two threads that measure
// or draw with copies of one font (the stock fonts every thread's controls
// use) free each other's engines while they are in use.
QFont DetachedFont(const QFont& font);
// The font object's font and metrics for the calling thread: its own on the
// thread that made it, a detached copy kept for each other thread.
struct ThreadFont {
    const QFont& font;
    const QFontMetrics& fm;
};
ThreadFont FontOfThread(const std::shared_ptr<FontObject>& object);
// Text of the program (UTF-8) as Qt text.
inline QString ToQString(const char* text, int count)
{
    if (!text)
        return {};
    return count < 0 ? QString::fromUtf8(text) : QString::fromUtf8(text, count);
}

// Colour conversions.
inline QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF ToColorRef(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }
// Palette-relative colours (PALETTEINDEX, PALETTERGB) come down to plain RGB.
COLORREF PlainColor(COLORREF c);
// Black or white for a monochrome surface: the nearer of the two.
inline COLORREF MonoColor(COLORREF c)
{
    return GetRValue(c) + GetGValue(c) + GetBValue(c) >= 383 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

}  // namespace tidemark::gdi::detail
