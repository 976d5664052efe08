#pragma once
// CPymButton: an owner-drawn push button with an optional picture (bitmap
// or icon, a second picture while hovered, or a glyph of the shared glyph
// strip) and an optional caption, four border styles, hover tracking and a
// tool tip.

#include "platform/controls/Button.h"
#include "platform/controls/ToolTipCtrl.h"
#include "platform/window/MessageMap.h"

class CFont;

class CPymButton : public CButton {
    DECLARE_DYNAMIC(CPymButton)
public:
    // Border styles.
    static constexpr int kBorder3D = 0;
    static constexpr int kBorderFlat = 1;  // only while pressed or hovered
    static constexpr int kBorderSingle = 2;  // doubled while hovered
    static constexpr int kBorderNone = 3;

    CPymButton();
    ~CPymButton() override;

    // Loads the bitmap resources; a normal picture that cannot be loaded
    // hides the button. Id 0 only frees the pictures.
    void SetBitmaps(UINT normalId, UINT hoverId);
    void SetBitmaps(HBITMAP normal, BOOL owns, HBITMAP hover);
    void SetIcons(HICON normal, BOOL owns, HICON hover);
    // A glyph of the shared strip drawn instead of the pictures (-1 none).
    void SetGlyph(int index)
    {
        m_glyph = index;
        if (m_hWnd)
            Invalidate();
    }
    void SetTooltipText(const char* text);
    // The face colour is read through the pointer at each paint.
    void SetBackColorRef(const COLORREF* colour) { m_backColor = colour; }
    void SetBorderStyle(int style) { m_borderStyle = style; }
    void SetPictureRight(BOOL right) { m_pictureRight = right; }
    void SetButtonFont(CFont* font) { m_font = font; }

    int GetBorderStyle() const { return m_borderStyle; }
    bool IsHovered() const { return m_hovered != 0; }
    bool IsPressed() const { return m_pressed != 0; }
    bool IsTracking() const { return m_tracking != 0; }
    SIZE GetPictureSize() const { return {m_pictureWidth, m_pictureHeight}; }
    CToolTipCtrl& GetToolTip() { return m_toolTip; }

    void PreSubclassWindow() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    virtual void FreePictures();
    virtual SIZE SizeToContent(BOOL measureOnly);
    virtual void DrawFocus(LPDRAWITEMSTRUCT item);
    virtual void DrawContent(CDC* dc, RECT* rect, UINT itemState);

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnCancelMode();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    void RepaintNow();
    void StartTracking();
    void StopTracking();
    // Sets a flag; true when it changed.
    static bool Change(BOOL& flag, BOOL value);
    void DrawPicture(CDC* dc, const RECT& rect, UINT itemState);

    int m_borderStyle = kBorder3D;
    BOOL m_pictureRight = FALSE;
    CFont* m_font = nullptr;
    BOOL m_pressed = FALSE;
    BOOL m_hovered = FALSE;
    BOOL m_tracking = FALSE;
    BOOL m_inside = FALSE;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    HICON m_icon = nullptr;
    HBITMAP m_bitmap = nullptr;
    HICON m_hoverIcon = nullptr;
    HBITMAP m_hoverBitmap = nullptr;
    BOOL m_ownsPictures = FALSE;
    int m_glyph = -1;
    CToolTipCtrl m_toolTip;
    int m_pressedShiftX = 2;
    int m_pressedShiftY = 2;
    const COLORREF* m_backColor = nullptr;
    const COLORREF* m_textColor = nullptr;
};
