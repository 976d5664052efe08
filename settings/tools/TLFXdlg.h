#pragma once
// CTLFXdlg: 套利分析, the arbitrage page's setup. Two instruments, the price
// field, an operator and two expressions become the source of the formula
// "TLFX" (each instrument a data line, then the result line), which the
// formula library compiles; on OK the arbitrage page opens on the first
// instrument with its formulas.

#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

class CExpression;
class CStockInfo;

// The formula source of the choices, or a negative code: -2 a name is
// empty, -3 no operator, -4 expression 1 lacks "d1", -5 expression 2 lacks
// "d2". Names are used without blanks and dots.
struct ArbitrageChoice {
    CString name1, code1, name2, code2;
    int field = 1;   // 0 open, 1 close, 2 high, 3 low
    CString op;      // "+", "-", "*" or "/"
    CString expression1 = "d1", expression2 = "d2";
    int method = 0;  // 0 apart, 1 overlaid
};
int ArbitrageFormulaText(const ArbitrageChoice& choice, CString& source);

class CTLFXdlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10204;
    static constexpr int kInstrument1 = 10036, kInstrument2 = 10037, kPick1 = 10070, kPick2 = 10064,
                         kOperator = 10042, kField = 10307, kExpression1 = 10038, kExpression2 = 10039,
                         kMethod = 10349;
    static constexpr int kArbitragePage = 30268;

    explicit CTLFXdlg(CWnd* parent = nullptr);

    // Writes the formula's source and has the library compile it into the
    // entry: > 0 compiled, 0 not; -1 no entry, -6 no library, else as
    // ArbitrageFormulaText (with its message for -4 and -5).
    int BuildArbitrageFormula(CExpression* formula);

    CStockInfo* Instrument(int which) const { return which == 1 ? m_instrument1 : m_instrument2; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnPick1();
    afx_msg void OnPick2();
    afx_msg LRESULT OnCompileDragData(WPARAM code, LPARAM record);
    DECLARE_MESSAGE_MAP()

private:
    void Pick(int editId, CStockInfo** slot);
    void SetTarget(CStockInfo* stock);

    int m_targetEdit = kInstrument1;
    int m_field = 1;
    CStockInfo* m_instrument1 = nullptr;
    CStockInfo* m_instrument2 = nullptr;
    CStockInfo** m_target = &m_instrument1;
    int m_method = 0;
};
