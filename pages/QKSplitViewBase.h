#pragma once
// A cell of a split page: a tab manager view whose tabs are analysis units
// (page views made from the analysis-unit table). It shows the active unit,
// carries a unit number for its title, offers the cell menu on a right
// click and runs the cell commands (close, lock width, height or unit).

#include <memory>
#include <vector>

#include "pages/QKTabManagerView.h"

class CQKSplitterWnd;
class CQKView;
struct StockCode;

// View style bits of a cell.
inline constexpr DWORD kCellTitleTop = 0x20;
inline constexpr DWORD kCellTitleShown = 0x40;
inline constexpr DWORD kCellHeader = 0x100;
inline constexpr DWORD kCellEdited = 0x200;
inline constexpr DWORD kCellLinkMarking = 0x400;
inline constexpr DWORD kCellUnitLocked = 0x800;
inline constexpr DWORD kCellWidthLocked = 0x2000;
inline constexpr DWORD kCellHeightLocked = 0x4000;

// The cell's auto-hide title strip is a window of the shell, above the
// pages: the shell makes it for a new cell and loads a unit's tool bar
// into it.
struct CellTitleStripHooks {
    CWnd* (*make)(CWnd* cell) = nullptr;
    void (*loadToolBar)(CWnd* strip, CWnd* unit) = nullptr;
    // Docked, the strip fills the band (the cell's top or bottom) and shows;
    // otherwise it floats over the area (the cell's window), shown when
    // `show` is set.
    void (*place)(CWnd* strip, const RECT* area, BOOL show, BOOL docked) = nullptr;
};

// The title strip's height when it stands docked in its cell.
inline constexpr int kCellTitleStripHeight = 22;

class CQKSplitViewBase : public CQKTabManagerView {
    DECLARE_DYNCREATE(CQKSplitViewBase)
public:
    CQKSplitViewBase();
    ~CQKSplitViewBase() override;

    static void SetTitleStripHooks(const CellTitleStripHooks& hooks);
    // The cell's title strip, NULL when the shell made none.
    CWnd* GetTitleStrip() const { return m_pTitleStrip.get(); }
    void LoadTitleStripToolBar() override;

    // A divided cell's size is its parts': only an undivided cell is locked.
    BOOL IsWidthLocked() const { return !m_pCellSplitter && (m_dwViewStyle & kCellWidthLocked) != 0; }
    BOOL IsHeightLocked() const { return !m_pCellSplitter && (m_dwViewStyle & kCellHeightLocked) != 0; }
    BOOL IsSizeLocked() const { return (m_dwViewStyle & (kCellWidthLocked | kCellHeightLocked)) != 0; }
    BOOL IsUnitNumber(int number) const { return number == m_nUnitNumber; }
    int GetUnitNumber() const { return m_nUnitNumber; }
    void SetUnitNumber(int number) { m_nUnitNumber = static_cast<uint16_t>(number); }

    // A cell command or a unit id of the analysis-unit table; with
    // addBeside a unit joins the shown one as a further tab (Ctrl held),
    // otherwise it replaces it. 1 when something was done.
    virtual int OnUnitCommand(int id, BOOL addBeside);
    // Unit commands are taken only by an undivided cell that is not in the
    // middle of one (its link settings open).
    BOOL IsCommandReady();
    // A command of the cell and window menus, from this cell's menu or
    // from the menu of a unit it holds: the cell operations and the units
    // (Ctrl held adds beside). FALSE for any other command.
    BOOL RunMenuCommand(int id);
    // "分析单元：%i" while the header shows, the active unit's title, or
    // empty without a unit.
    CString GetTitle();
    // The linked-pages dialog, shown modally for this cell while every cell
    // shows its header.
    virtual void RunLinkSettingsDialog();
    // The cells of this cell's frame (itself when it has none).
    std::vector<CQKSplitViewBase*> FrameCells();
    // The cell's refresh: with its header shown it repaints; otherwise, in
    // an active page, its title strip goes hidden to the cell's bottom.
    void RefreshCell();
    // Where the title strip stands and whether it shows (the view style
    // bits 0x20 and 0x40): when the program's chart titles hide by
    // themselves it floats over the cell, hidden unless 0x40 pins it;
    // otherwise 0x40 docks it at the cell's top (0x20) or bottom, taking its
    // height from the unit's area.
    int ExcludeTitleStrip(CRect& area) override;
    void LayoutTitleStrip(const CRect& area) override;
    // The numbers of the cells linked to this one: the page's list for the
    // cell, else every cell of the page that is not locked to its unit.
    std::vector<int> LinkedUnitNumbers();
    // The units of the linked cells that show a stock (not a list) take the
    // stock and ask for its data; the number of units changed.
    int ShowStockInLinkedCells(const StockCode& code);

    // The cell operations of the cell menu: 左插入 30192, 上插入 30193,
    // 右插入 30194 and 下插入 30195 divide the cell in two (side by side or
    // one above the other), its units going to the part away from the new,
    // empty cell, which becomes the active view; 删除单元 30196 removes the
    // cell and its neighbour takes the pair's place; 放大/缩小单元 30197
    // gives the cell the whole page in every split above it, or gives the
    // page back. 1 when done.
    int OnCellCommand(int id);
    // Those operations as the page frame and the menus give them: with a
    // page unit shown they are the unit's (a page acts on the cell that
    // holds it), an empty cell does them itself. `before` puts the new cell
    // left of (above) this one. The new cell, or whether the cell went.
    // InsertCellRight(kZoomCellCommand) is 放大/缩小单元 (NULL).
    virtual CQKSplitViewBase* InsertCellRight(BOOL before);
    virtual CQKSplitViewBase* InsertCellBelow(BOOL before);
    virtual BOOL DeleteCell();
    // The cell's own handling of them, whatever it shows.
    CQKSplitViewBase* InsertCell(BOOL sideBySide, BOOL before);
    BOOL RemoveCell();
    // A splitter inside this cell passes a least-size request of one of its
    // panes on: it goes to the splitter holding this cell, for this cell.
    BOOL PassPaneSizeRequest(int* size, UINT flags, BOOL column);
    // The cell whose splitter holds this cell, NULL for the page's top cell.
    CQKSplitViewBase* GetParentCell();
    int GetSplitMode() const { return m_nSplitMode; }
    CQKSplitViewBase* GetFirstCell() const { return m_pFirstCell; }
    CQKSplitViewBase* GetSecondCell() const { return m_pSecondCell; }
    CQKSplitterWnd* GetCellSplitter() const { return m_pCellSplitter; }

    void OnDraw(CDC* pDC) override;
    void Serialize(CArchive& ar) override;

    static constexpr const char* kEmptyPrompt = "请用鼠标右键选择分析单元！";

protected:
    // Makes the splitter (1 rows, 2 side by side) and its two empty cells
    // over the cell's area; FALSE when the cell is divided already.
    BOOL SplitCell(int mode);
    // The divided cell takes the survivor's content (its units, or its own
    // division) and drops its splitter with both cells.
    void CollapseInto(CQKSplitViewBase* survivor);
    void LayoutCellSplitter();
    void DestroyCellSplitter();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    void SerializeDivision(CArchive& ar);
    CQKSplitterWnd* GetParentSplitter();
    // The splitter holding the cell learns its width and height locks.
    void TellSplitterLocks();
    // The shown unit when it is a page (it takes the cell operations).
    CQKView* ShownPageUnit();
    // 关闭当前页面: the shown unit closed, the cell's locks lifted.
    void CloseUnit();
    void DrawHeader(CDC& dc);
    void RunLinkSettings();
    // 显示标题栏 and 标题栏顶部显示 of the cell menu: the bit toggled and the
    // cell laid out again.
    void ToggleTitleStrip(DWORD bit);
    CWnd* LiveTitleStrip() const;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg LRESULT OnCompileDragData(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    uint16_t m_nUnitNumber;
    int m_nSplitMode = 0;
    CQKSplitterWnd* m_pCellSplitter = nullptr;
    CQKSplitViewBase* m_pFirstCell = nullptr;
    CQKSplitViewBase* m_pSecondCell = nullptr;
    std::unique_ptr<CWnd> m_pTitleStrip;
    bool m_bBusy = false;
};
