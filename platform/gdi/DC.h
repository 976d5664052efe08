/*
 * Wraps GDI drawing calls as methods on one object that holds two handles, one that output goes to
 * and one that state queries read. A caller attaches, creates or constructs a DC, selects pens,
 * brushes, fonts and bitmaps into it, sets colours and mapping, draws, and puts the earlier state
 * back before the DC goes. Setters and selectors return the previous value for that purpose, and
 * SaveDC with RestoreDC does the same for the whole state at once. The three window classes tie
 * the lifetime of a DC to a C++ scope, and the virtual methods are the points where a derived DC
 * can redirect or rescale output.
 */
#pragma once
// CDC: the class library's device context over an HDC, and the window DCs
// CPaintDC (WM_PAINT), CClientDC and CWindowDC. A CDC deletes the DC it holds
// when destroyed; the window DCs give theirs back to the window instead.
//
// FromHandle gives the CDC that holds the handle, or a temporary one that
// lives until the thread's next DeleteTempMap.

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/Object.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinUserDraw.h"

// Declared only, since the class appears here just as a pointer; code that calls into a window
// needs the window header as well.
class CWnd;

class CDC : public CObject {
    DECLARE_DYNCREATE(CDC)
public:
    // Run-time creation needs a constructor without arguments. The object starts with no DC, so
    // one has to be attached or created before drawing.
    CDC() = default;
    ~CDC() override;
    // A copy would hold the same handle, and both destructors would then delete it. No move exists
    // either, so pass a CDC by pointer or reference.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    // Queries such as GetTextExtent read this handle while drawing goes to m_hDC. The two are
    // normally the same DC; they differ when output is measured for one device and shown on
    // another.
    HDC m_hAttribDC = nullptr;
    BOOL m_bPrinting = FALSE;

    // Lets a CDC stand where an HDC is expected. It reads a member, so it must not be applied
    // through a null pointer; GetSafeHdc covers that case.
    operator HDC() const { return m_hDC; }
    // Null for a null object too.
    HDC GetSafeHdc() const;
    CWnd* GetWindow() const;

    // Don't store the returned pointer beyond the current message, as it may be a temporary
    // object. Keep the HDC and ask again.
    static CDC* FromHandle(HDC hDC);
    static void DeleteTempMap();
    BOOL Attach(HDC hDC);
    // Ownership passes to the caller, who must now delete or release the handle; the destructor no
    // longer does.
    HDC Detach();
    virtual void SetAttribDC(HDC hDC);
    virtual void SetOutputDC(HDC hDC);
    virtual void ReleaseAttribDC();
    virtual void ReleaseOutputDC();

    BOOL CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData);
    BOOL CreateIC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData);
    // A new memory DC holds a monochrome bitmap of one pixel, so select a real bitmap into it
    // before drawing.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();

    virtual int SaveDC();
    // Takes a level that SaveDC returned, or -1 for the latest. Going back to an older level drops
    // the newer ones: after saves 1, 2 and 3, RestoreDC(1) discards 2 and 3 too.
    virtual BOOL RestoreDC(int nSavedDC);
    int GetDeviceCaps(int nIndex) const;
    BOOL IsPrinting() const { return m_bPrinting; }

    // Drawing objects.
    CPen* SelectObject(CPen* pPen);
    // Select the returned brush back before the new one is destroyed, because a GDI object must
    // not be deleted while a DC still uses it. A bare nullptr argument is ambiguous among these
    // overloads.
    CBrush* SelectObject(CBrush* pBrush);
    virtual CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    // Returns the kind of region, not the previous object. The DC clips to a copy, so the region
    // may be destroyed right afterwards.
    int SelectObject(CRgn* pRgn);
    CGdiObject* SelectObject(CGdiObject* pObject);
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    virtual CGdiObject* SelectStockObject(int nIndex);
    CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
    UINT RealizePalette();
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;
    CPalette* GetCurrentPalette() const;
    // The halftone (checkered) brush of tracking rectangles and splitter bars.
    static CBrush* GetHalftoneBrush();

    // Colours and modes.
    COLORREF GetBkColor() const;
    virtual COLORREF SetBkColor(COLORREF crColor);
    int GetBkMode() const;
    int SetBkMode(int nBkMode);
    COLORREF GetTextColor() const;
    virtual COLORREF SetTextColor(COLORREF crColor);
    int GetROP2() const;
    int SetROP2(int nDrawMode);
    int GetPolyFillMode() const;
    int SetPolyFillMode(int nPolyFillMode);
    int GetStretchBltMode() const;
    int SetStretchBltMode(int nStretchMode);
    UINT GetTextAlign() const;
    UINT SetTextAlign(UINT nFlags);
    int GetTextCharacterExtra() const;
    int SetTextCharacterExtra(int nCharExtra);
    CPoint GetBrushOrg() const;
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT point);
    int GetArcDirection() const;
    int SetArcDirection(int nArcDirection);
    COLORREF GetNearestColor(COLORREF crColor) const;
    COLORREF SetDCBrushColor(COLORREF crColor);
    COLORREF SetDCPenColor(COLORREF crColor);

    // Coordinates.
    int GetMapMode() const;
    virtual int SetMapMode(int nMapMode);
    CPoint GetViewportOrg() const;
    virtual CPoint SetViewportOrg(int x, int y);
    // Not virtual, unlike the two-integer form. A derived class that overrides that form hides
    // this one unless it adds a using-declaration.
    CPoint SetViewportOrg(POINT point);
    virtual CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CSize GetViewportExt() const;
    // Extents take effect only in MM_ISOTROPIC and MM_ANISOTROPIC; the other modes fix them. In
    // MM_ISOTROPIC set the window extent first, as the viewport extent is adjusted to keep the
    // aspect ratio.
    virtual CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE size);
    virtual CSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    CPoint GetWindowOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point);
    CPoint OffsetWindowOrg(int nWidth, int nHeight);
    CSize GetWindowExt() const;
    virtual CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE size);
    virtual CSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
    // In modes where y grows upwards the result can have top greater than bottom; normalise it
    // before testing for emptiness or intersecting.
    void DPtoLP(LPRECT lpRect) const;
    void DPtoLP(LPSIZE lpSize) const;
    // Device = (logical - window origin) * viewport extent / window extent + viewport origin. With
    // origin 100, extents 500 over 1000 and viewport origin 10, logical 300 gives 200 * 500 / 1000
    // + 10 = 110.
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
    void LPtoDP(LPRECT lpRect) const;
    void LPtoDP(LPSIZE lpSize) const;
    // HIMETRIC units are hundredths of a millimetre, 2540 to the inch, so 96 pixels at 96 dpi
    // correspond to 2540.
    void DPtoHIMETRIC(LPSIZE lpSize) const;
    void HIMETRICtoDP(LPSIZE lpSize) const;
    void LPtoHIMETRIC(LPSIZE lpSize) const;
    void HIMETRICtoLP(LPSIZE lpSize) const;

    // Clipping.
    virtual int GetClipBox(LPRECT lpRect) const;
    BOOL PtVisible(int x, int y) const;
    BOOL PtVisible(POINT point) const;
    virtual BOOL RectVisible(LPCRECT lpRect) const;
    // The region is in device units, whereas the clip rectangle methods below take logical ones.
    // Null removes the clipping region.
    int SelectClipRgn(CRgn* pRgn);
    int SelectClipRgn(CRgn* pRgn, int nMode);
    int ExcludeClipRect(int x1, int y1, int x2, int y2);
    int ExcludeClipRect(LPCRECT lpRect);
    // Can only narrow the clip area; to widen it again, restore a saved state or select another
    // region.
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(LPCRECT lpRect);
    int OffsetClipRgn(int x, int y);
    int OffsetClipRgn(SIZE size);

    // Lines.
    CPoint GetCurrentPosition() const;
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point);
    // Draws from the current position up to, but not including, the end point, then makes that
    // point current.
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point);
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Arc(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
    BOOL ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL ArcTo(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
    BOOL Polyline(const POINT* lpPoints, int nCount);
    BOOL PolylineTo(const POINT* lpPoints, int nCount);
    // lpPolyPoints holds the point count of each line and nCount the number of lines: counts {2,
    // 3} with nCount 2 consume five points.
    BOOL PolyPolyline(const POINT* lpPoints, const DWORD* lpPolyPoints, int nCount);
    // Needs one start point plus three per curve, so 4, 7 or 10 points; PolyBezierTo starts at the
    // current position and takes 3, 6 or 9.
    BOOL PolyBezier(const POINT* lpPoints, int nCount);
    BOOL PolyBezierTo(const POINT* lpPoints, int nCount);

    // Filled shapes.
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FrameRect(LPCRECT lpRect, CBrush* pBrush);
    void InvertRect(LPCRECT lpRect);
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
    BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight);
    BOOL InvertRgn(CRgn* pRgn);
    BOOL PaintRgn(CRgn* pRgn);
    // Fills with a colour through the background colour, which it changes.
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // Takes a width and height, while Rectangle takes two corners: 10, 10, 50, 30 covers 50 by 30
    // here but spans 40 by 20 there.
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
    BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState);
    // Drawn by XOR, so a second call with the same rectangle erases it.
    void DrawFocusRect(LPCRECT lpRect);
    // The frame of a rectangle being dragged, `size` thick, inverted through
    // the brush (the halftone brush by default), and the frame drawn last
    // inverted back: where the two overlap with one brush nothing changes,
    // so the frame moves without flicker. A null last rectangle only draws.
    void DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush = nullptr,
                      CBrush* pBrushLast = nullptr);
    BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Chord(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    BOOL Ellipse(LPCRECT lpRect);
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Pie(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
    BOOL Polygon(const POINT* lpPoints, int nCount);
    BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect);
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    BOOL RoundRect(LPCRECT lpRect, POINT point);

    // Icons and states.
    BOOL DrawIcon(int x, int y, HICON hIcon);
    BOOL DrawIcon(POINT point, HICON hIcon);
    BOOL DrawState(CPoint pt, CSize size, HBITMAP hBitmap, UINT nFlags, HBRUSH hBrush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, CBitmap* pBitmap, UINT nFlags, CBrush* pBrush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, HBRUSH hBrush = nullptr);
    // The brush has no default here, which keeps a call without one unambiguous: it resolves to
    // the HBRUSH overload.
    BOOL DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, CBrush* pBrush);
    BOOL DrawState(CPoint pt, CSize size, LPCSTR lpszText, UINT nFlags, BOOL bPrefixText = TRUE, int nTextLen = 0,
                   HBRUSH hBrush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, LPCSTR lpszText, UINT nFlags, BOOL bPrefixText, int nTextLen,
                   CBrush* pBrush);
    BOOL DrawState(CPoint pt, CSize size, DRAWSTATEPROC lpDrawProc, LPARAM lData, UINT nFlags,
                   HBRUSH hBrush = nullptr);
    BOOL DrawState(CPoint pt, CSize size, DRAWSTATEPROC lpDrawProc, LPARAM lData, UINT nFlags, CBrush* pBrush);

    // Bitmaps and pixels.
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);
    BOOL MaskBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, CBitmap& maskBitmap,
                 int xMask, int yMask, DWORD dwRop);
    BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                        int nSrcWidth, int nSrcHeight, UINT clrTransparent);
    // With AC_SRC_ALPHA the source colours must already be multiplied by their alpha: full red at
    // alpha 128 is stored as red 128, not 255.
    BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend);
    // pMesh points to GRADIENT_RECT or GRADIENT_TRIANGLE entries depending on dwMode, and
    // nMeshElements counts those entries, not vertices.
    BOOL GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMeshElements, DWORD dwMode);
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT point) const;
    virtual COLORREF SetPixel(int x, int y, COLORREF crColor);
    COLORREF SetPixel(POINT point, COLORREF crColor);
    BOOL SetPixelV(int x, int y, COLORREF crColor);
    BOOL SetPixelV(POINT point, COLORREF crColor);
    BOOL FloodFill(int x, int y, COLORREF crColor);
    BOOL ExtFloodFill(int x, int y, COLORREF crColor, UINT nFillType);

    // Text.
    virtual BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount);
    BOOL TextOut(int x, int y, const CString& str);
    virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount,
                            LPINT lpDxWidths);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths);
    virtual CSize TabbedTextOut(int x, int y, LPCSTR lpszString, int nCount, int nTabPositions,
                                LPINT lpnTabStopPositions, int nTabOrigin);
    CSize TabbedTextOut(int x, int y, const CString& str, int nTabPositions, LPINT lpnTabStopPositions,
                        int nTabOrigin);
    // With DT_CALCRECT nothing is drawn and lpRect receives the size needed, so pass a copy if the
    // original is still wanted.
    virtual int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const;
    // Measures on the output DC, where GetTextExtent uses the attribute DC.
    CSize GetOutputTextExtent(LPCSTR lpszString, int nCount) const;
    CSize GetOutputTextExtent(const CString& str) const;
    CSize GetTabbedTextExtent(LPCSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions) const;
    CSize GetTabbedTextExtent(const CString& str, int nTabPositions, LPINT lpnTabStopPositions) const;
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
    BOOL GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const;
    int GetTextFace(int nCount, LPSTR lpszFacename) const;
    int GetTextFace(CString& rString) const;
    // lpBuffer needs nLastChar - nFirstChar + 1 entries: 65 to 90 fills 26.
    BOOL GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const;
    BOOL GetOutputCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const;

    // Printing (printer DCs).
    int StartDoc(LPDOCINFO lpDocInfo);
    int StartDoc(LPCSTR lpszDocName);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();
    int SetAbortProc(BOOL(CALLBACK* lpfn)(HDC, int));

private:
    friend class CPaintDC;
    friend class CClientDC;
    friend class CWindowDC;
};

// The DC of WM_PAINT: BeginPaint on construction, EndPaint on destruction.
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    // Use only while handling WM_PAINT. BeginPaint validates the update region; a handler that
    // skips it keeps receiving the message.
    explicit CPaintDC(CWnd* pWnd);
    // Runs before ~CDC, which deletes a DC still held, so the handle has to leave the object here.
    ~CPaintDC() override;

    // rcPaint bounds the area that needs repainting; EndPaint needs this same structure back.
    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd = nullptr;
};

// A DC of the window's client area (the screen for a null window).
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    // Kept because a DC must be released against the window it came from.
    HWND m_hWnd = nullptr;
};

// A DC of the whole window, non-client area included.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    // The origin is the window's top left corner, frame included, so client coordinates need an
    // offset.
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};
