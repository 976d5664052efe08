/*
 * Loads bitmap files, draws pictures with one colour left out, and draws numbered images cut from
 * a strip. A cache holds the strip; PrepareDraw selects it into a DC shared by the caches,
 * DrawImage copies from there, and EndDraw must follow to free what PrepareDraw made. As that DC
 * holds one strip at a time, draws of two caches must not overlap. DrawGlyph does the whole
 * sequence on a single shared cache that EnsureGlyphStrip fills on first use.
 */
#include "controls/MaskBitmapCache.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/ResourceHandle.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

constexpr std::uint16_t kBitmapType = 0x4D42;  // "BM"
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBitFields = 3;

// Joins bytes lowest first, as bitmap files store them, with no alignment needed: 0x42, 0x4D gives
// 0x4D42.
std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The two DCs every cache shares: the strip is selected into the glyph DC
// while drawing, the monochrome mask into the other.
struct SharedDCs {
    HDC glyph = nullptr;
    HDC mask = nullptr;
};

// The handles are filled by the first cache constructor and not released by the destructor, as
// other caches draw through them.
SharedDCs& Shared()
{
    static SharedDCs dcs;
    return dcs;
}

}  // namespace

// On false both bitmap and palette are unchanged. On true the old bitmap is replaced; the palette
// is replaced only if one was asked for and could be made.
bool LoadBitmapFile(CBitmap& bitmap, const std::string& path, CPalette* palette)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::array<std::uint8_t, kFileHeaderSize> header{};
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size()) || ReadU16(header.data()) != kBitmapType)
        return false;
    const std::vector<std::uint8_t> rest{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The colour table is taken to start right after a 40-byte info header.
    if (rest.size() < kInfoHeaderSize)
        return false;

    BITMAPINFOHEADER info{};
    std::memcpy(&info, rest.data(), std::min(sizeof info, kInfoHeaderSize));
    const std::uint16_t bitCount = ReadU16(rest.data() + 14);
    const std::uint32_t compression = ReadU32(rest.data() + 16);
    const std::uint32_t coloursUsed = ReadU32(rest.data() + 32);
    // 2^bitCount for 16 bits and more is far above 256: no palette then.
    const std::uint64_t colours = coloursUsed ? coloursUsed : (std::uint64_t{1} << std::min<std::uint16_t>(bitCount, 32));
    // An 8-bit file with coloursUsed 0 has 256 entries, so its bits start at 40 + 1024 = 1064
    // within rest; a 16-bit one with kBitFields and no colours has three masks, giving 52.
    const std::uint64_t tableEntries =
        bitCount <= 8 ? colours : std::uint64_t{coloursUsed} + (compression == kBitFields ? 3 : 0);
    // Computed in 64 bits, so a huge coloursUsed cannot wrap around and pass the size check.
    const std::uint64_t bitsOffset = kInfoHeaderSize + tableEntries * 4;
    if (bitsOffset > rest.size())
        return false;

    CPalette made;
    if (palette && colours <= 256 && bitsOffset >= kInfoHeaderSize + colours * 4) {
        std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
        auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = static_cast<WORD>(colours);
        for (std::size_t i = 0; i < colours; ++i) {
            const std::uint8_t* entry = rest.data() + kInfoHeaderSize + i * 4;
            // The file stores blue, green, red; a palette entry starts with red.
            logical->palPalEntry[i] = PALETTEENTRY{entry[2], entry[1], entry[0], 0};
        }
        made.CreatePalette(logical);
    }

    HDC screen = ::GetDC(nullptr);
    HPALETTE oldPalette = nullptr;
    // The palette has to be realized before CreateDIBitmap, which matches colours against the one
    // in the DC.
    if (made.GetSafeHandle()) {
        oldPalette = ::SelectPalette(screen, static_cast<HPALETTE>(made.GetSafeHandle()), FALSE);
        ::RealizePalette(screen);
    }
    HBITMAP created = ::CreateDIBitmap(screen, &info, CBM_INIT, rest.data() + bitsOffset,
                                       reinterpret_cast<const BITMAPINFO*>(rest.data()), DIB_RGB_COLORS);
    if (oldPalette)
        ::SelectPalette(screen, oldPalette, FALSE);
    ::ReleaseDC(nullptr, screen);
    // A bitmap the system could not make is a failure, not an empty success.
    if (!created)
        return false;
    bitmap.DeleteObject();
    bitmap.Attach(created);
    if (palette && made.GetSafeHandle()) {
        palette->DeleteObject();
        palette->Attach(made.Detach());
    }
    return true;
}

// A target size of -1 means the source size; any other size of zero or less draws nothing. Scaling
// comes before the mask is made, so mask and picture match pixel for pixel. Both are private
// copies, so the source picture is not changed.
void DrawTransparent(HDC target, int x, int y, int sourceWidth, int sourceHeight, HDC source, int sourceX, int sourceY,
                     COLORREF key, int targetWidth, int targetHeight)
{
    if (targetWidth == -1)
        targetWidth = sourceWidth;
    if (targetHeight == -1)
        targetHeight = sourceHeight;
    if (targetWidth <= 0 || targetHeight <= 0)
        return;
    HDC colourDC = ::CreateCompatibleDC(target);
    HDC maskDC = ::CreateCompatibleDC(target);
    HBITMAP colour = ::CreateCompatibleBitmap(target, targetWidth, targetHeight);
    HBITMAP mask = ::CreateBitmap(targetWidth, targetHeight, 1, 1, nullptr);
    HGDIOBJ oldColour = ::SelectObject(colourDC, colour);
    HGDIOBJ oldMask = ::SelectObject(maskDC, mask);

    if (targetWidth == sourceWidth && targetHeight == sourceHeight)
        ::BitBlt(colourDC, 0, 0, targetWidth, targetHeight, source, sourceX, sourceY, SRCCOPY);
    else
        ::StretchBlt(colourDC, 0, 0, targetWidth, targetHeight, source, sourceX, sourceY, sourceWidth, sourceHeight,
                     SRCCOPY);
    // Key pixels become 1 in the mask, the others 0.
    ::SetBkColor(colourDC, key);
    ::BitBlt(maskDC, 0, 0, targetWidth, targetHeight, colourDC, 0, 0, SRCCOPY);
    // Key pixels of the copy turn black.
    ::SetBkColor(colourDC, RGB(0, 0, 0));
    ::SetTextColor(colourDC, RGB(255, 255, 255));
    ::BitBlt(colourDC, 0, 0, targetWidth, targetHeight, maskDC, 0, 0, SRCAND);
    // Clear the opaque pixels of the target, then paint the copy into them.
    const COLORREF oldBk = ::SetBkColor(target, RGB(255, 255, 255));
    // The AND keeps the target where the mask is 1 (white) and clears it where it is 0; the OR
    // then adds black to the kept pixels, which changes nothing, and the picture to the cleared
    // ones.
    const COLORREF oldText = ::SetTextColor(target, RGB(0, 0, 0));
    ::BitBlt(target, x, y, targetWidth, targetHeight, maskDC, 0, 0, SRCAND);
    ::BitBlt(target, x, y, targetWidth, targetHeight, colourDC, 0, 0, SRCPAINT);
    ::SetBkColor(target, oldBk);
    ::SetTextColor(target, oldText);

    ::SelectObject(colourDC, oldColour);
    ::SelectObject(maskDC, oldMask);
    ::DeleteObject(colour);
    ::DeleteObject(mask);
    ::DeleteDC(colourDC);
    ::DeleteDC(maskDC);
}

CMaskBitmapCache::CMaskBitmapCache()
{
    SharedDCs& dcs = Shared();
    if (!dcs.glyph)
        dcs.glyph = ::CreateCompatibleDC(nullptr);
    if (!dcs.mask)
        dcs.mask = ::CreateCompatibleDC(nullptr);
    if (!dcs.glyph || !dcs.mask)
        AfxThrowResourceException();
}

CMaskBitmapCache::~CMaskBitmapCache() { ReleaseStrip(); }

void CMaskBitmapCache::ReleaseStrip()
{
    if (m_strip)
        ::DeleteObject(m_strip);
    m_strip = nullptr;
    m_count = 0;
}

void CMaskBitmapCache::CountImages()
{
    BITMAP info{};
    // A remainder is dropped: 100 pixels at width 9 give 11 images. The width test also keeps zero
    // out of the division.
    m_count = (m_strip && m_width > 0 && ::GetObjectA(m_strip, sizeof info, &info)) ? info.bmWidth / m_width : 0;
}

void CMaskBitmapCache::SetImageSize(int width, int height)
{
    m_width = width;
    m_height = height;
    // Size and strip may be set in either order, as each call recounts.
    CountImages();
}

bool CMaskBitmapCache::LoadStrip(UINT resourceId, HINSTANCE module)
{
    // The old strip is gone even if the load fails.
    ReleaseStrip();
    m_module = module ? module : AfxGetResourceHandle();
    m_strip = static_cast<HBITMAP>(::LoadImageA(m_module, MAKEINTRESOURCEA(resourceId), IMAGE_BITMAP, 0, 0,
                                                LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS));
    if (!m_strip)
        return false;
    CountImages();
    return true;
}

// Takes over the bitmap: ReleaseStrip deletes it later. Null leaves the cache empty.
void CMaskBitmapCache::SetStrip(HBITMAP strip)
{
    ReleaseStrip();
    m_strip = strip;
    CountImages();
}

// Swaps four fixed colours for the current system ones, for example RGB(192, 192, 192) for the
// button face, in a copy that replaces the strip. Call it outside PrepareDraw and EndDraw, because
// a bitmap can be selected into only one DC at a time. On failure the strip is unchanged.
bool CMaskBitmapCache::MapSysColors()
{
    BITMAP info{};
    if (!m_strip || !::GetObjectA(m_strip, sizeof info, &info))
        return false;
    struct Mapping {
        COLORREF fixed;
        int system;
    };
    constexpr std::array<Mapping, 4> kMappings{{{RGB(0, 0, 0), COLOR_BTNTEXT},
                                                {RGB(128, 128, 128), COLOR_BTNSHADOW},
                                                {RGB(192, 192, 192), COLOR_BTNFACE},
                                                {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT}}};
    HDC screen = ::GetDC(nullptr);
    HBITMAP mapped = ::CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
    ::ReleaseDC(nullptr, screen);
    if (!mapped)
        return false;
    HDC from = ::CreateCompatibleDC(nullptr);
    HDC to = ::CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = ::SelectObject(from, m_strip);
    HGDIOBJ oldTo = ::SelectObject(to, mapped);
    ::BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) {
            const COLORREF pixel = ::GetPixel(to, x, y);
            // Each pixel is looked up once, so a colour just written is not mapped again.
            const auto hit = std::ranges::find(kMappings, pixel, &Mapping::fixed);
            if (hit != kMappings.end() && ::GetSysColor(hit->system) != pixel)
                ::SetPixel(to, x, y, ::GetSysColor(hit->system));
        }
    ::SelectObject(from, oldFrom);
    ::SelectObject(to, oldTo);
    ::DeleteDC(from);
    ::DeleteDC(to);
    ::DeleteObject(m_strip);
    m_strip = mapped;
    return true;
}

bool CMaskBitmapCache::PrepareDraw(DrawState& state)
{
    SharedDCs& dcs = Shared();
    state = DrawState{};
    if (!m_strip)
        return false;
    state.oldGlyph = ::SelectObject(dcs.glyph, m_strip);
    state.mask = ::CreateBitmap(m_width + 2, m_height + 2, 1, 1, nullptr);
    state.oldMask = state.mask ? ::SelectObject(dcs.mask, state.mask) : nullptr;
    if (!state.oldGlyph || !state.mask || !state.oldMask) {
        // EndDraw tests each handle, so it can undo a half-finished start.
        EndDraw(state);
        return false;
    }
    // A key of -1 means none; the scratch copy is needed only for transparent drawing.
    if (m_key != static_cast<COLORREF>(-1)) {
        HDC screen = ::GetDC(nullptr);
        m_scratch = ::CreateCompatibleDC(screen);
        m_scratchBitmap = ::CreateCompatibleBitmap(screen, m_width + 2, m_height + 2);
        ::ReleaseDC(nullptr, screen);
        m_scratchOld = ::SelectObject(m_scratch, m_scratchBitmap);
    }
    state.ready = true;
    return true;
}

// Valid between PrepareDraw and EndDraw, when the glyph DC holds the strip: index 3 at width 9
// copies from x = 27.
bool CMaskBitmapCache::DrawImage(HDC dc, int x, int y, int index)
{
    if (index < 0 || index >= m_count)
        return false;
    HDC glyph = Shared().glyph;
    if (m_key != static_cast<COLORREF>(-1) && m_scratch) {
        ::BitBlt(m_scratch, 0, 0, m_width, m_height, glyph, index * m_width, 0, SRCCOPY);
        DrawTransparent(dc, x, y, m_width, m_height, m_scratch, 0, 0, m_key);
    } else {
        ::BitBlt(dc, x, y, m_width, m_height, glyph, index * m_width, 0, SRCCOPY);
    }
    return true;
}

void CMaskBitmapCache::EndDraw(DrawState& state)
{
    SharedDCs& dcs = Shared();
    // Old objects go back first, since a bitmap still selected into a DC cannot be deleted.
    if (state.oldGlyph)
        ::SelectObject(dcs.glyph, state.oldGlyph);
    if (state.oldMask)
        ::SelectObject(dcs.mask, state.oldMask);
    if (state.mask)
        ::DeleteObject(state.mask);
    if (m_scratch) {
        ::SelectObject(m_scratch, m_scratchOld);
        ::DeleteDC(m_scratch);
    }
    if (m_scratchBitmap)
        ::DeleteObject(m_scratchBitmap);
    m_scratch = nullptr;
    m_scratchBitmap = nullptr;
    m_scratchOld = nullptr;
    state = DrawState{};
}

CMaskBitmapCache& GlyphStrip()
{
    static CMaskBitmapCache strip;
    return strip;
}

bool EnsureGlyphStrip()
{
    CMaskBitmapCache& strip = GlyphStrip();
    // A failed load leaves no strip, so the next call tries again.
    if (strip.HasStrip())
        return true;
    strip.SetImageSize(9, 9);
    if (!strip.LoadStrip(kGlyphStripId))
        return false;
    strip.SetColourKey(RGB(255, 0, 255));
    // The magenta key is not among the mapped colours, so it survives; if mapping fails, the strip
    // keeps the colours it was loaded with.
    strip.MapSysColors();
    return true;
}

void DrawGlyph(HDC dc, int index, const RECT& rect)
{
    if (!EnsureGlyphStrip())
        return;
    CMaskBitmapCache& strip = GlyphStrip();
    CMaskBitmapCache::DrawState state;
    if (!strip.PrepareDraw(state))
        return;
    // Only the rectangle's top left corner counts. An index out of range draws nothing, and
    // EndDraw still runs.
    strip.DrawImage(dc, rect.left, rect.top, index);
    strip.EndDraw(state);
}
