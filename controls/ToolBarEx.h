#pragma once
// CToolBarEx: the program's tool bar. Labels below or right of the icons or
// none (a setting shared by every bar and kept in the profile), small or
// large icons, the control's customisation with a button table that also
// offers extra buttons, drop-down buttons with menus, and an overflow menu
// for the buttons a bar docked on the left or right has no room for. The
// saved button state starts with 8 bytes of this bar: the icon option and
// the text option.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/frame/ToolBar.h"
#include "platform/frame/ToolBarCtrl.h"

class CCustomizeDialog;
class CMenu;

// The label options (shared by every bar).
constexpr int TOOLBAR_TEXT_BELOW = 0;
constexpr int TOOLBAR_TEXT_RIGHT = 1;
constexpr int TOOLBAR_TEXT_NONE = 2;
constexpr UINT MAIN_TOOLBAR_STATE_ID = 30859;
// Bars that share the main tool bar's row, right of it.
constexpr int ROW_SHARING_FIRST_STATE_ID = 24201;
constexpr int ROW_SHARING_LAST_STATE_ID = 24205;
constexpr int TOOLBAR_OVERFLOW_HEIGHT = 50;
constexpr const char* TOOLBAR_REGISTRY_KEY = "Software\\Brightfen Corp\\Client Software\\股票分析软件\\Toolbar Settings";

// The bar's own bytes before the control's button records.
#pragma pack(push, 1)
struct ToolBarStatePrefix {
    int32_t iconOption = 0;
    int32_t textOption = TOOLBAR_TEXT_NONE;
};
#pragma pack(pop)
static_assert(sizeof(ToolBarStatePrefix) == 8);

class CToolBarEx : public CToolBar {
    DECLARE_DYNCREATE(CToolBarEx)
public:
    // One entry of the bar's button table. A member of the bar: the HTML
    // editor's formatting bar has an entry of another shape by the same
    // name, and the two must stay apart in the program.
    struct ToolButtonInfo {
        TBBUTTON button{};
        CString text;
        // 1: a button of the tool bar resource (back after a reset); 0:
        // offered only in the customisation.
        int visibleByDefault = 1;
    };

    CToolBarEx();
    ~CToolBarEx() override;

    // Loads the resource and makes it the state id.
    BOOL LoadToolBarEx(UINT resourceId);
    // Rebuilds the table from the control's buttons (labels from their
    // command strings), then appends the extra buttons; makes the bar
    // customisable.
    void InitButtonTable(const std::vector<ToolButtonInfo>* extra);
    void SetTextOption(int option, BOOL relayout);
    // Also rebuilds the bar's images from its tool bar bitmap at the
    // option's size (16 x 15 or 24 x 24), the button greys in the system's
    // colours; a bar without that bitmap keeps its images.
    void SetIconOption(int option, BOOL relayout);
    // The bitmap strip of the resource's buttons with the button greys
    // mapped, stretched to `image` per button; NULL without the resource.
    static HBITMAP MakeOptionBitmap(UINT resourceId, CSize image);
    static int GetTextOption();
    static int GetIconOption();
    void EnableToolButton(UINT commandId, BOOL enable);
    void AddDropDown(UINT commandId, UINT menuId) { m_dropDowns[commandId] = menuId; }

    // Saves the control's state under the registry key and copies it (at
    // most 260 bytes) and the two options into the profile.
    void SaveState();
    // Fills the menu with the buttons that reach into the overflow area, in
    // bar order; the number of entries.
    int BuildOverflowMenu(CMenu* menu);
    bool HasOverflowArea() const;

    const std::vector<ToolButtonInfo>& ButtonTable() const { return m_buttons; }
    int StateId() const { return m_stateId; }
    // For bars made without a tool bar resource.
    void SetStateId(int id) { m_stateId = id; }
    CString StateValueName() const;

    // A band of dots 4 pixels wide along the leading edge (not floating,
    // with the gripper style).
    void DrawGripper(CDC* pDC, const CRect& rect) override;

    // A flat bar's border: one line on each side its border style names
    // (two at the top of a bar that cannot dock), in the face colour, outside
    // its client area. Empty without the flat style.
    CRect FlatBorderLines() const;
    // The overflow marks of a bar docked on the side (images 19 and 18 of
    // the glyph strip at the left and right of the overflow area's top).
    void DrawOverflowMarks(CDC* dc);
    static constexpr int OVERFLOW_MARK_LEFT = 19;
    static constexpr int OVERFLOW_MARK_RIGHT = 18;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg void OnNcPaint();
    afx_msg void OnDestroy();
    afx_msg void OnContextMenu(CWnd*, CPoint) {}
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCustomize(WPARAM, LPARAM);
    // The main tool bar's row is shared: it starts 6 pixels left of the
    // frame's edge and stops 26 short of its width (first button's width
    // times the buttons, + 32); the bars 24201 to 24205 stand in that row
    // from 40 pixels before that width, each as wide as it lays out. Other
    // bars are placed as usual.
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnGetButtonInfo(NMHDR* header, LRESULT* result);
    afx_msg void OnQueryInsert(NMHDR*, LRESULT* result) { *result = TRUE; }
    afx_msg void OnQueryDelete(NMHDR* header, LRESULT* result);
    afx_msg void OnInitCustomize(NMHDR*, LRESULT* result) { *result = TRUE; }
    afx_msg void OnReset(NMHDR* header, LRESULT* result);
    afx_msg void OnToolBarChange(NMHDR* header, LRESULT* result);
    afx_msg void OnSave(NMHDR* header, LRESULT* result);
    afx_msg void OnRestore(NMHDR* header, LRESULT* result);
    afx_msg void OnDropDown(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void ApplyTextOption(ToolButtonInfo& info, int index);
    void ApplyTextOptionToAll(BOOL relayout);
    void Relayout();

    std::vector<ToolButtonInfo> m_buttons;
    std::map<UINT, UINT> m_dropDowns;
    std::map<std::string, int> m_labels;
    int m_stateId = -1;
    // The options dialog while the customisation runs.
    CCustomizeDialog* m_customizeDialog = nullptr;
};
