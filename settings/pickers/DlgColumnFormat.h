#pragma once
// CDlgColumnFormat ("设置列格式"): the display properties of report columns
// in the column catalogue: caption, width, data type, number decoration,
// alignment, colour and the fixed, same-colour and absolute-sort flags.
// Each save goes straight into the catalogue record and its settings file.

#include "draw/figures/LineSampleComboBox.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/ListBox.h"
#include "controls/PymBaseDialog.h"

struct ColumnProperty;

class CDlgColumnFormat : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10003;
    static constexpr int kGroupCombo = 10007;
    static constexpr int kFieldList = 10004;
    static constexpr int kCaption = 10018;
    static constexpr int kWidth = 10020;
    static constexpr int kWidthMode = 10029;
    static constexpr int kFieldAlign = 10022;  // 10022-10024: left, centre, right
    static constexpr int kTextAlign = 10025;   // 10025-10027
    static constexpr int kFixed = 10028;
    static constexpr int kTypeCombo = 10031;
    static constexpr int kColorCombo = 10032;
    static constexpr int kSameColor = 10033;
    static constexpr int kDecorationCombo = 10034;
    static constexpr int kAbsoluteSort = 10035;
    static constexpr int kAllFields = 10131;

    explicit CDlgColumnFormat(CWnd* parent);

    // What the opener presets: the catalogue group and the column to show.
    CString m_strInitialGroup;
    CString m_strInitialCaption;

    // The flag bits of a data type and a decoration choice (index as listed).
    static int32_t TypeBits(int index);
    static int32_t DecorationBits(int index);
    static int TypeIndexOf(int32_t flags);
    static int DecorationIndexOf(int32_t flags);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnFieldChange();
    afx_msg void OnFieldCancel();
    afx_msg void OnGroupChange();
    afx_msg void OnTypeChange();
    afx_msg void OnAllFields();
    afx_msg void OnCaptionChange();
    DECLARE_MESSAGE_MAP()

private:
    void FillFields(const CString& selection);
    void LoadColumn();
    void SaveColumn();
    void SaveRecord(int id, ColumnProperty& record);
    bool AllFields() const;
    int RadioIndex(int first) const;
    void SetRadio(int first, int index);

    CComboBox m_groupCombo;
    CComboBox m_typeCombo;
    CComboBox m_decorationCombo;
    CLineSampleComboBox m_colorCombo{CLineSampleComboBox::kColor};
    CListBox m_fieldList;
    int m_nSaves = 0;
};
