#pragma once
// The index bar settings dialog: four lists of up to six stocks (the
// status bar ticker's four index fields, one entry per ticker page), the
// rotation interval and whether rows three and four are shown. OK writes
// the rows into the ticker set itself; the opener takes the interval and
// the two flags.

#include <array>
#include <functional>

#include "platform/controls/ListBox.h"
#include "controls/PymBaseDialog.h"

class IndexTickerSet;
struct StockCode;

class CDlgIndexUserDef : public CPymBaseDialog {
public:
    static constexpr UINT kTemplateId = 10166;
    static constexpr int kRows = 4;
    static constexpr int kEntriesPerRow = 6;
    static constexpr std::array<UINT, kRows> kListIds{10158, 16134, 10317, 33404};

    CDlgIndexUserDef(IndexTickerSet& ticker, CWnd* parent = nullptr);

    // Seconds between ticker pages; exchanged with the edit only when set.
    int* m_pInterval = nullptr;
    int m_nShowThird = 0;
    int m_nShowFourth = 0;

    // The stock picker in return-code mode, for "添加": true with the picked
    // stock. The program installs it where the picker exists; without it
    // stocks come only from the keyboard wizard.
    using StockPicker = std::function<bool(CWnd* owner, StockCode& picked)>;
    static void SetStockPicker(StockPicker picker);

    CDragListBox& List(int row) { return m_lists[static_cast<size_t>(row)]; }
    CListBox* CurrentList() const { return m_pCurrentList; }

    // "Compile Drag Data": a stock (DragDataRecord* in lParam) added to the
    // current list. 0 when nothing was added, 1 without an active page,
    // else the active page's window handle.
    afx_msg LRESULT OnCompileDragData(WPARAM wParam, LPARAM lParam);

    // A key pressed in a list opens the keyboard wizard over the dialog
    // (through the active page), whose choice comes back as "Compile Drag
    // Data"; keys of the interval edit stay its own.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    afx_msg void OnListFocus(UINT id);
    afx_msg void OnIntervalFocus();
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    DECLARE_MESSAGE_MAP()

    void FillRows();
    void WriteRows();

    IndexTickerSet& m_ticker;
    std::array<CDragListBox, kRows> m_lists;
    CListBox* m_pCurrentList = nullptr;
};
