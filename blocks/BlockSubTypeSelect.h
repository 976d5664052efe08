#pragma once
// CBlockSubTypeSelect ("板块类型选择"): one block category, or every block
// ("全部板块股"), for a block statistic. The categories are the sections of
// the system catalogue followed by those of the user catalogue.

#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymListCtrlBase.h"

class CBlockSubTypeSelect : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10103;
    static constexpr int kList = 10158;
    static constexpr const char* kAllBlocks = "全部板块股";

    // Without a caption the window is titled "板块类型选择".
    explicit CBlockSubTypeSelect(CWnd* parent, const char* caption = nullptr);

    // After OK: "全部板块股" or a category name.
    const CString& GetSelection() const { return m_strSelection; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnListMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void TakeSelection();

    CString m_strSelection;
    CString m_strCaption;
    CPymListCtrlBase m_list;
};
