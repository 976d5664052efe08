#pragma once
// CViewGraphAnalyse: the graphic-analysis page, a daily K-line page of the
// stock that also lists the last financial formula the user chose.

#include "platform/base/Array.h"
#include "views/ViewCutPage.h"

class CViewGraphAnalyse : public CViewCutPage {
    DECLARE_DYNCREATE(CViewGraphAnalyse)
public:
    // The block's stock as daily K-lines (kind 36 for a Shanghai or Shenzhen
    // index, 105 for any other stock).
    int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute) override;
    int InitDailyIndicators(CStockInfo* stock, int flag) override;
    const CStringArray& GetFormulaList() const { return m_formulas; }
    // Puts every listed formula the K-line pane does not show yet into a
    // chart of its own below the K-lines; the number added.
    int ShowFormulaFigures();

    // The last financial formula, read once per run from the profile.
    static const CString& LastFinanceFormula();
    static void ForgetLastFinanceFormula();

private:
    CStringArray m_formulas;
};
