#pragma once
// CDialogBarBaseEx: the information bar of a page frame (bar type 4097):
// a docking bar hosting one information tab view, to which it passes the
// frame's answers, stock switches and request gathering.

#include "frames/DlgToolBarBase.h"
#include "platform/base/Array.h"

class CView;

class CPymSplitViewInfo;
class CStockInfo;
struct PageStockRecord;

inline constexpr UINT kInfoBarType = 4097;

class CDialogBarBaseEx : public CDlgToolBarBase {
    DECLARE_DYNAMIC(CDialogBarBaseEx)
public:
    CDialogBarBaseEx();
    ~CDialogBarBaseEx() override;

    CPymSplitViewInfo* GetHostedView() const { return m_pView; }
    // The hosted view's requests; *count 0 and 0 without one.
    virtual int GatherViewRequest(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra,
                                  CPtrArray* requests, CWordArray* lengths);
    void ForwardStockToView(CStockInfo* stock, PageStockRecord* context);
    // Sets the font of the information pages and lays the bar out.
    int RefreshBar(int, int);

    void ReleaseContent() override;
    void DrawBackground(CDC* pDC, RECT rect) override;
    HCURSOR GetEdgeRect(RECT* rect, int width, int part) const override;
    void LayoutContent() override;
    CSize GetDefaultSize() const override { return CSize(200, 200); }

    // Makes the bar in a page frame (the frame's bar factory's creator of type 4097).
    static CControlBar* Make(CFrameWnd* frame, CView* pageView);
    // Registers Make with the bar factory.
    static void Install();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CPymSplitViewInfo* m_pView = nullptr;  // a view: deletes itself when its window goes
};
