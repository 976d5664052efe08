#pragma once
// An indicator set ("KLINE,ma;MACD;KDJ;": groups by ";", figures by ",")
// as the page frame, a page and its chart pane pass it.

#include "platform/base/CString.h"
#include "platform/window/TypedMessage.h"

struct IndicatorSetRecord {
    CString text;
};

namespace indicator_set {

using tidemark::window::Payload;

// "Compile Drag Data" 4103 to a page: a favourites group's set to show.
using ToPage = Payload<IndicatorSetRecord, 4103>;
// "Compile Drag Data" 4117 to a page, and the chart pane's command of the
// same number: the record is filled with the set the chart shows.
using FromChart = Payload<IndicatorSetRecord, 4117>;
// The chart pane's command 4096: show the record's set. A page hands it
// only this record, never a stock selection of the same number.
using ToChart = Payload<const IndicatorSetRecord, 4096>;

}  // namespace indicator_set
