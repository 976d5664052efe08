/*
 * Callers set the public members before DoModal and read them after IDOK; the members hold text as
 * shown in the controls, and indexes for the lists. The classes know nothing of the document.
 */
#pragma once
// The HTML editor's property dialogs: a horizontal rule, a table (also
// asked for a new table) and a paragraph.

#include "platform/controls/Edit.h"
#include "controls/PymBaseDialog.h"

class CHyperHrProperties : public CPymBaseDialog {
    DECLARE_DYNCREATE(CHyperHrProperties)
public:
    static constexpr UINT IDD = 30870;
    explicit CHyperHrProperties(CWnd* parent = nullptr);

    CString m_width;
    CString m_colour;
    CString m_size;
    // 0 "阴影" (shade), 1 "无阴影" (no shade).
    int m_shadeIndex = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CHyperTableProperties : public CPymBaseDialog {
    DECLARE_DYNCREATE(CHyperTableProperties)
public:
    static constexpr UINT IDD = 30871;
    explicit CHyperTableProperties(CWnd* parent = nullptr);

    CString m_border;
    CString m_borderColour;
    CString m_background;
    CString m_cellPadding;
    CString m_cellSpacing;
    CString m_width;
    CString m_height;
    // -1 means no entry is selected.
    int m_rulesIndex = -1;
    // Nonzero when asking for a new table, which lets the row and column counts be edited. Set it
    // before DoModal, as OnInitDialog reads it.
    int m_insertion = 0;
    CString m_rows = "4";
    CString m_columns = "4";

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};

class CHyperParagraphProp : public CPymBaseDialog {
    DECLARE_DYNCREATE(CHyperParagraphProp)
public:
    static constexpr UINT IDD = 10278;
    explicit CHyperParagraphProp(CWnd* parent = nullptr);

    CString m_marginTop;
    CString m_marginBottom;
    CString m_marginLeft;
    CString m_marginRight;
    int m_alignIndex = -1;
    CString m_textIndent;
    CString m_letterSpacing;
    // Starts as the caller's value and takes the edit's text in OnOK.
    CString m_lineHeight;
    // Holds a choice just long enough to turn it into line height text, then goes back to -1.
    int m_preset = -1;
    CEdit m_lineHeightEdit;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnPresetChange();
    afx_msg void OnPresetDropDown();
    afx_msg void OnPresetCloseUp();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
