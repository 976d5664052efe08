#pragma once
// One index's minute prices as the index panes (six category indices, the
// Shanghai and Shenzhen pair) keep them, with what the panes show and ask
// of them alike.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "platform/base/Array.h"

class CDC;

struct IndexMinutes {
    static constexpr uint16_t kMinuteAnswer = 0x0703;

    std::unique_ptr<CStockInfo> stock;
    std::vector<int32_t> prices;
    int count = 0;

    // The title line: the name, the last value and the change without its sign.
    CString Title() const;
    // The colour of the title in the public colours: up, down, level, or no minutes yet.
    int TitleColour() const;
    // The title in its colour over the top left of the index's figure; nothing
    // before the index is known.
    void DrawTitle(CDC* dc, const RECT& figure) const;
    // The request of the day's minutes, owned by `owner` (the index's figure,
    // so that its answer finds its way back), into the arrays.
    void Request(BYTE serial, uint32_t owner, CPtrArray* stocks, CPtrArray* packets, CWordArray* lengths) const;
};
