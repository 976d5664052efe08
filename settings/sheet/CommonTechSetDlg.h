#pragma once
// The common indicator page ("定义常用指标", template 30849) of the system
// settings: every technical indicator of the formula table on the left, the
// common indicators the charts offer first on the right, in their order.
// Nothing changes until OK, which rebuilds the common indicator registry and
// the formulas' common mark from the right-hand list.

#include <memory>
#include <vector>

#include "pages/DragListBoxEx.h"
#include "pages/QKPropertyPageBase.h"

class CValue;

class CCommonTechSetDlg : public CQKPropertyPageBase, public IDragListOwner {
    DECLARE_DYNAMIC(CCommonTechSetDlg)
public:
    static constexpr UINT IDD = 30849;
    static constexpr int kAllList = 10004;
    static constexpr int kSelectedList = 10008;
    static constexpr int kAdd = 10009;
    static constexpr int kAddAll = 10139;
    static constexpr int kRemove = 1218;
    static constexpr int kRemoveAll = 1219;
    static constexpr int kUp = 10010;
    static constexpr int kDown = 10011;

    explicit CCommonTechSetDlg(CWnd* parent = nullptr);
    ~CCommonTechSetDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Moves the current row of the source list to the other side.
    void MoveItem(CDragListBoxEx* source, const CString& text);

    void OnDragListDoubleClick(CDragListBoxEx* list) override;
    void OnDragListSelChange(CDragListBoxEx*, int) override {}

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void OnAdd();
    afx_msg void OnAddAll();
    afx_msg void OnRemove();
    afx_msg void OnRemoveAll();
    afx_msg void OnUp();
    afx_msg void OnDown();
    afx_msg void UpdateSelectedButtons();
    afx_msg void UpdateAllButtons();
    DECLARE_MESSAGE_MAP()

private:
    // A list row's item data: the formula-table entry and the text drawn.
    struct Row : DragListRecord {
        CValue* entry = nullptr;
    };

    void FillLists();
    Row* NewRow(CValue* entry, const CString& text);
    int PutRow(CDragListBoxEx& list, Row* row, int at = -1);
    Row* RowAt(const CDragListBoxEx& list, int index) const;
    CString TextAt(const CDragListBoxEx& list, int index) const;
    // The first all-list row containing the text shows it unmarked again.
    void Unmark(const CString& text);
    void Swap(int step);

    CDragListBoxEx m_selected;
    CDragListBoxEx m_all;
    std::vector<std::unique_ptr<Row>> m_rows;
};
