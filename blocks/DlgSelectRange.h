#pragma once
// The stock-range picker ("选择范围"): the user ticks the sub-markets and
// blocks of a stock range. Its owner (the parent given at construction)
// hands it the current range through "Compile Data" 3 and takes the new one
// through "Compile Data" 1; OK also rebuilds the program-wide selected-stock
// list. In its second use it ticks the common blocks ("常用板块") instead.

#include <cstdint>

#include "platform/base/Array.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymListCtrlBase.h"

class CDlgSelectRange : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 342;
    static constexpr int kRangeList = 1038;
    static constexpr BYTE kUseRange = 0;
    static constexpr BYTE kUseCommonBlocks = 2;

    explicit CDlgSelectRange(CWnd* parent = nullptr);

    CPymListCtrlBase m_list;
    BYTE m_use = kUseRange;

    // Runs the picker modally over parent with the use byte.
    static INT_PTR Run(CWnd* parent, BYTE use);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void FillRangeList();
    void FillCommonBlocks();
    void TickOwnerRanges(const CPtrArray& ranges);
    void AddItem(const CString& text, int32_t data, bool ticked);
    void SaveCommonBlocks(const CPtrArray& ticked);

    CWnd* m_owner = nullptr;
};

// The range picker for the page frame's "Compile Data" 2 and the report
// grids (use 0, owner = the asking window).
void InstallRangePicker();
