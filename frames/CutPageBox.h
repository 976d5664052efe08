#pragma once
// The quote box: the small window that shows the values of the bar or
// minute under a chart's cursor, a label row above each value row. It can
// be collapsed to a small tab and expanded again with its corner button,
// dragged by its body, and it hands every key to the page so it never
// keeps the keyboard.

#include <memory>

#include "platform/base/Array.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Window.h"

class CPymButton;
class CStockInfo;

class CCutPageBox : public CWnd {
    DECLARE_DYNAMIC(CCutPageBox)
public:
    // Display modes (the low byte of the state).
    static constexpr int kModeIndex = 0x01;
    static constexpr int kModeMinute = 0x02;
    static constexpr int kModeBar = 0x04;
    static constexpr int kModeNetValue = 0x10;
    static constexpr int kModeInterest = 0x20;
    static constexpr int kModeTick = 0x40;
    static constexpr int kPinned = 0x100;
    static constexpr int kCollapsed = 0x200;
    static constexpr int kCornerSize = 16;
    static constexpr int kCollapsedWidth = 30;
    static constexpr int kCollapsedHeight = 20;
    static constexpr UINT kPinButtonId = 101;

    CCutPageBox(CWnd* parent, BOOL child);
    ~CCutPageBox() override;

    // Beside the reference window (its client area for a child box, its
    // window rectangle for a popup).
    virtual BOOL Create(CWnd* reference, CWnd* parent, const CString& className);
    virtual void RegisterWindowClass(CWnd* parent, const CString& className);
    // New values (NULL or empty texts hide the box).
    void SetContent(CStringArray* texts, const CStockInfo* stock, int mode, CWnd* owner, int extra);
    void SetRowsMode(int mode, CWnd* owner, int extra);
    void ShowBox(BOOL show);
    int AutoSize(BOOL keepHidden);
    virtual void DrawContent(CDC* dc, int left, int top, int right, int bottom, int unused, int rows, int unused2);

    int GetState() const { return m_nState; }
    int GetMode() const { return m_nState & 0xFF; }
    BOOL IsCollapsed() const { return (m_nState & kCollapsed) != 0; }
    const CStringArray& GetTexts() const { return m_texts; }
    CWnd* GetOwnerView() const { return m_pOwnerView; }
    // Row count and labels of a mode.
    static int RowsOfMode(int mode);
    static int LabelsOfMode(int mode, const char* const** labels);
    // The collapse button's square, client coordinates.
    CRect CornerRect() const;
    // Collapses or expands the box.
    void ToggleCollapsed();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnMoving(UINT side, LPRECT rect);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnPinButton();
    DECLARE_MESSAGE_MAP()

    void PressAt(UINT nFlags, CPoint point, bool left);
    void KeyToPage(UINT message, UINT key, bool activateView);
    void DrawTimeRow(CDC* dc, const CString& text, int right, int y, bool barMode);

    std::unique_ptr<CBrush> m_pBackground;
    std::unique_ptr<CPymButton> m_pPinButton;
    CRect m_savedRect;
    CStringArray m_texts;
    int m_nState = 0;
    int m_nShown = -1;
    CWnd* m_pOwnerView = nullptr;
    std::unique_ptr<CStockInfo> m_pStock;
    int m_nTextWidth = 0;
    int m_nTextHeight = 0;
    CWnd* m_pParent = nullptr;
    BYTE m_bChild = FALSE;
};
