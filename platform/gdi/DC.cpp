/*
 * Wraps a GDI device context handle in a C++ object and forwards drawing, state, text and printing
 * calls to the global GDI functions. Two handles are kept: output goes to m_hDC, while queries
 * such as GetTextColor or GetTextExtent ask m_hAttribDC; Attach sets both to the same DC. Attached
 * wrappers sit in a process-wide map under a mutex, and FromHandle falls back to per-thread
 * temporary wrappers, which do not own their DC. A wrapper that still holds m_hDC when destroyed
 * deletes that DC, so temporaries are cleared first and the window classes detach and release
 * theirs in their own destructors.
 */
#include "platform/gdi/DC.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/window/Wnd.h"

// CDC can be created from its runtime class; the three window DCs have constructors that take a
// CWnd, so they get type information alone.
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

// Guards the map returned by Permanent(), which all threads share. It is not recursive, so code
// that holds it must not call Attach, Detach or FromHandle.
std::mutex g_permanentMutex;
std::map<HDC, CDC*>& Permanent()
{
    // Allocated once and never freed, so a wrapper with static lifetime can still look up its
    // entry while the program shuts down.
    static auto* map = new std::map<HDC, CDC*>;
    return *map;
}

// Wrappers that FromHandle made for handles without an attached CDC. The map owns the CDC objects
// but not the DCs behind them.
struct TempMap {
    std::map<HDC, std::unique_ptr<CDC>> objects;
    // Runs at thread exit. The handles are cleared before the map destroys the wrappers, because
    // ~CDC would otherwise call DeleteDC on DCs that belong to someone else.
    ~TempMap()
    {
        for (auto& entry : objects)
            entry.second->m_hDC = entry.second->m_hAttribDC = nullptr;
    }
};
thread_local TempMap t_temp;

// The POINT or SIZE a GDI call writes through its last argument.
template <class Out, class Call, class... Args>
Out Answer(Call call, HDC hdc, Args... args)
{
    // Zeroed first, so a call that fails without writing yields (0, 0). SetViewportOrg(5, 7)
    // becomes SetViewportOrgEx(hdc, 5, 7, &out), and out receives the previous origin.
    Out out{};
    call(hdc, args..., &out);
    return out;
}

// The handle of a wrapper the caller may pass as null.
template <class Handle, class Object>
Handle HandleOf(Object* object)
{
    return object ? static_cast<Handle>(object->m_hObject) : nullptr;
}

void Forget(CDC* dc)
{
    std::lock_guard lock(g_permanentMutex);
    auto it = Permanent().find(dc->m_hDC);
    // The entry goes only if it still names this wrapper. A second CDC that attaches the same
    // handle takes the entry over, and detaching the first must leave that in place.
    if (it != Permanent().end() && it->second == dc)
        Permanent().erase(it);
}

}  // namespace

// Detach runs first, so the map entry is gone before the handle dies and its value can be reused.
// A wrapper that does not own its DC must have m_hDC cleared before it gets here.
CDC::~CDC()
{
    if (m_hDC)
        ::DeleteDC(Detach());
}

HDC CDC::GetSafeHdc() const
{
    const CDC* self = this;
    // The empty asm hides where self came from, so the compiler keeps the null test below instead
    // of folding it away.
    asm("" : "+r"(self));  // callers ask possibly null objects
    return self ? self->m_hDC : nullptr;
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// Looks for an attached wrapper first, then for this thread's temporary, and creates a temporary
// last. The caller must not delete the result, nor keep a temporary past DeleteTempMap or the end
// of the thread.
CDC* CDC::FromHandle(HDC hDC)
{
    if (!hDC)
        return nullptr;
    {
        std::lock_guard lock(g_permanentMutex);
        auto it = Permanent().find(hDC);
        if (it != Permanent().end())
            return it->second;
    }
    auto it = t_temp.objects.find(hDC);
    if (it != t_temp.objects.end())
        return it->second.get();
    // Pruning starts once the map holds 1024 wrappers. Those of live DCs stay, so the map can grow
    // past that size, and then each new handle scans it again.
    if (t_temp.objects.size() >= 1024) {
        // DCs that are gone take their temporaries with them.
        std::erase_if(t_temp.objects, [](auto& entry) {
            if (::GetObjectType(entry.first) != 0)
                return false;
            entry.second->m_hDC = entry.second->m_hAttribDC = nullptr;
            return true;
        });
    }
    auto dc = std::make_unique<CDC>();
    // Set directly rather than through Attach, which would enter the temporary in the permanent
    // map.
    dc->m_hDC = dc->m_hAttribDC = hDC;
    CDC* result = dc.get();
    t_temp.objects.emplace(hDC, std::move(dc));
    return result;
}

// Invalidates the temporary pointers FromHandle gave this thread; attached wrappers and those of
// other threads are not touched. The handles are cleared first for the same reason as in ~TempMap.
void CDC::DeleteTempMap()
{
    for (auto& entry : t_temp.objects)
        entry.second->m_hDC = entry.second->m_hAttribDC = nullptr;
    t_temp.objects.clear();
}

// Takes ownership: a DC already held is deleted, not just dropped. A null handle is refused before
// that, so a failed create call leaves the wrapper with its old DC.
BOOL CDC::Attach(HDC hDC)
{
    if (!hDC)
        return FALSE;
    if (m_hDC)
        ::DeleteDC(Detach());
    m_hDC = m_hAttribDC = hDC;
    // Locked this late because Detach above takes the same mutex through Forget; locking earlier
    // would deadlock.
    std::lock_guard lock(g_permanentMutex);
    Permanent()[hDC] = this;
    return TRUE;
}

// Gives up ownership: the caller must now delete or release the DC. Forget has to come before the
// handles are cleared, since it looks the entry up by m_hDC. An empty wrapper returns null.
HDC CDC::Detach()
{
    HDC hDC = m_hDC;
    if (hDC)
        Forget(this);
    m_hDC = m_hAttribDC = nullptr;
    return hDC;
}

// Each of these four changes one handle and leaves the permanent map alone, so that queries and
// output can use different DCs. The destructor deletes m_hDC but not the attribute DC.
void CDC::SetAttribDC(HDC hDC) { m_hAttribDC = hDC; }
void CDC::SetOutputDC(HDC hDC) { m_hDC = hDC; }
void CDC::ReleaseAttribDC() { m_hAttribDC = nullptr; }
void CDC::ReleaseOutputDC() { m_hDC = nullptr; }

// The new DC exists before Attach deletes the old one. CreateIC and CreateCompatibleDC work the
// same way.
BOOL CDC::CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init)
{
    return Attach(::CreateDCA(driver, device, output, init));
}
BOOL CDC::CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init)
{
    return Attach(::CreateICA(driver, device, output, init));
}
// A null pDC asks for a memory DC compatible with the screen. Passing this wrapper itself works,
// since its DC is replaced after the new one has been made.
BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }
// The wrapper is empty afterwards whatever GDI answers, so a second call returns FALSE.
BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

int CDC::SaveDC() { return ::SaveDC(m_hDC); }
// nSavedDC is a value SaveDC returned, or a negative count back from the latest state: -1 undoes
// the last SaveDC.
BOOL CDC::RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }

// ---------------------------------------------------------------------------
// Drawing objects

namespace {

// The object that was selected, as its own type. A handle deleted while
// still selected is no object of any type any more: its wrapper is a bare
// CGdiObject, which is not handed out as a pen (or brush, ...).
template <class T>
T* Selected(HGDIOBJ old)
{
    return dynamic_cast<T*>(CGdiObject::FromHandle(old));
}

// A null object selects nothing and returns null. Otherwise the result wraps the previously
// selected object, which the caller should select back before deleting its own.
template <class T>
T* SelectTyped(HDC hdc, T* object)
{
    return object ? Selected<T>(::SelectObject(hdc, object->m_hObject)) : nullptr;
}

template <class T, class Handle>
T* Current(HDC hdc, UINT type)
{
    // The caller must pass the type that belongs to Handle, as the cast is not checked.
    return T::FromHandle(static_cast<Handle>(::GetCurrentObject(hdc, type)));
}

}  // namespace

CPen* CDC::SelectObject(CPen* pPen) { return SelectTyped(m_hDC, pPen); }
CBrush* CDC::SelectObject(CBrush* pBrush) { return SelectTyped(m_hDC, pBrush); }
CFont* CDC::SelectObject(CFont* pFont) { return SelectTyped(m_hDC, pFont); }
CBitmap* CDC::SelectObject(CBitmap* pBitmap) { return SelectTyped(m_hDC, pBitmap); }
// For regions SelectObject returns a complexity code inside the pointer, not an old object:
// SIMPLEREGION comes back as 2. Hence the int result, and ERROR for null.
int CDC::SelectObject(CRgn* pRgn)
{
    return pRgn ? static_cast<int>(reinterpret_cast<intptr_t>(::SelectObject(m_hDC, pRgn->m_hObject))) : ERROR;
}
CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    return pObject ? CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject)) : nullptr;
}
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
CGdiObject* CDC::SelectStockObject(int nIndex)
{
    HGDIOBJ stock = ::GetStockObject(nIndex);
    return stock ? CGdiObject::FromHandle(::SelectObject(m_hDC, stock)) : nullptr;
}
CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground)
{
    if (!pPalette)
        return nullptr;
    return CPalette::FromHandle(::SelectPalette(m_hDC, static_cast<HPALETTE>(pPalette->m_hObject), bForceBackground));
}
UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }
CPen* CDC::GetCurrentPen() const { return Current<CPen, HPEN>(m_hDC, OBJ_PEN); }
CBrush* CDC::GetCurrentBrush() const { return Current<CBrush, HBRUSH>(m_hDC, OBJ_BRUSH); }
CFont* CDC::GetCurrentFont() const { return Current<CFont, HFONT>(m_hDC, OBJ_FONT); }
CBitmap* CDC::GetCurrentBitmap() const { return Current<CBitmap, HBITMAP>(m_hDC, OBJ_BITMAP); }
CPalette* CDC::GetCurrentPalette() const { return Current<CPalette, HPALETTE>(m_hDC, OBJ_PAL); }

// Shared by all callers, created at first use and kept for the life of the process, so callers
// must not delete it.
CBrush* CDC::GetHalftoneBrush()
{
    static CBrush* brush = [] {
        WORD pattern[8];
        // Rows alternate between 0x5555 and 0xAAAA, which gives a checkerboard of single pixels.
        // Both bytes of a row are equal, so it does not matter which of them holds the 8 pixels.
        for (int i = 0; i < 8; ++i)
            pattern[i] = static_cast<WORD>(0x5555 << (i & 1));
        HBITMAP bitmap = ::CreateBitmap(8, 8, 1, 1, pattern);
        auto* b = new CBrush;
        b->Attach(::CreatePatternBrush(bitmap));
        ::DeleteObject(bitmap);
        return b;
    }();
    return brush;
}

// ---------------------------------------------------------------------------
// Colours and modes

COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
// Setters in this section write to m_hDC and getters read m_hAttribDC, except GetBrushOrg, which
// reads m_hDC. A value set here is therefore read back as long as both handles are the same DC.
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }
int CDC::SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
int CDC::GetPolyFillMode() const { return ::GetPolyFillMode(m_hAttribDC); }
int CDC::SetPolyFillMode(int nPolyFillMode) { return ::SetPolyFillMode(m_hDC, nPolyFillMode); }
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hAttribDC); }
int CDC::SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hAttribDC); }
UINT CDC::SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
int CDC::GetTextCharacterExtra() const { return ::GetTextCharacterExtra(m_hAttribDC); }
int CDC::SetTextCharacterExtra(int nCharExtra) { return ::SetTextCharacterExtra(m_hDC, nCharExtra); }
CPoint CDC::GetBrushOrg() const { return Answer<POINT>(::GetBrushOrgEx, m_hDC); }
CPoint CDC::SetBrushOrg(int x, int y) { return Answer<POINT>(::SetBrushOrgEx, m_hDC, x, y); }
CPoint CDC::SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }
int CDC::GetArcDirection() const { return ::GetArcDirection(m_hAttribDC); }
int CDC::SetArcDirection(int nArcDirection) { return ::SetArcDirection(m_hDC, nArcDirection); }
COLORREF CDC::GetNearestColor(COLORREF crColor) const { return ::GetNearestColor(m_hAttribDC, crColor); }
COLORREF CDC::SetDCBrushColor(COLORREF crColor) { return ::SetDCBrushColor(m_hDC, crColor); }
COLORREF CDC::SetDCPenColor(COLORREF crColor) { return ::SetDCPenColor(m_hDC, crColor); }

// ---------------------------------------------------------------------------
// Coordinates

int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
// The extents set further down take effect in MM_ISOTROPIC and MM_ANISOTROPIC, and GDI ignores
// them in the fixed modes, so the mode has to be set before them.
int CDC::SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
CPoint CDC::GetViewportOrg() const { return Answer<POINT>(::GetViewportOrgEx, m_hAttribDC); }
CPoint CDC::SetViewportOrg(int x, int y) { return Answer<POINT>(::SetViewportOrgEx, m_hDC, x, y); }
CPoint CDC::SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    return Answer<POINT>(::OffsetViewportOrgEx, m_hDC, nWidth, nHeight);
}
CSize CDC::GetViewportExt() const { return Answer<SIZE>(::GetViewportExtEx, m_hAttribDC); }
CSize CDC::SetViewportExt(int cx, int cy) { return Answer<SIZE>(::SetViewportExtEx, m_hDC, cx, cy); }
CSize CDC::SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
// Multiplies, then divides, per axis: an x extent of 100 with xNum 3 and xDenom 2 becomes 150. The
// result is the extent before the change.
CSize CDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    return Answer<SIZE>(::ScaleViewportExtEx, m_hDC, xNum, xDenom, yNum, yDenom);
}
CPoint CDC::GetWindowOrg() const { return Answer<POINT>(::GetWindowOrgEx, m_hAttribDC); }
CPoint CDC::SetWindowOrg(int x, int y) { return Answer<POINT>(::SetWindowOrgEx, m_hDC, x, y); }
CPoint CDC::SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
CPoint CDC::OffsetWindowOrg(int nWidth, int nHeight)
{
    return Answer<POINT>(::OffsetWindowOrgEx, m_hDC, nWidth, nHeight);
}
CSize CDC::GetWindowExt() const { return Answer<SIZE>(::GetWindowExtEx, m_hAttribDC); }
CSize CDC::SetWindowExt(int cx, int cy) { return Answer<SIZE>(::SetWindowExtEx, m_hDC, cx, cy); }
CSize CDC::SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
CSize CDC::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    return Answer<SIZE>(::ScaleWindowExtEx, m_hDC, xNum, xDenom, yNum, yDenom);
}

void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const { ::DPtoLP(m_hAttribDC, lpPoints, nCount); }
// A RECT is read as two POINTs, (left, top) and (right, bottom). The corners are not reordered
// afterwards, so top may exceed bottom when the map mode flips the y axis.
void CDC::DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const { ::LPtoDP(m_hAttribDC, lpPoints, nCount); }
void CDC::LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2); }

namespace {

// Sizes convert as the distance between two converted points, kept positive
// on the axes where the size was.
template <class Convert>
void ConvertSize(Convert convert, HDC hdc, LPSIZE lpSize)
{
    if (!lpSize)
        return;
    // Converting the origin as well cancels the window and viewport origins: if 0 maps to 30 and
    // 10 maps to 50, the size is 20.
    POINT p[2] = {{0, 0}, {lpSize->cx, lpSize->cy}};
    convert(hdc, p, 2);
    lpSize->cx = std::abs(p[1].x - p[0].x) * (lpSize->cx < 0 ? -1 : 1);
    lpSize->cy = std::abs(p[1].y - p[0].y) * (lpSize->cy < 0 ? -1 : 1);
}

}  // namespace

void CDC::DPtoLP(LPSIZE lpSize) const { ConvertSize(::DPtoLP, m_hAttribDC, lpSize); }
void CDC::LPtoDP(LPSIZE lpSize) const { ConvertSize(::LPtoDP, m_hAttribDC, lpSize); }

// HIMETRIC: 0.01 mm.
void CDC::DPtoHIMETRIC(LPSIZE lpSize) const
{
    if (!lpSize)
        return;
    // An inch is 2540 units, so at 96 pixels per inch 48 pixels give 1270. MulDiv keeps a 64-bit
    // product and rounds to nearest.
    lpSize->cx = ::MulDiv(lpSize->cx, 2540, GetDeviceCaps(LOGPIXELSX));
    lpSize->cy = ::MulDiv(lpSize->cy, 2540, GetDeviceCaps(LOGPIXELSY));
}

// Inverse of DPtoHIMETRIC up to rounding: at 96 per inch, 100 units are 3.78 and become 4 pixels,
// which convert back to 106 units.
void CDC::HIMETRICtoDP(LPSIZE lpSize) const
{
    if (!lpSize)
        return;
    lpSize->cx = ::MulDiv(lpSize->cx, GetDeviceCaps(LOGPIXELSX), 2540);
    lpSize->cy = ::MulDiv(lpSize->cy, GetDeviceCaps(LOGPIXELSY), 2540);
}

// Goes by way of device units, because LPtoDP knows the map mode and DPtoHIMETRIC the resolution.
// Both steps ignore a null size.
void CDC::LPtoHIMETRIC(LPSIZE lpSize) const
{
    LPtoDP(lpSize);
    DPtoHIMETRIC(lpSize);
}

void CDC::HIMETRICtoLP(LPSIZE lpSize) const
{
    // Pixels come first here, since DPtoLP expects device units as its input.
    HIMETRICtoDP(lpSize);
    DPtoLP(lpSize);
}

// ---------------------------------------------------------------------------
// Clipping

int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
// Clipping belongs to the output DC, so these queries use m_hDC rather than m_hAttribDC.
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::PtVisible(POINT point) const { return PtVisible(point.x, point.y); }
BOOL CDC::RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }
// GDI copies the region, so the caller still owns pRgn. A null pRgn becomes a null handle, which
// removes the clip region.
int CDC::SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, HandleOf<HRGN>(pRgn)); }
// Null makes sense with RGN_COPY, where it removes the clip region; the other modes need a region
// to combine.
int CDC::SelectClipRgn(CRgn* pRgn, int nMode)
{
    return ::ExtSelectClipRgn(m_hDC, HandleOf<HRGN>(pRgn), nMode);
}
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
// A null rectangle returns ERROR and leaves the clip unchanged. The coordinates are logical, while
// those of a clip region are in device units.
int CDC::ExcludeClipRect(LPCRECT r) { return r ? ExcludeClipRect(r->left, r->top, r->right, r->bottom) : ERROR; }
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::IntersectClipRect(LPCRECT r) { return r ? IntersectClipRect(r->left, r->top, r->right, r->bottom) : ERROR; }
int CDC::OffsetClipRgn(int x, int y) { return ::OffsetClipRgn(m_hDC, x, y); }
int CDC::OffsetClipRgn(SIZE size) { return OffsetClipRgn(size.cx, size.cy); }

// ---------------------------------------------------------------------------
// Lines

CPoint CDC::GetCurrentPosition() const { return Answer<POINT>(::GetCurrentPositionEx, m_hAttribDC); }
// Returns the old position, so a caller can go back to it. LineTo, ArcTo, PolylineTo and
// PolyBezierTo start from the position set here.
CPoint CDC::MoveTo(int x, int y) { return Answer<POINT>(::MoveToEx, m_hDC, x, y); }
CPoint CDC::MoveTo(POINT point) { return MoveTo(point.x, point.y); }
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::LineTo(POINT point) { return LineTo(point.x, point.y); }
BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
// s and e set the rays from the centre of the ellipse that bound the arc, so they need not lie on
// the curve. A null rectangle returns FALSE without drawing.
BOOL CDC::Arc(LPCRECT r, POINT s, POINT e) { return r && Arc(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y); }
BOOL CDC::ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return ::ArcTo(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::ArcTo(LPCRECT r, POINT s, POINT e)
{
    return r && ArcTo(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y);
}
BOOL CDC::Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
BOOL CDC::PolylineTo(const POINT* lpPoints, int nCount)
{
    return ::PolylineTo(m_hDC, lpPoints, static_cast<DWORD>(nCount));
}
// lpPolyPoints holds nCount lengths and lpPoints the points of all lines in a row: lengths 2 and 3
// use five points.
BOOL CDC::PolyPolyline(const POINT* lpPoints, const DWORD* lpPolyPoints, int nCount)
{
    return ::PolyPolyline(m_hDC, lpPoints, lpPolyPoints, static_cast<DWORD>(nCount));
}
// One start point and three more per curve: 4 points for one curve, 7 for two. PolyBezierTo starts
// at the current position and takes just the three per curve.
BOOL CDC::PolyBezier(const POINT* lpPoints, int nCount)
{
    return ::PolyBezier(m_hDC, lpPoints, static_cast<DWORD>(nCount));
}
BOOL CDC::PolyBezierTo(const POINT* lpPoints, int nCount)
{
    return ::PolyBezierTo(m_hDC, lpPoints, static_cast<DWORD>(nCount));
}

// ---------------------------------------------------------------------------
// Filled shapes

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush)
{
    ::FillRect(m_hDC, lpRect, HandleOf<HBRUSH>(pBrush));
}
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush)
{
    ::FrameRect(m_hDC, lpRect, HandleOf<HBRUSH>(pBrush));
}
void CDC::InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
// A null region or brush wrapper is answered with FALSE here, while FillRect hands a null brush on
// to GDI.
BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush)
{
    return pRgn && pBrush && ::FillRgn(m_hDC, static_cast<HRGN>(pRgn->m_hObject), static_cast<HBRUSH>(pBrush->m_hObject));
}
BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight)
{
    return pRgn && pBrush &&
           ::FrameRgn(m_hDC, static_cast<HRGN>(pRgn->m_hObject), static_cast<HBRUSH>(pBrush->m_hObject), nWidth,
                      nHeight);
}
BOOL CDC::InvertRgn(CRgn* pRgn) { return pRgn && ::InvertRgn(m_hDC, static_cast<HRGN>(pRgn->m_hObject)); }
BOOL CDC::PaintRgn(CRgn* pRgn) { return pRgn && ::PaintRgn(m_hDC, static_cast<HRGN>(pRgn->m_hObject)); }

// An opaque ExtTextOut with no characters fills the rectangle with the background colour, so no
// brush is needed. The DC keeps clr as its background colour afterwards, which affects later
// opaque text.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

// Sizes become edges without normalising: cx = -1 puts right one less than left. Draw3dRect relies
// on that.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    if (lpRect)
        Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
                   clrBottomRight);
}

// Top and left lines stop one pixel short; bottom and right take the corners.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    // With x = 10 and cx = 20 the top line covers columns 10 to 28 and leaves column 29 to the
    // right-hand line.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    // A negative width reaches back from the outer edge: x + cx = 30 with width -1 covers column
    // 29, the last one inside. The bottom line does the same with its height.
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

// The rectangle is writable because BF_ADJUST shrinks it to the area inside the edge.
BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
BOOL CDC::DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState)
{
    return ::DrawFrameControl(m_hDC, lpRect, nType, nState);
}
// Drawn by XOR, so a second call with the same rectangle removes it.
void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }

namespace {

// The frame of a logical rectangle, `size` thick, as a region in device
// coordinates (clip regions are in device coordinates).
HRGN DragFrameRegion(HDC hdc, const RECT& rect, SIZE size)
{
    // Outer corners first, then inner ones: a rectangle from 0,0 to 100,50 with size 2,2 has its
    // inside from 2,2 to 98,48.
    POINT corners[4] = {{rect.left, rect.top},
                        {rect.right, rect.bottom},
                        {rect.left + size.cx, rect.top + size.cy},
                        {rect.right - size.cx, rect.bottom - size.cy}};
    ::LPtoDP(hdc, corners, 4);
    HRGN frame = ::CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    // A border as thick as the rectangle leaves no inside: the whole
    // rectangle is the frame (a reversed inside would normalise to all of it).
    if (corners[2].x > corners[3].x || corners[2].y > corners[3].y)
        corners[3] = corners[2];
    // The inside lies within the rectangle, so XOR cuts it out and leaves the border; an empty
    // inside cuts nothing. The caller has to delete the returned region.
    HRGN inside = ::CreateRectRgn(corners[2].x, corners[2].y, corners[3].x, corners[3].y);
    ::CombineRgn(frame, frame, inside, RGN_XOR);
    ::DeleteObject(inside);
    return frame;
}

// Inverts the region (device coordinates) through the brush, inside the DC's clip.
void InvertThrough(HDC hdc, HRGN region, HBRUSH brush)
{
    // The saved state includes both the clip region and the selected brush, so one RestoreDC
    // undoes both changes.
    const int saved = ::SaveDC(hdc);
    // RGN_AND keeps the DC's own clip in force. NULLREGION means nothing is visible, so painting
    // is skipped, but the restore below still runs.
    if (::ExtSelectClipRgn(hdc, region, RGN_AND) != NULLREGION) {
        // GetClipBox answers in logical units, as PatBlt expects, although the region was in
        // device units. PATINVERT XORs pixels with the brush, so repeating the same call brings
        // them back.
        RECT box{};
        ::GetClipBox(hdc, &box);
        ::SelectObject(hdc, brush);
        ::PatBlt(hdc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
    }
    ::RestoreDC(hdc, saved);
}

}  // namespace

// Moves a drag frame: inverting the last frame again erases it, and inverting the next one draws
// it. The caller must pass the rectangle, size and brush of the previous call, or traces of the
// old frame remain. The first call passes a null lpRectLast.
void CDC::DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush,
                       CBrush* pBrushLast)
{
    if (!m_hDC || !lpRect)
        return;
    if (!pBrush)
        pBrush = GetHalftoneBrush();
    // Without a last brush both frames share one, which leads to the single inversion below.
    if (!pBrushLast)
        pBrushLast = pBrush;
    HRGN next = DragFrameRegion(m_hDC, *lpRect, size);
    if (lpRectLast) {
        HRGN last = DragFrameRegion(m_hDC, *lpRectLast, sizeLast);
        if (pBrush->m_hObject == pBrushLast->m_hObject) {
            // One inversion of what changed: the overlap would be inverted twice.
            ::CombineRgn(next, next, last, RGN_XOR);
        } else {
            // Two brushes cannot share one inversion, so the old frame is undone with its own
            // brush before the new one is drawn.
            InvertThrough(m_hDC, last, static_cast<HBRUSH>(pBrushLast->m_hObject));
        }
        ::DeleteObject(last);
    }
    InvertThrough(m_hDC, next, static_cast<HBRUSH>(pBrush->m_hObject));
    ::DeleteObject(next);
}
BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return ::Chord(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Chord(LPCRECT r, POINT s, POINT e)
{
    return r && Chord(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y);
}
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Ellipse(LPCRECT r) { return r && Ellipse(r->left, r->top, r->right, r->bottom); }
BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Pie(LPCRECT r, POINT s, POINT e) { return r && Pie(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y); }
BOOL CDC::Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
BOOL CDC::PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount)
{
    return ::PolyPolygon(m_hDC, lpPoints, lpPolyCounts, nCount);
}
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Rectangle(LPCRECT r) { return r && Rectangle(r->left, r->top, r->right, r->bottom); }
BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) { return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3); }
// point gives the width and height of the corner ellipse, not a position.
BOOL CDC::RoundRect(LPCRECT r, POINT point)
{
    return r && RoundRect(r->left, r->top, r->right, r->bottom, point.x, point.y);
}

// ---------------------------------------------------------------------------
// Icons and states

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
BOOL CDC::DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }

// The image type is added here, so nFlags should carry the DSS_ state alone; a second DST_ value
// would combine into another type.
BOOL CDC::DrawState(CPoint pt, CSize size, HBITMAP hBitmap, UINT nFlags, HBRUSH hBrush)
{
    return ::DrawStateA(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(hBitmap), 0, pt.x, pt.y, size.cx, size.cy,
                        nFlags | DST_BITMAP);
}
BOOL CDC::DrawState(CPoint pt, CSize size, CBitmap* pBitmap, UINT nFlags, CBrush* pBrush)
{
    return DrawState(pt, size, HandleOf<HBITMAP>(pBitmap), nFlags, HandleOf<HBRUSH>(pBrush));
}
BOOL CDC::DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, HBRUSH hBrush)
{
    return ::DrawStateA(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(hIcon), 0, pt.x, pt.y, size.cx, size.cy,
                        nFlags | DST_ICON);
}
BOOL CDC::DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, CBrush* pBrush)
{
    return DrawState(pt, size, hIcon, nFlags, HandleOf<HBRUSH>(pBrush));
}
// With nTextLen 0, DrawState takes the string as null-terminated and measures it. bPrefixText
// decides whether & marks an underlined letter or is drawn as it stands.
BOOL CDC::DrawState(CPoint pt, CSize size, LPCSTR lpszText, UINT nFlags, BOOL bPrefixText, int nTextLen, HBRUSH hBrush)
{
    return ::DrawStateA(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(lpszText), static_cast<WPARAM>(nTextLen),
                        pt.x, pt.y, size.cx, size.cy, nFlags | (bPrefixText ? DST_PREFIXTEXT : DST_TEXT));
}
BOOL CDC::DrawState(CPoint pt, CSize size, LPCSTR lpszText, UINT nFlags, BOOL bPrefixText, int nTextLen,
                    CBrush* pBrush)
{
    return DrawState(pt, size, lpszText, nFlags, bPrefixText, nTextLen, HandleOf<HBRUSH>(pBrush));
}
// DST_COMPLEX leaves the drawing to lpDrawProc, which receives lData.
BOOL CDC::DrawState(CPoint pt, CSize size, DRAWSTATEPROC lpDrawProc, LPARAM lData, UINT nFlags, HBRUSH hBrush)
{
    return ::DrawStateA(m_hDC, hBrush, lpDrawProc, lData, 0, pt.x, pt.y, size.cx, size.cy, nFlags | DST_COMPLEX);
}
BOOL CDC::DrawState(CPoint pt, CSize size, DRAWSTATEPROC lpDrawProc, LPARAM lData, UINT nFlags, CBrush* pBrush)
{
    return DrawState(pt, size, lpDrawProc, lData, nFlags, HandleOf<HBRUSH>(pBrush));
}

// ---------------------------------------------------------------------------
// Bitmaps and pixels

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }
// A null source wrapper is passed on as a null DC, which suits raster operations that use no
// source, such as PATCOPY.
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}
BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                        nSrcHeight, dwRop);
}
// dwRop packs two raster operations, as MAKEROP4 builds them: one for mask bits that are 1 and one
// for those that are 0.
BOOL CDC::MaskBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, CBitmap& maskBitmap,
                  int xMask, int yMask, DWORD dwRop)
{
    return ::MaskBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                     static_cast<HBITMAP>(maskBitmap.m_hObject), xMask, yMask, dwRop);
}
BOOL CDC::TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                         int nSrcWidth, int nSrcHeight, UINT clrTransparent)
{
    return ::TransparentBlt(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc,
                            ySrc, nSrcWidth, nSrcHeight, clrTransparent);
}
BOOL CDC::AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend)
{
    return ::AlphaBlend(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                        nSrcWidth, nSrcHeight, blend);
}
BOOL CDC::GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMeshElements, DWORD dwMode)
{
    return ::GradientFill(m_hDC, pVertices, nVertices, pMesh, nMeshElements, dwMode);
}
// Pixels are on the output surface, so this query reads m_hDC. A point outside the clip region
// gives CLR_INVALID.
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
COLORREF CDC::SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
BOOL CDC::SetPixelV(int x, int y, COLORREF crColor) { return ::SetPixelV(m_hDC, x, y, crColor); }
BOOL CDC::SetPixelV(POINT point, COLORREF crColor) { return SetPixelV(point.x, point.y, crColor); }
BOOL CDC::FloodFill(int x, int y, COLORREF crColor) { return ::FloodFill(m_hDC, x, y, crColor); }
// With FLOODFILLBORDER the fill stops at crColor; with FLOODFILLSURFACE it spreads over the area
// that has crColor.
BOOL CDC::ExtFloodFill(int x, int y, COLORREF crColor, UINT nFillType)
{
    return ::ExtFloodFill(m_hDC, x, y, crColor, nFillType);
}

// ---------------------------------------------------------------------------
// Text

BOOL CDC::TextOut(int x, int y, LPCSTR lpszString, int nCount) { return ::TextOutA(m_hDC, x, y, lpszString, nCount); }
BOOL CDC::TextOut(int x, int y, const CString& str) { return TextOut(x, y, str.GetString(), str.GetLength()); }
BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, LPINT lpDxWidths)
{
    return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}
BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths)
{
    return ExtTextOut(x, y, nOptions, lpRect, str.GetString(), static_cast<UINT>(str.GetLength()), lpDxWidths);
}
CSize CDC::TabbedTextOut(int x, int y, LPCSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions,
                         int nTabOrigin)
{
    // The width is in the low word and the height in the high word: 0x00100050 means 80 wide and
    // 16 high. Neither can exceed 65535.
    const LONG packed = ::TabbedTextOutA(m_hDC, x, y, lpszString, nCount, nTabPositions, lpnTabStopPositions, nTabOrigin);
    return CSize(LOWORD(packed), HIWORD(packed));
}
CSize CDC::TabbedTextOut(int x, int y, const CString& str, int nTabPositions, LPINT lpnTabStopPositions, int nTabOrigin)
{
    return TabbedTextOut(x, y, str.GetString(), str.GetLength(), nTabPositions, lpnTabStopPositions, nTabOrigin);
}
// lpRect is writable because DT_CALCRECT draws nothing and resizes it to the text. An nCount of -1
// means a null-terminated string.
int CDC::DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat)
{
    return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}
int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
{
    return DrawText(str.GetString(), str.GetLength(), lpRect, nFormat);
}
// Measures with the font selected in the attribute DC. GetOutputTextExtent asks the output DC, and
// the results can differ when the two DCs do.
CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const
{
    return Answer<SIZE>(::GetTextExtentPoint32A, m_hAttribDC, lpszString, nCount);
}
CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str.GetString(), str.GetLength()); }
CSize CDC::GetOutputTextExtent(LPCSTR lpszString, int nCount) const
{
    return Answer<SIZE>(::GetTextExtentPoint32A, m_hDC, lpszString, nCount);
}
CSize CDC::GetOutputTextExtent(const CString& str) const
{
    return GetOutputTextExtent(str.GetString(), str.GetLength());
}
CSize CDC::GetTabbedTextExtent(LPCSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions) const
{
    const DWORD packed = ::GetTabbedTextExtentA(m_hAttribDC, lpszString, nCount, nTabPositions, lpnTabStopPositions);
    return CSize(LOWORD(packed), HIWORD(packed));
}
CSize CDC::GetTabbedTextExtent(const CString& str, int nTabPositions, LPINT lpnTabStopPositions) const
{
    return GetTabbedTextExtent(str.GetString(), str.GetLength(), nTabPositions, lpnTabStopPositions);
}
BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hAttribDC, lpMetrics); }
BOOL CDC::GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hDC, lpMetrics); }
int CDC::GetTextFace(int nCount, LPSTR lpszFacename) const { return ::GetTextFaceA(m_hAttribDC, nCount, lpszFacename); }
int CDC::GetTextFace(CString& rString) const
{
    // Zeroed, so rString becomes empty if the call writes nothing.
    char face[LF_FACESIZE + 1] = {};
    const int n = ::GetTextFaceA(m_hAttribDC, sizeof(face), face);
    rString = face;
    return n;
}
// lpBuffer needs room for nLastChar - nFirstChar + 1 widths: 'A' to 'Z' takes 26.
BOOL CDC::GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const
{
    return ::GetCharWidthA(m_hAttribDC, nFirstChar, nLastChar, lpBuffer);
}
BOOL CDC::GetOutputCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const
{
    return ::GetCharWidthA(m_hDC, nFirstChar, nLastChar, lpBuffer);
}

// ---------------------------------------------------------------------------
// Printing

int CDC::StartDoc(LPDOCINFO lpDocInfo) { return ::StartDocA(m_hDC, lpDocInfo); }
// The other fields stay zero; with a null output name the job goes to the device of the DC, not to
// a file.
int CDC::StartDoc(LPCSTR lpszDocName)
{
    DOCINFO info{};
    info.cbSize = sizeof(info);
    info.lpszDocName = lpszDocName;
    return StartDoc(&info);
}
// Calls go in the order StartDoc, then StartPage and EndPage around each page, then EndDoc;
// AbortDoc ends the job early instead.
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
int CDC::SetAbortProc(BOOL(CALLBACK* lpfn)(HDC, int)) { return ::SetAbortProc(m_hDC, lpfn); }

// ---------------------------------------------------------------------------
// Window DCs

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    // EndPaint needs the same m_ps again, so it is a member. If BeginPaint fails nothing is
    // attached, and the destructor then skips EndPaint.
    if (HDC hdc = ::BeginPaint(m_hWnd, &m_ps))
        Attach(hdc);
}

CPaintDC::~CPaintDC()
{
    if (m_hDC) {
        // Detached first, so that ~CDC finds no handle and does not call DeleteDC on a DC that
        // EndPaint gives back.
        Detach();
        ::EndPaint(m_hWnd, &m_ps);
    }
}

// A null window makes GetDC return a DC for the whole screen. m_hWnd is kept because ReleaseDC
// needs the same window.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    if (HDC hdc = ::GetDC(m_hWnd))
        Attach(hdc);
}

CClientDC::~CClientDC()
{
    // Detach empties the wrapper as it passes the handle on, so ~CDC has nothing left to delete.
    if (m_hDC)
        ::ReleaseDC(m_hWnd, Detach());
}

// GetWindowDC covers the title bar and borders too, with its origin at the window's top left
// corner, while CClientDC is limited to the client area.
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    if (HDC hdc = ::GetWindowDC(m_hWnd))
        Attach(hdc);
}

CWindowDC::~CWindowDC()
{
    // The DC came from GetWindowDC, so it is released and not deleted, as in ~CClientDC.
    if (m_hDC)
        ::ReleaseDC(m_hWnd, Detach());
}
