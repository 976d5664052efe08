#pragma once
// The indicator objects of the K-line figures: the output lines of one
// formula with their styles, their value range, painting through the
// figure's engine, and their data as text for export and the clipboard; the
// price chart and the MIKE levels as built-in kinds, and the factory that
// makes the right kind from an indicator name.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/KLineRecord.h"
#include "draw/figures/FigureTypes.h"
#include "draw/figures/IndicatorLineStyle.h"
#include "formula/engine/CalcValue.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CDC;
class CDrawTechKLine;
class CExpression;
class CValue;

// The formula type an object is bound to.
constexpr uint32_t TECH_INDICATOR = 0x1;
constexpr uint32_t TECH_SELECTION = 0x2;
constexpr uint32_t TECH_TRADING = 0x4;
constexpr uint32_t TECH_COLOR_KLINE = 0x8;
// Flags of an output line.
constexpr uint32_t TECH_LINE_HIDDEN = 0x100000;
constexpr uint32_t TECH_LINE_DRAWN = 0x200000;
constexpr uint32_t TECH_LINE_NO_RANGE = 0x40000000;
// Chart-type command ids of the price chart.
constexpr UINT CHART_KLINE = 28724;
constexpr UINT CHART_CLOSE = 28725;
constexpr UINT CHART_BAR = 28726;
constexpr UINT CHART_TWR = 28727;
constexpr UINT CHART_CNDEQV = 28728;
constexpr UINT CHART_NEWPRICE = 28730;
constexpr UINT CHART_XO = 28731;

// The range markers: no maximum, no minimum.
constexpr double TECH_NO_MAX = -2147483648.0;
constexpr double TECH_NO_MIN = 2147483647.0;

// One output line of the formula, one value per bar.
struct TechOutputLine {
    CString name;
    std::vector<CalcValue> series;
    uint16_t kind = 0;  // bit 0: the line depends on the shown window
    uint32_t flags = 0;
    int16_t colorId = -1;
    COLORREF color = 0xFFFFFF;
    int32_t penStyle = 0;
    int32_t width = 0;
    CString text;
    double minimum = TECH_NO_MIN;
    double maximum = TECH_NO_MIN;

    bool HasSeries() const { return !series.empty(); }
    bool IsDrawn() const { return (flags & TECH_LINE_DRAWN) != 0; }

    TechOutputLine() = default;
    ~TechOutputLine();
    TechOutputLine(const TechOutputLine&) = delete;
    TechOutputLine& operator=(const TechOutputLine&) = delete;
    // Bar k takes the element's value and a copy of its drawing record (a
    // stick, a text...): the evaluation's records go with the evaluation.
    void SetElement(size_t k, const CalcValue& element);

private:
    // The copies the elements point at. A bar keeps its record from one
    // evaluation to the next, so the store grows only with new bars.
    std::deque<CalcExtra> m_records;
};

// One output of a compiled formula as a binding reads it: its name, output
// flags (0x200000 drawn, 0x400000 unnamed), the value of a reference line
// and up to five style values (-1 not given).
struct FormulaOutput {
    CString name;
    uint32_t flags = TECH_LINE_DRAWN;
    double value = 0.0;
    std::vector<double> styles;
};

class CTechAnalysisObj {
public:
    CTechAnalysisObj();
    virtual ~CTechAnalysisObj() = default;
    CTechAnalysisObj(const CTechAnalysisObj&) = delete;
    CTechAnalysisObj& operator=(const CTechAnalysisObj&) = delete;

    virtual BOOL IsMainChart() const { return FALSE; }
    // The range over bars [from, to) of the drawn lines; reset starts afresh.
    virtual int CalcValueRange(int from, int to, BOOL reset);
    virtual void CalcExtremes(int, int) {}
    virtual int GetMaxParam() const;
    virtual int Calculate(const KLineRecord* bars, int from, int to, int* status);
    // The drawn lines over bars first .. first + count through the owner's engine.
    virtual void Paint(CDC* dc, int first, int count);
    virtual UINT GetChartType() const { return static_cast<UINT>(-1); }
    virtual void SetChartType(UINT) {}
    virtual BOOL IsChartType(UINT) const { return FALSE; }

    // "12,26,9": each value with three decimals, trailing zeros dropped.
    static CString GetParamText(const std::vector<double>& params);
    // Styles line index from the output (created when missing): its drawn
    // flag, name, style flags, colour, pen and kind; a "REFLINE" output is
    // not drawn and gives its value and style values as reference levels.
    // colourIndex runs over the default indicator line colours.
    void ApplyOutput(size_t index, const FormulaOutput& output, int& colourIndex, std::vector<double>* referenceLevels);
    // Sizes every line for the bars, keeping the values it has.
    void SetDataCount(int bars);
    void TruncateLines(size_t n);
    TechOutputLine* GetLine(int index);
    size_t LineCount() const { return m_lines.size(); }
    void GetValueRange(double* min, double* max) const
    {
        *min = m_rangeMin;
        *max = m_rangeMax;
    }

    // "name.line" (the object's name alone for an unnamed line) of each line
    // with the separator after it.
    CString GetExportHeader(const char* separator) const;
    // Every line's value at the bar ("%-.3f") and the separator; a missing
    // value leaves the separator alone. Empty outside the data.
    CString GetExportRow(int bar, const char* separator) const;
    // The table of dates and values (the bars' prices for the price chart)
    // as text on the clipboard. FALSE when the clipboard cannot be had or
    // nothing could be copied; the message tells the user when it was.
    BOOL CopyAllData(HWND owner);
    // The text CopyAllData puts on the clipboard; empty without bars.
    CString AllDataText() const;

    // The bars of the owner figure's dragged interval (its fit-bars zoom
    // record) with dates, prices in the price unit and decimals, volume,
    // amount and every line's value, as text; the interval's first and last
    // dates into the pointers. Empty without an interval or bars.
    CString IntervalDataText(int priceUnit, int decimals, int* firstDate, int* lastDate) const;
    // That text on the clipboard with a message naming the dates. FALSE when
    // there is nothing to copy or the clipboard cannot be had.
    BOOL CopyIntervalData(HWND owner, int priceUnit = 1000, int decimals = 2);

    // --- binding to a formula of the formula table ----------------------------
    // Binds to the formula of that name and type (1, 2, 4 or 8): one line per
    // statement of the compiled formula, styled from its output attributes.
    // FALSE for a bad name or type, another formula already bound, or a
    // formula without drawn outputs; a formula that is missing or does not
    // compile leaves the object unbound (title flag 4096) and TRUE.
    BOOL BindFormula(const char* name, int type);
    // The bound formula's definition in the formula table, compiled; NULL
    // when there is none or it does not compile.
    CExpression* GetFormula() const;
    // The ends of the value axis shared by the figures of one group (the
    // indicators of the figures over the same rectangle, this one among
    // them): main charts in their price units, formulas drawn in the main
    // chart's scale as they are; an indicator in its own scale keeps its
    // own range. 0 for no range.
    double GetMinValue(const std::vector<const CTechAnalysisObj*>& group) const;
    double GetMaxValue(const std::vector<const CTechAnalysisObj*>& group) const;
    // The parameter values of the formula of that name and type; empty
    // when there is no such formula or it has no parameters.
    static std::vector<double> FormulaParamValues(const char* name, int type);
    // Whether the formula table has the formula, compiling or not.
    static BOOL FormulaInTable(const char* name, int type);
    BOOL IsBound() const { return (m_title.m_wFlags & kTitleUnbound) == 0 && !m_lines.empty(); }
    // A bound formula in its own scale sees prices as the user reads them,
    // so a constant or a ratio line is its value; the price chart and the
    // formulas drawn over it keep the stored units of the bars they share.
    bool SeesRealPrices() const;
    // Whether the lines were last calculated over the prices themselves
    // (shown as they are) rather than the stored units.
    bool HasRealPriceValues() const { return m_realPriceValues; }
    // Reference levels given by a "REFLINE" output; they widen the value range.
    const std::vector<double>& ReferenceLevels() const { return m_referenceLevels; }
    // 28719 copies all data to the clipboard; any other command goes to the
    // main context's command runner with the formula's name (FALSE without one).
    virtual BOOL OnCommand(UINT id, int arg);
    // Asks the main context to edit the parameters (28721 with the name).
    virtual BOOL EditParams();
    // The main context's indicator commands (28720 usage notes, 28721
    // parameters, 28722 delete, 28723 edit formula, 28735 new formula...):
    // the program installs it once its main context is ready.
    using CommandRunner = std::function<BOOL(UINT id, const CString& name)>;
    static void SetCommandRunner(CommandRunner runner);
    static BOOL RunMainContextCommand(UINT id, const CString& name);

    // A line (or, for the price chart, a bar) under the point over the
    // owner's shown window [first, first + count): the engine's result and
    // the line's index; result -1 when nothing is hit. Flag 0x4000 reports
    // without selecting.
    struct LineHit {
        int result = -1;
        int line = -1;
    };
    virtual LineHit HitTestLines(int x, int y, int first, int count, UINT flags) const;
    // The title row through the owner's engine (between its BeginDraw and
    // EndDraw): the name or description, the parameters and each drawn
    // line's value at the cursor bar divided by the divisor (selection,
    // trading and colour-K-line formulas show their name only). The x where
    // the row ends.
    int DrawTitle(int cursorBar, int divisor, int decimals, int xOffset, int separatorIcon = -1,
                  UINT frameFlag = 0);
    // A line's name as its title writes it: a name ending in one of the
    // formula's numeric parameters ends in that parameter's value instead
    // ("MAN" with N = 5 gives "MA5").
    CString TitleNameOf(const CString& lineName) const;
    // 1 when the owner's engine has a link under the point, else -1; the
    // link's text.
    int GetHoverState(int x, int y) const;
    CString GetLinkText() const;

    static constexpr uint16_t kTitleUnbound = 4096;
    static constexpr uint16_t kTitleAsAsked = 1024;
    static constexpr uint16_t kTitleDescription = 2048;

    uint32_t m_typeFlags = 0;
    int m_gridRows = 3;
    IndicatorLineStyle m_title;
    std::vector<std::unique_ptr<TechOutputLine>> m_lines;
    int m_dataCount = 0;
    double m_rangeMax = TECH_NO_MAX;
    double m_rangeMin = TECH_NO_MIN;
    std::vector<int> m_params;
    std::vector<std::vector<int>> m_arrays;
    uint8_t m_visible = 1;
    int m_activeMark = 0;
    uint8_t m_multiValueTip = 0;
    CDrawTechKLine* m_pOwner = nullptr;
    int m_lineCounter = 0;

    // The first bar whose values can change when the bars from `from` on
    // change: `from` itself when every function of the bound formula reads
    // only its own bar and the bars before it, else 0 (a function that looks
    // ahead, at the last bar or at other data).
    int EarliestChangeableBar(int from) const;
    // The first bar whose values the last calculation of the formula wrote.
    int LastChangedBar() const { return m_lastChangedBar; }

protected:
    // Evaluates the bound formula over bars [0, m_dataCount) and keeps the
    // values from EarliestChangeableBar(from) to `to` in the lines; see Calculate.
    int CalculateFormula(const KLineRecord* bars, int from, int to, int* status);
    // The formula's lines again from bar `from` on, each node from its state
    // of the last pass: a pushed quote costs the bars it changed. From bar 0
    // (a chart opened) it works every node out and leaves its state ready.
    // False when the formula has something that cannot resume; the whole
    // evaluation then runs.
    bool ResumeFormula(CExpression* formula, const KLineRecord* bars, int from, int to, int32_t priceUnit);
    // The last pass's nodes and bar fields (shared only to keep the type
    // out of this header).
    struct FormulaTailState;
    std::shared_ptr<FormulaTailState> m_tailState;
    int m_lastChangedBar = 0;
    double GroupEnd(const std::vector<const CTechAnalysisObj*>& group, bool maximum) const;
    std::vector<double> m_referenceLevels;
    bool m_realPriceValues = false;

    // A value the text keeps: any valid one, the range's own ends included.
    static bool Exported(const CalcValue& v) { return v.IsValid(); }
};

// The price chart: bars in one of the chart types, range with margins.
class CTechAnalysisKLine : public CTechAnalysisObj {
public:
    explicit CTechAnalysisKLine(UINT chartType = CHART_KLINE);
    BOOL IsMainChart() const override { return TRUE; }
    // Highest high and lowest low over [from, to) widened by 5 % each way.
    int CalcValueRange(int from, int to, BOOL reset) override;
    void CalcExtremes(int from, int to) override;
    int Calculate(const KLineRecord*, int, int, int*) override { return 0; }
    void Paint(CDC*, int, int) override {}
    UINT GetChartType() const override { return m_chartType; }
    void SetChartType(UINT id) override { m_chartType = id; }
    BOOL IsChartType(UINT id) const override { return id == static_cast<UINT>(-1) || id == m_chartType; }
    // The price chart has no parameters to edit: accepted as it is.
    BOOL EditParams() override { return TRUE; }
    // The bars first, then any lines.
    LineHit HitTestLines(int x, int y, int first, int count, UINT flags) const override;

    struct Extreme {
        int bar = -1;
        double value = 0.0;
    };
    const Extreme& LowExtreme() const { return m_low; }
    const Extreme& HighExtreme() const { return m_high; }
    double VolumeSum() const { return m_volumeSum; }

private:
    UINT m_chartType;
    Extreme m_low;
    Extreme m_high;
    double m_volumeSum = 0.0;
};

// The MIKE levels: three resistances, three supports and the close over
// the N bars before each bar.
class CTechAnalysisMIKE : public CTechAnalysisObj {
public:
    CTechAnalysisMIKE();
    // The levels of bars [end, count); a parameter below 1 stops it and is
    // answered with its index + 1, else 0.
    int Calculate(const KLineRecord* bars, int end, int count, int* status) override;
    int CalcValueRange(int, int, BOOL) override { return 0; }
    BOOL EditParams() override { return FALSE; }
};

// "KLINE", "BAR", "CLOSE", "TWR", "XO", "CNDEQV", "NEWPRICE" (any case) make
// the price chart of that type; another name a plain object, or nothing
// when only built-in kinds are asked for.
std::unique_ptr<CTechAnalysisObj> CreateTechAnalysisObj(const char* name, BOOL builtInOnly);
