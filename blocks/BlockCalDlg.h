#pragma once
// CBlockCalDlg ("板块组合计算"): the union, difference or intersection of two
// blocks as a table of stocks; stocks can be dropped from the result and the
// rest appended to a block. Both blocks and the target are chosen in the
// block manager.

#include <cstdint>
#include <vector>

#include "platform/controls/ListCtrl.h"
#include "controls/PymBaseDialog.h"

class CStockInfo;

enum class BlockOperation : uint8_t { Union = 0, Difference = 1, Intersection = 2 };

// The stocks of the combination of two blocks. Membership is read from the
// block files by their 8-byte codes: union keeps block 1's order and then
// block 2's extra stocks, difference block 1's stocks not in block 2,
// intersection block 2's stocks that block 1 holds, in block 2's order.
std::vector<CStockInfo*> CombineBlocks(const CString& first, const CString& second, BlockOperation operation);

class CBlockCalDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 30843;
    static constexpr int kChooseFirst = 10194;
    static constexpr int kChooseSecond = 10195;
    static constexpr int kOperation = 10196;
    static constexpr int kCalculate = 10197;
    static constexpr int kAddToBlock = 10198;
    static constexpr int kDeleteStock = 10199;
    static constexpr int kFirstName = 10200;
    static constexpr int kSecondName = 10201;
    static constexpr int kResultLabel = 10202;
    static constexpr int kResult = 10193;

    explicit CBlockCalDlg(CWnd* parent = nullptr);

    CListCtrl& Result() { return m_result; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    afx_msg void OnChooseFirst();
    afx_msg void OnChooseSecond();
    afx_msg void OnOperationChange();
    afx_msg void OnCalculate();
    afx_msg void OnDeleteStock();
    afx_msg void OnAddToBlock();
    afx_msg LRESULT OnCompileData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Enable(int id, bool on);
    void ResetResult();
    void ShowResult(const std::vector<CStockInfo*>& stocks);

    BlockOperation m_operation = BlockOperation::Union;
    int m_pending = 0;  // 1, 2: a block to combine; 3: the block that receives the result
    int m_firstChosen = 0;
    int m_secondChosen = 0;
    CListCtrl m_result;
};

// Command 30020 of the page frames opens it.
void InstallBlockCalculator();
