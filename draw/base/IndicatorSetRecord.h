#pragma once
// An indicator set ("KLINE,ma;MACD;KDJ;": groups by ";", figures by ",")
// as the page frame, a page and its chart pane pass it.

#include "platform/base/CString.h"

struct IndicatorSetRecord {
    CString text;
};
