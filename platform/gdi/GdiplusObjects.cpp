// GDI+ start-up, text arguments, brushes, pens, fonts, string formats and paths.

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <set>

#include "platform/base/TextEncoding.h"
#include "platform/gdi/detail/DeviceContext.h"
#include "platform/gdi/detail/GdiplusData.h"

namespace Gdiplus {

namespace {

// Guards both the live-token set and g_nextToken; GdiplusStartup, GdiplusShutdown and Running take
// it before touching either.
std::mutex g_startMutex;
// Tokens handed out by GdiplusStartup and not yet given to GdiplusShutdown. The set is a
// function-local static, so it is built on first use even when start-up is called from another
// file's static initialiser. Callers must hold g_startMutex.
std::set<ULONG_PTR>& LiveTokens()
{
    static std::set<ULONG_PTR> tokens;
    return tokens;
}
// Starts above zero, so a caller that treats a zero token as "not started" can tell the two apart.
// It only counts upwards, so a token already shut down is not handed out again.
ULONG_PTR g_nextToken = 0x1000;

// Hook pair for callers that suppress the background thread. Nothing has to be run in the
// background here, so hooking hands out a constant token and unhooking ignores it.
Status HookNotification(ULONG_PTR* token)
{
    if (!token)
        return InvalidParameter;
    *token = 1;
    return Ok;
}
void UnhookNotification(ULONG_PTR) {}

// Sets `last` to a failure and hands the status back, as every GDI+ call does.
Status Record(Status& last, Status status)
{
    // Only failures are stored. A later success leaves an earlier failure in place until TakeLast
    // picks it up, so a caller can make several calls and ask once at the end.
    if (status != Ok)
        last = status;
    return status;
}

// Reads and clears in one step: after a failure the first call returns it and the next returns Ok,
// unless something failed in between.
Status TakeLast(Status& last) { return std::exchange(last, Ok); }

}  // namespace

// Checks its input before taking the lock, and on failure leaves *token unwritten. Each successful
// call gets its own token, so start-ups nest: after two of them, one shutdown still leaves
// Running() true.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    if (input->SuppressBackgroundThread) {
        // The caller runs the background work through these hooks then.
        if (!output)
            return InvalidParameter;
        // These are set only when the background thread is suppressed; otherwise the output
        // structure, which may then be null, is not touched.
        output->NotificationHook = HookNotification;
        output->NotificationUnhook = UnhookNotification;
    }
    std::lock_guard lock(g_startMutex);
    *token = g_nextToken++;
    LiveTokens().insert(*token);
    return Ok;
}

// Erasing a token that is unknown or was already shut down does nothing, so a repeated shutdown
// cannot cancel another caller's start-up.
void GdiplusShutdown(ULONG_PTR token)
{
    std::lock_guard lock(g_startMutex);
    LiveTokens().erase(token);
}

namespace detail {

// True while at least one start-up has no matching shutdown. It takes the mutex itself, so it must
// not be called with g_startMutex held: std::mutex is not recursive.
bool Running()
{
    std::lock_guard lock(g_startMutex);
    return !LiveTokens().empty();
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Text arguments

std::string StringArg::ToUtf8(INT length) const
{
    // The first non-null pointer wins, in the order UTF-16, wide, UTF-8. A negative length means
    // "up to the terminator"; otherwise it counts units of the held encoding, so the same number
    // can cover different amounts of text. With UTF-8 it counts bytes and can cut a character in
    // two.
    if (m_utf16) {
        const qsizetype n = length < 0 ? std::char_traits<char16_t>::length(m_utf16) : length;
        return QString::fromUtf16(m_utf16, n).toStdString();
    }
    if (m_wide) {
        // wchar_t is two bytes on some platforms and four on others; fromWCharArray deals with
        // both, which is why this case is kept apart from the UTF-16 one.
        const qsizetype n = length < 0 ? static_cast<qsizetype>(std::wcslen(m_wide)) : length;
        return QString::fromWCharArray(m_wide, n).toStdString();
    }
    if (m_utf8)
        return length < 0 ? std::string(m_utf8) : std::string(m_utf8, static_cast<size_t>(length));
    // A null argument gives the same empty string as empty text, so callers that must tell them
    // apart test IsNull() as well.
    return {};
}

// ---------------------------------------------------------------------------
// Brushes

Status Brush::GetLastStatus() const { return TakeLast(m_lastStatus); }
// Const because getters record failures too: GetColor on a const brush still has to leave its
// status for GetLastStatus.
Status Brush::SetStatus(Status status) const { return Record(m_lastStatus, status); }

// The caller owns the returned copy; Pen, for one, puts it straight into its m_brush.
Brush* SolidBrush::Clone() const { return new SolidBrush(*this); }

Status SolidBrush::GetColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    *color = m_color;
    return Ok;
}

Status SolidBrush::SetColor(const Color& color)
{
    m_color = color;
    return Ok;
}

// m_rect becomes the box around both points, whichever comes first: (10,0) and (0,20) give X 0, Y
// 0, width 10, height 20. A level or upright line gives a box with a zero side, which is accepted
// here though the rectangle constructors report it.
LinearGradientBrush::LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1,
                                         const Color& color2)
    : Brush(BrushTypeLinearGradient), m_start(point1), m_end(point2), m_colors{color1, color2}
{
    m_rect = RectF(std::min(point1.X, point2.X), std::min(point1.Y, point2.Y), std::fabs(point2.X - point1.X),
                   std::fabs(point2.Y - point1.Y));
    if (point1.X == point2.X && point1.Y == point2.Y)
        SetStatus(OutOfMemory);  // no direction, as GDI+ reports it
}

LinearGradientBrush::LinearGradientBrush(const Point& point1, const Point& point2, const Color& color1,
                                         const Color& color2)
    : LinearGradientBrush(PointF(point1), PointF(point2), color1, color2)
{
}

// Horizontal and vertical go through SetLine, while the diagonals run from corner to corner and so
// follow the rectangle's shape: a 100 by 50 rectangle at the origin gives (0,0) to (100,50), not a
// 45 degree line.
LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2,
                                         LinearGradientMode mode)
    : Brush(BrushTypeLinearGradient), m_rect(rect), m_colors{color1, color2}
{
    switch (mode) {
    case LinearGradientModeHorizontal: SetLine(rect, 0); break;
    case LinearGradientModeVertical: SetLine(rect, 90); break;
    case LinearGradientModeForwardDiagonal:
        m_start = PointF(rect.GetLeft(), rect.GetTop());
        m_end = PointF(rect.GetRight(), rect.GetBottom());
        break;
    case LinearGradientModeBackwardDiagonal:
        m_start = PointF(rect.GetRight(), rect.GetTop());
        m_end = PointF(rect.GetLeft(), rect.GetBottom());
        break;
    // An unknown mode still leaves a usable horizontal line, so the brush has defined end points
    // even though it reports a failure.
    default: SetLine(rect, 0); SetStatus(InvalidParameter); break;
    }
    // Runs after the switch, so for a bad mode together with an empty rectangle OutOfMemory
    // replaces InvalidParameter as the last status.
    if (rect.Width <= 0 || rect.Height <= 0)
        SetStatus(OutOfMemory);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2,
                                         LinearGradientMode mode)
    : LinearGradientBrush(RectF(rect), color1, color2, mode)
{
}

// The unnamed BOOL is the scalable-angle flag; it has no influence on the line, which follows the
// angle exactly as given.
LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
                                         BOOL)
    : Brush(BrushTypeLinearGradient), m_rect(rect), m_colors{color1, color2}
{
    SetLine(rect, angle);
    if (rect.Width <= 0 || rect.Height <= 0)
        SetStatus(OutOfMemory);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, REAL angle,
                                         BOOL isAngleScalable)
    : LinearGradientBrush(RectF(rect), color1, color2, angle, isAngleScalable)
{
}

// The gradient line at the angle (clockwise from the x axis) through the
// rectangle's centre, from the corner that comes first along it to the last.
void LinearGradientBrush::SetLine(const RectF& rect, REAL angle)
{
    // The y axis points down, so plain cosine and sine already turn clockwise on screen. For a 100
    // by 50 rectangle at the origin, 0 degrees gives (0,25) to (100,25), 90 gives (50,0) to
    // (50,50), and 45 gives about (12.5,-12.5) to (87.5,62.5).
    const double radians = angle * M_PI / 180.0;
    const double dx = std::cos(radians), dy = std::sin(radians);
    const double cx = rect.X + rect.Width / 2.0, cy = rect.Y + rect.Height / 2.0;
    // Zero is a sound start for both limits: distances are measured from the centre, and the
    // corners lie symmetrically around it, so one is at or below zero and another at or above.
    double lo = 0, hi = 0;
    for (double x : {rect.GetLeft(), rect.GetRight()})
        for (double y : {rect.GetTop(), rect.GetBottom()}) {
            // Projects the corner onto the line's direction, a unit vector, which gives its signed
            // distance from the centre. The smallest and largest distances place the ends, so the
            // first and last colours fall on the outermost corners, even when the end points lie
            // outside the rectangle.
            const double along = (x - cx) * dx + (y - cy) * dy;
            lo = std::min(lo, along);
            hi = std::max(hi, along);
        }
    m_start = PointF(static_cast<REAL>(cx + lo * dx), static_cast<REAL>(cy + lo * dy));
    m_end = PointF(static_cast<REAL>(cx + hi * dx), static_cast<REAL>(cy + hi * dy));
}

Brush* LinearGradientBrush::Clone() const { return new LinearGradientBrush(*this); }

// Leaves blend factors and preset colours alone. Factors are mixed from the new pair, but preset
// colours, if set, still win in Stops().
Status LinearGradientBrush::SetLinearColors(const Color& color1, const Color& color2)
{
    m_colors[0] = color1;
    m_colors[1] = color2;
    return Ok;
}

// The array must have room for two colours.
Status LinearGradientBrush::GetLinearColors(Color* colors) const
{
    if (!colors)
        return SetStatus(InvalidParameter);
    colors[0] = m_colors[0];
    colors[1] = m_colors[1];
    return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const
{
    if (!rect)
        return SetStatus(InvalidParameter);
    *rect = m_rect;
    return Ok;
}

Status LinearGradientBrush::SetWrapMode(WrapMode wrapMode)
{
    // Relies on the wrap modes being consecutive, with Tile lowest and Clamp highest.
    if (wrapMode < WrapModeTile || wrapMode > WrapModeClamp)
        return SetStatus(InvalidParameter);
    m_wrap = wrapMode;
    return Ok;
}

namespace {

// Positions must start at exactly 0, end at exactly 1 and not fall in between, so they all lie
// within 0 to 1. {0, 0.3, 1} passes, {0, 0.7, 0.3, 1} does not. The count is tested before the
// last element is read, so a count of zero never indexes the array.
bool ValidPositions(const REAL* positions, INT count)
{
    if (!positions || count < 2 || positions[0] != 0.0f || positions[count - 1] != 1.0f)
        return false;
    return std::is_sorted(positions, positions + count);
}

}  // namespace

// Factors and preset colours exclude each other: setting one clears the other. Each pair of
// vectors is filled with the same count, which lets Stops() index both with one counter. Bad input
// returns before anything changes, so the earlier blend survives.
Status LinearGradientBrush::SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count)
{
    if (!blendFactors || !ValidPositions(blendPositions, count))
        return SetStatus(InvalidParameter);
    m_blendFactors.assign(blendFactors, blendFactors + count);
    m_blendPositions.assign(blendPositions, blendPositions + count);
    m_presetColors.clear();
    m_presetPositions.clear();
    return Ok;
}

// The counterpart of SetBlend: the colours given here are used as they are, and the two base
// colours stay stored but no longer show.
Status LinearGradientBrush::SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count)
{
    if (!presetColors || !ValidPositions(blendPositions, count))
        return SetStatus(InvalidParameter);
    m_presetColors.assign(presetColors, presetColors + count);
    m_presetPositions.assign(blendPositions, blendPositions + count);
    m_blendFactors.clear();
    m_blendPositions.clear();
    return Ok;
}

// Turns whichever description is set into one list of stops: preset colours first, then blend
// factors, otherwise the two base colours at 0 and 1. ToQBrush needs no other knowledge of the
// blends.
std::vector<LinearGradientBrush::Stop> LinearGradientBrush::Stops() const
{
    std::vector<Stop> stops;
    if (!m_presetColors.empty()) {
        for (size_t i = 0; i < m_presetColors.size(); ++i)
            stops.push_back({m_presetPositions[i], m_presetColors[i]});
        return stops;
    }
    if (m_blendFactors.empty())
        return {{0.0f, m_colors[0]}, {1.0f, m_colors[1]}};
    // Mixes one 8-bit channel, picked by its shift in the ARGB value: factor 0 gives the first
    // colour, 1 the second. From 0 to 255 at 0.5 it yields 127.5, rounded to 128. SetBlend does
    // not check the factors, so the clamp keeps the result within a byte.
    auto mix = [&](REAL f, int shift) {
        const double a = (m_colors[0].GetValue() >> shift) & 0xFF, b = (m_colors[1].GetValue() >> shift) & 0xFF;
        return static_cast<BYTE>(std::lround(a + (b - a) * std::clamp(f, 0.0f, 1.0f)));
    };
    for (size_t i = 0; i < m_blendFactors.size(); ++i) {
        const REAL f = m_blendFactors[i];
        stops.push_back({m_blendPositions[i], Color(mix(f, 24), mix(f, 16), mix(f, 8), mix(f, 0))});
    }
    return stops;
}

// ---------------------------------------------------------------------------
// Pens

Pen::Pen(const Brush* brush, REAL width) : m_width(width)
{
    // A pen without a brush is valid and means a plain colour, so after the failure is recorded
    // the pen simply keeps its default colour and the given width.
    if (!brush) {
        SetStatus(InvalidParameter);
        return;
    }
    // The pen keeps its own copy, so the caller may change or destroy the brush afterwards. A
    // solid brush's colour is also held in m_color, where GetColor reads it.
    m_brush.reset(brush->Clone());
    if (brush->GetType() == BrushTypeSolidColor)
        static_cast<const SolidBrush*>(brush)->GetColor(&m_color);
}

// Clones the brush, so that each pen owns its own. The last status is not carried over: a failure
// recorded on the original is not reported by the copy.
Pen::Pen(const Pen& other)
    : m_color(other.m_color),
      m_width(other.m_width),
      m_brush(other.m_brush ? other.m_brush->Clone() : nullptr),
      m_dash(other.m_dash),
      m_startCap(other.m_startCap),
      m_endCap(other.m_endCap),
      m_join(other.m_join),
      m_alignment(other.m_alignment)
{
}

// Copies first and swaps after, so if cloning the brush throws, this pen is unchanged. The old
// brush goes with the temporary. The pen's own last status is kept.
Pen& Pen::operator=(const Pen& other)
{
    if (this != &other) {
        Pen copy(other);
        std::swap(m_color, copy.m_color);
        std::swap(m_width, copy.m_width);
        std::swap(m_brush, copy.m_brush);
        m_dash = copy.m_dash;
        m_startCap = copy.m_startCap;
        m_endCap = copy.m_endCap;
        m_join = copy.m_join;
        m_alignment = copy.m_alignment;
    }
    return *this;
}

Pen::~Pen() = default;
Pen* Pen::Clone() const { return new Pen(*this); }

Status Pen::SetWidth(REAL width)
{
    // Zero is accepted and has its own meaning, the one-pixel line drawn through ToQPen.
    if (width < 0)
        return SetStatus(InvalidParameter);
    m_width = width;
    return Ok;
}

// Dropping the brush is what makes the colour count: while m_brush is set, ToQPen paints with it
// and ignores m_color.
Status Pen::SetColor(const Color& color)
{
    m_color = color;
    m_brush.reset();
    return Ok;
}

Status Pen::GetColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    // With a gradient brush m_color may still hold a colour from before, so the call is refused
    // rather than answering with a colour the pen does not draw.
    if (m_brush && m_brush->GetType() != BrushTypeSolidColor)
        return SetStatus(WrongState);
    *color = m_color;
    return Ok;
}

Status Pen::SetBrush(const Brush* brush)
{
    if (!brush)
        return SetStatus(InvalidParameter);
    // Cloned, as in the constructor. For a gradient m_color keeps its former value, which GetColor
    // then does not hand out.
    m_brush.reset(brush->Clone());
    if (brush->GetType() == BrushTypeSolidColor)
        static_cast<const SolidBrush*>(brush)->GetColor(&m_color);
    return Ok;
}

Status Pen::SetDashStyle(DashStyle dashStyle)
{
    if (dashStyle < DashStyleSolid || dashStyle > DashStyleCustom)
        return SetStatus(InvalidParameter);
    m_dash = dashStyle;
    return Ok;
}

// The unnamed dash cap is accepted but not stored; only the two line caps take effect.
Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap)
{
    m_startCap = startCap;
    m_endCap = endCap;
    return Ok;
}

Status Pen::SetStartCap(LineCap cap)
{
    m_startCap = cap;
    return Ok;
}

Status Pen::SetEndCap(LineCap cap)
{
    m_endCap = cap;
    return Ok;
}

Status Pen::SetLineJoin(LineJoin lineJoin)
{
    m_join = lineJoin;
    return Ok;
}

Status Pen::SetAlignment(PenAlignment penAlignment)
{
    m_alignment = penAlignment;
    return Ok;
}

Status Pen::GetLastStatus() const { return TakeLast(m_lastStatus); }
Status Pen::SetStatus(Status status) const { return Record(m_lastStatus, status); }

namespace detail {

// Chooses by GetType() and then downcasts without a check, so a brush's type value must match its
// real class.
QBrush ToQBrush(const Brush& brush)
{
    if (brush.GetType() == BrushTypeLinearGradient) {
        const auto& linear = static_cast<const LinearGradientBrush&>(brush);
        QLinearGradient gradient(QPointF(linear.StartPoint().X, linear.StartPoint().Y),
                                 QPointF(linear.EndPoint().X, linear.EndPoint().Y));
        // setColorAt accepts only positions from 0 to 1, which ValidPositions has ensured for
        // stops that come from a blend or from preset colours.
        for (const auto& stop : linear.Stops())
            gradient.setColorAt(stop.position, ToQColor(stop.color));
        switch (linear.GetWrapMode()) {
        case WrapModeTile: gradient.setSpread(QGradient::RepeatSpread); break;
        case WrapModeClamp: gradient.setSpread(QGradient::PadSpread); break;
        // Covers the flip modes. A linear gradient varies along one direction only, so each of
        // them becomes the same mirrored repeat.
        default: gradient.setSpread(QGradient::ReflectSpread); break;
        }
        return QBrush(gradient);
    }
    if (brush.GetType() == BrushTypeSolidColor) {
        Color color;
        static_cast<const SolidBrush&>(brush).GetColor(&color);
        return QBrush(ToQColor(color));
    }
    // Any other brush type paints nothing.
    return QBrush(Qt::NoBrush);
}

QPen ToQPen(const Pen& pen)
{
    Color color;
    QBrush brush = pen.GetBrush() ? ToQBrush(*pen.GetBrush()) : QBrush();
    // GetColor cannot fail here: it refuses only a null pointer or a non-solid brush, and there is
    // no brush.
    if (!pen.GetBrush()) {
        pen.GetColor(&color);
        brush = QBrush(ToQColor(color));
    }
    // A width of 0 draws one pixel wide, as GDI+ does.
    QPen q(brush, pen.GetWidth());
    // QPen has a single cap style for both ends, so the start cap decides. The default must be set
    // explicitly, because a new QPen has square caps, which would lengthen every line by half its
    // width at each end.
    switch (pen.GetStartCap()) {
    case LineCapSquare: q.setCapStyle(Qt::SquareCap); break;
    case LineCapRound: q.setCapStyle(Qt::RoundCap); break;
    default: q.setCapStyle(Qt::FlatCap); break;
    }
    switch (pen.GetLineJoin()) {
    case LineJoinBevel: q.setJoinStyle(Qt::BevelJoin); break;
    case LineJoinRound: q.setJoinStyle(Qt::RoundJoin); break;
    // Also set explicitly, since a new QPen joins with a bevel rather than a mitre.
    default: q.setJoinStyle(Qt::MiterJoin); break;
    }
    // GDI+ dashes, in pen widths.
    switch (pen.GetDashStyle()) {
    // Qt reads the numbers as alternating dash and gap lengths in pen widths: at width 4, {3, 1}
    // draws 12 units and skips 4.
    case DashStyleDash: q.setDashPattern({3, 1}); break;
    case DashStyleDot: q.setDashPattern({1, 1}); break;
    case DashStyleDashDot: q.setDashPattern({3, 1, 1, 1}); break;
    case DashStyleDashDotDot: q.setDashPattern({3, 1, 1, 1, 1, 1}); break;
    default: break;
    }
    return q;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Fonts

namespace {

// The application object has to exist before the lookup, because Qt's font database depends on it.
bool KnownFace(const std::string& face)
{
    tidemark::gdi::detail::EnsureApplication();
    return tidemark::gdi::detail::IsKnownFace(QString::fromStdString(face));
}

}  // namespace

// The collection is ignored. An unknown name is still kept in m_name. m_status holds the failure
// for the object's life, while GetLastStatus clears only m_lastStatus.
FontFamily::FontFamily(StringArg name, const FontCollection*) : m_name(name.ToUtf8())
{
    if (name.IsNull() || !KnownFace(m_name))
        m_status = m_lastStatus = FontFamilyNotFound;
}

// The language argument is ignored. The buffer must hold LF_FACESIZE units: a longer name is cut
// to one less, so there is always room for the terminator.
Status FontFamily::GetFamilyName(WCHAR name[LF_FACESIZE], WORD) const
{
    if (!name)
        return Record(m_lastStatus, InvalidParameter);
    const QString text = QString::fromStdString(m_name).left(LF_FACESIZE - 1);
    std::copy_n(text.utf16(), text.size(), name);
    name[text.size()] = 0;
    return Ok;
}

Status FontFamily::GetLastStatus() const { return TakeLast(m_lastStatus); }

// One shared object for the whole process, made on first call; the caller must not delete it. If
// the face is not known, the pointer is still valid and the object carries FontFamilyNotFound.
const FontFamily* FontFamily::GenericSansSerif()
{
    static const FontFamily family("Arial");
    return &family;
}

const FontFamily* FontFamily::GenericSerif()
{
    static const FontFamily family("Times New Roman");
    return &family;
}

const FontFamily* FontFamily::GenericMonospace()
{
    static const FontFamily family("Courier New");
    return &family;
}

// A missing face is reported before a bad size. The test is written as !(emSize > 0) so that NaN
// fails along with zero and negative sizes.
Font::Font(StringArg familyName, REAL emSize, INT style, Unit unit, const FontCollection*)
    : m_face(familyName.ToUtf8()), m_size(emSize), m_style(style), m_unit(unit)
{
    if (familyName.IsNull() || !KnownFace(m_face))
        m_status = FontFamilyNotFound;
    else if (!(emSize > 0) || unit == UnitDisplay)
        m_status = InvalidParameter;
    // Two copies on purpose: m_lastStatus is cleared once read, while m_status goes on telling
    // GetHeight and GetFamily that the font never became usable.
    m_lastStatus = m_status;
}

// A null family is passed on as a null name, which the other constructor turns into
// FontFamilyNotFound, so no null check is needed here for that case.
Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit)
    : Font(family ? StringArg(family->Name().c_str()) : StringArg(static_cast<const char*>(nullptr)), emSize, style,
           unit)
{
    // Runs after the delegated checks, so an unavailable family takes precedence over a bad size
    // or unit.
    if (family && !family->IsAvailable())
        m_status = m_lastStatus = FontFamilyNotFound;
}

// Shared by the three constructors that start from GDI fonts. It does not touch the status, so
// those constructors must deal with bad handles and null pointers before calling it.
void Font::FromLogFont(const LOGFONTA& logfont)
{
    // Made only to learn the size in pixels that this LOGFONT comes to; the object is dropped when
    // the method ends.
    auto object = tidemark::gdi::detail::NewFont(logfont);
    // strnlen, because a name that fills the whole array may have no terminator.
    m_face.assign(logfont.lfFaceName, strnlen(logfont.lfFaceName, LF_FACESIZE));
    // Plain ASCII is valid UTF-8 and passes unchanged; only bytes that do not form UTF-8 are
    // converted as GBK.
    if (!IsValidUtf8(m_face))
        m_face = GbkToUtf8(m_face);  // a face name read raw from an old file
    m_size = static_cast<REAL>(object->font.pixelSize());
    // The size is already in pixels, so PixelSize returns it unchanged at any dpi.
    m_unit = UnitPixel;
    // Weight is reduced to bold or not: anything from FW_BOLD up counts as bold, and a semi-bold
    // 600 becomes regular.
    m_style = (logfont.lfWeight >= FW_BOLD ? FontStyleBold : 0) | (logfont.lfItalic ? FontStyleItalic : 0) |
              (logfont.lfUnderline ? FontStyleUnderline : 0) | (logfont.lfStrikeOut ? FontStyleStrikeout : 0);
}

// Takes the font currently selected into the device context. An unknown handle, or a context with
// no font, makes a failed font.
Font::Font(HDC hdc)
{
    auto dc = tidemark::gdi::detail::LookupDC(hdc);
    if (!dc || !dc->s.font) {
        m_status = m_lastStatus = InvalidParameter;
        return;
    }
    FromLogFont(dc->s.font->log);
}

// Only the font handle matters; the device context is ignored. The LOGFONT is read during
// construction, so the new font does not keep the handle.
Font::Font(HDC, HFONT hfont)
{
    auto font = tidemark::gdi::detail::LookupFont(hfont);
    if (!font) {
        m_status = m_lastStatus = InvalidParameter;
        return;
    }
    FromLogFont(font->log);
}

Font::Font(HDC, const LOGFONTA* logfont)
{
    if (!logfont) {
        m_status = m_lastStatus = InvalidParameter;
        return;
    }
    FromLogFont(*logfont);
}

// Returns the font's lasting status rather than Ok, so a font that failed to construct says so
// here, even though *family has been filled from its face name.
Status Font::GetFamily(FontFamily* family) const
{
    if (!family)
        return Record(m_lastStatus, InvalidParameter);
    *family = FontFamily(m_face.c_str());
    return m_status;
}

// Converts through inches: 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels, and 300 document
// units or 25.4 millimetres are one inch, 96 pixels. Pixel and world units pass through, with no
// transform applied.
REAL Font::PixelSize(REAL dpi) const
{
    switch (m_unit) {
    case UnitPoint: return m_size * dpi / 72.0f;
    case UnitInch: return m_size * dpi;
    case UnitDocument: return m_size * dpi / 300.0f;
    case UnitMillimeter: return m_size * dpi / 25.4f;
    default: return m_size;  // pixels
    }
}

// The line spacing in pixels at the given dpi, or 0 for a failed font, so callers that divide by
// it must check first.
REAL Font::GetHeight(REAL dpi) const
{
    if (m_status != Ok)
        return 0;
    const QFont font = tidemark::gdi::detail::FaceFont(QString::fromStdString(m_face), PixelSize(dpi),
                                                       m_style & FontStyleBold, m_style & FontStyleItalic, false,
                                                       false, true);
    return static_cast<REAL>(QFontMetricsF(font).lineSpacing());
}

// Without a graphics object 96 dpi is assumed.
REAL Font::GetHeight(const Graphics* graphics) const { return GetHeight(graphics ? graphics->GetDpiY() : 96.0f); }

Status Font::GetLastStatus() const { return TakeLast(m_lastStatus); }

// A null format is allowed and leaves the defaults.
StringFormat::StringFormat(const StringFormat* format)
{
    if (format)
        *this = *format;
}

Status StringFormat::SetAlignment(StringAlignment align)
{
    if (align < StringAlignmentNear || align > StringAlignmentFar)
        return Record(m_lastStatus, InvalidParameter);
    m_align = align;
    return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align)
{
    if (align < StringAlignmentNear || align > StringAlignmentFar)
        return Record(m_lastStatus, InvalidParameter);
    m_lineAlign = align;
    return Ok;
}

Status StringFormat::SetFormatFlags(INT flags)
{
    // Replaces the whole set of flags, with no check; to add one, combine it with the current
    // flags first.
    m_flags = flags;
    return Ok;
}

Status StringFormat::SetTrimming(StringTrimming trimming)
{
    m_trimming = trimming;
    return Ok;
}

Status StringFormat::GetLastStatus() const { return TakeLast(m_lastStatus); }

// Shared by the whole process and not to be deleted. To vary it, construct a StringFormat from
// this pointer and change the copy.
const StringFormat* StringFormat::GenericDefault()
{
    static const StringFormat format;
    return &format;
}

const StringFormat* StringFormat::GenericTypographic()
{
    // The lambda sets the fields the constructor does not take, before the shared object becomes
    // const. It runs once, on the first call.
    static const StringFormat format = [] {
        StringFormat f(StringFormatFlagsNoClip | StringFormatFlagsLineLimit | StringFormatFlagsNoFitBlackBox);
        f.m_trimming = StringTrimmingNone;
        f.m_typographic = true;
        return f;
    }();
    return &format;
}

// ---------------------------------------------------------------------------
// Paths

namespace {

QRectF ToQRect(REAL x, REAL y, REAL width, REAL height) { return QRectF(x, y, width, height); }

// Limits a sweep to one full turn either way and keeps its sign: 400 becomes 360, -400 becomes
// -360.
REAL ClampSweep(REAL sweep) { return std::clamp(sweep, -360.0f, 360.0f); }

}  // namespace

// The path data must exist before SetFillMode writes to it. An invalid mode is recorded as a
// failure and leaves Qt's default odd-even rule, which is FillModeAlternate.
GraphicsPath::GraphicsPath(FillMode fillMode) : m_data(std::make_unique<detail::PathData>())
{
    SetFillMode(fillMode);
}

// Copies the path data itself, so later changes to one path do not show in the other. The last
// status is not copied.
GraphicsPath::GraphicsPath(const GraphicsPath& other) : m_data(std::make_unique<detail::PathData>(*other.m_data)) {}

GraphicsPath& GraphicsPath::operator=(const GraphicsPath& other)
{
    if (this != &other)
        *m_data = *other.m_data;
    return *this;
}

GraphicsPath::~GraphicsPath() = default;

Status GraphicsPath::Reset()
{
    const Qt::FillRule rule = m_data->path.fillRule();
    *m_data = detail::PathData{};
    m_data->path.setFillRule(rule);
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode fillMode)
{
    if (fillMode != FillModeAlternate && fillMode != FillModeWinding)
        return SetStatus(InvalidParameter);
    m_data->path.setFillRule(fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    return Ok;
}

FillMode GraphicsPath::GetFillMode() const
{
    return m_data->path.fillRule() == Qt::WindingFill ? FillModeWinding : FillModeAlternate;
}

Status GraphicsPath::StartFigure()
{
    // figureOpen decides how the next segment begins: joined to the current point when true, with
    // a fresh moveTo when false. Clearing it ends the figure without closing it.
    m_data->figureOpen = false;
    return Ok;
}

Status GraphicsPath::CloseFigure()
{
    // Closing applies only to a figure still being built, so a second call, or one straight after
    // AddRectangle, changes nothing.
    if (m_data->figureOpen)
        m_data->path.closeSubpath();
    m_data->figureOpen = false;
    return Ok;
}

Status GraphicsPath::CloseAllFigures()
{
    // Qt closes only the current subpath: rebuild with every one closed.
    const QPainterPath& old = m_data->path;
    // Built apart from the original, because `old` refers to the very path that is replaced once
    // the loop is done.
    QPainterPath closed;
    closed.setFillRule(old.fillRule());
    for (int i = 0; i < old.elementCount(); ++i) {
        const QPainterPath::Element e = old.elementAt(i);
        if (e.isMoveTo()) {
            // Each later moveTo marks the end of the figure before it, which is closed first; the
            // last figure has no moveTo after it and is closed below the loop.
            if (i > 0)
                closed.closeSubpath();
            closed.moveTo(e.x, e.y);
        } else if (e.isLineTo()) {
            closed.lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < old.elementCount()) {
            // Qt stores a cubic as three elements, the first control point marked as the curve and
            // then two data elements. All three are read here and the extra two skipped.
            const auto c2 = old.elementAt(i + 1), end = old.elementAt(i + 2);
            closed.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
        }
    }
    if (old.elementCount() > 0)
        closed.closeSubpath();
    m_data->path = closed;
    m_data->figureOpen = false;
    return Ok;
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2)
{
    QPainterPath& p = m_data->path;
    // In an open figure the new line is joined to the last point. After (0,0)-(10,0), adding
    // (10,5)-(20,5) also draws (10,0)-(10,5), giving four points; starting at (10,0) instead adds
    // no joining line and gives three.
    if (m_data->figureOpen) {
        if (p.currentPosition() != QPointF(x1, y1))
            p.lineTo(x1, y1);
    } else {
        p.moveTo(x1, y1);
    }
    p.lineTo(x2, y2);
    m_data->figureOpen = true;
    return Ok;
}

Status GraphicsPath::AddLine(INT x1, INT y1, INT x2, INT y2)
{
    // REAL is a float, so whole numbers beyond 16777216 in size may be rounded; the other INT
    // overloads share this.
    return AddLine(static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2), static_cast<REAL>(y2));
}

Status GraphicsPath::AddLines(const PointF* points, INT count)
{
    if (!points || count < 1)
        return SetStatus(InvalidParameter);
    QPainterPath& p = m_data->path;
    if (!m_data->figureOpen)
        p.moveTo(points[0].X, points[0].Y);
    // When the figure was already open, the first point is reached by a line as well; otherwise
    // moveTo has just placed it and the loop starts from the second. figureOpen must not change
    // before this line.
    for (INT i = m_data->figureOpen ? 0 : 1; i < count; ++i)
        p.lineTo(points[i].X, points[i].Y);
    m_data->figureOpen = true;
    return Ok;
}

Status GraphicsPath::AddLines(const Point* points, INT count)
{
    // Checked before the conversion, since a null pointer or a negative count would give the
    // vector an invalid range.
    if (!points || count < 1)
        return SetStatus(InvalidParameter);
    std::vector<PointF> converted(points, points + count);
    return AddLines(converted.data(), count);
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    // Written so that NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0))
        return SetStatus(InvalidParameter);
    QPainterPath& p = m_data->path;
    const QRectF box = ToQRect(x, y, width, height);
    // An open figure joins the arc's start with a line (arcTo draws it).
    if (!m_data->figureOpen)
        p.arcMoveTo(box, detail::QtAngle(startAngle));
    // GDI+ measures angles clockwise and Qt counter-clockwise, so the start and the sweep both go
    // through QtAngle; missing one of them would draw a different arc.
    p.arcTo(box, detail::QtAngle(startAngle), detail::QtAngle(ClampSweep(sweepAngle)));
    m_data->figureOpen = true;
    return Ok;
}

Status GraphicsPath::AddArc(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return AddArc(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width), static_cast<REAL>(height),
                  startAngle, sweepAngle);
}

Status GraphicsPath::AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    return AddArc(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle);
}

Status GraphicsPath::AddArc(const Rect& rect, REAL startAngle, REAL sweepAngle)
{
    return AddArc(RectF(rect), startAngle, sweepAngle);
}

// The first point is joined to an open figure in the way AddLine does it; the next two are control
// points, and the last becomes the current point.
Status GraphicsPath::AddBezier(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4)
{
    QPainterPath& p = m_data->path;
    if (m_data->figureOpen) {
        if (p.currentPosition() != QPointF(pt1.X, pt1.Y))
            p.lineTo(pt1.X, pt1.Y);
    } else {
        p.moveTo(pt1.X, pt1.Y);
    }
    p.cubicTo(pt2.X, pt2.Y, pt3.X, pt3.Y, pt4.X, pt4.Y);
    m_data->figureOpen = true;
    return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& rect)
{
    // A zero width or height is allowed, unlike for arcs and pies; only negative sizes are
    // refused.
    if (rect.Width < 0 || rect.Height < 0)
        return SetStatus(InvalidParameter);
    m_data->path.addRect(ToQRect(rect.X, rect.Y, rect.Width, rect.Height));
    // The rectangle is a closed figure of its own. It also ends any figure that was open before
    // it, leaving that one unclosed, and the next line starts anew.
    m_data->figureOpen = false;
    return Ok;
}

Status GraphicsPath::AddRectangle(const Rect& rect) { return AddRectangle(RectF(rect)); }

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL width, REAL height)
{
    if (width < 0 || height < 0)
        return SetStatus(InvalidParameter);
    m_data->path.addEllipse(ToQRect(x, y, width, height));
    m_data->figureOpen = false;
    return Ok;
}

Status GraphicsPath::AddEllipse(INT x, INT y, INT width, INT height)
{
    return AddEllipse(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width), static_cast<REAL>(height));
}

Status GraphicsPath::AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    if (!(width > 0) || !(height > 0))
        return SetStatus(InvalidParameter);
    const QRectF box = ToQRect(x, y, width, height);
    QPainterPath& p = m_data->path;
    // Starting from the centre makes arcTo draw the first radius to the arc's start, and closing
    // the subpath draws the second one back.
    p.moveTo(box.center());
    p.arcTo(box, detail::QtAngle(startAngle), detail::QtAngle(ClampSweep(sweepAngle)));
    p.closeSubpath();
    m_data->figureOpen = false;
    return Ok;
}

Status GraphicsPath::AddPie(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return AddPie(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width), static_cast<REAL>(height),
                  startAngle, sweepAngle);
}

Status GraphicsPath::AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    return AddPie(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle);
}

Status GraphicsPath::AddPie(const Rect& rect, REAL startAngle, REAL sweepAngle)
{
    return AddPie(RectF(rect), startAngle, sweepAngle);
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count)
{
    // Fewer than three points enclose no area. The last point need not repeat the first, as the
    // subpath is closed below.
    if (!points || count < 3)
        return SetStatus(InvalidParameter);
    QPainterPath& p = m_data->path;
    p.moveTo(points[0].X, points[0].Y);
    for (INT i = 1; i < count; ++i)
        p.lineTo(points[i].X, points[i].Y);
    p.closeSubpath();
    m_data->figureOpen = false;
    return Ok;
}

Status GraphicsPath::AddPolygon(const Point* points, INT count)
{
    if (!points || count < 3)
        return SetStatus(InvalidParameter);
    std::vector<PointF> converted(points, points + count);
    return AddPolygon(converted.data(), count);
}

Status GraphicsPath::AddPath(const GraphicsPath* addingPath, BOOL connect)
{
    if (!addingPath)
        return SetStatus(InvalidParameter);
    // connectPath draws a line from the current point to the start of the added path. With no open
    // figure there is nothing to connect, so the path is added as separate figures even if connect
    // is set.
    if (connect && m_data->figureOpen)
        m_data->path.connectPath(addingPath->m_data->path);
    else
        m_data->path.addPath(addingPath->m_data->path);
    // The added path's last figure is now the current one, so its state decides whether the next
    // segment continues it.
    m_data->figureOpen = addingPath->m_data->figureOpen;
    return Ok;
}

// Counts Qt's path elements: one for each move or line, three for each curve.
INT GraphicsPath::GetPointCount() const { return m_data->path.elementCount(); }

Status GraphicsPath::GetLastPoint(PointF* lastPoint) const
{
    // An empty path has no last point; Qt would report (0,0), which could be mistaken for a real
    // one.
    if (!lastPoint || m_data->path.elementCount() == 0)
        return SetStatus(InvalidParameter);
    const QPointF at = m_data->path.currentPosition();
    *lastPoint = PointF(static_cast<REAL>(at.x()), static_cast<REAL>(at.y()));
    return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds) const
{
    if (!bounds)
        return SetStatus(InvalidParameter);
    // Bounds of the outline itself, without any pen width or transform.
    const QRectF box = m_data->path.boundingRect();
    *bounds = RectF(static_cast<REAL>(box.x()), static_cast<REAL>(box.y()), static_cast<REAL>(box.width()),
                    static_cast<REAL>(box.height()));
    return Ok;
}

Status GraphicsPath::GetBounds(Rect* bounds) const
{
    if (!bounds)
        return SetStatus(InvalidParameter);
    // Rounds outwards so that the integer rectangle contains the whole path: a span from 0.5 to
    // 10.2 becomes 0 to 11.
    const QRect box = m_data->path.boundingRect().toAlignedRect();
    *bounds = Rect(box.x(), box.y(), box.width(), box.height());
    return Ok;
}

// Tests the filled area under the path's fill rule, with figures left open treated as closed. The
// graphics object is ignored, so the point must be in the path's own coordinates.
BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const
{
    return m_data->path.contains(QPointF(x, y)) ? TRUE : FALSE;
}

Status GraphicsPath::GetLastStatus() const { return TakeLast(m_lastStatus); }
Status GraphicsPath::SetStatus(Status status) const { return Record(m_lastStatus, status); }

}  // namespace Gdiplus
