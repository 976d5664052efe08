#pragma once
// The K-line maintenance window's view of a page's chart pane: the bars it
// shows and its own bars, their replacement and the switch of stock. The
// window holds one target while it is open; the program keeps one, aimed at
// the pane of the page the window opens over.

#include "comm/tools/DataMaintainDlg.h"

class CCutTechAnalysis;
class CQKBaseView;

class CChartMaintenanceTarget : public KLineMaintenanceTarget {
public:
    explicit CChartMaintenanceTarget(CCutTechAnalysis* pane = nullptr) : m_pane(pane) {}
    void SetPane(CCutTechAnalysis* pane) { m_pane = pane; }
    CCutTechAnalysis* Pane() const { return m_pane; }

    int PanePeriod() const override;
    int CurrentBarIndex() const override;
    const void* MainSeries() const override;
    StockCode SeriesCode() const override;
    std::vector<KLineRecord> ShownBars() const override;
    // The stock's own bars, before ex-rights and the other transforms; the
    // shown bars when none were kept apart.
    std::vector<KLineRecord> BaseBars() const override;
    void SetBars(const std::vector<KLineRecord>& bars) override;
    bool SetStock(const StockCode& code) override;
    void Redraw() override;
    void ShowNewestBars() override;

private:
    CCutTechAnalysis* m_pane;
};

// The page's current pane when it is a K-line chart pane; NULL otherwise.
CCutTechAnalysis* PageChartPane(CQKBaseView* page);
// The source the maintenance command asks: the program's one target aimed
// at the page's chart pane, NULL when the page shows none.
KLineMaintenanceTarget* ChartMaintenanceTargetOf(CQKBaseView* page);
