#pragma once
// The right-hand area of a chart page: one sub-pane at a time, the
// right-bottom pane for stock pages or an index right pane for index pages,
// which gets every event, request, answer and the layout of the area.

#include <functional>
#include <memory>

#include "draw/panes/CutBase.h"

class CCutRBottom;
class CStockInfo;

// The index right panes: a small index trend, and index ticks in two forms.
enum class IndexRightPane : int { Trend, Ticks, TicksEx, Count };
using IndexRightPaneCreator = std::function<std::unique_ptr<CCutBase>(CQKView*, const CStockInfo*)>;
// The index trend pane defaults to a compact minute-trend pane of the index.
void RegisterIndexRightPaneCreator(IndexRightPane kind, IndexRightPaneCreator creator);

class CCutRMainManager : public CCutBase {
public:
    CCutRMainManager(int kind, const CStockInfo* stock, CQKView* view);
    ~CCutRMainManager() override;

    void SelectSubPane(const CStockInfo* stock);
    int ShowIndexPage(UINT kind);
    UINT SwitchPage(UINT pageId);
    CCutRBottom* GetRightBottomPane() const { return m_pBottom.get(); }
    CCutBase* ActiveSubPane() const { return m_pActive; }
    int Kind() const { return m_nKind; }

    // The active sub-pane attaches (never registering itself): the manager
    // is the view's pane and passes everything on.
    int AttachView(CQKView* view, BOOL registerSelf) override;
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    int LayoutChildren(const RECT& rect, CQKView* view, int proportional) override;
    void Draw(CDC* dc, const RECT* area) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    BOOL OnLButtonDown(UINT flags, int x, int y, void* extra) override;
    BOOL OnLButtonDblClk(UINT flags, int x, int y, void* extra) override;
    BOOL OnLButtonUp(UINT flags, int x, int y, void* extra) override;
    BOOL OnMouseMove(UINT flags, int x, int y, void* extra) override;
    int HitTest(UINT flags, int x, int y) override;
    int OnKeyDown(UINT key, UINT low, UINT high) override;
    CStockInfo* GetCurCode() override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int pageId, CPtrArray* extra,
                      CPtrArray* packets, CWordArray* lengths) override;
    int OnMenuCommand(UINT id, LPARAM param) override;
    int GetContextMenuId(UINT flags, int x, int y) override;
    int OnStockChanged(const CStockInfo* stock);

private:
    CCutBase* EnsureIndexPane(IndexRightPane kind, const CStockInfo* stock);
    void Activate(CCutBase* pane);
    // The sub-pane shown so far leaves the view and the view's object lists
    // are emptied: its figures would go on taking answers and painting under
    // the next one.
    void LeaveView();

    int m_nKind = 0;
    std::unique_ptr<CCutRBottom> m_pBottom;
    std::unique_ptr<CCutBase> m_indexPanes[static_cast<size_t>(IndexRightPane::Count)];
    CCutBase* m_pActive = nullptr;
};

// The manager of the factory's right-area class.
void RegisterRightManagerPane();
