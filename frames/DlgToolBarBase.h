#pragma once
// CDlgToolBarBase: a dialog bar docked to one side of its frame that hosts
// one child window. The bar can be resized by dragging its inner edge,
// collapsed to one pixel and restored, moved to another side and set to a
// share of the frame's extent from its popup menu, which opens from the
// small square in the bar's outer corner. Subclasses place their child in
// LayoutContent, in the area GetEdgeRect(client, 0, part 2) leaves.

#include <cstdint>

#include "platform/base/Map.h"
#include "platform/gdi/ImageList.h"
#include "controls/DialogBarBase.h"

class CXPButton;
class CFrameWnd;
class CStockInfo;

// The empty dialog template every dialog bar is made from.
constexpr UINT IDD_EMPTY_BAR = 103;

// Flag word of a bar.
constexpr DWORD DLGBAR_DOCK_LEFT = 0x1000;
constexpr DWORD DLGBAR_DOCK_TOP = 0x2000;
constexpr DWORD DLGBAR_DOCK_RIGHT = 0x4000;
constexpr DWORD DLGBAR_DOCK_BOTTOM = 0x8000;
constexpr DWORD DLGBAR_DOCK_MASK = 0xF000;
constexpr DWORD DLGBAR_RESIZABLE = 0x0008;
constexpr DWORD DLGBAR_REDOCK_SAVED = 0x0004;
constexpr DWORD DLGBAR_CHART_KIND = 0x0002;
constexpr DWORD DLGBAR_FILL_BACKGROUND = 0x0001;

// Bar commands (WM_COMMAND ids of the bar menu).
constexpr UINT BARCMD_COLLAPSE = 100;
constexpr UINT BARCMD_RESTORE = 101;
constexpr UINT BARCMD_SHARE30 = 102;
constexpr UINT BARCMD_SHARE50 = 103;
constexpr UINT BARCMD_SHARE75 = 104;
constexpr UINT BARCMD_SHARE100 = 105;
constexpr UINT BARCMD_DOCK_TOP = 106;
constexpr UINT BARCMD_DOCK_BOTTOM = 107;
constexpr UINT BARCMD_DOCK_LEFT = 108;
constexpr UINT BARCMD_DOCK_RIGHT = 109;
constexpr UINT BARCMD_NONE = 110;
constexpr UINT BARCMD_TOGGLE_BOTTOM_HUB = 111;
constexpr UINT BARCMD_TOGGLE_MAIN = 112;
constexpr UINT BARCMD_TOGGLE_STATUS = 113;
constexpr UINT BARCMD_TOGGLE_STATUS2 = 114;
constexpr UINT BARCMD_HIDE_ALL = 115;
constexpr UINT BARCMD_RELAYOUT = 116;
constexpr UINT BAR_CLOSE_BUTTON_ID = 512;
// The page frame's command that toggles its bottom bar when no bar of type 4097 exists.
constexpr UINT ID_PAGE_TOGGLE_BOTTOM_BAR = 30085;

// The side of the corner square that opens the bar menu. The square is
// where the public data's image 68 is painted and where a click opens the menu.
constexpr int BAR_CORNER_WIDTH = 12;
// The grip strip along the inner edge that a drag starts from.
constexpr int BAR_GRIP_WIDTH = 5;
// Public-data colour items the bar paints with.
constexpr int BAR_COLOR_BACKGROUND = 83;
constexpr int BAR_COLOR_TRACK_LINE = 4;
constexpr int BAR_CORNER_IMAGE = 68;

class CDlgToolBarBase : public CDialogBarBase {
    DECLARE_DYNAMIC(CDlgToolBarBase)
public:
    CDlgToolBarBase();
    ~CDlgToolBarBase() override;

    using CDialogBar::Create;
    BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    virtual LRESULT OnColorChange(WPARAM, LPARAM) { return 0; }
    virtual void ShowBarMenu();
    virtual void ExecuteBarCommand(UINT id);
    virtual BOOL IsExpanded() const;
    virtual void SetExpandMode(int mode);
    virtual void OnPageKind(int mode, UINT pageKind, const CStockInfo* record);
    virtual void ReleaseContent() {}
    virtual void DrawBackground(CDC* pDC, RECT rect) {}
    virtual HCURSOR GetEdgeRect(RECT* rect, int width, int part) const;
    virtual void LayoutContent() {}
    virtual CSize GetParentClientSize(CWnd* parent) const;
    virtual CSize GetDefaultSize() const { return GetParentClientSize(nullptr); }
    virtual UINT GetBarCommandCheck(UINT id) const;
    virtual void OnCloseButton() { SetExpandMode(-1); }
    virtual BOOL HasCloseButton() const { return FALSE; }
    virtual void OnStockMarketChange(WORD marketType) {}
    // The bar's column: mode 2 toggles it, 1 shows and 0 hides it; the
    // bars without a column of their own answer 0.
    virtual LRESULT ToggleColumn(int mode, int a, int b) { return 0; }
    // The bar menu leaves out the left and right entries (the status bar host).
    virtual BOOL OffersSideDocking() const { return TRUE; }

    // The bar map the bar lives in: its page frame's or the main frame's.
    CMapWordToPtr* GetOwnerBarMap() const;

    DWORD Flags() const { return m_flags; }
    DWORD DockSide() const { return m_flags & DLGBAR_DOCK_MASK; }
    BOOL IsResizable() const { return (m_flags & DLGBAR_RESIZABLE) != 0; }
    // The extent across the docked side (cy for top and bottom, cx for left and right).
    int Extent() const;
    CSize SavedSize() const { return m_savedSize; }
    // Sets the current size and the saved size together (the subclasses' constructors).
    void SetInitialSize(CSize size, CSize saved);

    // The page kind last passed to any bar's OnPageKind (-1 at first).
    static int LastPageKind();
    static void SetLastPageKind(int kind);

protected:
    // Applies the size the bar keeps to its own children and the frame.
    void ApplyLayout();
    // The extent a share command stands for in a parent of extent E.
    static int ShareExtent(UINT id, int parentExtent);
    int ParentExtent() const;
    void SetExtent(int extent);
    // The drag loop of the inner edge: the distance dragged, applied at the end.
    void TrackEdge(CPoint start);

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
    afx_msg void OnCloseButtonCommand() { OnCloseButton(); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    CSize m_savedSize{1, 1};
    DWORD m_flags = 0;
    CXPButton* m_closeButton = nullptr;
    CImageList m_imageList;
};

// The corner square, grip strip and content area of a client rectangle of
// a bar docked on `side` (DLGBAR_DOCK_*): the rectangle shrinks in place.
void EdgeRectForSide(RECT* rect, DWORD side, int width, int part);
