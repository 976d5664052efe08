#pragma once
// CRichEditCtrlEx: the trading-system test's report, coloured lines of the
// test settings, the summary, the detailed result and a notice. Resting the
// mouse on a label shows its explanation from "EXCHTIP.INI".

#include <memory>

#include "platform/controls/RichEditCtrl.h"
#include "platform/window/MessageMap.h"

class CExchCalcMain;
class CQKDataTip;
class CStringArray;
struct ExchOptimizeSet;
struct ExchStatistics;

class CRichEditCtrlEx : public CRichEditCtrl {
public:
    static constexpr COLORREF kBlack = 0;
    static constexpr COLORREF kBlue = 0xFF0000;
    static constexpr COLORREF kRed = 0x0000FF;
    static constexpr COLORREF kWhite = 0xFFFFFF;

    CRichEditCtrlEx();
    ~CRichEditCtrlEx() override;

    BOOL CreateReport(CWnd* parent, UINT id, const RECT& rect);
    void Clear();
    void Append(const CString& text, COLORREF colour);
    void AppendLine(const CString& text, COLORREF colour);
    void AppendPair(const CString& label, const CString& value, COLORREF labelColour, COLORREF valueColour,
                    bool endLine);
    void AppendTwoPairs(const CString& label1, const CString& value1, const CString& label2, const CString& value2,
                        COLORREF labelColour, COLORREF valueColour, bool endLine);

    void ShowNotice();
    // -1 without an engine (nothing changes), else 1.
    int ShowSettings(CExchCalcMain* engine, int markFlag, int item, const ExchOptimizeSet* optimize);
    // -1 without an engine or without the item's run.
    int ShowStatistics(CExchCalcMain* engine, int stockIndex, int item, bool summary);
    void EnsureDataTip();

    // Parts of the settings text.
    static void CloseRuleTexts(const CExchCalcMain& engine, CStringArray& texts);
    static CString BuyConditionText(const CExchCalcMain* engine);
    static CString SellConditionText(const CExchCalcMain& engine);
    // The label under a column of a line: the tail of the left part and the
    // head of the right part made of double-byte characters, letters and
    // digits (the right part also "/").
    static CString LabelAt(const CString& line, int column);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void ShowSummary(const ExchStatistics& s, bool oneStock);
    void ShowDetail(const ExchStatistics& s, bool oneStock, double feeRate);

    std::unique_ptr<CQKDataTip> m_tip;
};
