#pragma once
// CDlgNewBlockName: asks for the name of a new block (at most 32
// characters). The block manager checks the name against its blocks.

#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymEdit.h"

class CDlgNewBlockName : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 223;
    static constexpr int kNameEdit = 1177;
    static constexpr int kMaxName = 32;

    explicit CDlgNewBlockName(CWnd* parent = nullptr);

    CString m_strName;
    // Set by the block manager: OK takes the name as typed.
    int m_bNoCheck = 0;
    int m_nKind = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CPymEdit m_editor;
};
