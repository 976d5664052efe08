#pragma once
// CExchSelectCalc: the engine of "交易优选". It tests the ticked trading
// systems of its list one after the other over the same test stocks, each
// with every parameter optimised around its current value, and writes each
// system's best run (by the target figure) into the system's row.
//
// The dialog owns it, hands it the list, the progress bar and every
// "Compile Data" code it receives (HandleNotify), sets the target figure,
// the period and the test dates, and calls Start and Stop.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formgate/tools/backtest/ExchCalcMain.h"

class CFormulaTreeCtrl;
class CListCtrl;
class CProgressCtrl;
class CWnd;

// Run flag of a selection run: 1 going, 0 stopped by the user, -1 ended.
int ExchSelectRunFlag();

class CExchSelectCalc : public CExchCalcMain {
public:
    CExchSelectCalc();
    ~CExchSelectCalc() override;

    // Empties the list (rows and columns), adds check boxes and full-row
    // selection and the seven columns "交易名称" ... "成功率".
    void SetupList(CListCtrl* list);
    // All formulas: the formula items of the tree, in its order (groups left out).
    void TakeFormulas(CFormulaTreeCtrl* tree);
    void SetFormulas(const std::vector<CExpression*>& formulas) { m_all = formulas; }
    // One row per formula, with its stored result when it has one; 1
    // without a list.
    int FillList(CListCtrl* list = nullptr);
    // Every row's check box takes the state; 0 without a list.
    int CheckAll(CListCtrl* list, bool checked);
    // The ticked rows' formulas in row order; 0 without a list.
    int CollectChosen(CListCtrl* list = nullptr);
    const std::vector<CExpression*>& Chosen() const { return m_chosen; }

    // The default stock: the first chosen stock, or the host's current one
    // (code 71) when none is chosen; then the chosen stocks are emptied.
    void UseDefaultStock();
    // The test stock dialog on the default stock and the chosen stocks; its
    // list becomes the chosen stocks after "确定".
    void ChooseStocks(CWnd* parent);
    CStockInfo* DefaultStock() const { return m_defaultStock; }
    std::vector<CStockInfo*>& ChosenStocks() { return m_chosenStocks; }
    void SetDefaultStock(CStockInfo* stock) { m_defaultStock = stock; }

    // The figure the best run of a system is picked by: the dialog's target
    // choice, kExchFigureProfitRate ("利润率") .. kExchFigureSuccessRate, that
    // is the target combo's index + 1. Profit rate until set.
    void SetTargetFigure(int figure) { m_target = figure; }
    int TargetFigure() const { return m_target; }
    // The period (1..9) and the test dates (YYYYMMDD) every system of the
    // run uses, from the dialog's period combo and date pickers; dates of 0
    // ("本地全部数据") keep the engine's own.
    void SetRunPeriod(int32_t period, int32_t startDate, int32_t endDate);

    void SetProgressBar(CProgressCtrl* bar) { m_progress = bar; }
    // Starts the run over the chosen formulas (stored results of an earlier
    // run are dropped first); answers 0.
    int Start();
    // Stops the running test; the run then ends with 7776. Answers 0.
    int Stop();
    // A "Compile Data" code the dialog received (7770 progress, 7773 failed,
    // 7774 finished, 7772/7776 clear); answers what the dialog should.
    LRESULT HandleNotify(WPARAM code, LPARAM value);

    // Position of the formula (same object or same name) in all formulas;
    // -1 for none, -2 when absent.
    int FindFormula(const CExpression* formula) const;
    const ExchParamRun* StoredResult(const CExpression* formula) const;
    // Stores a copy of the run under the formula's name, replacing any
    // earlier one; 0 without formula or run.
    int StoreResult(const CExpression* formula, const ExchParamRun* run);

private:
    void Next(int index);
    void UpdateRow(CListCtrl* list, CExpression* formula, int row);
    CListCtrl* List(CListCtrl* list) { return list ? (m_list = list) : m_list; }

    std::vector<CExpression*> m_all;
    std::vector<CExpression*> m_chosen;
    std::map<std::string, std::unique_ptr<ExchParamRun>> m_results;
    std::vector<CStockInfo*> m_chosenStocks;
    CStockInfo* m_defaultStock = nullptr;
    int m_target = kExchFigureProfitRate;
    CListCtrl* m_list = nullptr;
    CProgressCtrl* m_progress = nullptr;
    int m_current = -1;
    double m_share = 100;
    int32_t m_period = 0;
    int32_t m_startDate = 0;
    int32_t m_endDate = 0;
};
