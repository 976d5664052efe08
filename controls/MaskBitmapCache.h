#pragma once
// Bitmap services of the control library: reading a bitmap file from disk,
// the colour-key blit, and a process-wide strip of small glyphs drawn image
// by image with a colour key (the push buttons draw their glyphs from it).

#include <string>

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"

// Reads a Windows bitmap file into `bitmap` and, when `palette` is given and
// the file has at most 256 colours, a palette of its colour table. False when
// the file cannot be read, is no bitmap, or the bitmap cannot be created; the
// outputs are then left as they were.
bool LoadBitmapFile(CBitmap& bitmap, const std::string& path, CPalette* palette = nullptr);

// Copies the source rectangle to (x, y) leaving the pixels of `key` out;
// a target size of -1 means the source size.
void DrawTransparent(HDC target, int x, int y, int sourceWidth, int sourceHeight, HDC source, int sourceX, int sourceY,
                     COLORREF key, int targetWidth = -1, int targetHeight = -1);

class CMaskBitmapCache {
public:
    // What a drawing bracket selected, to be put back by EndDraw.
    struct DrawState {
        HBITMAP mask = nullptr;
        HGDIOBJ oldGlyph = nullptr;
        HGDIOBJ oldMask = nullptr;
        bool ready = false;
    };

    CMaskBitmapCache();
    ~CMaskBitmapCache();
    CMaskBitmapCache(const CMaskBitmapCache&) = delete;
    CMaskBitmapCache& operator=(const CMaskBitmapCache&) = delete;

    bool LoadStrip(UINT resourceId, HINSTANCE module = nullptr);
    // Takes ownership of an already made strip (tests, pictures made at run time).
    void SetStrip(HBITMAP strip);
    bool MapSysColors();
    void SetImageSize(int width, int height);
    void SetColourKey(COLORREF key) { m_key = key; }

    bool PrepareDraw(DrawState& state);
    bool DrawImage(HDC dc, int x, int y, int index);
    void EndDraw(DrawState& state);

    bool HasStrip() const { return m_strip != nullptr; }
    int ImageCount() const { return m_count; }
    int ImageWidth() const { return m_width; }
    int ImageHeight() const { return m_height; }

private:
    void ReleaseStrip();
    void CountImages();

    int m_width = 16;
    int m_height = 15;
    HBITMAP m_strip = nullptr;
    HINSTANCE m_module = nullptr;
    int m_count = 0;
    COLORREF m_key = static_cast<COLORREF>(-1);
    HDC m_scratch = nullptr;
    HBITMAP m_scratchBitmap = nullptr;
    HGDIOBJ m_scratchOld = nullptr;
};

// The strip the push buttons draw their glyphs from (9 x 9 images, magenta key).
CMaskBitmapCache& GlyphStrip();
constexpr UINT kGlyphStripId = 16129;

// Loads the buttons' strip when it is not loaded yet; false when it cannot be.
bool EnsureGlyphStrip();
// Draws glyph `index` of the buttons' strip at the rectangle's top-left corner.
void DrawGlyph(HDC dc, int index, const RECT& rect);
