// Image lists and the drag image.

#include "platform/gdi/ImageList.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "platform/gdi/DC.h"
#include "platform/gdi/detail/DeviceContext.h"
#include "platform/gdi/detail/DragImage.h"
#include "platform/window/Wnd.h"

using namespace tidemark::gdi::detail;

namespace {

// Keeps rows of same-sized images behind HIMAGELIST handles, draws them, and runs the process's
// single drag image. The ImageList_ functions turn a handle into an ImageListObject through
// LookupList, then read or change its premultiplied images. Bitmap strips are a cache that
// ImageList_GetImageInfo builds on demand and that changes to the images throw away. The drag
// functions share one state and one private list under g_dragMutex, and tell a listener after each
// change. CImageList forwards to these functions and owns the handle it is attached to, while
// FromHandle lends per-thread wrappers that must let go of their handle before they die.
struct ImageListObject : GdiObject {
    ImageListObject() : GdiObject(Kind::ImageList) {}
    ~ImageListObject() override { ReleaseStrips(); }

    // Size shared by the images; code that walks their pixels relies on it, so changing it means
    // dropping the images.
    int cx = 16;
    int cy = 16;
    // Only the ILC_MASK bit changes behaviour here; the colour depth bits are just carried along
    // to copies.
    UINT flags = ILC_COLOR;
    int grow = 4;
    COLORREF bkColor = CLR_NONE;
    std::vector<QImage> images;  // premultiplied ARGB, cx by cy
    // Image index for each overlay number, -1 when unset. Slot 0 is unused because overlay 0 in a
    // draw style means no overlay.
    std::vector<int> overlays = std::vector<int>(16, -1);
    // Cached strips owned by this object, null until ImageList_GetImageInfo builds them. Code that
    // changes the images or their size must call ReleaseStrips, or callers would be handed
    // outdated pictures.
    HBITMAP stripImage = nullptr;
    HBITMAP stripMask = nullptr;

    bool Masked() const { return flags & ILC_MASK; }
    void ReleaseStrips()
    {
        if (stripImage)
            ::DeleteObject(stripImage);
        if (stripMask)
            ::DeleteObject(stripMask);
        stripImage = stripMask = nullptr;
    }
};

// The kind check is what makes the static cast valid, since handles of other GDI objects go
// through the same lookup. The returned shared pointer keeps the list alive for the length of the
// call.
std::shared_ptr<ImageListObject> LookupList(HIMAGELIST list)
{
    auto object = LookupObject(list);
    if (!object || object->kind != Kind::ImageList)
        return nullptr;
    return std::static_pointer_cast<ImageListObject>(object);
}

// Gives a premultiplied copy of the bitmap's pixels, or a null image for an unknown handle, which
// AddStrip then turns into -1. PullDib runs only while the bitmap's selection count is zero.
QImage BitmapImage(HBITMAP bitmap)
{
    auto object = LookupBitmap(bitmap);
    if (!object)
        return {};
    if (object->selectedCount == 0)
        object->PullDib();
    return object->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Cuts the strip into images; `transparent` says which pixels the mask takes out.
template <class Transparent>
int AddStrip(ImageListObject& list, const QImage& strip, Transparent transparent)
{
    if (strip.isNull() || list.cx <= 0)
        return -1;
    // Whole images only, but at least one. With cx 16, a strip 40 wide gives 2 images and its last
    // 8 columns are dropped; a strip 10 wide gives 1 image whose columns 10 to 15 stay
    // transparent.
    const int count = std::max(1, strip.width() / list.cx);
    const int first = static_cast<int>(list.images.size());
    for (int i = 0; i < count; ++i) {
        QImage image(list.cx, list.cy, QImage::Format_ARGB32_Premultiplied);
        // Starts fully transparent, so rows or columns the strip does not reach are left clear.
        image.fill(0);
        for (int y = 0; y < std::min(list.cy, strip.height()); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(strip.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < list.cx && i * list.cx + x < strip.width(); ++x) {
                // The callback gets the position in the whole strip, not in the single image, so
                // it can index a mask laid out like the strip. Column 3 of image 2 with cx 16 is
                // strip column 35.
                const int sx = i * list.cx + x;
                const QRgb p = src[sx];
                // The callback counts only for masked lists. Without ILC_MASK each copied pixel is
                // forced opaque, whatever alpha the bitmap had.
                if (list.Masked() && transparent(sx, y, p))
                    dst[x] = 0;
                else
                    dst[x] = list.Masked() ? p : (p | 0xFF000000u);
            }
        }
        list.images.push_back(std::move(image));
    }
    // The cached strips no longer cover the images just added, so the next ImageList_GetImageInfo
    // must rebuild them.
    list.ReleaseStrips();
    return first;
}

// Mixes a colour into the visible pixels and keeps their alpha, so the image's outline is
// unchanged.
QImage Tinted(const QImage& image, QRgb color, int percent)
{
    QImage out = image;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (!a)
                continue;
            // Pixels are premultiplied, so the tint is scaled by alpha before mixing, which keeps
            // the result from exceeding alpha. With c 100, t 255, a 128 and 50 percent: t becomes
            // 128, and (5000 + 6400) / 100 gives 114.
            auto mix = [&](int c, int t) { return (c * (100 - percent) + t * a / 255 * percent) / 100; };
            line[x] = qRgba(mix(qRed(line[x]), qRed(color)), mix(qGreen(line[x]), qGreen(color)),
                            mix(qBlue(line[x]), qBlue(color)), a);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Drag image

std::mutex g_dragMutex;
// The current drag, guarded by g_dragMutex; readers outside get a copy from CurrentDragImage.
DragImageState g_drag;
DragImageListener g_dragListener = nullptr;
// Private one-image list that ImageList_GetDragImage hands out. It belongs to the drag: the next
// BeginDrag or EndDrag destroys it.
HIMAGELIST g_dragList = nullptr;

// Call this only after releasing g_dragMutex. The mutex is not recursive, so a listener that asks
// for CurrentDragImage would otherwise block on its own thread.
void DragChanged()
{
    if (g_dragListener)
        g_dragListener();
}

}  // namespace

namespace tidemark::gdi::detail {

DragImageState CurrentDragImage()
{
    std::lock_guard lock(g_dragMutex);
    return g_drag;
}

void SetDragImageListener(DragImageListener listener) { g_dragListener = listener; }

}  // namespace tidemark::gdi::detail

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int grow)
{
    // The upper bound also keeps the per-image pixel buffers to a bounded size. The initial count
    // is ignored: a new list has no images.
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return nullptr;
    auto list = std::make_shared<ImageListObject>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->grow = grow;
    return Register<HIMAGELIST>(list);
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    // Checked first so that a handle of some other kind of object is refused instead of being
    // retired.
    if (!LookupList(list))
        return FALSE;
    return RetireObject(list) ? TRUE : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    auto object = LookupList(list);
    return object ? static_cast<int>(object->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count)
{
    auto object = LookupList(list);
    if (!object || count > 100000)
        return FALSE;
    QImage blank(object->cx, object->cy, QImage::Format_ARGB32_Premultiplied);
    // New slots are fully transparent in a masked list and opaque black in an unmasked one,
    // matching how AddStrip treats alpha.
    blank.fill(object->Masked() ? 0u : 0xFF000000u);
    // Growing appends blank images; shrinking drops images from the end.
    object->images.resize(count, blank);
    object->ReleaseStrips();
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    auto object = LookupList(list);
    if (!object)
        return -1;
    const QImage strip = BitmapImage(image);
    const QImage maskImage = mask ? BitmapImage(mask) : QImage();
    return AddStrip(*object, strip, [&](int x, int y, QRgb p) {
        if (maskImage.isNull())
            return qAlpha(p) == 0;  // a picture with its own transparency
        // Any mask colour but black takes the pixel out. Pixels beyond the mask's edges count as
        // visible, so a mask smaller than the picture hides nothing outside itself.
        return x < maskImage.width() && y < maskImage.height() && (maskImage.pixel(x, y) & 0xFFFFFFu) != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask)
{
    auto object = LookupList(list);
    if (!object)
        return -1;
    const QImage strip = BitmapImage(image);
    // Alpha is stripped from both sides of the comparison, so only the colour decides; pixels that
    // are already fully transparent stay so whatever their colour.
    const QRgb key = ToQRgb(PlainColor(mask)) & 0xFFFFFFu;
    return AddStrip(*object, strip, [&](int, int, QRgb p) { return (p & 0xFFFFFFu) == key || qAlpha(p) == 0; });
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    auto object = LookupList(list);
    auto iconObject = LookupIcon(icon);
    if (!object || !iconObject)
        return -1;
    // Scaled to exactly the list's size, without keeping proportions, because the other functions
    // count on cx by cy images.
    QImage image = iconObject->image.scaled(object->cx, object->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    object->ReleaseStrips();
    // Any negative index appends, not just -1, and the new image's index is returned. An index
    // past the end is an error and adds nothing.
    if (index < 0) {
        object->images.push_back(std::move(image));
        return static_cast<int>(object->images.size()) - 1;
    }
    if (index >= static_cast<int>(object->images.size()))
        return -1;
    object->images[static_cast<size_t>(index)] = std::move(image);
    return index;
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask)
{
    auto object = LookupList(list);
    if (!object || index < 0 || index >= static_cast<int>(object->images.size()))
        return FALSE;
    // Cut the new picture as if it were added, then put it in place.
    auto scratch = std::make_shared<ImageListObject>();
    // The scratch list needs the same size and flags, so that AddStrip cuts the picture and treats
    // alpha as it would for the real list.
    scratch->cx = object->cx;
    scratch->cy = object->cy;
    scratch->flags = object->flags;
    const QImage strip = BitmapImage(image);
    const QImage maskImage = mask ? BitmapImage(mask) : QImage();
    if (AddStrip(*scratch, strip, [&](int x, int y, QRgb) {
            return !maskImage.isNull() && x < maskImage.width() && y < maskImage.height() &&
                   (maskImage.pixel(x, y) & 0xFFFFFFu) != 0;
        }) < 0)
        return FALSE;
    // Only the first image cut from the strip is used; a wider bitmap does not touch the
    // neighbouring entries.
    object->images[static_cast<size_t>(index)] = scratch->images.front();
    object->ReleaseStrips();
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    auto object = LookupList(list);
    if (!object)
        return FALSE;
    if (index == -1) {
        object->images.clear();
    } else {
        if (index < 0 || index >= static_cast<int>(object->images.size()))
            return FALSE;
        // Later images move down by one, so indexes a caller holds for them go stale.
        object->images.erase(object->images.begin() + index);
    }
    object->ReleaseStrips();
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style)
{
    auto object = LookupList(list);
    auto dc = LookupDC(hdc);
    if (!object || !dc || index < 0 || index >= static_cast<int>(object->images.size()))
        return FALSE;
    QImage image = object->images[static_cast<size_t>(index)];
    // A positive dx or dy sets the drawn size from the top left corner; zero or less keeps the
    // full size. Asking for more than the image has pads it with transparent pixels, since
    // QImage::copy fills what lies outside.
    if (dx > 0 || dy > 0)
        image = image.copy(0, 0, dx > 0 ? dx : image.width(), dy > 0 ? dy : image.height());
    QPainter* p = dc->Painter();
    // A DC without a painter counts as success with nothing drawn.
    if (!p)
        return TRUE;
    const QPoint at = dc->ToSurface(x, y);
    // The low byte holds the drawing flags; the overlay number sits above it in bits 8 to 11 and
    // is read separately below.
    const UINT kind = style & 0xFF;
    if (kind & ILD_MASK) {
        // The mask alone: black where the image is, white where it is transparent.
        QImage mask(image.size(), kSurfaceFormat);
        for (int iy = 0; iy < image.height(); ++iy)
            for (int ix = 0; ix < image.width(); ++ix)
                mask.setPixel(ix, iy, qAlpha(image.pixel(ix, iy)) ? 0xFF000000u : 0xFFFFFFFFu);
        p->drawImage(at, mask);
        dc->Touched();
        return TRUE;
    }
    if (kind & (ILD_BLEND25 | ILD_BLEND50)) {
        // Both special foreground values fall back to the system highlight colour, so here
        // CLR_NONE does not switch the blend off.
        const COLORREF tint = foreground == CLR_DEFAULT || foreground == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT)
                                                                                   : foreground;
        // ILD_BLEND50 wins when both blend bits are set.
        image = Tinted(image, ToQRgb(tint), (kind & ILD_BLEND50) ? 50 : 25);
    }
    // ILD_NORMAL shows the list's background colour through the mask unless it is CLR_NONE.
    const COLORREF back = background == CLR_DEFAULT ? object->bkColor : background;
    const bool imageOnly = kind & ILD_IMAGE;
    // The fill goes under the image and so shows only through its transparent pixels. Unmasked
    // lists skip it.
    if (!imageOnly && !(kind & ILD_TRANSPARENT) && back != CLR_NONE && object->Masked())
        p->fillRect(QRect(at, image.size()), dc->Color(back));
    p->drawImage(at, imageOnly ? image.convertToFormat(kSurfaceFormat) : image);
    // Overlay images named by the style's overlay index.
    const int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
    // Style 0x0200 gives overlay 2, which looks up overlays[2].
    if (overlay > 0 && overlay < 16) {
        const int overlayImage = object->overlays[static_cast<size_t>(overlay)];
        // ImageList_SetOverlayImage stores the index unchecked and images may be removed later, so
        // the range is tested at each draw. The overlay is drawn at its full size, untouched by
        // dx, dy or the blend.
        if (overlayImage >= 0 && overlayImage < static_cast<int>(object->images.size()))
            p->drawImage(at, object->images[static_cast<size_t>(overlayImage)]);
    }
    dc->Touched();
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style)
{
    return ImageList_DrawEx(list, index, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT)
{
    auto object = LookupList(list);
    if (!object || index < 0 || index >= static_cast<int>(object->images.size()))
        return nullptr;
    // The hotspot is the middle of the image, for example (8, 8) for 16 by 16. The flags argument
    // has no effect.
    return NewIcon(object->images[static_cast<size_t>(index)], true, {object->cx / 2, object->cy / 2});
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    auto object = LookupList(list);
    if (!object || !cx || !cy)
        return FALSE;
    *cx = object->cx;
    *cy = object->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy)
{
    auto object = LookupList(list);
    if (!object || cx <= 0 || cy <= 0)
        return FALSE;
    object->cx = cx;
    object->cy = cy;
    // The old images have the old size and cannot stay in a list of the new one. The call empties
    // the list even if the size is the same.
    object->images.clear();
    object->ReleaseStrips();
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info)
{
    auto object = LookupList(list);
    if (!object || !info || index < 0 || index >= static_cast<int>(object->images.size()))
        return FALSE;
    // Built once and reused until a change to the list calls ReleaseStrips. The index check above
    // guarantees at least one image, so the strips are never zero wide.
    if (!object->stripImage) {
        const int n = static_cast<int>(object->images.size());
        QImage strip(object->cx * n, object->cy, kSurfaceFormat);
        QImage mask(object->cx * n, object->cy, kSurfaceFormat);
        for (int i = 0; i < n; ++i) {
            const QImage& image = object->images[static_cast<size_t>(i)];
            for (int y = 0; y < object->cy; ++y) {
                for (int x = 0; x < object->cx; ++x) {
                    const QRgb p = image.pixel(x, y);
                    const bool clear = qAlpha(p) == 0;
                    // Strips carry no transparency of their own: clear pixels turn black in the
                    // picture and white in the mask, the others keep their colour and are black in
                    // the mask.
                    strip.setPixel(i * object->cx + x, y, clear ? 0xFF000000u : (p | 0xFF000000u));
                    mask.setPixel(i * object->cx + x, y, clear ? 0xFFFFFFFFu : 0xFF000000u);
                }
            }
        }
        auto stripBitmap = NewBitmapFromImage(strip);
        auto maskBitmap = NewBitmapFromImage(mask);
        maskBitmap->bitsPixel = 1;
        object->stripImage = Register<HBITMAP>(stripBitmap);
        // An unmasked list reports a null mask handle.
        object->stripMask = object->Masked() ? Register<HBITMAP>(maskBitmap) : nullptr;
    }
    // The caller only borrows these handles; they are deleted at the list's next change or at its
    // end.
    info->hbmImage = object->stripImage;
    info->hbmMask = object->stripMask;
    info->Unused1 = info->Unused2 = 0;
    // Image 2 of a list with cx 16 spans x from 32 to 48, the right edge being exclusive.
    info->rcImage = {index * object->cx, 0, (index + 1) * object->cx, object->cy};
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color)
{
    auto object = LookupList(list);
    if (!object)
        return CLR_NONE;
    const COLORREF old = object->bkColor;
    // CLR_NONE is a marker and not a colour, so it is stored as it is for ImageList_DrawEx to
    // compare against. The strips do not depend on this colour and stay valid.
    object->bkColor = color == CLR_NONE ? CLR_NONE : PlainColor(color);
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list)
{
    auto object = LookupList(list);
    return object ? object->bkColor : CLR_NONE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay)
{
    auto object = LookupList(list);
    if (!object || overlay < 1 || overlay > 15)
        return FALSE;
    object->overlays[static_cast<size_t>(overlay)] = image;
    return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST list)
{
    auto object = LookupList(list);
    if (!object)
        return nullptr;
    // The strip handles are deliberately left out: each list deletes its own, and two owners would
    // delete them twice.
    auto copy = std::make_shared<ImageListObject>();
    copy->cx = object->cx;
    copy->cy = object->cy;
    copy->flags = object->flags;
    copy->grow = object->grow;
    copy->bkColor = object->bkColor;
    copy->images = object->images;
    copy->overlays = object->overlays;
    return Register<HIMAGELIST>(copy);
}

HIMAGELIST ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF mask, UINT type, UINT flags)
{
    if (type != IMAGE_BITMAP)
        return nullptr;
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, flags));
    if (!bitmap)
        return nullptr;
    BITMAP bm{};
    ::GetObjectA(bitmap, sizeof(bm), &bm);
    // Without a width the images are taken as square: a 64 by 16 bitmap gives four images of 16 by
    // 16.
    if (cx <= 0)
        cx = bm.bmHeight;
    // A mask colour other than CLR_NONE makes the list masked; AddStrip would ignore the colour
    // otherwise.
    HIMAGELIST list = ImageList_Create(cx, bm.bmHeight, ILC_COLOR32 | (mask != CLR_NONE ? ILC_MASK : 0), 0, grow);
    if (list) {
        if (mask != CLR_NONE)
            ImageList_AddMasked(list, bitmap, mask);
        else
            ImageList_Add(list, bitmap, nullptr);
    }
    ::DeleteObject(bitmap);
    return list;
}

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int dxHotspot, int dyHotspot)
{
    auto object = LookupList(list);
    if (!object || index < 0 || index >= static_cast<int>(object->images.size()))
        return FALSE;
    {
        std::lock_guard lock(g_dragMutex);
        // Replaces a drag still in progress, so no flag or position from it carries over.
        g_drag = DragImageState{};
        g_drag.dragging = true;
        // The state holds its own image, so the source list may change or be destroyed during the
        // drag.
        g_drag.image = object->images[static_cast<size_t>(index)];
        g_drag.hotspot = QPoint(dxHotspot, dyHotspot);
        if (g_dragList)
            ImageList_Destroy(g_dragList);
        g_dragList = ImageList_Create(object->cx, object->cy, object->flags, 1, 0);
        if (auto drag = LookupList(g_dragList))
            drag->images.push_back(g_drag.image);
    }
    DragChanged();
    return TRUE;
}

void ImageList_EndDrag()
{
    {
        std::lock_guard lock(g_dragMutex);
        g_drag = DragImageState{};
        if (g_dragList)
            ImageList_Destroy(g_dragList);
        g_dragList = nullptr;
    }
    DragChanged();
}

BOOL ImageList_DragEnter(HWND lock, int x, int y)
{
    {
        std::lock_guard guard(g_dragMutex);
        if (!g_drag.dragging)
            return FALSE;
        // Entering needs a drag begun earlier; without one the call fails and the listener is not
        // told.
        g_drag.entered = true;
        g_drag.lock = lock;
        g_drag.position = QPoint(x, y);
    }
    DragChanged();
    return TRUE;
}

BOOL ImageList_DragLeave(HWND)
{
    {
        std::lock_guard guard(g_dragMutex);
        // The drag itself goes on, and a later ImageList_DragEnter can bring the image back. The
        // window argument is not compared with the one that entered.
        g_drag.entered = false;
    }
    DragChanged();
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y)
{
    {
        std::lock_guard guard(g_dragMutex);
        if (!g_drag.dragging)
            return FALSE;
        g_drag.position = QPoint(x, y);
    }
    DragChanged();
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show)
{
    {
        std::lock_guard guard(g_dragMutex);
        g_drag.shown = show != FALSE;
    }
    DragChanged();
    return TRUE;
}

HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot)
{
    std::lock_guard guard(g_dragMutex);
    // Without a drag the two output points are left unwritten.
    if (!g_drag.dragging)
        return nullptr;
    if (position)
        *position = {g_drag.position.x(), g_drag.position.y()};
    if (hotspot)
        *hotspot = {g_drag.hotspot.x(), g_drag.hotspot.y()};
    return g_dragList;
}

// ---------------------------------------------------------------------------
// CImageList

IMPLEMENT_DYNCREATE(CImageList, CObject)

namespace {

std::mutex g_listMutex;
std::map<HIMAGELIST, CImageList*>& PermanentLists()
{
    // Allocated once and never freed, so CImageList objects with static lifetime can still detach
    // themselves while the program shuts down.
    static auto* map = new std::map<HIMAGELIST, CImageList*>;
    return *map;
}

struct TempLists {
    std::map<HIMAGELIST, std::unique_ptr<CImageList>> objects;
    // The handles belong to others. Clearing them first makes each wrapper's destructor find
    // nothing to destroy; otherwise a thread's end would take live lists with it.
    ~TempLists()
    {
        for (auto& entry : objects)
            entry.second->m_hImageList = nullptr;
    }
};
thread_local TempLists t_lists;

HBITMAP HandleOf(CBitmap* bitmap) { return bitmap ? static_cast<HBITMAP>(bitmap->m_hObject) : nullptr; }

}  // namespace

// Destroys the attached list; call Detach first to keep it.
CImageList::~CImageList() { DeleteImageList(); }

HIMAGELIST CImageList::GetSafeHandle() const
{
    const CImageList* self = this;
    // The empty asm hides where the pointer came from. Compilers may assume that this is never
    // null and would otherwise drop the test below.
    asm("" : "+r"(self));  // callers ask possibly null objects
    return self ? self->m_hImageList : nullptr;
}

// Returns the object attached to the handle if there is one, else a temporary owned by the calling
// thread. Do not delete a temporary or keep it beyond DeleteTempMap or the thread's end.
CImageList* CImageList::FromHandle(HIMAGELIST hImageList)
{
    if (!hImageList)
        return nullptr;
    {
        std::lock_guard lock(g_listMutex);
        auto it = PermanentLists().find(hImageList);
        if (it != PermanentLists().end())
            return it->second;
    }
    // The purge runs only when a new entry would be added to a map of 1024 or more. It removes
    // only wrappers whose handle no longer resolves, so the map can grow further while the lists
    // live.
    if (t_lists.objects.size() >= 1024 && !t_lists.objects.count(hImageList)) {
        // Lists that are gone take their temporaries with them.
        std::erase_if(t_lists.objects, [](auto& entry) {
            if (LookupObject(entry.first))
                return false;
            entry.second->m_hImageList = nullptr;
            return true;
        });
    }
    auto& slot = t_lists.objects[hImageList];
    if (!slot) {
        slot = std::make_unique<CImageList>();
        slot->m_hImageList = hImageList;
    }
    return slot.get();
}

// Affects the calling thread's temporaries only, and leaves the lists themselves alone.
void CImageList::DeleteTempMap()
{
    for (auto& entry : t_lists.objects)
        entry.second->m_hImageList = nullptr;
    t_lists.objects.clear();
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    // A null handle is refused before the current list is touched, so a Create that fails leaves
    // the object with its old list.
    if (!hImageList)
        return FALSE;
    DeleteImageList();
    m_hImageList = hImageList;
    std::lock_guard lock(g_listMutex);
    PermanentLists()[hImageList] = this;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST list = m_hImageList;
    if (list) {
        std::lock_guard lock(g_listMutex);
        auto it = PermanentLists().find(list);
        // If another object has since attached the same handle, the map entry is that object's and
        // must stay.
        if (it != PermanentLists().end() && it->second == this)
            PermanentLists().erase(it);
    }
    m_hImageList = nullptr;
    return list;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Attach(ImageList_LoadBitmap(nullptr, MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask));
}

BOOL CImageList::Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Attach(ImageList_LoadBitmap(nullptr, lpszBitmapID, cx, nGrow, crMask));
}

BOOL CImageList::Create(CImageList* pImageList)
{
    // The copy is made before Attach drops the present list, so an object can even be created from
    // itself.
    return pImageList ? Attach(ImageList_Duplicate(pImageList->m_hImageList)) : FALSE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    // Detach runs first, so the map no longer names this object when the handle dies.
    return ImageList_Destroy(Detach());
}

int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
BOOL CImageList::SetImageCount(UINT uNewCount) { return ImageList_SetImageCount(m_hImageList, uNewCount); }
COLORREF CImageList::SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
COLORREF CImageList::GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
BOOL CImageList::GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const
{
    return ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
}
int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ImageList_Add(m_hImageList, HandleOf(pbmImage), HandleOf(pbmMask));
}
int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    return ImageList_AddMasked(m_hImageList, HandleOf(pbmImage), crMask);
}
int CImageList::Add(HICON hIcon) { return ImageList_AddIcon(m_hImageList, hIcon); }
BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ImageList_Replace(m_hImageList, nImage, HandleOf(pbmImage), HandleOf(pbmMask));
}
// A negative index appends the icon, as ImageList_ReplaceIcon does.
int CImageList::Replace(int nImage, HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
BOOL CImageList::Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
HICON CImageList::ExtractIcon(int nImage) { return ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }
BOOL CImageList::SetOverlayImage(int nImage, int nOverlay)
{
    return ImageList_SetOverlayImage(m_hImageList, nImage, nOverlay);
}
BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    // A null DC gives FALSE without drawing.
    return pDC && ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle);
}
BOOL CImageList::DrawEx(CDC* pDC, int nImage, POINT pt, SIZE sz, COLORREF clrBk, COLORREF clrFg, UINT nStyle)
{
    return pDC && ImageList_DrawEx(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, sz.cx, sz.cy, clrBk, clrFg, nStyle);
}
BOOL CImageList::BeginDrag(int nImage, CPoint ptHotSpot)
{
    return ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y);
}
void CImageList::EndDrag() { ImageList_EndDrag(); }
BOOL CImageList::DragMove(CPoint pt) { return ImageList_DragMove(pt.x, pt.y); }
BOOL CImageList::DragEnter(CWnd* pWndLock, CPoint point)
{
    return ImageList_DragEnter(pWndLock ? pWndLock->m_hWnd : nullptr, point.x, point.y);
}
BOOL CImageList::DragLeave(CWnd* pWndLock) { return ImageList_DragLeave(pWndLock ? pWndLock->m_hWnd : nullptr); }
BOOL CImageList::DragShowNolock(BOOL bShow) { return ImageList_DragShowNolock(bShow); }
CImageList* CImageList::GetDragImage(LPPOINT lpPoint, LPPOINT lpPointHotSpot)
{
    // Usually a temporary wrapper, or null when no drag is running. The list behind it belongs to
    // the drag, so the caller must not destroy it.
    return FromHandle(ImageList_GetDragImage(lpPoint, lpPointHotSpot));
}
