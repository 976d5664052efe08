/*
 * Shows one run of a bound engine in a dialog that is hidden, not destroyed, when closed. Bind
 * must come first: it picks the engine, makes the tabs and creates the report control over the
 * trade list's place. ShowItem then selects a run. Both, like a click on a tab or stock, end in
 * ShowContent, which fills the report or the trade list for the current tab and stock, and in
 * Layout, which shows that one and hides the other.
 */
#include "formgate/tools/backtest/DlgSingleExchCalcResult.h"

#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formula/engine/Expression.h"
#include "platform/window/WinUser.h"

namespace {

// These texts are also the keys that ShowContent and Layout compare with, so a renamed tab must be
// renamed there too.
constexpr const char* kTabTexts[] = {"摘要", "详细", "明细", "设定", "提示"};

}  // namespace

CDlgSingleExchCalcResult::CDlgSingleExchCalcResult(CWnd* parent) : CPymBaseDialog(IDD, parent)
{
    // OnInitDialog and the first WM_SIZE can run inside this call, before Bind; Layout therefore
    // returns while no engine is set.
    Create(IDD, parent);
}

BOOL CDlgSingleExchCalcResult::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_tabs.SubclassDlgItem(IDC_TABS, this);
    m_trades.SubclassDlgItem(IDC_TRADES, this);
    m_stocks.SubclassDlgItem(IDC_STOCKS, this);
    m_trades.SetExtendedStyle(m_trades.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_stocks.SetExtendedStyle(m_stocks.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    return TRUE;
}

// May be called again with another engine or item: the tabs and the report are made only once.
int CDlgSingleExchCalcResult::Bind(CExchCalcMain* engine, int item)
{
    m_item = item;
    if (!m_tabsMade) {
        for (int i = 0; i < 5; ++i)
            m_tabs.InsertItem(i, kTabTexts[i]);
        m_tabsMade = true;
    }
    m_engine = engine ? engine : ExchEngine();
    if (!m_engine)
        return -1;
    if (m_engine->CurrentRun()) {
        m_engine->SetupTradeList(&m_trades);
        m_engine->SetupStatisticsList(&m_stocks);
    }
    if (!m_report.m_hWnd) {
        CRect rect;
        // The trade list's screen rectangle, in client coordinates, is where the report starts
        // out.
        m_trades.GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_report.CreateReport(this, IDC_REPORT, rect);
    }
    if (m_report.m_hWnd)
        m_report.EnsureDataTip();
    Layout();
    ShowContent();
    return 0;
}

CString CDlgSingleExchCalcResult::TabText() const
{
    // No tab control or no selection gives an empty text; ShowContent then fills nothing and
    // Layout shows the report.
    const int tab = m_tabs.m_hWnd ? m_tabs.GetCurSel() : -1;
    return tab >= 0 && tab < 5 ? CString(kTabTexts[tab]) : CString();
}

int CDlgSingleExchCalcResult::SelectedStock() const
{
    // Row 0 stands for all stocks and gives -1; row 3 gives stock 2.
    return m_stocks.m_hWnd ? m_stocks.GetSelectionMark() - 1 : -1;
}

void CDlgSingleExchCalcResult::ShowItem(int item)
{
    if (!m_engine)
        return;
    const ExchParamRun* run = m_engine->FindRun(item);
    if (!run)
        return;
    // Set only once the run is found, so an unknown item leaves the old result on show.
    m_item = item;
    const CExpression* formula = m_engine->Formula();
    CString caption = CExchCalcMain::FormulaTypeName(formula ? formula->GetType() : 0) + "-" +
                      (formula ? formula->GetName() : CString()) + CExchCalcMain::RunValuesText(*run) + "-" +
                      "评测结果";
    SetWindowText(caption);
    // Selecting a tab from code sends no TCN_SELCHANGE, hence the ShowContent call below.
    m_tabs.SetCurSel(0);
    m_engine->FillStatisticsList(&m_stocks, run);
    // SelectedStock reads the selection mark, while the item state only draws the row as selected;
    // both have to be set.
    m_stocks.SetSelectionMark(0);
    m_stocks.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ShowContent();
    ShowWindow(SW_SHOW);
}

void CDlgSingleExchCalcResult::ShowContent()
{
    if (!m_engine)
        return;
    const CString tab = TabText();
    const int stock = SelectedStock();
    if (tab == "摘要")
        m_report.ShowStatistics(m_engine, stock, m_item, true);
    else if (tab == "详细")
        m_report.ShowStatistics(m_engine, stock, m_item, false);
    else if (tab == "明细")
        m_engine->FillTradeList(&m_trades, m_engine->FindRun(m_item), stock);
    else if (tab == "设定")
        m_report.ShowSettings(m_engine, 0, m_item, &m_engine->Settings().optimize);
    else if (tab == "提示")
        m_report.ShowNotice();
    Layout();
}

void CDlgSingleExchCalcResult::Layout()
{
    if (!m_engine || !m_trades.m_hWnd || !m_stocks.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    CRect content;
    // Even while hidden, the trade list gives the left and top of both controls; only right and
    // bottom are worked out anew.
    m_trades.GetWindowRect(&content);
    ScreenToClient(&content);
    content.right = client.right - 6;
    CRect stocks;
    m_stocks.GetWindowRect(&stocks);
    ScreenToClient(&stocks);
    stocks.right = client.right - 6;
    const bool trades = TabText() == "明细";
    CWnd* shown = trades ? static_cast<CWnd*>(&m_trades) : static_cast<CWnd*>(&m_report);
    CWnd* hidden = trades ? static_cast<CWnd*>(&m_report) : static_cast<CWnd*>(&m_trades);
    if (hidden->m_hWnd)
        hidden->ShowWindow(SW_HIDE);
    if (m_engine->TestStockCount() < 2) {
        m_stocks.ShowWindow(SW_HIDE);
        content.bottom = client.bottom - 5;
    } else {
        // The stock list keeps its height and sticks to the bottom: with a client bottom of 400
        // and a height of 100 it spans 295 to 395, and the content ends at 285.
        const int height = stocks.Height();
        stocks.bottom = client.bottom - 5;
        stocks.top = stocks.bottom - height;
        m_stocks.MoveWindow(&stocks);
        m_stocks.ShowWindow(SW_SHOW);
        content.bottom = stocks.top - 10;
    }
    if (shown->m_hWnd) {
        shown->MoveWindow(&content);
        shown->ShowWindow(SW_SHOW);
    }
}

BOOL CDlgSingleExchCalcResult::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_SAVE:
        if (m_engine)
            m_engine->SaveResult(this);
        return TRUE;
    case IDC_CLOSE:
        OnCancel();
        return TRUE;
    default:
        return CPymBaseDialog::OnCommand(wParam, lParam);
    }
}

BOOL CDlgSingleExchCalcResult::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && ((header->idFrom == IDC_TABS && header->code == TCN_SELCHANGE) ||
                   (header->idFrom == IDC_STOCKS && header->code == NM_CLICK))) {
        ShowContent();
        return TRUE;
    }
    // A result of 0 lets the tab change go on. Column clicks end here and do not reach the base
    // class.
    if (header && ((header->idFrom == IDC_TABS && header->code == TCN_SELCHANGING) ||
                   (header->idFrom == IDC_STOCKS && header->code == LVN_COLUMNCLICK))) {
        *pResult = 0;
        return TRUE;
    }
    return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CDlgSingleExchCalcResult::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CPymBaseDialog::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE)
        Layout();
    return result;
}

void CDlgSingleExchCalcResult::OnCancel()
{
    // The window and its contents stay alive, so ShowItem can show it again.
    ShowWindow(SW_HIDE);
    if (CWnd* parent = GetParent())
        parent->SetFocus();
}
