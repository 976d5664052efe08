#pragma once
// The GDI+ drawing the program does, in namespace Gdiplus as it is written
// there: start-up tokens, Graphics on a DC or an image with smoothing modes,
// ARGB colours, pens, solid and linear-gradient brushes, paths, text with
// fonts and string formats, and images decoded from files or streams.
//
// - Angles are degrees clockwise from the x axis (0 is 3 o'clock, -90 is 12).
// - Graphics on a DC draws in the DC's logical coordinates, through its clip;
//   it reads the DC at each call, so GDI and GDI+ drawing may interleave.
// - Smoothing follows the smoothing mode (none by default): smoothed edges
//   differ from GDI's by the edge pixels.
// - Nothing draws before GdiplusStartup or after the last GdiplusShutdown:
//   Graphics then reports GdiplusNotInitialized.
// - Text arguments are UTF-16 (WCHAR, u"..."), wide literals (L"...") or the
//   program's UTF-8 (const char*, CString). Font faces are the program's face
//   names, mapped to installed fonts as GDI maps them.
// - Objects report the last failure through GetLastStatus, as GDI+ has it;
//   FromFile, FromStream, FromHDC and Clone hand back objects the caller deletes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/gdi/Stream.h"
#include "platform/gdi/WinGdi.h"

namespace Gdiplus {

using REAL = float;
using ARGB = DWORD;
using PixelFormat = INT;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

// ---------------------------------------------------------------------------
// Start-up and shut-down

enum DebugEventLevel { DebugEventLevelFatal, DebugEventLevelWarning };
using DebugEventProc = void (*)(DebugEventLevel level, CHAR* message);
using NotificationHookProc = Status (*)(ULONG_PTR* token);
using NotificationUnhookProc = void (*)(ULONG_PTR token);

struct GdiplusStartupInput {
    UINT GdiplusVersion;
    DebugEventProc DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;

    GdiplusStartupInput(DebugEventProc debugEventCallback = nullptr, BOOL suppressBackgroundThread = FALSE,
                        BOOL suppressExternalCodecs = FALSE)
        : GdiplusVersion(1),
          DebugEventCallback(debugEventCallback),
          SuppressBackgroundThread(suppressBackgroundThread),
          SuppressExternalCodecs(suppressExternalCodecs)
    {
    }
};

// Filled only when the input suppresses the background thread.
struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook = nullptr;
    NotificationUnhookProc NotificationUnhook = nullptr;
};

// Version 1 only. Each successful start-up hands out a token of its own; GDI+
// runs while any token is live.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// ---------------------------------------------------------------------------
// Geometry and colour

struct Point {
    INT X = 0;
    INT Y = 0;
    Point() = default;
    Point(INT x, INT y) : X(x), Y(y) {}
};

struct PointF {
    REAL X = 0;
    REAL Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    PointF(const Point& p) : X(static_cast<REAL>(p.X)), Y(static_cast<REAL>(p.Y)) {}
};

struct Size {
    INT Width = 0;
    INT Height = 0;
    Size() = default;
    Size(INT width, INT height) : Width(width), Height(height) {}
};

struct SizeF {
    REAL Width = 0;
    REAL Height = 0;
    SizeF() = default;
    SizeF(REAL width, REAL height) : Width(width), Height(height) {}
};

struct Rect {
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
    Rect() = default;
    Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
    INT GetLeft() const { return X; }
    INT GetTop() const { return Y; }
    INT GetRight() const { return X + Width; }
    INT GetBottom() const { return Y + Height; }
    BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
};

struct RectF {
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
    RectF() = default;
    RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
    RectF(const Rect& r)
        : X(static_cast<REAL>(r.X)), Y(static_cast<REAL>(r.Y)), Width(static_cast<REAL>(r.Width)),
          Height(static_cast<REAL>(r.Height))
    {
    }
    REAL GetLeft() const { return X; }
    REAL GetTop() const { return Y; }
    REAL GetRight() const { return X + Width; }
    REAL GetBottom() const { return Y + Height; }
    BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
};

class Color {
public:
    // Opaque black.
    Color() = default;
    Color(BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(255, r, g, b)) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(a, r, g, b)) {}
    Color(ARGB argb) : m_argb(argb) {}

    BYTE GetA() const { return static_cast<BYTE>(m_argb >> 24); }
    BYTE GetR() const { return static_cast<BYTE>(m_argb >> 16); }
    BYTE GetG() const { return static_cast<BYTE>(m_argb >> 8); }
    BYTE GetB() const { return static_cast<BYTE>(m_argb); }
    BYTE GetAlpha() const { return GetA(); }
    BYTE GetRed() const { return GetR(); }
    BYTE GetGreen() const { return GetG(); }
    BYTE GetBlue() const { return GetB(); }
    ARGB GetValue() const { return m_argb; }
    void SetValue(ARGB argb) { m_argb = argb; }
    // An opaque colour from a COLORREF (0x00BBGGRR), and back.
    void SetFromCOLORREF(COLORREF rgb) { m_argb = MakeARGB(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }
    COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }

    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b)
    {
        return (static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) | (static_cast<ARGB>(g) << 8) | b;
    }

    enum : ARGB {
        Black = 0xFF000000,
        White = 0xFFFFFFFF,
        Red = 0xFFFF0000,
        Green = 0xFF008000,
        Lime = 0xFF00FF00,
        Blue = 0xFF0000FF,
        Yellow = 0xFFFFFF00,
        Magenta = 0xFFFF00FF,
        Cyan = 0xFF00FFFF,
        Gray = 0xFF808080,
        DarkGray = 0xFFA9A9A9,
        LightGray = 0xFFD3D3D3,
        Silver = 0xFFC0C0C0,
        Navy = 0xFF000080,
        Maroon = 0xFF800000,
        Orange = 0xFFFFA500,
        Transparent = 0x00FFFFFF,
    };

private:
    ARGB m_argb = 0xFF000000;
};

// ---------------------------------------------------------------------------
// Text arguments

// Text as the calls take it: UTF-16, wide literals or the program's UTF-8.
class StringArg {
public:
    StringArg(const WCHAR* text) : m_utf16(text) {}
    StringArg(const wchar_t* text) : m_wide(text) {}
    StringArg(const char* text) : m_utf8(text) {}
    StringArg(const CString& text) : m_utf8(text.GetString()) {}

    // The first `length` characters (code units of the text's encoding), or
    // up to the terminating zero when length is negative; as UTF-8.
    std::string ToUtf8(INT length = -1) const;
    bool IsNull() const { return !m_utf16 && !m_wide && !m_utf8; }

private:
    const WCHAR* m_utf16 = nullptr;
    const wchar_t* m_wide = nullptr;
    const char* m_utf8 = nullptr;
};

// ---------------------------------------------------------------------------
// Brushes and pens

enum BrushType {
    BrushTypeSolidColor = 0,
    BrushTypeHatchFill = 1,
    BrushTypeTextureFill = 2,
    BrushTypePathGradient = 3,
    BrushTypeLinearGradient = 4,
};

enum WrapMode { WrapModeTile, WrapModeTileFlipX, WrapModeTileFlipY, WrapModeTileFlipXY, WrapModeClamp };

enum LinearGradientMode {
    LinearGradientModeHorizontal,
    LinearGradientModeVertical,
    LinearGradientModeForwardDiagonal,
    LinearGradientModeBackwardDiagonal,
};

class Brush {
public:
    virtual ~Brush() = default;
    virtual Brush* Clone() const = 0;
    BrushType GetType() const { return m_type; }
    // The last failure, cleared by asking.
    Status GetLastStatus() const;

protected:
    explicit Brush(BrushType type) : m_type(type) {}
    Brush(const Brush&) = default;
    Brush& operator=(const Brush&) = default;
    Status SetStatus(Status status) const;

private:
    BrushType m_type;
    mutable Status m_lastStatus = Ok;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), m_color(color) {}
    Brush* Clone() const override;
    Status GetColor(Color* color) const;
    Status SetColor(const Color& color);

private:
    Color m_color;
};

// Colours change along the line from the start point to the end point and
// repeat beyond them by the wrap mode (tiled by default, as GDI+ has it).
class LinearGradientBrush : public Brush {
public:
    LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1, const Color& color2);
    LinearGradientBrush(const Point& point1, const Point& point2, const Color& color1, const Color& color2);
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
    LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
    // The gradient runs at `angle` degrees (clockwise from the x axis) across the rectangle.
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
                        BOOL isAngleScalable = FALSE);
    LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, REAL angle,
                        BOOL isAngleScalable = FALSE);
    Brush* Clone() const override;

    Status SetLinearColors(const Color& color1, const Color& color2);
    Status GetLinearColors(Color* colors) const;  // two colours
    Status GetRectangle(RectF* rect) const;
    Status SetWrapMode(WrapMode wrapMode);
    WrapMode GetWrapMode() const { return m_wrap; }
    // Blend factors (0 the first colour, 1 the second) at positions from 0 to 1,
    // the first position 0 and the last 1.
    Status SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count);
    // Colours at positions from 0 to 1, in place of the two colours' blend.
    Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count);

    // For the drawing code: the gradient's stops (position, colour) in order.
    struct Stop {
        REAL position;
        Color color;
    };
    std::vector<Stop> Stops() const;
    PointF StartPoint() const { return m_start; }
    PointF EndPoint() const { return m_end; }

private:
    void SetLine(const RectF& rect, REAL angle);

    PointF m_start;
    PointF m_end;
    RectF m_rect;
    Color m_colors[2];
    WrapMode m_wrap = WrapModeTile;
    std::vector<REAL> m_blendFactors;
    std::vector<REAL> m_blendPositions;
    std::vector<Color> m_presetColors;
    std::vector<REAL> m_presetPositions;
};

enum DashStyle { DashStyleSolid, DashStyleDash, DashStyleDot, DashStyleDashDot, DashStyleDashDotDot, DashStyleCustom };
enum LineCap { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapTriangle = 3 };
enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };

class Pen {
public:
    Pen(const Color& color, REAL width = 1.0f) : m_color(color), m_width(width) {}
    Pen(const Brush* brush, REAL width = 1.0f);
    Pen(const Pen& other);
    Pen& operator=(const Pen& other);
    ~Pen();
    Pen* Clone() const;

    Status SetWidth(REAL width);
    REAL GetWidth() const { return m_width; }
    Status SetColor(const Color& color);
    Status GetColor(Color* color) const;
    Status SetBrush(const Brush* brush);
    const Brush* GetBrush() const { return m_brush.get(); }
    Status SetDashStyle(DashStyle dashStyle);
    DashStyle GetDashStyle() const { return m_dash; }
    Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
    Status SetStartCap(LineCap cap);
    Status SetEndCap(LineCap cap);
    LineCap GetStartCap() const { return m_startCap; }
    LineCap GetEndCap() const { return m_endCap; }
    Status SetLineJoin(LineJoin lineJoin);
    LineJoin GetLineJoin() const { return m_join; }
    Status SetAlignment(PenAlignment penAlignment);
    PenAlignment GetAlignment() const { return m_alignment; }
    Status GetLastStatus() const;

private:
    Status SetStatus(Status status) const;

    Color m_color;
    REAL m_width = 1.0f;
    std::unique_ptr<Brush> m_brush;  // when the pen paints with a brush
    DashStyle m_dash = DashStyleSolid;
    LineCap m_startCap = LineCapFlat;
    LineCap m_endCap = LineCapFlat;
    LineJoin m_join = LineJoinMiter;
    PenAlignment m_alignment = PenAlignmentCenter;
    mutable Status m_lastStatus = Ok;
};

// ---------------------------------------------------------------------------
// Fonts and text layout

enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};

class FontCollection;
class Graphics;

class FontFamily {
public:
    FontFamily() = default;
    // A face the program names or an installed family; FontFamilyNotFound otherwise.
    explicit FontFamily(StringArg name, const FontCollection* fontCollection = nullptr);
    FontFamily* Clone() const { return new FontFamily(*this); }

    Status GetFamilyName(WCHAR name[LF_FACESIZE], WORD language = 0) const;
    const std::string& Name() const { return m_name; }  // UTF-8
    BOOL IsAvailable() const { return m_status == Ok && !m_name.empty(); }
    Status GetLastStatus() const;

    static const FontFamily* GenericSansSerif();
    static const FontFamily* GenericSerif();
    static const FontFamily* GenericMonospace();

private:
    std::string m_name;
    Status m_status = Ok;
    mutable Status m_lastStatus = Ok;
};

class Font {
public:
    // emSize in `unit`: points by default (14 points are 14 x 96 / 72 pixels
    // on the screen), pixels for UnitPixel and UnitWorld.
    Font(StringArg familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
         const FontCollection* fontCollection = nullptr);
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    // The font selected into the DC, or the given GDI font.
    explicit Font(HDC hdc);
    Font(HDC hdc, HFONT hfont);
    Font(HDC hdc, const LOGFONTA* logfont);
    Font* Clone() const { return new Font(*this); }

    REAL GetSize() const { return m_size; }
    INT GetStyle() const { return m_style; }
    Unit GetUnit() const { return m_unit; }
    Status GetFamily(FontFamily* family) const;
    BOOL IsAvailable() const { return m_status == Ok; }
    // The line spacing in pixels at the resolution (dots per inch).
    REAL GetHeight(REAL dpi) const;
    REAL GetHeight(const Graphics* graphics) const;
    Status GetLastStatus() const;

    // For the drawing code: the face name (UTF-8) and the em size in pixels
    // at the resolution.
    const std::string& FaceName() const { return m_face; }
    REAL PixelSize(REAL dpi) const;

private:
    void FromLogFont(const LOGFONTA& logfont);

    std::string m_face;
    REAL m_size = 0;
    INT m_style = FontStyleRegular;
    Unit m_unit = UnitPoint;
    Status m_status = Ok;
    mutable Status m_lastStatus = Ok;
};

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsDirectionVertical = 0x0002,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsDisplayFormatControl = 0x0020,
    StringFormatFlagsNoFontFallback = 0x0400,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
};

enum StringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

class StringFormat {
public:
    explicit StringFormat(INT formatFlags = 0, WORD language = 0) : m_flags(formatFlags) {}
    explicit StringFormat(const StringFormat* format);
    StringFormat* Clone() const { return new StringFormat(*this); }

    // Horizontal placement in the layout rectangle (or about the origin point).
    Status SetAlignment(StringAlignment align);
    StringAlignment GetAlignment() const { return m_align; }
    // Vertical placement.
    Status SetLineAlignment(StringAlignment align);
    StringAlignment GetLineAlignment() const { return m_lineAlign; }
    Status SetFormatFlags(INT flags);
    INT GetFormatFlags() const { return m_flags; }
    Status SetTrimming(StringTrimming trimming);
    StringTrimming GetTrimming() const { return m_trimming; }
    Status GetLastStatus() const;

    static const StringFormat* GenericDefault();
    // No padding around the text, no clipping.
    static const StringFormat* GenericTypographic();
    bool Typographic() const { return m_typographic; }

private:
    INT m_flags = 0;
    StringAlignment m_align = StringAlignmentNear;
    StringAlignment m_lineAlign = StringAlignmentNear;
    StringTrimming m_trimming = StringTrimmingCharacter;
    bool m_typographic = false;
    mutable Status m_lastStatus = Ok;
};

// ---------------------------------------------------------------------------
// Paths

enum FillMode { FillModeAlternate, FillModeWinding };

namespace detail {
struct PathData;
struct ImageData;
struct Access;
class Canvas;
}  // namespace detail

// Figures of lines and arcs. Within a figure each part joins the one before
// with a line, as GDI+ joins them; StartFigure or CloseFigure begins a new one.
class GraphicsPath {
public:
    explicit GraphicsPath(FillMode fillMode = FillModeAlternate);
    GraphicsPath(const GraphicsPath& other);
    GraphicsPath& operator=(const GraphicsPath& other);
    ~GraphicsPath();
    GraphicsPath* Clone() const { return new GraphicsPath(*this); }

    Status Reset();
    Status SetFillMode(FillMode fillMode);
    FillMode GetFillMode() const;
    Status StartFigure();
    Status CloseFigure();
    Status CloseAllFigures();

    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLine(INT x1, INT y1, INT x2, INT y2);
    Status AddLine(const PointF& pt1, const PointF& pt2) { return AddLine(pt1.X, pt1.Y, pt2.X, pt2.Y); }
    Status AddLine(const Point& pt1, const Point& pt2) { return AddLine(pt1.X, pt1.Y, pt2.X, pt2.Y); }
    Status AddLines(const PointF* points, INT count);
    Status AddLines(const Point* points, INT count);
    Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddArc(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status AddArc(const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status AddBezier(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
    Status AddRectangle(const RectF& rect);
    Status AddRectangle(const Rect& rect);
    Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
    Status AddEllipse(INT x, INT y, INT width, INT height);
    Status AddEllipse(const RectF& rect) { return AddEllipse(rect.X, rect.Y, rect.Width, rect.Height); }
    Status AddEllipse(const Rect& rect) { return AddEllipse(rect.X, rect.Y, rect.Width, rect.Height); }
    Status AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddPie(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status AddPie(const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status AddPolygon(const PointF* points, INT count);
    Status AddPolygon(const Point* points, INT count);
    Status AddPath(const GraphicsPath* addingPath, BOOL connect);

    INT GetPointCount() const;
    Status GetLastPoint(PointF* lastPoint) const;
    Status GetBounds(RectF* bounds) const;
    Status GetBounds(Rect* bounds) const;
    // Whether the point lies inside the filled path.
    BOOL IsVisible(REAL x, REAL y, const Graphics* graphics = nullptr) const;
    BOOL IsVisible(INT x, INT y, const Graphics* graphics = nullptr) const
    {
        return IsVisible(static_cast<REAL>(x), static_cast<REAL>(y), graphics);
    }
    Status GetLastStatus() const;

private:
    friend struct detail::Access;
    Status SetStatus(Status status) const;

    std::unique_ptr<detail::PathData> m_data;
    mutable Status m_lastStatus = Ok;
};

// ---------------------------------------------------------------------------
// Images

enum ImageType { ImageTypeUnknown, ImageTypeBitmap, ImageTypeMetafile };

inline constexpr PixelFormat PixelFormatIndexed = 0x00010000;
inline constexpr PixelFormat PixelFormatGDI = 0x00020000;
inline constexpr PixelFormat PixelFormatAlpha = 0x00040000;
inline constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
inline constexpr PixelFormat PixelFormatCanonical = 0x00200000;
inline constexpr PixelFormat PixelFormatUndefined = 0;
inline constexpr PixelFormat PixelFormat24bppRGB = 8 | (24 << 8) | PixelFormatGDI;
inline constexpr PixelFormat PixelFormat32bppRGB = 9 | (32 << 8) | PixelFormatGDI;
inline constexpr PixelFormat PixelFormat32bppARGB =
    10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical;
inline constexpr PixelFormat PixelFormat32bppPARGB = 11 | (32 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatGDI;

enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

struct BitmapData {
    UINT Width = 0;
    UINT Height = 0;
    INT Stride = 0;
    Gdiplus::PixelFormat PixelFormat = 0;
    void* Scan0 = nullptr;
    UINT_PTR Reserved = 0;
};

// An image decoded whole from a file (PNG, BMP, GIF, JPEG, ICO) or a stream.
// A missing file gives FileNotFound, bytes that are no image UnknownImageFormat.
// Drawn at its size in pixels.
class Image {
public:
    explicit Image(StringArg filename, BOOL useEmbeddedColorManagement = FALSE);
    explicit Image(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    static Image* FromFile(StringArg filename, BOOL useEmbeddedColorManagement = FALSE);
    static Image* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    virtual Image* Clone() const;

    UINT GetWidth() const;
    UINT GetHeight() const;
    ImageType GetType() const;
    PixelFormat GetPixelFormat() const;
    Status GetLastStatus() const;

protected:
    Image();
    Status SetStatus(Status status) const;
    void LoadFile(StringArg filename);
    void LoadStream(IStream* stream);

    friend struct detail::Access;
    std::unique_ptr<detail::ImageData> m_data;
    mutable Status m_lastStatus = Ok;
};

class Bitmap : public Image {
public:
    explicit Bitmap(StringArg filename, BOOL useEmbeddedColorManagement = FALSE);
    explicit Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    // A new bitmap, transparent black.
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    // A copy of a GDI bitmap's pixels.
    Bitmap(HBITMAP hbm, HPALETTE hpal);

    static Bitmap* FromFile(StringArg filename, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromHBITMAP(HBITMAP hbm, HPALETTE hpal);
    Image* Clone() const override;

    Status GetPixel(INT x, INT y, Color* color) const;
    Status SetPixel(INT x, INT y, const Color& color);
    // PixelFormat32bppARGB only: Scan0 points into the bitmap's own pixels
    // (alpha, red, green, blue in a 32-bit value), rows Stride bytes apart.
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
    Status UnlockBits(BitmapData* lockedBitmapData);
    // A new GDI bitmap of the pixels laid over the background colour.
    Status GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn) const;

private:
    Bitmap() = default;
    bool m_locked = false;
};

// ---------------------------------------------------------------------------
// Graphics

enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
    SmoothingModeAntiAlias8x4 = SmoothingModeAntiAlias,
    SmoothingModeAntiAlias8x8 = 5,
};

enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};

enum InterpolationMode {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum PixelOffsetMode {
    PixelOffsetModeInvalid = -1,
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4,
};

enum CompositingMode { CompositingModeSourceOver, CompositingModeSourceCopy };
enum FlushIntention { FlushIntentionFlush = 0, FlushIntentionSync = 1 };

class Graphics {
public:
    // Draws on the DC, in its logical coordinates.
    explicit Graphics(HDC hdc);
    // Draws on the image (a Bitmap).
    explicit Graphics(Image* image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
    static Graphics* FromImage(Image* image) { return new Graphics(image); }

    Status SetSmoothingMode(SmoothingMode smoothingMode);
    SmoothingMode GetSmoothingMode() const { return m_smoothing; }
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const { return m_textHint; }
    Status SetInterpolationMode(InterpolationMode interpolationMode);
    InterpolationMode GetInterpolationMode() const { return m_interpolation; }
    Status SetPixelOffsetMode(PixelOffsetMode pixelOffsetMode);
    PixelOffsetMode GetPixelOffsetMode() const { return m_pixelOffset; }
    Status SetCompositingMode(CompositingMode compositingMode);
    CompositingMode GetCompositingMode() const { return m_compositing; }

    // The world transform, applied before the DC's own mapping.
    Status TranslateTransform(REAL dx, REAL dy);
    Status ScaleTransform(REAL sx, REAL sy);
    Status RotateTransform(REAL angle);
    Status ResetTransform();

    Status Clear(const Color& color);

    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
    Status DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2);
    Status DrawLine(const Pen* pen, const Point& pt1, const Point& pt2);
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawLines(const Pen* pen, const Point* points, INT count);

    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height);
    Status DrawRectangle(const Pen* pen, const RectF& rect);
    Status DrawRectangle(const Pen* pen, const Rect& rect);
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillRectangle(const Brush* brush, const RectF& rect);
    Status FillRectangle(const Brush* brush, const Rect& rect);

    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height);
    Status DrawEllipse(const Pen* pen, const RectF& rect);
    Status DrawEllipse(const Pen* pen, const Rect& rect);
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillEllipse(const Brush* brush, const RectF& rect);
    Status FillEllipse(const Brush* brush, const Rect& rect);

    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, const Rect& rect, REAL startAngle, REAL sweepAngle);

    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status DrawPolygon(const Pen* pen, const Point* points, INT count);
    Status FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode = FillModeAlternate);
    Status FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode = FillModeAlternate);

    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    Status FillPath(const Brush* brush, const GraphicsPath* path);

    // Text in the layout rectangle (wrapped at its width unless NoWrap), or
    // from the origin point; placed by the format's alignments.
    Status DrawString(StringArg string, INT length, const Font* font, const RectF& layoutRect,
                      const StringFormat* stringFormat, const Brush* brush);
    Status DrawString(StringArg string, INT length, const Font* font, const PointF& origin, const Brush* brush);
    Status DrawString(StringArg string, INT length, const Font* font, const PointF& origin,
                      const StringFormat* stringFormat, const Brush* brush);
    Status MeasureString(StringArg string, INT length, const Font* font, const RectF& layoutRect,
                         const StringFormat* stringFormat, RectF* boundingBox, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;
    Status MeasureString(StringArg string, INT length, const Font* font, const PointF& origin,
                         const StringFormat* stringFormat, RectF* boundingBox) const;
    Status MeasureString(StringArg string, INT length, const Font* font, const PointF& origin,
                         RectF* boundingBox) const;

    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, const Point& point) { return DrawImage(image, point.X, point.Y); }
    Status DrawImage(Image* image, const PointF& point) { return DrawImage(image, point.X, point.Y); }
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
    Status DrawImage(Image* image, const Rect& rect) { return DrawImage(image, rect.X, rect.Y, rect.Width, rect.Height); }
    Status DrawImage(Image* image, const RectF& rect)
    {
        return DrawImage(image, rect.X, rect.Y, rect.Width, rect.Height);
    }
    // A part of the image (in pixels, srcUnit UnitPixel) into the destination rectangle.
    Status DrawImage(Image* image, const Rect& destRect, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                     Unit srcUnit);

    // The DC drawn on (a DC graphics only); GDI drawing on it may go between.
    HDC GetHDC();
    void ReleaseHDC(HDC hdc);
    void Flush(FlushIntention intention = FlushIntentionFlush);
    REAL GetDpiX() const;
    REAL GetDpiY() const;
    Status GetLastStatus() const;

private:
    friend struct detail::Access;
    friend class detail::Canvas;
    Status SetStatus(Status status) const;

    HDC m_hdc = nullptr;
    Image* m_image = nullptr;
    SmoothingMode m_smoothing = SmoothingModeNone;
    TextRenderingHint m_textHint = TextRenderingHintSystemDefault;
    InterpolationMode m_interpolation = InterpolationModeBilinear;
    PixelOffsetMode m_pixelOffset = PixelOffsetModeDefault;
    CompositingMode m_compositing = CompositingModeSourceOver;
    REAL m_world[6] = {1, 0, 0, 1, 0, 0};  // m11 m12 m21 m22 dx dy
    Status m_ready = Ok;                   // why nothing can be drawn, or Ok
    mutable Status m_lastStatus = Ok;
};

}  // namespace Gdiplus
