// The handle table, stock objects, pens, brushes, palettes and the object
// functions (DeleteObject, GetObject, GetObjectType).

#include <QPainterPath>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/detail/DeviceContext.h"

namespace tidemark::gdi::detail {
namespace {

// Maps handle numbers to objects. The table's reference keeps an object alive until its handle is
// retired, and the mutex guards both the map and the counter.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
    // Start well away from small numbers (window handles, system colour
    // brushes given as COLOR_xxx + 1).
    uintptr_t next = 0x00100000;
};

HandleTable& Table()
{
    static auto* table = new HandleTable;  // outlives every static object that deletes handles
    return *table;
}

// Bumped whenever a handle leaves the table: a thread's remembered lookups
// hold only while it stands still. Handles are never reused, so a
// remembered handle names the same object for as long as it is in the table.
std::atomic<uint64_t> g_retirements{0};

// One remembered lookup. The pointer is weak so that a thread's memory of a handle does not keep a
// deleted object alive; a handle of 0 marks an unused slot, since null is rejected before a slot
// is consulted.
struct RememberedHandle {
    uintptr_t handle = 0;
    uint64_t retirements = 0;
    std::weak_ptr<GdiObject> object;
};

// Set once a thread's remembered handles are gone: objects destroyed at exit
// after them still delete their handles.
thread_local bool t_rememberedGone = false;

// The flag is a plain thread-local bool with no destructor, so it can still be read after this
// array is gone. That is how RememberedSlot knows not to touch the entries.
struct RememberedHandles {
    std::array<RememberedHandle, 16> entries;
    ~RememberedHandles() { t_rememberedGone = true; }
};

// The last handles a thread looked up, by handle: painting goes through the
// same DC, pens and brushes thousands of times a frame. Null at exit.
RememberedHandle* RememberedSlot(uintptr_t handle)
{
    thread_local RememberedHandles remembered;
    if (t_rememberedGone)
        return nullptr;
    // Handles are 4 apart, so dropping two bits sends neighbours to neighbouring slots: 0x00100000
    // goes to slot 0 and 0x00100004 to slot 1. 0x00100040 falls on slot 0 again and replaces what
    // was there.
    return &remembered.entries[(handle >> 2) % remembered.entries.size()];
}

}  // namespace

// Gives the table a reference to the object and returns its new handle, or 0 for a null object.
uintptr_t RegisterObject(std::shared_ptr<GdiObject> object)
{
    if (!object)
        return 0;
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const uintptr_t handle = table.next;
    // The step of 4 belongs together with the shift by two bits in RememberedSlot; with another
    // step, the handles would spread differently over the slots.
    table.next += 4;
    table.objects.emplace(handle, std::move(object));
    return handle;
}

// Tries the thread's remembered slot first, without taking the lock, and falls back to the shared
// table. The caller gets a reference of its own, so the object stays valid even if another thread
// deletes the handle meanwhile.
std::shared_ptr<GdiObject> LookupObject(const void* handle)
{
    if (!handle)
        return nullptr;
    const auto key = reinterpret_cast<uintptr_t>(handle);
    RememberedHandle* slot = RememberedSlot(key);
    // Must be read before the table is searched. If a handle is retired in between, the slot is
    // stored with the older count and the next lookup misses. Read afterwards, the newer count
    // would make a deleted handle look current.
    const uint64_t retirements = g_retirements.load(std::memory_order_acquire);
    // One retirement anywhere changes the count and so outdates the remembered slots of all
    // threads; each is filled again by its next table search.
    if (slot && slot->handle == key && slot->retirements == retirements) {
        if (auto object = slot->object.lock())
            return object;
    }
    std::shared_ptr<GdiObject> found;
    {
        HandleTable& table = Table();
        std::lock_guard lock(table.mutex);
        auto it = table.objects.find(key);
        if (it == table.objects.end())
            return nullptr;
        found = it->second;
    }
    if (slot) {
        slot->handle = key;
        slot->retirements = retirements;
        slot->object = found;
    }
    return found;
}

// Takes a snapshot under the lock, in no particular order. The references keep the objects alive,
// but their handles may be retired as soon as this returns.
std::vector<std::shared_ptr<GdiObject>> LiveObjects(Kind kind)
{
    std::vector<std::shared_ptr<GdiObject>> result;
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    for (const auto& entry : table.objects)
        if (entry.second->kind == kind)
            result.push_back(entry.second);
    return result;
}

// Removes the handle and drops the table's reference; the object itself lives on while others
// refer to it. False means the handle was not in the table, as on a second delete.
bool RetireObject(const void* handle)
{
    // Locals are destroyed in reverse order, so declaring this before the guard makes the object
    // die after the mutex is released. A destructor that came back to the table would otherwise
    // block on a mutex its own thread holds.
    std::shared_ptr<GdiObject> object;  // released outside the lock
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.objects.end())
        return false;
    object = std::move(it->second);
    table.objects.erase(it);
    // Counted after the erase and still under the lock, so a thread that sees the new count and
    // then searches the table no longer finds the handle.
    g_retirements.fetch_add(1, std::memory_order_release);
    return true;
}

// Reduces a COLORREF to its plain RGB value, so that stored colours carry no flag byte.
COLORREF PlainColor(COLORREF c)
{
    // PALETTEINDEX(i) names an entry of the selected palette; with true
    // colour everywhere the default palette's first entries stand for it.
    if ((c & 0xFF000000u) == 0x01000000u) {
        static constexpr COLORREF kSystem[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),
                                                 RGB(128, 128, 0),   RGB(0, 0, 128),   RGB(128, 0, 128),
                                                 RGB(0, 128, 128),   RGB(192, 192, 192), RGB(128, 128, 128),
                                                 RGB(255, 0, 0),     RGB(0, 255, 0),   RGB(255, 255, 0),
                                                 RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255),
                                                 RGB(255, 255, 255)};
        // Only the low four bits choose: 0x01000009 gives entry 9, pure red, and 0x01000011 wraps
        // round to entry 1, dark red.
        return kSystem[c & 0x0F];
    }
    // Other flag bytes are dropped, so a PALETTERGB value such as 0x020000FF becomes 0x000000FF,
    // red.
    return c & 0x00FFFFFFu;
}

namespace {

// Builds a pen without registering it, so that stock pens and the create functions can still
// change it before it gets a handle. A negative width becomes 0.
std::shared_ptr<PenObject> MakePen(DWORD style, int width, COLORREF color)
{
    auto pen = std::make_shared<PenObject>();
    pen->style = style;
    pen->width = std::max(0, width);
    pen->color = PlainColor(color);
    return pen;
}

// Also the starting point for null, hatched and DC brushes, whose makers change the style or set a
// flag before the brush is registered.
std::shared_ptr<BrushObject> MakeSolidBrush(COLORREF color)
{
    auto brush = std::make_shared<BrushObject>();
    brush->style = BS_SOLID;
    brush->color = PlainColor(color);
    return brush;
}

LOGFONTA StockLogFont(LONG height, LONG weight, BYTE charSet, BYTE pitch, const char* face)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = charSet;
    lf.lfPitchAndFamily = pitch;
    // At most LF_FACESIZE - 1 bytes are copied into a zeroed record, so even a face name that is
    // too long stays terminated.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

constexpr int kStockBitmap = 21;  // the 1 x 1 monochrome bitmap of new memory DCs
// Both the bound checked in StockObject and the size of its array; a stock index beyond the last
// one needs this raised too.
constexpr int kStockCount = 22;

// Holds a second reference beside the table's, so a stock object, once made, keeps its identity
// and handle.
struct StockEntry {
    std::shared_ptr<GdiObject> object;
    HGDIOBJ handle = nullptr;
};

// Makes a fresh object for each call; StockObject is what keeps it to one per index. An index
// without a case gives null.
std::shared_ptr<GdiObject> MakeStock(int index)
{
    switch (index) {
    case WHITE_BRUSH: return MakeSolidBrush(RGB(255, 255, 255));
    case LTGRAY_BRUSH: return MakeSolidBrush(RGB(192, 192, 192));
    case GRAY_BRUSH: return MakeSolidBrush(RGB(128, 128, 128));
    case DKGRAY_BRUSH: return MakeSolidBrush(RGB(64, 64, 64));
    case BLACK_BRUSH: return MakeSolidBrush(RGB(0, 0, 0));
    case NULL_BRUSH: {
        auto brush = MakeSolidBrush(0);
        brush->style = BS_NULL;
        return brush;
    }
    // Width 0 is GDI's way of asking for a line one pixel wide whatever the scaling.
    case WHITE_PEN: return MakePen(PS_SOLID, 0, RGB(255, 255, 255));
    case BLACK_PEN: return MakePen(PS_SOLID, 0, RGB(0, 0, 0));
    case NULL_PEN: return MakePen(PS_NULL, 0, 0);
    // The Chinese system's stock fonts: the GUI font is 9-point 宋体; the
    // system font a 16-pixel cell.
    case OEM_FIXED_FONT: return NewFont(StockLogFont(-12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal"));
    // A negative height asks for a character height and a positive one for a cell height. At 96
    // dots per inch, -12 is 9 points: 9 * 96 / 72 = 12.
    case ANSI_FIXED_FONT: return NewFont(StockLogFont(-12, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier"));
    case ANSI_VAR_FONT: return NewFont(StockLogFont(-12, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return NewFont(StockLogFont(16, FW_NORMAL, GB2312_CHARSET, VARIABLE_PITCH | FF_SWISS, "System"));
    case SYSTEM_FIXED_FONT: return NewFont(StockLogFont(16, FW_NORMAL, GB2312_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys"));
    case DEFAULT_GUI_FONT: return NewFont(StockLogFont(-12, FW_NORMAL, GB2312_CHARSET, DEFAULT_PITCH, "宋体"));
    case DEFAULT_PALETTE: {
        auto palette = std::make_shared<PaletteObject>();
        static constexpr BYTE kColours[20][3] = {
            {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        for (const auto& c : kColours)
            palette->entries.push_back({c[0], c[1], c[2], 0});
        return palette;
    }
    // White is only the colour it starts with. SetDCBrushColor stores its colour in the DC and
    // leaves this brush alone, since the same object is shared by all DCs that select it.
    case DC_BRUSH: {
        auto brush = MakeSolidBrush(RGB(255, 255, 255));
        brush->dcColor = true;
        return brush;
    }
    // The pen counterpart, starting black; its colour of the moment is the DC's dcPenColor.
    case DC_PEN: {
        auto pen = MakePen(PS_SOLID, 0, 0);
        pen->dcColor = true;
        return pen;
    }
    case kStockBitmap: return NewBitmap(1, 1, 1);
    default: return nullptr;
    }
}

}  // namespace

// Makes each stock object on first request and returns the same object and handle from then on.
// The handle pointer may be null; otherwise it is written in all cases, with null for an index
// that has no object.
std::shared_ptr<GdiObject> StockObject(int index, HGDIOBJ* handle)
{
    if (index < 0 || index >= kStockCount) {
        if (handle)
            *handle = nullptr;
        return nullptr;
    }
    static std::mutex mutex;
    static std::array<StockEntry, kStockCount> stock;
    // Held while the object is made and registered, so two threads cannot create it twice.
    // RegisterObject takes the table's mutex inside this one, so code holding the table's mutex
    // must not call StockObject, nor may MakeStock lead back here.
    std::lock_guard lock(mutex);
    StockEntry& entry = stock[static_cast<size_t>(index)];
    if (!entry.object) {
        entry.object = MakeStock(index);
        if (entry.object) {
            // Set before registration, so that no thread can find the handle while DeleteObject
            // would still accept it.
            entry.object->permanent = true;
            entry.handle = reinterpret_cast<HGDIOBJ>(RegisterObject(entry.object));
        }
    }
    if (handle)
        *handle = entry.handle;
    return entry.object;
}

// The way to the internal bitmap, whose index GetStockObject refuses.
HGDIOBJ StockBitmapHandle()
{
    HGDIOBJ handle = nullptr;
    StockObject(kStockBitmap, &handle);
    return handle;
}

}  // namespace tidemark::gdi::detail

using namespace tidemark::gdi::detail;

HGDIOBJ GetStockObject(int index)
{
    if (index == kStockBitmap)
        return nullptr;  // internal: not handed out by index
    HGDIOBJ handle = nullptr;
    StockObject(index, &handle);
    return handle;
}

// Retires the handles of pens, brushes, fonts, bitmaps, regions and palettes. DCs, image lists and
// icons share the table but are refused here.
BOOL DeleteObject(HGDIOBJ object)
{
    auto found = LookupObject(object);
    if (!found || found->kind == Kind::Dc || found->kind == Kind::ImageList || found->kind == Kind::Icon)
        return FALSE;
    // Stock objects report success and stay, so callers may delete what GetStockObject or a
    // BS_NULL CreateBrushIndirect gave them without checking where it came from.
    if (found->permanent)
        return TRUE;
    // A DC that still has the object selected keeps it alive until it selects
    // another one; the handle is gone at once.
    return RetireObject(object) ? TRUE : FALSE;
}

// The casts depend on kind matching the object's real class. Image lists, icons and unknown
// handles give 0.
DWORD GetObjectType(HGDIOBJ object)
{
    auto found = LookupObject(object);
    if (!found)
        return 0;
    switch (found->kind) {
    case Kind::Pen: return static_cast<PenObject&>(*found).extended ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Dc: return static_cast<DeviceContext&>(*found).memory ? OBJ_MEMDC : OBJ_DC;
    default: return 0;
    }
}

namespace {

// The size convention shared by all GetObject records: a null buffer asks for the size needed, and
// a short buffer gets only the leading bytes. With a size of 4, a LOGPEN yields just its style and
// the result is 4.
template <class T>
int CopyRecord(const T& record, int size, LPVOID buffer)
{
    if (!buffer)
        return static_cast<int>(sizeof(T));
    if (size <= 0)
        return 0;
    const int n = std::min(size, static_cast<int>(sizeof(T)));
    std::memcpy(buffer, &record, static_cast<size_t>(n));
    return n;
}

// Describes the bitmap as GetObject reports it. Row sizes depend on the kind: a 1-bit bitmap 3
// pixels wide takes 2 bytes a row when device-dependent, but 4 as a DIB.
BITMAP BitmapRecord(const BitmapObject& bitmap)
{
    BITMAP bm{};
    bm.bmWidth = bitmap.image().width();
    bm.bmHeight = bitmap.image().height();
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(bitmap.bitsPixel);
    if (bitmap.dib) {
        bm.bmBitsPixel = bitmap.dib->header.biBitCount;
        // DIB rows are rounded up to 32 bits: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
        // words, so 12 bytes.
        bm.bmWidthBytes = ((bm.bmWidth * bm.bmBitsPixel + 31) / 32) * 4;
        // Points into the bitmap's own memory, not at a copy, so it is good only as long as those
        // bits exist. Device-dependent bitmaps leave it null.
        bm.bmBits = bitmap.dib->bits.get();
    } else {
        // Device-dependent bitmaps have rows rounded to 16 bits.
        bm.bmWidthBytes = ((bm.bmWidth * bm.bmBitsPixel + 15) / 16) * 2;
    }
    return bm;
}

}  // namespace

// Picks the record by the object's kind and returns the number of bytes written. Kinds without a
// record, such as regions and DCs, give 0.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    auto found = LookupObject(object);
    if (!found)
        return 0;
    switch (found->kind) {
    case Kind::Pen: {
        auto& pen = static_cast<PenObject&>(*found);
        if (pen.extended) {
            EXTLOGPEN ext{};
            ext.elpPenStyle = pen.style;
            ext.elpWidth = static_cast<DWORD>(pen.width);
            ext.elpBrushStyle = BS_SOLID;
            ext.elpColor = pen.color;
            ext.elpNumEntries = static_cast<DWORD>(pen.userStyle.size());
            if (!pen.userStyle.empty())
                ext.elpStyleEntry[0] = pen.userStyle[0];
            return CopyRecord(ext, size, buffer);
        }
        LOGPEN lp{};
        lp.lopnStyle = pen.style;
        // LOGPEN keeps its width in the x of a POINT; y is not used.
        lp.lopnWidth = {pen.width, 0};
        lp.lopnColor = pen.color;
        return CopyRecord(lp, size, buffer);
    }
    case Kind::Brush: {
        auto& brush = static_cast<BrushObject&>(*found);
        LOGBRUSH lb{};
        lb.lbStyle = brush.style;
        lb.lbColor = brush.color;
        // One field with two meanings: the hatch number for a hatched brush, otherwise the bitmap
        // handle. CreateBrushIndirect reads it back the same way.
        lb.lbHatch = brush.style == BS_HATCHED ? static_cast<ULONG_PTR>(brush.hatch)
                                               : reinterpret_cast<ULONG_PTR>(brush.patternHandle);
        return CopyRecord(lb, size, buffer);
    }
    case Kind::Font: return CopyRecord(static_cast<FontObject&>(*found).log, size, buffer);
    case Kind::Bitmap: {
        auto& bitmap = static_cast<BitmapObject&>(*found);
        // The full record goes only to a buffer that can hold it. A smaller one, or a size query
        // with a null buffer, gets the BITMAP answer, so the returned count tells the caller which
        // record was filled.
        if (bitmap.dib && buffer && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = BitmapRecord(bitmap);
            ds.dsBmih = bitmap.dib->header;
            std::memcpy(ds.dsBitfields, bitmap.dib->masks, sizeof(ds.dsBitfields));
            return CopyRecord(ds, size, buffer);
        }
        return CopyRecord(BitmapRecord(bitmap), size, buffer);
    }
    case Kind::Palette: {
        // A palette's record is just its entry count, two bytes long; the colours come from
        // GetPaletteEntries.
        const WORD count = static_cast<WORD>(static_cast<PaletteObject&>(*found).entries.size());
        return CopyRecord(count, size, buffer);
    }
    default: return 0;
    }
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    // PS_USERSTYLE needs a dash array, which this function has no parameter for, so it becomes
    // solid like any style out of range.
    if (style < PS_SOLID || style > PS_ALTERNATE || style == PS_USERSTYLE)
        style = PS_SOLID;
    return Register<HPEN>(MakePen(static_cast<DWORD>(style), width, color));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    if (!pen)
        return nullptr;
    // Masking drops the pen type, cap and join bits, leaving a plain line style that CreatePen can
    // check.
    return CreatePen(static_cast<int>(pen->lopnStyle & PS_STYLE_MASK), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles)
{
    if (!brush)
        return nullptr;
    auto pen = MakePen(style, static_cast<int>(width), brush->lbColor);
    pen->extended = true;
    // A null brush makes the pen invisible: only the line style is replaced, the other bits stay.
    // PS_GEOMETRIC | PS_DASH, 0x00010001, becomes 0x00010005.
    if (brush->lbStyle == BS_NULL)
        pen->style = (style & ~static_cast<DWORD>(PS_STYLE_MASK)) | PS_NULL;
    // GDI allows up to 16 dash lengths. They are copied, so the caller's array may go away
    // afterwards.
    if ((style & PS_STYLE_MASK) == PS_USERSTYLE && styles && styleCount > 0 && styleCount <= 16)
        pen->userStyle.assign(styles, styles + styleCount);
    return Register<HPEN>(pen);
}

HBRUSH CreateSolidBrush(COLORREF color) { return Register<HBRUSH>(MakeSolidBrush(color)); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    // An unknown hatch fails, unlike an unknown pen style, which CreatePen turns into a solid
    // line.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto brush = MakeSolidBrush(color);
    brush->style = BS_HATCHED;
    brush->hatch = hatch;
    return Register<HBRUSH>(brush);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    auto source = LookupBitmap(bitmap);
    if (!source || source->image().isNull())
        return nullptr;
    source->PullDib();
    auto brush = std::make_shared<BrushObject>();
    brush->style = BS_PATTERN;
    // Kept only as a number for GetObject to report. The brush paints from its own copy and does
    // not keep the bitmap alive.
    brush->patternHandle = bitmap;
    // A copy: later drawing on the bitmap does not change the brush.
    brush->pattern = source->image().copy().convertToFormat(kSurfaceFormat);
    // The converted copy no longer shows that the source had one bit per pixel, so this is
    // recorded separately.
    brush->monoPattern = source->bitsPixel == 1;
    return Register<HBRUSH>(brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    // Hands out the shared stock brush rather than a new one, so two such calls return the same
    // handle.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return nullptr;
    }
}

COLORREF SetDCBrushColor(HDC hdc, COLORREF color)
{
    // The colour is made plain before it is stored, so GetDCBrushColor may return another value
    // than was set: 0x01000009 reads back as 0x000000FF.
    return ExchangeDcState<COLORREF>(hdc, &DcState::dcBrushColor, PlainColor(color), CLR_INVALID);
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color)
{
    return ExchangeDcState<COLORREF>(hdc, &DcState::dcPenColor, PlainColor(color), CLR_INVALID);
}

COLORREF GetDCBrushColor(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.dcBrushColor : CLR_INVALID;
}

COLORREF GetDCPenColor(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.dcPenColor : CLR_INVALID;
}

// ---------------------------------------------------------------------------
// Palettes

HPALETTE CreatePalette(const LOGPALETTE* lp)
{
    if (!lp || lp->palNumEntries == 0)
        return nullptr;
    auto palette = std::make_shared<PaletteObject>();
    // palPalEntry is declared with a single element; the caller must have allocated as many as
    // palNumEntries says, because that many are read.
    palette->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return Register<HPALETTE>(palette);
}

// Fills a 6 x 6 x 6 colour cube of 216 entries, in steps of 51 from 0 to 255. Blue runs fastest,
// so the index is r * 36 + g * 6 + b: RGB(255, 0, 51) is at 5 * 36 + 0 + 1 = 181.
HPALETTE CreateHalftonePalette(HDC)
{
    auto palette = std::make_shared<PaletteObject>();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette->entries.push_back(
                    {static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0});
    return Register<HPALETTE>(palette);
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    auto dc = LookupDC(hdc);
    auto object = LookupPalette(palette);
    if (!dc || !object)
        return nullptr;
    HGDIOBJ old = dc->s.paletteHandle;
    // The reference keeps the palette usable by the DC after its handle is deleted; the handle is
    // stored beside it so the next call can return it as the previous palette.
    dc->s.palette = object;
    dc->s.paletteHandle = palette;
    return static_cast<HPALETTE>(old);
}

// With true colour no entries need remapping, so a valid DC reports 0 changed.
UINT RealizePalette(HDC hdc) { return LookupDC(hdc) ? 0 : GDI_ERROR; }

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries)
{
    auto object = LookupPalette(palette);
    if (!object)
        return 0;
    const UINT size = static_cast<UINT>(object->entries.size());
    if (!entries)
        return size;
    // Has to come before the subtraction below, which is unsigned and would wrap. With 20 entries,
    // a start of 18 and a count of 10 copy just 2.
    if (start >= size)
        return 0;
    const UINT n = std::min(count, size - start);
    std::copy_n(object->entries.begin() + start, n, entries);
    return n;
}

// Overwrites existing entries and never adds any. DCs that have the palette selected share the
// object, so they see the new colours without selecting it again.
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    auto object = LookupPalette(palette);
    if (!object || !entries)
        return 0;
    const UINT size = static_cast<UINT>(object->entries.size());
    if (start >= size)
        return 0;
    const UINT n = std::min(count, size - start);
    std::copy_n(entries, n, object->entries.begin() + start);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color)
{
    auto object = LookupPalette(palette);
    if (!object || object->entries.empty())
        return CLR_INVALID;
    color = PlainColor(color);
    UINT best = 0;
    int bestDistance = INT32_MAX;
    for (size_t i = 0; i < object->entries.size(); ++i) {
        const auto& e = object->entries[i];
        const int dr = e.peRed - GetRValue(color), dg = e.peGreen - GetGValue(color), db = e.peBlue - GetBValue(color);
        // Squared distance in RGB, at most 3 * 255 * 255 = 195075, which fits an int easily.
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so among equally near entries the lowest index wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return CLR_INVALID;
    // Colour DCs show any RGB value as it is, so only a monochrome one has to choose a nearest
    // colour.
    return dc->Mono() ? MonoColor(PlainColor(color)) : PlainColor(color);
}

// There is no system palette under true colour, and 0 is the answer that says so.
UINT GetSystemPaletteEntries(HDC, UINT, UINT, LPPALETTEENTRY) { return 0; }

// ---------------------------------------------------------------------------
// Regions

namespace {

HRGN NewRegion(QRegion region)
{
    auto object = std::make_shared<RegionObject>();
    object->region = std::move(region);
    return Register<HRGN>(object);
}

// Classifies a region by its number of rectangles, giving the result code that the region
// functions return.
int Complexity(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Accepts corners in either order. QRect's right and bottom are inclusive where GDI's are not,
// hence the - 1: edges 10 and 0 become columns 0 to 9, ten wide. Equal edges give an empty
// rectangle.
QRect RectOf(int left, int top, int right, int bottom)
{
    return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
}

}  // namespace

namespace tidemark::gdi::detail {

// Pixels whose centres lie inside the polygon, as GDI fills polygon regions.
QRegion PolygonRegion(const POINT* points, const INT* counts, int polygons, int fillMode)
{
    // All polygons go into one path, so the fill rule works across them: under the alternate rule,
    // a polygon inside another cuts a hole.
    QPainterPath path;
    path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const POINT* p = points;
    for (int i = 0; i < polygons; ++i) {
        const int n = counts[i];
        // Too few points to draw, but they are still stepped over so that the next polygon starts
        // at its own first point. A negative count moves nothing.
        if (n < 2) {
            p += std::max(n, 0);
            continue;
        }
        QPolygonF polygon;
        for (int k = 0; k < n; ++k)
            polygon << QPointF(p[k].x, p[k].y);
        polygon << QPointF(p[0].x, p[0].y);
        path.addPolygon(polygon);
        p += n;
    }
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return {};
    // The mask covers just the polygons' bounds, which may start at negative coordinates. The
    // painter is shifted by the box's corner, and the corner is added back when the rectangles are
    // built.
    const QRect box = bounds.toAlignedRect();
    QImage mask(box.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
        // The inner block ends the painter before the mask's rows are read.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.translate(-box.topLeft());
        // The aliased fill takes the pixels whose centres lie inside.
        painter.fillPath(path, Qt::white);
    }
    QRegion region;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* line = mask.constScanLine(y);
        // Each run of set pixels in a row becomes a rectangle one pixel high. A row of 0 0 255 255
        // 0 255 gives one 2 wide at column 2 and one 1 wide at column 5.
        int x = 0;
        while (x < mask.width()) {
            while (x < mask.width() && !line[x])
                ++x;
            const int start = x;
            while (x < mask.width() && line[x])
                ++x;
            if (x > start)
                region += QRect(box.left() + start, box.top() + y, x - start, 1);
        }
    }
    return region;
}

QRegion EllipseRegion(const QRect& box)
{
    if (box.isEmpty())
        return {};
    return QRegion(box, QRegion::Ellipse);
}

QRegion RoundRectRegion(const QRect& box, int width, int height)
{
    if (box.isEmpty())
        return {};
    QPainterPath path;
    // GDI passes the full width and height of the corner ellipse, while Qt wants radii, so a width
    // of 20 gives a radius of 10.
    path.addRoundedRect(QRectF(box), width / 2.0, height / 2.0);
    QImage mask(box.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.translate(-box.topLeft());
        painter.fillPath(path, Qt::white);
    }
    QRegion region;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* line = mask.constScanLine(y);
        // A rounded rectangle has no gaps within a row, so the first and last set pixels describe
        // it and one rectangle a row is enough.
        int first = -1, last = -1;
        for (int x = 0; x < mask.width(); ++x) {
            if (line[x]) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0)
            region += QRect(box.left() + first, box.top() + y, last - first + 1, 1);
    }
    return region;
}

}  // namespace tidemark::gdi::detail

HRGN CreateRectRgn(int left, int top, int right, int bottom) { return NewRegion(QRegion(RectOf(left, top, right, bottom))); }

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    // An empty box still yields a valid handle, to an empty region, which can serve as a
    // destination for CombineRgn.
    return NewRegion(EllipseRegion(RectOf(left, top, right, bottom)));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect)
{
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    return NewRegion(RoundRectRegion(RectOf(left, top, right, bottom), width, height));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 2)
        return nullptr;
    // Treated as a set of one polygon, so both polygon functions share the same fill.
    const INT counts[1] = {count};
    return NewRegion(PolygonRegion(points, counts, 1, fillMode));
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode)
{
    if (!points || !counts || polygons <= 0)
        return nullptr;
    return NewRegion(PolygonRegion(points, counts, polygons, fillMode));
}

// The destination must be an existing region; its content is replaced and its handle stays the
// same. The result code describes the new shape.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    auto dst = LookupRegion(destination);
    auto a = LookupRegion(source1);
    if (!dst || !a)
        return ERROR;
    // Handled before the second source is looked up, as that may be null for a copy.
    if (mode == RGN_COPY) {
        dst->region = a->region;
        return Complexity(dst->region);
    }
    auto b = LookupRegion(source2);
    if (!b)
        return ERROR;
    // Worked out apart from the destination, which an unknown mode therefore leaves unchanged. The
    // destination may also be one of the sources.
    QRegion result;
    switch (mode) {
    case RGN_AND: result = a->region.intersected(b->region); break;
    case RGN_OR: result = a->region.united(b->region); break;
    case RGN_XOR: result = a->region.xored(b->region); break;
    case RGN_DIFF: result = a->region.subtracted(b->region); break;
    default: return ERROR;
    }
    dst->region = std::move(result);
    return Complexity(dst->region);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    auto object = LookupRegion(region);
    if (!object)
        return FALSE;
    object->region = QRegion(RectOf(left, top, right, bottom));
    return TRUE;
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    auto object = LookupRegion(region);
    if (!object)
        return ERROR;
    object->region.translate(dx, dy);
    return Complexity(object->region);
}

int GetRgnBox(HRGN region, LPRECT rect)
{
    auto object = LookupRegion(region);
    if (!object || !rect)
        return ERROR;
    const QRect box = object->region.boundingRect();
    // An empty region reports all zeros instead of whatever position its bounds have.
    if (object->region.isEmpty())
        *rect = {0, 0, 0, 0};
    else
        *rect = {box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return Complexity(object->region);
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    auto object = LookupRegion(region);
    // The right and bottom edges lie outside: a region created from 0, 0, 10, 10 contains (9, 9)
    // but not (10, 10).
    return object && object->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect)
{
    auto object = LookupRegion(region);
    if (!object || !rect)
        return FALSE;
    // Any overlap is enough, but touching is not: a rectangle starting at x = 10 misses a region
    // that ends at 10.
    return object->region.intersects(RectOf(rect->left, rect->top, rect->right, rect->bottom)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto ra = LookupRegion(a);
    auto rb = LookupRegion(b);
    if (!ra || !rb)
        return ERROR;
    // Compares the areas covered, so two separate handles with the same shape are equal.
    return ra->region == rb->region ? TRUE : FALSE;
}
