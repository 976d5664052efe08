#pragma once
// What the page frame's selection codes reach in other parts of the
// program, installed by their owners; a missing hook leaves its step out.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CQKChildFrame;
struct BrokerSeat;
struct DragDataRecord;
struct StockCode;

struct SelectionHooks {
    // The information file request (0x0502, path key "%s特色资讯路径") of an
    // item of "InfoTree.ini" for a stock; empty when none can be built.
    std::function<std::vector<uint8_t>(const StockCode* stock, uint8_t serial, uint32_t owner,
                                       const CString& section, const CString& key)>
        exchangeInfoRequest;
    // The broker seat list window filled with the record, centred and shown:
    // TRUE when it had something to show.
    std::function<BOOL(CQKChildFrame& frame, const BrokerSeat* seat)> showBrokerList;
};
void SetSelectionCodeHooks(SelectionHooks hooks);

