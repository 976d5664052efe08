/*
 * Wraps GDI handles in C++ objects. The creation methods get a handle from the global function and
 * pass it to Attach, which deletes a handle held before and records the object as owner in a
 * process-wide map guarded by a mutex. Detach removes that record and gives the handle up;
 * DeleteObject, and through it the destructor, detaches before deleting. FromHandle goes from
 * handle to object: it returns the recorded owner, or else a temporary wrapper kept per thread,
 * which must have its handle cleared before it is destroyed. The other methods mostly forward the
 * held handle.
 */
#include "platform/gdi/GdiObject.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace {

// Objects that own a handle, for FromHandle (any thread).
std::mutex g_permanentMutex;
// Callers hold g_permanentMutex for as long as they use the map or an iterator into it.
std::map<HGDIOBJ, CGdiObject*>& Permanent()
{
    // Allocated once and never freed, so objects with static lifetime can still unregister while
    // the program shuts down.
    static auto* map = new std::map<HGDIOBJ, CGdiObject*>;
    return *map;
}

// Temporary objects of this thread, until DeleteTempMap.
struct TempMap {
    std::map<HGDIOBJ, std::unique_ptr<CGdiObject>> objects;
    // Runs at thread exit. The body comes before the destruction of the map, so each wrapper's
    // destructor finds a null handle and neither unregisters nor deletes.
    ~TempMap()
    {
        for (auto& entry : objects)
            entry.second->m_hObject = nullptr;  // temporaries never delete their handles
    }
};
thread_local TempMap t_temp;

// The wrapper's class follows the handle's real type, which makes the static_cast in the derived
// FromHandle methods valid. An unrecognised type gets a plain CGdiObject. The handle itself is set
// by FromHandle.
std::unique_ptr<CGdiObject> NewWrapper(HGDIOBJ handle)
{
    switch (::GetObjectType(handle)) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return std::make_unique<CPen>();
    case OBJ_BRUSH: return std::make_unique<CBrush>();
    case OBJ_FONT: return std::make_unique<CFont>();
    case OBJ_BITMAP: return std::make_unique<CBitmap>();
    case OBJ_REGION: return std::make_unique<CRgn>();
    case OBJ_PAL: return std::make_unique<CPalette>();
    default: return std::make_unique<CGdiObject>();
    }
}

// A handle has one recorded owner: attaching it to a second object replaces the first in the map.
void Register(CGdiObject* object)
{
    std::lock_guard lock(g_permanentMutex);
    Permanent()[object->m_hObject] = object;
}

void Unregister(CGdiObject* object)
{
    std::lock_guard lock(g_permanentMutex);
    auto it = Permanent().find(object->m_hObject);
    // The entry may by now belong to another object attached to the same handle; that one stays
    // findable.
    if (it != Permanent().end() && it->second == object)
        Permanent().erase(it);
}

// Handles that are gone take their temporaries with them once the map grows.
void PruneTemporaries()
{
    // Below this size no scan is made. From 4096 entries on, each new temporary triggers one, and
    // wrappers of handles that still exist survive it, so this is no upper limit.
    constexpr size_t kPruneAt = 4096;
    if (t_temp.objects.size() < kPruneAt)
        return;
    // A type of 0 means the handle no longer exists. Its wrapper is destroyed here, so a pointer
    // obtained earlier from FromHandle ends with it.
    std::erase_if(t_temp.objects, [](auto& entry) {
        if (::GetObjectType(entry.first) != 0)
            return false;
        entry.second->m_hObject = nullptr;
        return true;
    });
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

HGDIOBJ CGdiObject::GetSafeHandle() const
{
    const CGdiObject* self = this;
    // The compiler may assume that this is never null and drop the test below. The empty asm
    // claims to modify self, so its value has to be checked at run time.
    asm("" : "+r"(self));  // callers ask possibly null objects
    return self ? self->m_hObject : nullptr;
}

// Looks for an owner first, so a handle attached after a temporary was made for it yields the
// owner from then on. Asking again on the same thread otherwise returns the same temporary. The
// caller never deletes the result.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    if (!hObject)
        return nullptr;
    {
        // The lock covers the lookup only; the owner must outlive the caller's use of the pointer.
        std::lock_guard lock(g_permanentMutex);
        auto it = Permanent().find(hObject);
        if (it != Permanent().end())
            return it->second;
    }
    auto it = t_temp.objects.find(hObject);
    if (it != t_temp.objects.end())
        return it->second.get();
    // Done before the new wrapper is inserted, and only when one is needed, so repeated lookups of
    // known handles cost no scan.
    PruneTemporaries();
    auto wrapper = NewWrapper(hObject);
    wrapper->m_hObject = hObject;
    // Taken before the move, which leaves wrapper empty.
    CGdiObject* result = wrapper.get();
    t_temp.objects.emplace(hObject, std::move(wrapper));
    return result;
}

// Ends every temporary pointer FromHandle gave out on this thread; other threads keep theirs.
// Handles are cleared first so that the wrappers' destructors do not delete them.
void CGdiObject::DeleteTempMap()
{
    for (auto& entry : t_temp.objects)
        entry.second->m_hObject = nullptr;
    t_temp.objects.clear();
}

// Takes ownership of the handle. A null one, as from a failed creation, returns FALSE and leaves
// the object as it was, so a failed Create on an object in use keeps its old handle.
BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject)
        return FALSE;
    // The old handle leaves the map here, while m_hObject still names it; Register below needs the
    // new value.
    if (m_hObject)
        DeleteObject();
    m_hObject = hObject;
    Register(this);
    return TRUE;
}

// Hands ownership to the caller, who must delete the handle. Unregister looks it up through
// m_hObject, so the field is cleared only afterwards.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = m_hObject;
    if (handle)
        Unregister(this);
    m_hObject = nullptr;
    return handle;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach runs first, so the map no longer lists the handle when it is destroyed and FromHandle
    // cannot return this object for it.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }

UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }

// A stock handle is attached like a created one: this object becomes its recorded owner and passes
// it to ::DeleteObject in the end.
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

// ---------------------------------------------------------------------------

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }

CPen::CPen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount, const DWORD* lpStyle)
{
    CreatePen(nPenStyle, nWidth, pLogBrush, nStyleCount, lpStyle);
}

// The cast is unchecked: the handle must be that of a pen. The same holds for FromHandle in the
// other derived classes.
CPen* CPen::FromHandle(HPEN hPen) { return static_cast<CPen*>(CGdiObject::FromHandle(hPen)); }

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount, const DWORD* lpStyle)
{
    return Attach(::ExtCreatePen(static_cast<DWORD>(nPenStyle), static_cast<DWORD>(nWidth), pLogBrush,
                                 static_cast<DWORD>(nStyleCount), lpStyle));
}

BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
int CPen::GetLogPen(LOGPEN* pLogPen) { return ::GetObjectA(m_hObject, sizeof(LOGPEN), pLogPen); }
int CPen::GetExtLogPen(EXTLOGPEN* pLogPen) { return ::GetObjectA(m_hObject, sizeof(EXTLOGPEN), pLogPen); }

CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
CBrush::CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
CBrush::CBrush(CBitmap* pBitmap) { CreatePatternBrush(pBitmap); }
CBrush* CBrush::FromHandle(HBRUSH hBrush) { return static_cast<CBrush*>(CGdiObject::FromHandle(hBrush)); }
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    return pBitmap ? Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->m_hObject))) : FALSE;
}
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
int CBrush::GetLogBrush(LOGBRUSH* pLogBrush) { return ::GetObjectA(m_hObject, sizeof(LOGBRUSH), pLogBrush); }

CFont* CFont::FromHandle(HFONT hFont) { return static_cast<CFont*>(CGdiObject::FromHandle(hFont)); }
BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename)
{
    return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                                nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

// nPointSize is in tenths of a point, 90 being 9 points. It travels in lfHeight, which
// CreatePointFontIndirect converts.
BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC)
{
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = nPointSize;
    if (lpszFaceName) {
        size_t n = strnlen(lpszFaceName, LF_FACESIZE - 1);
        // Looks at the first byte left out: if it continues a character, the cut moves back to
        // that character's start. With three-byte characters and a limit of 31, the cut goes back
        // to 30 and keeps ten whole ones. The zeroed lf supplies the terminator.
        while (n > 0 && (static_cast<unsigned char>(lpszFaceName[n]) & 0xC0) == 0x80)
            --n;  // whole UTF-8 characters only
        std::memcpy(lf.lfFaceName, lpszFaceName, n);
    }
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC)
{
    if (!lpLogFont)
        return FALSE;
    // Resolution and mapping come from the attribute DC. Without one the screen's DC is borrowed,
    // and only a borrowed DC is released below.
    HDC hdc = pDC ? pDC->m_hAttribDC : nullptr;
    HDC screen = hdc ? nullptr : ::GetDC(nullptr);
    const HDC measure = hdc ? hdc : screen;
    // lfHeight is in tenths of a point: convert to device pixels, then to the DC's logical units.
    LOGFONT lf = *lpLogFont;
    // 720 is 72 points per inch times ten. For 12 points at 96 dots per inch, 96 * 120 / 720 gives
    // 16 pixels.
    POINT pt{0, ::MulDiv(::GetDeviceCaps(measure, LOGPIXELSY), lf.lfHeight, 720)};
    POINT origin{0, 0};
    ::DPtoLP(measure, &pt, 1);
    ::DPtoLP(measure, &origin, 1);
    // Subtracting the converted origin removes any offset of the mapping and leaves a pure length;
    // abs covers an upward y axis. The negative sign asks for character height rather than cell
    // height, so 16 units become -16.
    lf.lfHeight = -std::abs(pt.y - origin.y);
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* pLogFont) { return ::GetObjectA(m_hObject, sizeof(LOGFONT), pLogFont); }

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) { return static_cast<CBitmap*>(CGdiObject::FromHandle(hBitmap)); }
BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) { return Attach(::LoadBitmapA(nullptr, lpszResourceName)); }
BOOL CBitmap::LoadBitmap(UINT nIDResource) { return Attach(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(nIDResource))); }
BOOL CBitmap::LoadOEMBitmap(UINT nIDBitmap) { return Attach(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(nIDBitmap))); }

// The flags, colour map and map size are ignored; the mapping is always the one LR_LOADMAP3DCOLORS
// selects.
BOOL CBitmap::LoadMappedBitmap(UINT nIDBitmap, UINT, void*, int)
{
    return Attach(static_cast<HBITMAP>(
        ::LoadImageA(nullptr, MAKEINTRESOURCEA(nIDBitmap), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS)));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
{
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return pDC ? Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight)) : FALSE;
}
BOOL CBitmap::CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return CreateCompatibleBitmap(pDC, nWidth, nHeight);
}
int CBitmap::GetBitmap(BITMAP* pBitMap) { return ::GetObjectA(m_hObject, sizeof(BITMAP), pBitMap); }
DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits)
{
    return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), dwCount, lpBits));
}
DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const
{
    return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(dwCount), lpBits));
}
SIZE CBitmap::SetBitmapDimension(int nWidth, int nHeight)
{
    // Stays 0 by 0 if the call writes nothing back.
    SIZE previous{0, 0};
    ::SetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), nWidth, nHeight, &previous);
    return previous;
}
SIZE CBitmap::GetBitmapDimension() const
{
    SIZE size{0, 0};
    ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &size);
    return size;
}

CRgn* CRgn::FromHandle(HRGN hRgn) { return static_cast<CRgn*>(CGdiObject::FromHandle(hRgn)); }
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT lpRect) { return Attach(::CreateEllipticRgnIndirect(lpRect)); }
BOOL CRgn::CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode)
{
    return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
}
BOOL CRgn::CreatePolyPolygonRgn(const POINT* lpPoints, const INT* lpPolyCounts, int nCount, int nPolyFillMode)
{
    return Attach(::CreatePolyPolygonRgn(lpPoints, lpPolyCounts, nCount, nPolyFillMode));
}
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3)
{
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(static_cast<HRGN>(m_hObject), x1, y1, x2, y2); }
void CRgn::SetRectRgn(LPCRECT lpRect)
{
    if (lpRect)
        SetRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
// Writes into the region this object already holds and attaches nothing, so a region must have
// been created first, even an empty one.
int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode)
{
    return ::CombineRgn(static_cast<HRGN>(m_hObject), pRgn1 ? static_cast<HRGN>(pRgn1->m_hObject) : nullptr,
                        pRgn2 ? static_cast<HRGN>(pRgn2->m_hObject) : nullptr, nCombineMode);
}
// RGN_COPY reads only the first source, hence the null second one.
int CRgn::CopyRgn(const CRgn* pRgnSrc) { return CombineRgn(pRgnSrc, nullptr, RGN_COPY); }
BOOL CRgn::EqualRgn(const CRgn* pRgn) const
{
    return pRgn ? ::EqualRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pRgn->m_hObject)) : FALSE;
}
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), x, y); }
int CRgn::OffsetRgn(POINT point) { return OffsetRgn(point.x, point.y); }
int CRgn::GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), lpRect); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
BOOL CRgn::PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }
BOOL CRgn::RectInRegion(LPCRECT lpRect) const { return ::RectInRegion(static_cast<HRGN>(m_hObject), lpRect); }

CPalette* CPalette::FromHandle(HPALETTE hPalette)
{
    return static_cast<CPalette*>(CGdiObject::FromHandle(hPalette));
}
BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }
BOOL CPalette::CreateHalftonePalette(CDC* pDC)
{
    return Attach(::CreateHalftonePalette(pDC ? pDC->m_hDC : nullptr));
}
int CPalette::GetEntryCount()
{
    // For a palette GetObjectA yields a WORD entry count; 0 remains if it writes nothing.
    WORD count = 0;
    ::GetObjectA(m_hObject, sizeof(count), &count);
    return count;
}
UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const
{
    return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries, lpPaletteColors);
}
UINT CPalette::SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors)
{
    return ::SetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries, lpPaletteColors);
}
UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const
{
    return ::GetNearestPaletteIndex(static_cast<HPALETTE>(m_hObject), crColor);
}
