#pragma once
// The base of every chart figure: the value range, the bar-slot and grid
// positions along its axes, the price scale, the line studies it hosts, and
// the conversions between pixels and (bar, value). Figures paint through
// their drawing engine.

#include <memory>
#include <vector>

#include "draw/base/QKBase.h"
#include "draw/figures/IndicatorLineStyle.h"
#include "draw/figures/LineStudy.h"
#include "draw/figures/StdChartDrawer.h"
#include "formula/engine/CalcValue.h"


struct StockCode;

class CQKMinuteFigure : public CQKDrawObj {
    DECLARE_DYNCREATE(CQKMinuteFigure)
public:
    // No engine: for run-time creation; operations needing it do nothing.
    CQKMinuteFigure();
    // The drawing rectangle is the rectangle less the margins.
    CQKMinuteFigure(const RECT* rect, int marginLeft, int marginTop, int marginRight, int marginBottom);
    // New margins between the rectangle and the drawing rectangle, for
    // panes that make their figures before knowing where they go.
    void SetMargins(int left, int top, int right, int bottom);
    ~CQKMinuteFigure() override;

    BOOL IsOwnKind() const override;
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    void Draw(CDC* dc, const RECT* area) override;
    // 0 properties (the selected study's sheet), 1 copy, 2 delete, 3 delete
    // all, 5 nothing, 6 the number of studies.
    int OnViewNotify(CQKView* view, int command, int any) override;
    // A key for the selected study: Delete removes it, other keys are the
    // study's (arrows move it, a text study starts its edit box). FALSE
    // without a selected study or view.
    BOOL OnObjectKey(UINT key, UINT repeat, UINT flags, CQKView* view) override;
    // The line-study list: a count, then each study's command id and its own
    // settings. Loading appends the studies to the list; an unknown id ends
    // the load with an archive exception (badClass), the studies before it kept.
    void Serialize(CArchive& ar) override;
    // The user's line studies under the mouse. lineState is the view's
    // line-drawing state: the low word the study kind picked from the menu
    // (0 none), the high word 0x7667 while a new study is being stretched.
    // A press on a study selects it, a press with a kind picked creates that
    // study there (the state becomes 0x76670000, its first handle selected);
    // -32000 when a study has the mouse, -1 for the drag command 3, else the
    // bar under the point + 1, or 0.
    int HitTestStudies(int x, int y, BOOL down, BOOL mouseMove, UINT* lineState, CQKView* view);
    int SelectedHandle() const { return m_nSelectedHandle; }
    // Loads or stores the studies of the main K-line chart (object id
    // 0x20000) in the stock's line-study file; other figures keep none.
    BOOL SaveUserLines(const StockCode* stock, BOOL store);

    virtual void SetBarCount(int n);
    virtual void SetRowHeight(int px);
    virtual void SetAxisRows(int rows, BOOL fixed);
    virtual float GetBarX(int bar) const;
    virtual int GetColumnX(int index) const;
    virtual DataPoint PixelToData(int x, int y) const;
    virtual POINT* DataToPixel(POINT* out, double bar, double value) const;
    virtual int BarFromX(int x, int y, BOOL exact) const;
    virtual void RecalAxisScalePos() {}
    virtual RECT* GetBarSpanRect(int first, int last, RECT* out) const;
    virtual BOOL CopyLineStudy(CLineStudy* study, CQKView* view);
    virtual BOOL CanDraw() const;
    virtual int FindPointAt(const BarSlot* points, float pitch, const int* x) const;
    virtual void* GetIndicatorObj() const { return nullptr; }
    // Whether the bar with the index rose; figures without bars say no.
    virtual BOOL IsUpBar(int) const { return FALSE; }

    void SetPriceScale(int divisor, int decimals, BOOL limit);
    BOOL HasIndicatorName(const CString& name) const;
    void SetNameWithIndex(const CString& name);
    std::unique_ptr<CLineStudy> CreateLineStudy(UINT command, const RECT* rect);

    CStdChartDrawer* GetEngine() const { return m_pEngine.get(); }
    const RECT& DrawingRect() const { return m_drawRect; }
    int GetBarSlotCount() const { return m_nBarSlots; }
    const std::vector<std::unique_ptr<CLineStudy>>& LineStudies() const { return m_studies; }
    CLineStudy* SelectedStudy() const { return m_pSelected; }
    void AddLineStudy(std::unique_ptr<CLineStudy> study) { m_studies.push_back(std::move(study)); }
    void SelectLineStudy(CLineStudy* study) { m_pSelected = study; }

    // The no-value defaults of the ranges.
    CalcValue m_valueMax;
    CalcValue m_valueMin;
    int m_nRowHeight = 18;
    int m_nRowCount = 0;
    int m_nColumnCount = 0;
    BOOL m_bFixedRows = FALSE;
    int m_nVisibleBars = 0;
    std::vector<float> m_rowPositions;
    std::vector<float> m_columnPositions;
    std::vector<BarSlot> m_barPositions;
    int m_nAxisLayout = 1;
    int m_nPriceDivisor = 1000;
    int m_nPriceDecimals = 2;
    uint16_t m_wDisplayFlags = 0;
    double m_dValueStep = 0.0;
    int m_nCursorBar = -1;
    int m_nPrevCursorBar = -1;
    CString m_strIndicatorNames;
    int m_nZoomLevel = -1;
    int m_nTitleWidth = 0;
    IndicatorLineStyle m_line;

protected:
    void SetDrawingRect(const RECT& rect);

    int m_nBarSlots = 241;
    RECT m_drawRect{};
    std::unique_ptr<CStdChartDrawer> m_pEngine;
    std::vector<std::unique_ptr<CLineStudy>> m_studies;
    CLineStudy* m_pSelected = nullptr;
    int m_nSelectedHandle = 0;
    RECT m_margins{};
};

// The largest number of price decimals the figures show.
constexpr int MAX_PRICE_DECIMALS = 3;
