#pragma once
// The three panes the pane entries feed: an index minute chart, a day chart
// that already holds sixty bars, and a stock minute chart, chosen by kind.
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/BarTime.h"
#include "draw/panes/CutMajorIndexTrend.h"
#include "draw/panes/CutStockTrend.h"
#include "draw/panes/CutTechAnalysis.h"
#include "tests/apps/fuzz/AnswerReaders.h"
#include "tests/draw/panes/PaneFixtures.h"

namespace answer_fuzz {

inline const RECT kPaneRect{0, 0, 640, 480};

inline std::unique_ptr<CQKBase> PaneOfKind(int kind, CStockInfo* stock)
{
    if (kind % 3 == 2)
        return std::make_unique<CCutMajorIndexTrend>(&kPaneRect, nullptr, Stock(true));
    if (kind % 3 == 0) {
        auto pane = std::make_unique<CCutTechAnalysis>(&kPaneRect, nullptr, stock, 3, bar_time::kDay);
        const std::vector<uint8_t> history = pane_fixtures::HistoryAnswer(
            stock->m_code, static_cast<uint8_t>(NextRequestSerial(0)), pane->GetOwnerKey(), pane_fixtures::DayBars(60));
        pane->OnAnswer(history.data(), static_cast<int>(history.size()));
        return pane;
    }
    return std::make_unique<CCutStockTrend>(&kPaneRect, nullptr, stock);
}

}  // namespace answer_fuzz
