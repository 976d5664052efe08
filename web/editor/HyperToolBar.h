#pragma once
// CHyperToolBar: the formatting tool bar above the HTML editor. Font and
// size combos, check buttons for character formats, alignment and lists,
// colour buttons, table and rule menus, the mode switch, a file and edit
// menu and single buttons for undo, redo, open, save, cut, copy and paste.
// Every action ends in an editor command, a document operation or one of
// the property dialogs; the host passes the editor's notifications back so
// the bar follows the selection and the mode.

#include <map>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/controls/ComboBox.h"
#include "platform/frame/ToolBar.h"

class CHtmlEditor;
class CFODropColorPaletteWnd;

// The bar's command ids and the tool bar resource of the publishing dialog.
constexpr UINT kHyperFirstCommand = 33372;
constexpr UINT kHyperLastCommand = 33402;
constexpr UINT kHyperToolBarResource = 468;

class CHyperToolBar : public CToolBar {
    DECLARE_DYNAMIC(CHyperToolBar)
public:
    // One item of the bar.
    struct ToolButtonInfo {
        int index;
        UINT id;     // 0 for a separator
        UINT style;  // 0 button, 1 separator, 2 check button
        int image;   // image index; a separator's width
    };

    CHyperToolBar();
    ~CHyperToolBar() override;

    BOOL BindEditor(int resourceId, CHtmlEditor* editor, CWnd* host, int unused);
    void SetFont(CFont* font, BOOL redraw);
    void HandleCommand(UINT id);
    void RunAction(UINT action);
    void OnEditorNotify(WPARAM code);
    void UpdateButtonState(UINT id, BOOL enable);
    BOOL IsButtonChecked(UINT id);
    void ShowColourPicker(UINT action, int anchorItem, COLORREF colour);
    void ApplyColour(COLORREF colour);

    // The property dialogs and the table insertion.
    void EditHorizontalRule();
    void EditTableProperties();
    void InsertTableFromDialog();
    void EditParagraph();

    int GetLastItemIndex() const { return m_lastItem; }
    CComboBox& GetFontCombo() { return m_fontCombo; }
    CComboBox& GetSizeCombo() { return m_sizeCombo; }
    const CString& GetColourText(int slot) const { return m_colourTexts[slot]; }

protected:
    afx_msg void OnFontNameChange();
    afx_msg void OnFontSizeChange();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnColourPicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMoreColours(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    BOOL ExecEditorCommand(UINT command);
    BOOL ExecEditorColour(UINT command, const CString& colour);
    void ShowPopupMenu(UINT id);
    void InvalidMessage(const char* text);

    std::map<UINT, int> m_allowed;
    int m_lastItem = 36;
    int m_resourceId = -1;
    CWnd* m_host = nullptr;
    CHtmlEditor* m_editor = nullptr;
    int m_mode = 0;
    CComboBox m_fontCombo;
    CComboBox m_sizeCombo;
    int m_created = 0;
    CFont* m_font = nullptr;
    std::vector<ToolButtonInfo> m_buttons;
    CHyperToolBar* m_owner = this;
    CString m_colourTexts[4] = {"red", "#AAFFBB", "#FFDDAA", "#CC8855"};
    COLORREF m_colours[4] = {255, 0xAAFFBB, 0xFFDDAA, 0xCC8855};
    UINT m_pendingColourAction = 0xFFFF;
    // The open drop-down palette, kept (hidden after a choice) until the next one.
    std::unique_ptr<CFODropColorPaletteWnd> m_palette;
    int m_checked[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    CString m_values[2];
    // Set while the bar itself writes the combos: their change notices are not the user's.
    bool m_showingValues = false;
};
