#pragma once
// CLomCoolOutBarCtrl: an outlook-style bar: a column of folder bands, one
// of them open; the open folder's content area shows the child window the
// folder hosts. Opening another folder slides the bands; maximised, only
// the open folder's band shows and its content fills the rest. Folder
// changes go to the owner (else the parent) as WM_USER+1 (wParam 5, lParam
// the folder), and the further commands of the context menu are forwarded
// to it.

#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/MessageMap.h"
#include "platform/window/Wnd.h"

class CDC;
class CImageList;

// Draws the bitmap at (x, y) with the key colour transparent.
void DrawTransparentBitmap(CDC* dc, CBitmap* bitmap, int x, int y, COLORREF key);

class CLomCoolOutBarCtrl : public CWnd {
    DECLARE_DYNCREATE(CLomCoolOutBarCtrl)
public:
    // Flags.
    static constexpr DWORD kSmallIconView = 0x1;
    static constexpr DWORD kAnimate = 0x80;
    // The notice to the owner, and its wParam.
    static constexpr UINT kFolderMessage = WM_USER + 1;
    static constexpr WPARAM kFolderOpened = 5;
    // Context-menu commands.
    static constexpr UINT kCommandOpen = 65296;
    static constexpr UINT kCommandMaximize = 65297;
    static constexpr UINT kCommandLast = 65306;
    // Hit-test codes.
    static constexpr int kHitNone = -1;
    static constexpr int kHitBand = 0;
    static constexpr int kHitBandButton = 4;
    static constexpr int kBandHeight = 22;

    CLomCoolOutBarCtrl();
    ~CLomCoolOutBarCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD flags);
    // Kind 1 small, 2 large; the previous list (NULL for other kinds).
    CImageList* SetImageList(CImageList* list, int kind);
    void SetSmallIconView(BOOL on);
    BOOL IsSmallIconView() const { return (m_flags & kSmallIconView) != 0; }
    int AddFolder(const char* name, DWORD value);
    int AddFolderBar(const char* name, CWnd* child, DWORD value, CWnd* newParent);
    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    // Index -1 is the open folder.
    CWnd* GetFolderChild(int index) const;
    DWORD GetFolderData(int index) const;
    CString GetFolderText(int index) const;
    void SetFolderText(int index, const char* text);
    int GetSelFolder() const { return m_open; }
    void SetSelFolder(int index);
    void ToggleMaximized(int index);
    BOOL IsMaximized() const { return !m_normalMode; }
    BOOL GetFolderRect(int index, RECT* out) const;
    void GetInsideRect(RECT* out) const;
    int HitTest(POINT point, int* index) const;
    void SetOwner(CWnd* owner) { m_owner = owner; }
    void SetAnimationDelay(int milliseconds) { m_animationDelay = milliseconds; }
    // The last right click's hit-test code and band.
    int GetRightClickHit() const { return m_rightHit; }
    int GetRightClickIndex() const { return m_rightIndex; }

    // Draws an item icon of the open folder displaced by (dx, dy); the
    // folders of this program hold no items.
    virtual void DrawItemIcon(int dx, int dy, int item);
    virtual void DrawFolder(CDC* dc, int folder, RECT rect, BOOL pressed);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg BOOL OnMenuCommand(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    struct Folder {
        CString name;
        DWORD value = 0;
        CImageList* largeImages = nullptr;
        CImageList* smallImages = nullptr;
        CWnd* child = nullptr;  // not owned
    };

    bool Valid(int index) const { return index >= 0 && index < GetFolderCount(); }
    CWnd* Owner() const;
    // The whole bar as it looks now (bands and content) into the DC.
    void Render(CDC* dc);
    // A child window's picture at the content area's place.
    void RenderChild(CDC* dc, CWnd* child, const RECT& inside);
    void FitChild();
    void DrawHighlight(int band, bool on);
    void Animate(int from, int to);

    std::vector<std::unique_ptr<Folder>> m_folders;
    COLORREF m_backColor = RGB(0, 0, 0);
    COLORREF m_bandLineColor = RGB(0, 0, 0);
    COLORREF m_textColor;
    COLORREF m_faceColor;
    COLORREF m_lightColor;
    COLORREF m_highlightColor;
    COLORREF m_shadowColor;
    COLORREF m_darkShadowColor;
    BOOL m_normalMode = TRUE;
    int m_bandHeight = kBandHeight;
    int m_open = 0;
    int m_highlighted = -1;
    int m_rightHit = kHitNone;
    int m_rightIndex = -1;
    int m_animationDelay = 5;
    DWORD m_flags = 0x1FC;
    CWnd* m_owner = nullptr;
    CImageList* m_largeImages = nullptr;
    CImageList* m_smallImages = nullptr;
    std::unique_ptr<CPen> m_bandPen;
    // The band held down with the left button (-1 none) and whether it looks pressed.
    int m_pressedBand = -1;
    bool m_pressedLook = false;
};
