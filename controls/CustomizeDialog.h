#pragma once
// CCustomizeDialog: joins the tool bar customisation dialog the control
// opens for a CToolBarEx (attached to the dialog's window when it is made)
// and adds the text-label option below the dialog's own controls; a choice
// there relabels the bar at once. It sizes the items of the two button
// lists to the tool bars' image size when the lists draw their own items.

#include "platform/controls/ComboBox.h"
#include "platform/controls/Static.h"
#include "platform/window/Wnd.h"

class CToolBarEx;

constexpr int IDC_CUSTOMIZE_TEXT_OPTION = 1000;
constexpr int IDC_CUSTOMIZE_AVAILABLE = 201;
constexpr int IDC_CUSTOMIZE_CURRENT = 203;

class CCustomizeDialog : public CWnd {
    DECLARE_DYNAMIC(CCustomizeDialog)
public:
    CCustomizeDialog(CToolBarEx* toolBar, int textOption, int iconOption);

    void SetTextOption(int option);
    void SetIconOption(int option) { m_iconOption = option; }
    int TextOption() const { return m_textOption; }
    // The item height of the two lists: the image height + 6.
    static int ListItemHeight();

    // An entry of the lists as its item data names it: the image index (low
    // half, negative for none) and the place in the bar's button table
    // (high half), or a special entry (separator, disabled).
    struct ListEntry {
        int image = -1;
        int tableIndex = -1;
        bool separator = false;
        bool disabled = false;
    };
    // FALSE for a place outside the table that is not a special entry.
    static BOOL DecodeEntry(DWORD_PTR data, int tableSize, ListEntry* entry);
    // Paints one entry of the list 201 or 203.
    void DrawListEntry(const DRAWITEMSTRUCT& item);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnTextOptionChosen();
    afx_msg void OnMeasureItem(int controlId, LPMEASUREITEMSTRUCT measure);
    afx_msg void OnDrawItem(int controlId, LPDRAWITEMSTRUCT item);
    DECLARE_MESSAGE_MAP()

private:
    LRESULT OnInitDialog(WPARAM wParam, LPARAM lParam);

    CToolBarEx* m_toolBar;
    CComboBox m_textOptions;
    CStatic m_label;
    int m_textOption;
    int m_iconOption;
};
