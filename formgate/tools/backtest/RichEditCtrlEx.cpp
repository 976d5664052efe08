/*
 * Writes the settings and results of a backtest into a read-only rich edit control as coloured
 * columns, and shows a tip for the label under the mouse. ShowSettings and ShowStatistics clear
 * the control and build their text through Append, which adds at the end, so the order of calls is
 * the order on screen. Strings are UTF-8, but widths and columns are counted in GBK bytes. The
 * printed labels are also keys: OnMouseMove reads the line back, LabelAt cuts out the label, and
 * EXCHTIP.INI supplies the tip, so a reworded label needs its entry there changed too. Tips need
 * EnsureDataTip to have run.
 */
#include "formgate/tools/backtest/RichEditCtrlEx.h"

#include <cmath>
#include <cstdlib>

#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/ExchSettings.h"
#include "formula/engine/Expression.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/Gdi.h"
#include "controls/QKDataTip.h"

namespace {

constexpr int kTipLayoutWidth = 30;
constexpr int kTipLayoutLines = 5;

CString Format(const char* format, double value)
{
    CString text;
    text.Format(format, value);
    return text;
}

CString FormatInt(const char* format, int value)
{
    CString text;
    text.Format(format, value);
    return text;
}

// Keeps the report's ratios finite: over a zero divisor the numerator itself is shown, so a test
// without trades prints a mean profit of 0 when its net profit is 0.
double Divisor(double value) { return value == 0 ? 1.0 : value; }

// "%18s" and "%-18s" as the report's columns count them: a Chinese
// character takes two, as in the GBK text the layout was made for.
CString PadLeft(const CString& text, size_t width)
{
    // "胜率:" takes 2 + 2 + 1 = 5 columns, so a width of 18 puts 13 spaces before it. The comparison
    // keeps the unsigned subtraction from wrapping; a longer text is neither padded nor cut.
    const size_t used = GbkByteLength(text.GetString());
    return CString(std::string(used < width ? width - used : 0, ' ').c_str()) + text;
}

CString PadRight(const CString& text, size_t width)
{
    const size_t used = GbkByteLength(text.GetString());
    return text + CString(std::string(used < width ? width - used : 0, ' ').c_str());
}

// The GBK column of a character position of a line.
int GbkColumn(const std::string& line, int characters)
{
    // Steps over whole UTF-8 characters by skipping the continuation bytes (10xxxxxx), then
    // measures that prefix in GBK. In "胜率:" two characters end at byte 6, which is column 4. A
    // position past the end gives the width of the whole line.
    size_t at = 0;
    for (int n = 0; n < characters && at < line.size(); ++n) {
        ++at;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
            ++at;
    }
    return static_cast<int>(GbkByteLength(std::string_view(line).substr(0, at)));
}

// False for a null formula too, so callers need no check of their own before asking.
bool IsTradingSystem(const CExpression* formula) { return formula && formula->GetType() == 4; }

}  // namespace

BEGIN_MESSAGE_MAP(CRichEditCtrlEx, CRichEditCtrl)
    ON_WM_CREATE()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CRichEditCtrlEx::CRichEditCtrlEx() = default;

CRichEditCtrlEx::~CRichEditCtrlEx()
{
    // The tip's window is destroyed here, while the object that wraps it still exists; the member
    // is freed after this body.
    if (m_tip && m_tip->m_hWnd)
        m_tip->DestroyWindow();
}

BOOL CRichEditCtrlEx::CreateReport(CWnd* parent, UINT id, const RECT& rect)
{
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                             ES_READONLY;
    if (!Create(kStyle, rect, parent, id))
        return FALSE;
    SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
    return TRUE;
}

int CRichEditCtrlEx::OnCreate(LPCREATESTRUCT create)
{
    if (CRichEditCtrl::OnCreate(create) == -1)
        return -1;
    // ECOOP_AND with the inverted flag clears this one option and leaves the others as they are.
    SetOptions(ECOOP_AND, ~static_cast<DWORD>(ECO_AUTOHSCROLL));
    // The texts are columns: a line goes on to the right, never wraps.
    SetTargetDevice(nullptr, 1);
    return 0;
}

void CRichEditCtrlEx::Clear()
{
    SetReadOnly(FALSE);
    // From 0 to -1 selects the whole text, so replacing it with an empty string deletes
    // everything.
    SetSel(0, -1);
    ReplaceSel("");
    SetReadOnly(TRUE);
}

void CRichEditCtrlEx::Append(const CString& text, COLORREF colour)
{
    // With an empty selection at the end, the character format applies to the text inserted next
    // and leaves earlier text alone.
    const long end = GetTextLength();
    SetSel(end, end);
    CHARFORMAT format{};
    format.cbSize = sizeof format;
    GetSelectionCharFormat(format);
    format.dwMask |= CFM_COLOR;
    // While CFE_AUTOCOLOR is set the control ignores crTextColor and uses the system's text
    // colour. The rest of the format was read from the control, so font and size carry on.
    format.dwEffects &= ~static_cast<DWORD>(CFE_AUTOCOLOR);
    format.crTextColor = colour;
    SetSelectionCharFormat(format);
    ReplaceSel(text);
}

void CRichEditCtrlEx::AppendLine(const CString& text, COLORREF colour) { Append(text + "\r\n", colour); }

// Label right-aligned and value left-aligned, 18 columns each, so that they meet in the middle.
// The line end comes after the padding; without it the next Append goes on along the same line.
void CRichEditCtrlEx::AppendPair(const CString& label, const CString& value, COLORREF labelColour,
                                 COLORREF valueColour, bool endLine)
{
    Append(PadLeft(label, 18), labelColour);
    CString right = PadRight(value, 18);
    if (endLine)
        right += "\r\n";
    Append(right, valueColour);
}

// With texts that fit, the first pair takes 36 columns and the gap 4, so the second pair starts at
// column 40 on each line and the columns stand under each other.
void CRichEditCtrlEx::AppendTwoPairs(const CString& label1, const CString& value1, const CString& label2,
                                     const CString& value2, COLORREF labelColour, COLORREF valueColour,
                                     bool endLine)
{
    AppendPair(label1, value1, labelColour, valueColour, false);
    Append("    ", kWhite);
    AppendPair(label2, value2, labelColour, valueColour, endLine);
}

void CRichEditCtrlEx::ShowNotice()
{
    Clear();
    AppendLine("------------------澄岳网络技术有限公司友情提示----------------------", kBlue);
    Append("\t", kWhite);
    AppendLine("本测试结果仅供参考，风险自担！", kRed);
}

// One text for each close rule switched on, in a fixed order, replacing what the array held.
// ShowSettings prints them two to a line, so a rule added here needs no change there.
void CRichEditCtrlEx::CloseRuleTexts(const CExchCalcMain& engine, CStringArray& texts)
{
    texts.RemoveAll();
    const ExchCloseSet& close = engine.Settings().close;
    if (close.targetRule)
        texts.Add(Format("买入%.f周期平仓", close.targetPeriods));
    if (close.takeProfitRule)
        texts.Add(Format("利润达到%.f%%止赢", close.takeProfitPercent));
    if (close.stopLossRule)
        texts.Add(Format("亏损达到%.f%%止损", close.stopLossPercent));
    CString text;
    if (close.pullBackRule) {
        text.Format("%d周期内回落亏损达到%d%%平仓", close.pullBackDays, close.pullBackPercent);
        texts.Add(text);
    }
    if (close.sidewaysRule) {
        text.Format("%d周期内横盘，振幅低于%d%%平仓", close.sidewaysDays, close.sidewaysPercent);
        texts.Add(text);
    }
}

// The cases are tried in order: a trading system carries its own buy condition and returns before
// the operator is looked at. Operators from kExchScreening upward return a fixed sentence, so the
// switch below sees just those numbered under it, which compare an indicator line with the
// operands.
CString CRichEditCtrlEx::BuyConditionText(const CExchCalcMain* engine)
{
    if (!engine)
        return {};
    const CExpression* formula = engine->Formula();
    CString text = CExchCalcMain::FormulaTypeName(formula ? formula->GetType() : 0) + "-" +
                   (formula ? formula->GetName() : CString()) + engine->CurrentValuesText();
    if (IsTradingSystem(formula))
        return text + " 公式定义的买入条件";
    const ExchBuySet& buy = engine->Settings().buy;
    const ExchBuyCondition& c = buy.condition;
    if (c.op >= kExchScreening)
        return "公式中定义的买入条件";
    text += "指标线:" + buy.line;
    const CString op = ExchOperatorText(c.op);
    switch (c.op) {
    case kExchAbove:
    case kExchBelow:
    case kExchEqual:
    case kExchCrossUp:
    case kExchCrossDown: return text + op + c.first;
    // The operands are named too: "介于" alone does not say between what.
    case kExchBetween: return text + op + c.first + "与" + c.second + "之间";
    // Here the first operand is the number of periods and the second what is crossed: "5" and "MA"
    // read as "5周期后上穿MA".
    case kExchRiseAfter: return text + op + c.first + "周期后上穿" + c.second;
    case kExchFallAfter: return text + op + c.first + "周期后下破" + c.second;
    default: return text;
    }
}

CString CRichEditCtrlEx::SellConditionText(const CExchCalcMain& engine)
{
    return IsTradingSystem(engine.Formula()) ? "公式中定义的卖出条件" : "无卖出条件";
}

// Returns -1 without an engine, leaving the shown text as it was, else 1. The `optimize` set, when
// given, takes the place of the engine's own in the last section; the other sections still come
// from the engine's settings.
int CRichEditCtrlEx::ShowSettings(CExchCalcMain* engine, int markFlag, int item, const ExchOptimizeSet* optimize)
{
    if (!engine)
        return -1;
    Clear();
    const ExchSettings& settings = engine->Settings();
    const CExpression* formula = engine->Formula();
    // A label leaves the line open and a value ends it, so the two are called in turn.
    const auto label = [this](const char* text) { Append(text, kBlack); };
    const auto value = [this](const CString& text) { AppendLine(text, kBlue); };
    AppendLine("                           系统测试设定", kBlack);
    label("测试方法：");
    // The parameters are those of `markFlag` and `item`, whereas BuyConditionText further down
    // prints the engine's current values.
    value(CExchCalcMain::FormulaTypeName(formula ? formula->GetType() : 0) + "-" +
          (formula ? formula->GetName() : CString()) + engine->ParamText(markFlag, item));
    label("测试时间：");
    CString dates;
    // The dates come from the shared settings, not from this engine's own. The tabs keep the note
    // on forced closing on the same line.
    dates.Format("%d-%d\t\t", ExchShared().startDate, ExchShared().endDate);
    value(dates + (settings.buy.excludeForced ? "不计强制平仓" : "计强制平仓"));
    label("测试周期：");
    value(ExchPeriodName(settings.method.period));
    label("测试股票：");
    // A single stock is shown by name, read from a GBK field of fixed size, and several by their
    // count. Neither ends the line, so the initial funds follow after the tabs.
    if (engine->TestStockCount() == 1) {
        const CStockInfo* stock = engine->TestStock(0);
        CString name = stock ? CString(ReadGbkField(stock->m_szName, sizeof stock->m_szName).c_str()) : CString();
        Append(name + "\t\t", kBlue);
    } else {
        Append(FormatInt("共%d支\t\t", engine->TestStockCount()), kBlue);
    }
    label("初始投入：");
    value(Format("%.2f元", settings.market.funds));
    label("买入条件：");
    value(BuyConditionText(engine));
    Append("\t", kWhite);
    label("  当条件满足时：");
    // The mode decides the unit of `amount`: percent of the funds, yuan or shares. An amount of 50
    // reads as 50%, 50.00元 or 50股. The default case, all funds, does not use it.
    CString fund;
    switch (settings.buy.fundMode) {
    case kExchPartFunds: fund = Format("使用%.f%%资金买入", settings.buy.amount); break;
    case kExchFixedMoney: fund = Format("投入%.2f元购买", settings.buy.amount); break;
    case kExchFixedShares: fund = Format("买入%.f股", settings.buy.amount); break;
    default: fund = "使用全部资金买入"; break;
    }
    value("在本周期按照收盘价" + fund);
    Append("\t", kWhite);
    label("出现连续信号时：");
    CString repeat;
    switch (settings.buy.repeatMode) {
    case kExchNoMoreBuying: repeat = "不再买入"; break;
    case kExchSameAgain: repeat = "与上一信号等同买入"; break;
    case kExchLessAgain: repeat = Format("较前一信号减少%.2f%%买入", settings.buy.stepPercent); break;
    case kExchMoreAgain: repeat = Format("较前一信号增加%.2f%%买入", settings.buy.stepPercent); break;
    default: break;
    }
    // Skipping repeated signals matters just where they would be bought, so the note is left out
    // when the mode buys no more.
    if (settings.buy.repeatMode != kExchNoMoreBuying && settings.buy.ignoreRepeats)
        repeat += "," + FormatInt("忽略%d周期内的连续信号", settings.buy.ignoreCount);
    value(repeat);
    label("卖出条件：");
    value(SellConditionText(*engine));
    AppendLine("平仓条件：(按照收盘价平仓)", kBlack);
    CStringArray rules;
    CloseRuleTexts(*engine, rules);
    // Five rules give three lines, the last with an empty right half. The padding to 30 columns
    // lines up the second rule of each line.
    for (INT_PTR i = 0; i < rules.GetSize(); i += 2) {
        Append("\t", kWhite);
        value(PadRight(rules[i], 30) + (i + 1 < rules.GetSize() ? rules[i + 1] : CString()));
    }
    if (!settings.market.singleStock) {
        Append("\r\n", kWhite);
        AppendLine("采用全市场模型测试", kRed);
        Append("\t", kWhite);
        label("最大持有股票数：");
        value(FormatInt("%d支", settings.market.maxHoldings));
        Append("\t", kWhite);
        label("最大单次买入股票数：");
        value(settings.market.buyAll ? CString("全部买入") : FormatInt("%d支", settings.market.maxBuysPerBar));
    }
    // Nothing is printed unless a parameter is selected. The loop runs over all entries of the set
    // and skips those held fixed, so the list can be shorter than `count`.
    const ExchOptimizeSet& opt = optimize ? *optimize : settings.optimize;
    if (opt.SelectedCount() > 0) {
        Append("\r\n", kWhite);
        Append("系统将对以下参数进行优化:( 优化次数", kRed);
        Append(FormatInt("%d", static_cast<int>(opt.CombinationCount())), kBlue);
        AppendLine(")", kRed);
        for (int i = 0; i < opt.count; ++i) {
            if (!opt.IsOptimised(i))
                continue;
            const ExchOptimizeParam* p = opt.Entry(i);
            CString line;
            // A "%s" takes a plain pointer, hence GetString; the name it points into lives until
            // the call has ended.
            line.Format(" %s：范围( %.2f--%.2f )，步长：%.2f", p->Name().GetString(), p->minimum, p->maximum, p->step);
            Append("\t", kWhite);
            value(line);
        }
    }
    return 1;
}

void CRichEditCtrlEx::ShowSummary(const ExchStatistics& s, bool oneStock)
{
    const COLORREF l = kBlack;
    const COLORREF v = kBlue;
    AppendLine("------------------------------系统测试摘要-----------------------------------", kRed);
    const CString stock = oneStock ? s.stock.GetCode() : FormatInt("共%d支", s.RecordCount());
    AppendPair("测试股票:", stock, l, v, true);
    // Dates are yyyymmdd, so dividing by 10000 leaves the calendar year: 20200101 to 20231231
    // gives 2023 - 2020 = 3. A test within one year gives 0 and counts as 1, which keeps the
    // division below valid. ShowDetail derives its years from the bars instead.
    int years = s.endDate / 10000 - s.startDate / 10000;
    if (years == 0)
        years = 1;
    AppendTwoPairs("年回报率:", Format("%.2f%%", s.annualReturn), "年均交易次数:", Format("%.2f次", s.tradesPerYear), l,
                   v, true);
    AppendTwoPairs("胜率:", Format("%.2f%%", s.winRate), "成功率:", Format("%.2f%%", s.successRate), l, v, true);
    AppendTwoPairs("平均利润:", Format("%.2f元", s.netProfit / Divisor(s.trades)), "年均信号数量:",
                   Format("%.2f次", s.buySignals / years), l, v, true);
    AppendTwoPairs("最大单次盈利:", Format("%.2f元", s.largestProfit), "最大单次亏损:", Format("%.2f元", s.largestLoss),
                   l, v, true);
    // The line stays open for the red share of winning trades: 12 of 30 adds "(占40.00%)". The
    // 100.0 makes this a floating division although both counts are integers.
    AppendTwoPairs("交易次数:", FormatInt("%d次", s.trades), "盈利交易次数:", FormatInt("%d次", s.winningTrades), l, v,
                   false);
    AppendLine(Format("  (占%.2f%%)", s.winningTrades * 100.0 / Divisor(s.trades)), kRed);
}

void CRichEditCtrlEx::ShowDetail(const ExchStatistics& s, bool oneStock, double feeRate)
{
    const COLORREF l = kBlack;
    const COLORREF v = kBlue;
    const auto gap = [this] { Append("\r\n", kWhite); };
    AppendLine("------------------------------系统测试详细结果-----------------------------------", kRed);
    AppendPair("测试股票:", oneStock ? s.stock.GetCode() : FormatInt("共%d支", s.RecordCount()), l, v, true);
    AppendTwoPairs("净利润:", Format("%.2f元", s.netProfit), "净利润率:", Format("%.2f%%", s.netProfitRate), l, v, true);
    AppendTwoPairs("总盈利:", Format("%.2f元", s.grossProfit), "总亏损:", Format("%.2f元", s.grossLoss), l, v, true);
    gap();
    AppendTwoPairs("交易次数:", FormatInt("%d次", s.trades), "胜率:", Format("%.2f%%", s.winRate), l, v, true);
    CString wins;
    wins.Format("%d/%d", s.winningTrades, s.losingTrades);
    AppendTwoPairs("年均交易次数:", Format("%.2f次", s.tradesPerYear), "盈利/亏损交易次数:", wins, l, v, true);
    gap();
    AppendTwoPairs("最大单次盈利:", Format("%.2f元", s.largestProfit), "最大单次亏损:", Format("%.2f元", s.largestLoss),
                   l, v, true);
    // Means per winning and per losing trade. The ratio below drops its sign, so it reads the same
    // whether losses are held as negative or positive: 300 against -150 gives 2.00.
    const double meanWin = s.grossProfit / Divisor(s.winningTrades);
    const double meanLoss = s.grossLoss / Divisor(s.losingTrades);
    AppendTwoPairs("平均盈利:", Format("%.2f元", meanWin), "平均亏损:", Format("%.2f元", meanLoss), l, v, true);
    AppendTwoPairs("平均利润:", Format("%.2f元", s.netProfit / Divisor(s.trades)), "平均盈利/平均亏损:",
                   Format("%.2f", std::fabs(meanWin / Divisor(meanLoss))), l, v, true);
    gap();
    AppendTwoPairs("最大连续盈利次数:", FormatInt("%d次", s.mostWins), "最大连续亏损次数:", FormatInt("%d次", s.mostLosses),
                   l, v, true);
    AppendPair("交易平均周期数:", Format("%.2f", s.meanBars), l, v, true);
    AppendTwoPairs("盈利交易平均周期:", Format("%.2f", s.meanBarsWinning), "亏损交易平均周期:",
                   Format("%.2f", s.meanBarsLosing), l, v, true);
    const double profit = s.grossProfit;
    const double loss = s.grossLoss;
    // Both branches compute (profit - |loss|) / (profit + |loss|), whichever sign the loss has. A
    // profit of 300 with a loss of -100 or 100 gives 200 / 400 = 0.50. Without profit or loss the
    // divisor becomes 1 and the factor 0.
    const double factor = loss > 0 ? (profit - loss) / Divisor(profit + loss) : (profit + loss) / Divisor(profit - loss);
    AppendPair("盈利系数:", Format("%.2f", factor), l, v, true);
    gap();
    AppendTwoPairs("最大浮动盈利:", Format("%.2f元", s.bestFloating), "最大浮动亏损:", Format("%.2f元", s.worstFloating),
                   l, v, true);
    AppendPair("最大浮动盈亏差:", Format("%.2f", s.bestFloating - s.worstFloating), l, v, true);
    gap();
    // The fee rate is a fraction added on top of the position: a base of 10000 at 0.003 shows
    // 10030.00.
    AppendTwoPairs("总投入:", Format("%.2f元", s.funds), "有效投入:", Format("%.2f元", s.positionBase * (1 + feeRate)), l,
                   v, true);
    AppendTwoPairs("年回报率:", Format("%.2f%%", s.annualReturn), "年有效回报率:", Format("%.2f%%", s.effectiveAnnualReturn),
                   l, v, true);
    AppendTwoPairs("简单买入持有回报:", Format("%.2f%%", s.holdReturn), "买入持有年回报率:",
                   Format("%.2f%%", s.holdAnnualReturn), l, v, true);
    gap();
    AppendTwoPairs("总交易额:", Format("%.2f元", s.turnover), "交易费:", Format("%.2f元", s.fees), l, v, true);
    // Negative when the test lost money; with a net profit of exactly 0 the fees themselves are
    // shown.
    AppendPair("交易费/利润:", Format("%.2f", s.fees / Divisor(s.netProfit)), l, v, true);
    gap();
    CString dates;
    dates.Format("%d-%d", s.startDate, s.endDate);
    AppendTwoPairs("测试时间:", dates, "测试周期数:", FormatInt("%d", s.bars), l, v, true);
    AppendTwoPairs("平均仓位:", Format("%.2f%%", s.meanPosition), "最大仓位:", Format("%.2f%%", s.largestPosition), l, v,
                   true);
    AppendTwoPairs("平均持仓量:", Format("%.2f股", s.meanVolume), "最大持仓量:", Format("%.2f股", s.largestVolume), l, v,
                   true);
    gap();
    AppendLine("------------------------------买入信号统计-----------------------------------", kRed);
    AppendLine("(统计所有买入信号点情况，不考虑交易测试中资金及策略造成的信号删除问题)", kBlack);
    // Counts 250 bars as a year, so 500 bars make 2 years. One bar is already 0.004, so the
    // threshold catches a test without bars, which counts as one year to avoid dividing by zero.
    double years = s.bars * 0.004;
    if (std::fabs(years) <= 0.001)
        years = 1;
    AppendPair("成功率:", Format("%.2f%%", s.successRate), l, v, true);
    AppendTwoPairs("信号数量:", Format("%.0f", s.buySignals), "年均信号数量:", Format("%.2f次/年", s.buySignals / years), l,
                   v, true);
    AppendTwoPairs("五日获利概率:", Format("%.2f%%", s.rise5), "十日获利概率:", Format("%.2f%%", s.rise10), l, v, true);
    AppendTwoPairs("二十日获利概率:", Format("%.2f%%", s.rise20), "目标周期获利概率:", Format("%.2f%%", s.riseTarget), l,
                   v, true);
}

// The control is cleared before the run is looked up, so an unknown `item` returns -1 and leaves
// it empty, while a null engine leaves the old text. A `stockIndex` that is negative or past the
// records selects the run's total, and the report then shows the number of stocks in place of a
// code.
int CRichEditCtrlEx::ShowStatistics(CExchCalcMain* engine, int stockIndex, int item, bool summary)
{
    if (!engine)
        return -1;
    Clear();
    const ExchParamRun* run = engine->FindRun(item);
    if (!run)
        return -1;
    const ExchStatistics* record = &run->total;
    bool oneStock = false;
    const ExchStatisticsList& records = run->StockRecords();
    if (stockIndex >= 0 && static_cast<size_t>(stockIndex) < records.size()) {
        record = &records[static_cast<size_t>(stockIndex)];
        oneStock = true;
    }
    if (summary)
        ShowSummary(*record, oneStock);
    else
        ShowDetail(*record, oneStock, ExchShared().feeRate);
    return 1;
}

// Can be called repeatedly: an existing tip is kept. When the window cannot be created the object
// is dropped, so OnMouseMove finds no tip and a later call tries again. The delay is a static of
// the tip class and so holds for its other tips too.
void CRichEditCtrlEx::EnsureDataTip()
{
    if (!m_tip) {
        m_tip = std::make_unique<CQKDataTip>();
        if (!m_tip->Create(this, 0)) {
            m_tip.reset();
            return;
        }
    }
    CQKDataTip::s_freeDelay = 50;
}

// Grows a word to both sides of `column`, which must lie between characters, as GbkColumn returns
// it. Two-byte characters, letters and digits belong to the word; a colon or space ends it, so
// column 2 of "胜率:" gives "胜率".
CString CRichEditCtrlEx::LabelAt(const CString& line, int column)
{
    // Columns count the GBK bytes of the line, as the control's characters.
    const std::string gbk = Utf8ToGbk(line.GetString());
    // Clamped to the text: a negative column becomes 0, and one past the end becomes its length,
    // from where the walk to the left can still find a word.
    const auto at = static_cast<size_t>(std::max(0, std::min<int>(column, static_cast<int>(gbk.size()))));
    const auto word = [](unsigned char c) { return std::isalnum(c) != 0; };
    size_t begin = at;
    while (begin > 0) {
        const auto c = static_cast<unsigned char>(gbk[begin - 1]);
        if (c >= 0x80 && begin >= 2 && static_cast<unsigned char>(gbk[begin - 2]) >= 0x80)
            begin -= 2;
        else if (word(c))
            --begin;
        else
            break;
    }
    // To the right a slash counts as part of the word, so "盈利/亏损交易次数" is read whole from its first
    // word.
    size_t end = at;
    while (end < gbk.size()) {
        const auto c = static_cast<unsigned char>(gbk[end]);
        if (c >= 0x80 && end + 1 < gbk.size())
            end += 2;
        else if (word(c) || c == '/')
            ++end;
        else
            break;
    }
    return CString(GbkToUtf8(gbk.substr(begin, end - begin)).c_str());
}

void CRichEditCtrlEx::OnMouseMove(UINT flags, CPoint point)
{
    // Flags of 0 mean that no mouse button, Shift or Ctrl is down, so no tip appears while text is
    // being selected by dragging.
    if (flags == 0 && m_tip && m_tip->m_hWnd) {
        const int index = static_cast<int>(CharFromPos(point));
        const int lineIndex = LineFromChar(index);
        const int lineStart = LineIndex(lineIndex);
        // One byte more than GetLine may fill, and zeroed, so the text ends in a null. A negative
        // length is taken as an empty line.
        char buffer[1025] = {};
        const int length = GetLine(lineIndex, buffer, 1024);
        const std::string text(buffer, static_cast<size_t>(std::max(0, length)));
        // The control counts characters; the label's columns are GBK bytes.
        const CString label = LabelAt(CString(text.c_str()), GbkColumn(text, index - lineStart));
        CString tip;
        if (!label.IsEmpty()) {
            char value[1024] = {};
            ::GetPrivateProfileStringA("设置", label, "", value, sizeof value,
                                       GetFolderPath(FOLDER_SETTING) + "EXCHTIP.INI");
            tip = value;
        }
        if (!tip.IsEmpty()) {
            // A copy, because the tip wants screen coordinates while the base class below still
            // needs the point in client coordinates.
            CPoint screen = point;
            ClientToScreen(&screen);
            m_tip->Show(screen.x, screen.y, label, tip, this, 0);
        }
    }
    CRichEditCtrl::OnMouseMove(flags, point);
}
