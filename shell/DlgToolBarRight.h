#pragma once
// The right bars beside the chart pages: CDlgToolBarRight (the right chart
// bar), CLvl2Right and CLvl2Simple (the level-2 bars). Each hosts the
// right-panel view and remembers one width per market class of the shown
// stock, switching to the remembered size when a stock of another class
// shows, and keeping the sizes in the program profile ("右小图宽度").

#include <map>

#include "frames/DlgToolBarBase.h"

// Public-data display bits the right bars set and clear.
constexpr uint32_t DISPLAY_RIGHT_BAR_HIDDEN = 0x80;
constexpr uint32_t DISPLAY_RIGHT_BAR_KEEP = 0x20000000;
constexpr const char* RIGHT_BAR_SIZE_SECTION = "右小图宽度";

class CView;

// Pairs a page view with the view a right bar hosts; the page views live
// outside the shell, so the program installs it.
using RightBarViewLinker = void (*)(CView* pageView, CWnd* barView);

class CDlgToolBarRightBase : public CDlgToolBarBase {
    DECLARE_DYNAMIC(CDlgToolBarRightBase)
public:
    CDlgToolBarRightBase();
    ~CDlgToolBarRightBase() override;

    // The class of the hosted view, made by name.
    static void SetViewClassName(const char* name);
    CWnd* HostedView() const { return m_view; }
    static void SetViewLinker(RightBarViewLinker linker);
    // Links the hosted view with the page's view (nothing without a linker).
    void LinkPageView(CView* pageView);

    void SetExpandMode(int mode) override;
    void OnPageKind(int mode, UINT pageKind, const CStockInfo* record) override;
    void ReleaseContent() override;
    HCURSOR GetEdgeRect(RECT* rect, int width, int part) const override;
    void LayoutContent() override;
    CSize GetDefaultSize() const override { return CSize(226, 200); }
    void OnStockMarketChange(WORD marketType) override;

    BOOL SetSizeForKey(WORD key, const SIZE* size);
    CSize GetSizeForKey(WORD key);
    void LoadSizes();
    void SaveSizes() const;
    WORD CurrentSizeKey() const { return m_sizeKey; }
    // The market type of the stock the bar shows (0: none yet).
    WORD CurrentMarketType() const { return m_marketType; }

    // The profile the sizes live in.
    static CString SizeProfilePath();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    // The view's area: the content area, below a top part of `topHeight` pixels.
    virtual int TopPartHeight() const { return 0; }

    CWnd* m_view = nullptr;
    WORD m_sizeKey = 0;
    WORD m_marketType = 0;
    std::map<WORD, CSize> m_sizes;
};

class CDlgToolBarRight : public CDlgToolBarRightBase {
    DECLARE_DYNAMIC(CDlgToolBarRight)
public:
    // The page's right column is this bar: mode 2 toggles it, 1 shows and
    // any other mode hides it; the frame lays out again. 1 when it is
    // shown afterwards, else 0.
    LRESULT ToggleColumn(int mode, int a, int b) override;
};

class CLvl2Right : public CDlgToolBarRightBase {
    DECLARE_DYNAMIC(CLvl2Right)
};

// The simple level-2 bar keeps a 60-pixel star-rating panel above its view.
class CLvl2Simple : public CDlgToolBarRightBase {
    DECLARE_DYNAMIC(CLvl2Simple)
public:
    static constexpr int kPanelHeight = 60;
    ~CLvl2Simple() override;

    void ReleaseContent() override;
    void LayoutContent() override;
    // The star-rating panel (made by class name with the bar, where the
    // information views are part of the program); NULL without one.
    CWnd* StarPanel() const { return m_panel; }

protected:
    int TopPartHeight() const override { return kPanelHeight; }
    void CreateStarPanel();

    CWnd* m_panel = nullptr;
    bool m_panelTried = false;
};

// Whether a stock counts as an ordinary A share for the right view's tabs.
bool IsAShareLike(WORD marketType);
