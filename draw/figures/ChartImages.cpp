// Picture files in charts and the cost distribution's layer colours.
#include "draw/figures/ChartImages.h"

#include <map>
#include <memory>
#include <string>

#include "core/FolderTable.h"
#include "draw/figures/CostDistribution.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Gdiplus.h"

namespace {

// Loads picture files once, keeps them as GDI bitmaps and draws them, and derives the colours of
// the cost distribution's layers. The drawing functions all get their picture from
// LoadCachedImage, whose cache lives as long as the program and drops no entry. The layer colours
// sit in one shared table: InitCostLayerColors fills it from the base colour and the current
// options, and CostLayerColorItems reads it, so the first must run again after either changes.
struct ImageCache {
    std::map<std::string, std::unique_ptr<CBitmap>> bitmaps;
    std::map<std::string, CachedImage> images;
    int decodes = 0;
};

ImageCache& Cache()
{
    static ImageCache cache;
    return cache;
}

// Channels wrap as bytes do.
COLORREF Wrapped(int r, int g, int b) { return RGB(r & 0xFF, g & 0xFF, b & 0xFF); }

}  // namespace

// Returns a pointer into the cache, which stays valid because map entries do not move and none is
// removed. A file that fails to load is not remembered, so the next call tries it again; one that
// loaded is not read again, even if it changes on disk.
const CachedImage* LoadCachedImage(const char* file)
{
    if (!file || !*file)
        return nullptr;
    ImageCache& cache = Cache();
    const std::string path(file);
    if (const auto found = cache.images.find(path); found != cache.images.end())
        return &found->second;
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromFile(file));
    if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok || decoded->GetWidth() == 0)
        return nullptr;
    HBITMAP handle = nullptr;
    // Transparent parts of the picture are blended onto black here, as a plain GDI bitmap is
    // wanted.
    if (decoded->GetHBITMAP(Gdiplus::Color(0, 0, 0), &handle) != Gdiplus::Ok || !handle)
        return nullptr;
    auto bitmap = std::make_unique<CBitmap>();
    // GetHBITMAP hands over a handle the caller must delete; attaching it makes the CBitmap its
    // owner.
    bitmap->Attach(handle);
    ++cache.decodes;
    // The raw pointer is taken before the bitmap is moved into the map that owns it; the move
    // leaves the object at the same address.
    CachedImage image{bitmap.get(), static_cast<int>(decoded->GetWidth()), static_cast<int>(decoded->GetHeight())};
    cache.bitmaps[path] = std::move(bitmap);
    return &(cache.images[path] = image);
}

int CachedImageDecodes() { return Cache().decodes; }

namespace {

// Copies the cached picture to the target rectangle, the key colour left out.
bool BlitImage(CDC* dc, const CachedImage& image, int x, int y, int width, COLORREF key)
{
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return false;
    CBitmap* old = memory.SelectObject(image.bitmap);
    const BOOL done =
        dc->TransparentBlt(x, y, width, image.height, &memory, 0, 0, image.width, image.height, key);
    // A bitmap can be selected into only one device context at a time, so the cached one must be
    // released for the next drawing.
    memory.SelectObject(old);
    return done != FALSE;
}

}  // namespace

int DrawBitmapTransparent(const char* file, CDC* dc, int x, int y, COLORREF key, int mode)
{
    if (!dc)
        return 0;
    const CachedImage* image = LoadCachedImage(file);
    if (!image)
        return 0;
    const int w = image->width;
    // Mode 1 takes x as the left edge. Otherwise the picture is centred on x and moved left by a
    // sixth of its width less one pixel: x 100 and width 20 give 87.
    const int left = mode == 1 ? x : static_cast<int>(x - w / 2 - w * 0.16666667 + 1);
    return BlitImage(dc, *image, left, y, w, key) ? image->height : 0;
}

CString GetFaceImagePath(int n, const char* file)
{
    CString path;
    // The format puts no separator before "images", so the face folder has to end with one.
    path.Format("%simages\\%s", GetFaceFolder(n).GetString(), file ? file : "");
    return path;
}

int DrawBitmapFile(CDC* dc, int x, int y, const char* file, int faceSet, int mode)
{
    if (!dc || !file)
        return 0;
    // Only a face set of 1 or more looks the name up in a face folder; otherwise file is used as
    // the path itself.
    const CString path = faceSet >= 1 ? GetFaceImagePath(faceSet, file) : CString(file);
    const CachedImage* image = LoadCachedImage(path.GetString());
    if (!image)
        return 0;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return 0;
    CBitmap* old = memory.SelectObject(image->bitmap);
    // The high word of mode is the extra width. The unsigned cast keeps the shift from spreading
    // the sign bit.
    const int extra = static_cast<int>(static_cast<uint32_t>(mode) >> 16);
    if ((mode & 0xFFFF) == 1) {
        // The widened picture stays centred on x: for x 100, width 40 and extra 10 it starts at 75
        // and is 50 wide.
        dc->StretchBlt(x - extra / 2 - image->width / 2, y, image->width + extra, image->height, &memory, 0, 0,
                       image->width, image->height, SRCCOPY);
    } else {
        dc->BitBlt(x, y, image->width, image->height, &memory, 0, 0, SRCCOPY);
    }
    memory.SelectObject(old);
    return 1;
}

int DrawNumberedBitmap(CDC* dc, int x, int y, int number, int faceSet, int mode)
{
    CString name;
    name.Format("%i.bmp", number);
    return DrawBitmapFile(dc, x, y, name.GetString(), faceSet, mode);
}

CostLayerTable& GetCostLayerTable()
{
    static CostLayerTable table = [] {
        CostLayerTable t;
        // Each entry carries its own index, because SetCostLayerColor gets only the entry and
        // derives the colour from it.
        for (int k = 0; k < COST_LAYER_COLORS; ++k)
            t.entries[static_cast<size_t>(k)].layer = static_cast<uint8_t>(k);
        return t;
    }();
    return table;
}

// The options are tried in a fixed order and the first one set decides; with none set the entry
// keeps its colour.
void SetCostLayerColor(CostLayerEntry* entry, int r, int g, int b)
{
    if (!entry)
        return;
    CPublicData* data = GetPublicData();
    const int k = entry->layer;
    if (data->TestOption(COST_LIST_A)) {
        // Green climbs by 28 a layer from layer 1, so layer 3 gets 56 and layer 10 gets 252.
        entry->color = k == 0 ? Wrapped(r, 255, 0) : Wrapped(r, 28 * (k - 1), b);
    } else if (data->TestOption(COST_LIST_B)) {
        // Green rises as blue falls: layer 3 gets 84 and 171. Layer 10 is set apart, since 28 * 10
        // would pass 255 and wrap.
        entry->color = k == 10 ? Wrapped(r, 255, 0) : Wrapped(r, 28 * k, 255 - 28 * k);
    } else if (data->TestOption(COST_FIFTHS)) {
        if (k == 10) {
            if (const CColorItem* background = data->GetColorItem(4))
                entry->color = background->m_crColor;
        } else {
            // A dark base can wrap round to a bright channel: 100 at layer 5 gives -25, which
            // becomes 231.
            entry->color = Wrapped(r - 25 * k, g - 25 * k, b - 25 * k);
        }
    }
}

void InitCostLayerColors()
{
    CPublicData* data = GetPublicData();
    // The options are tested in the same order as in SetCostLayerColor, so the base colour and the
    // ramp belong together. If the colour item is missing, the previous base stays.
    const int baseId = data->TestOption(COST_LIST_A) ? 81 : data->TestOption(COST_LIST_B) ? 82 : 80;
    CostLayerTable& table = GetCostLayerTable();
    if (const CColorItem* base = data->GetColorItem(baseId)) {
        table.base.m_crColor = base->m_crColor;
        table.base.m_nPenStyle = base->m_nPenStyle;
        table.base.m_nPenWidth = base->m_nPenWidth;
    }
    const COLORREF c = table.base.m_crColor;
    for (CostLayerEntry& entry : table.entries)
        SetCostLayerColor(&entry, GetRValue(c), GetGValue(c), GetBValue(c));
}

std::array<CColorItem, COST_LAYER_COLORS> CostLayerColorItems()
{
    const CostLayerTable& table = GetCostLayerTable();
    std::array<CColorItem, COST_LAYER_COLORS> items;
    for (size_t k = 0; k < items.size(); ++k) {
        // Pen style and width come from the base, and only the colour differs by layer. The result
        // is a copy, so later changes to the table do not reach it.
        items[k] = table.base;
        items[k].m_crColor = table.entries[k].color;
    }
    return items;
}
