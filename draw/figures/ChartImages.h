#pragma once
// Pictures drawn into charts: picture files with a transparent key colour
// from a program-wide cache of decoded images, the face folders and their
// numbered pictures, and the layer colours of the moving cost distribution.
// User-interface thread only.

#include <array>
#include <cstdint>

#include "draw/base/PublicData.h"
#include "core/FolderTable.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CBitmap;
class CDC;

// A decoded picture of the cache: a device bitmap and its size.
struct CachedImage {
    CBitmap* bitmap = nullptr;
    int width = 0;
    int height = 0;
};

// The picture of the file, decoded on first use and kept; nullptr (and
// nothing cached) when the file cannot be read or is no picture.
const CachedImage* LoadCachedImage(const char* file);
// How many files the cache has decoded so far.
int CachedImageDecodes();

// Draws the picture with the key colour left out: mode 1 with its top-left
// corner at (x, y), any other mode a little left of centred on x. Returns
// the drawn height, 0 when the file cannot be used.
int DrawBitmapTransparent(const char* file, CDC* dc, int x, int y, COLORREF key, int mode);

// "<face folder n>images\<file>".
CString GetFaceImagePath(int n, const char* file);
// A picture file copied 1:1 at (x, y), or with mode low word 1 stretched by
// the high word of mode and centred on x. Face set 1 and up takes the file
// from that face's images. 1 when drawn.
int DrawBitmapFile(CDC* dc, int x, int y, const char* file, int faceSet, int mode);
// DrawBitmapFile of "<number>.bmp".
int DrawNumberedBitmap(CDC* dc, int x, int y, int number, int faceSet, int mode);

// The eleven layer colours of the moving cost distribution and the colour
// item they are made from (its pen style and width apply to every layer).
constexpr int COST_LAYER_COLORS = 11;
struct CostLayerEntry {
    uint8_t layer = 0;
    COLORREF color = 0;
};
struct CostLayerTable {
    CColorItem base;
    std::array<CostLayerEntry, COST_LAYER_COLORS> entries{};
};
CostLayerTable& GetCostLayerTable();
// Recolours the table from the base item the chart option word chooses.
void InitCostLayerColors();
// Recolours one entry from the base colour by the rule of the current mode.
void SetCostLayerColor(CostLayerEntry* entry, int red, int green, int blue);
// The table as the colour items the cost painting takes.
std::array<CColorItem, COST_LAYER_COLORS> CostLayerColorItems();
