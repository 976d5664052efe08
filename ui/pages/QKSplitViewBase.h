#pragma once
// A cell of a split page: a tab manager view whose tabs are analysis units
// (page views made from the analysis-unit table). It shows the active unit,
// carries a unit number for its title, offers the cell menu on a right
// click and runs the cell commands (close, lock width, height or unit).

#include <vector>

#include "ui/pages/QKTabManagerView.h"

// View style bits of a cell.
inline constexpr DWORD kCellTitleTop = 0x20;
inline constexpr DWORD kCellTitleShown = 0x40;
inline constexpr DWORD kCellHeader = 0x100;
inline constexpr DWORD kCellEdited = 0x200;
inline constexpr DWORD kCellLinkMarking = 0x400;
inline constexpr DWORD kCellUnitLocked = 0x800;
inline constexpr DWORD kCellWidthLocked = 0x2000;
inline constexpr DWORD kCellHeightLocked = 0x4000;

class CQKSplitViewBase : public CQKTabManagerView {
    DECLARE_DYNCREATE(CQKSplitViewBase)
public:
    CQKSplitViewBase();

    BOOL IsWidthLocked() const { return (m_dwViewStyle & kCellWidthLocked) != 0; }
    BOOL IsHeightLocked() const { return (m_dwViewStyle & kCellHeightLocked) != 0; }
    BOOL IsSizeLocked() const { return (m_dwViewStyle & (kCellWidthLocked | kCellHeightLocked)) != 0; }
    BOOL IsUnitNumber(int number) const { return number == m_nUnitNumber; }
    int GetUnitNumber() const { return m_nUnitNumber; }
    void SetUnitNumber(int number) { m_nUnitNumber = static_cast<uint16_t>(number); }

    // A cell command or a unit id of the analysis-unit table; with
    // addBeside a unit joins the shown one as a further tab (Ctrl held),
    // otherwise it replaces it. 1 when something was done.
    virtual int OnUnitCommand(int id, BOOL addBeside);
    // "分析单元：%i" while the header shows, the active unit's title, or
    // empty without a unit.
    CString GetTitle();
    // The linked-pages dialog, shown modally for this cell while every cell
    // shows its header.
    virtual void RunLinkSettingsDialog();
    // The cells of this cell's frame (itself when it has none).
    std::vector<CQKSplitViewBase*> FrameCells();

    void OnDraw(CDC* pDC) override;
    void Serialize(CArchive& ar) override;

    static constexpr const char* kEmptyPrompt = "请用鼠标右键选择分析单元！";

protected:
    void DrawHeader(CDC& dc);
    void RunLinkSettings();
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    uint16_t m_nUnitNumber;
};
