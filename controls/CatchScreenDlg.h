#pragma once
// The screen capture dialog: freezes the screen, covers it with the frozen
// picture, lets the user draw and adjust a rectangle with a tracker, and
// saves the rectangle (with a title band above and a source band below) as
// a .bmp file.

#include <string>

#include "platform/controls/RectTracker.h"
#include "platform/gdi/GdiObject.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymEdit.h"

// The hint window: the picture of bitmap 139 behind read-only text; it jumps
// away from the mouse.
class CCaptureHintEdit : public CPymEdit {
public:
    void SetScreenWidth(int width) { m_screenWidth = width; }

protected:
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int m_screenWidth = 0;
    bool m_right = false;
};

class CCaptureTracker : public CRectTracker {
public:
    explicit CCaptureTracker(CWnd* owner = nullptr);
    void SetOwner(CWnd* owner) { m_owner = owner; }
    void Draw(CDC* pDC) const override;
    void OnChangedRect(const CRect& rectOld) override;

private:
    CWnd* m_owner;
};

class CCatchScreenDlg : public CPymBaseDialog {
public:
    static constexpr UINT kTemplate = 9;
    enum : int { kHint = 10036, kTitle = 10037, kSource = 10038, kPrompt = 10186, kSave = 1006 };

    explicit CCatchScreenDlg(CWnd* parent = nullptr);
    ~CCatchScreenDlg() override;

    // The rectangle (normalised and clipped to the screen) as a new bitmap;
    // with texts, of the frozen screen between a title band and a source
    // band; without, of the live screen. Null for an empty rectangle.
    HBITMAP CaptureBitmap(CRect rect, bool withTexts);
    // Stands in a picture for the frozen screen (tests); the dialog owns it.
    void SetFrozenScreen(HBITMAP screen);
    void SetTexts(const std::string& title, const std::string& source);
    const CRect& Selection() const { return m_tracker.m_rect; }
    bool HasRectangle() const { return m_hasRect; }
    std::string HintText() const;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSave();
    DECLARE_MESSAGE_MAP()

private:
    void ShowEntry(bool show);
    void ClearSelection();
    void UpdateHint();
    void InvalidateAll();
    void DrawInfo(HDC dc, const CRect& rect, CPoint cursor);

    CCaptureHintEdit m_hint;
    int m_screenWidth;
    int m_screenHeight;
    CBitmap m_frozen;
    bool m_buttonDown = false;
    bool m_drawing = false;
    bool m_hasRect = false;
    CPoint m_start;
    CCaptureTracker m_tracker;
    HCURSOR m_cursor = nullptr;
    HICON m_icon = nullptr;
    std::string m_title;
    std::string m_source;
};

// Writes the bitmap as a .bmp file in the display's colour depth; false when
// the file cannot be written.
bool SaveBitmapToFile(HBITMAP bitmap, const std::string& path);
