#pragma once
// The codes of "Compile Drag Data" that reach the page frame, each with the
// one record its lParam points at. The formula library and the program send
// them to the host window, which passes them to the active page frame; the
// frame reads a DragDataRecord only for the codes that carry one, since the
// formula and text codes travel through the same steps. The list is kept
// whole down here: a window of the communication tools takes stocks from the
// keyboard wizard too, and must tell a stock from every other code.

#include "core/DragDataRecord.h"
#include "platform/base/CString.h"
#include "platform/window/TypedMessage.h"

class CExpression;

// A broker seat double-clicked in the Hong Kong tables: its first four
// characters. Posted, so the sender keeps it alive.
struct BrokerSeat {
    char text[8] = {};
};

// Two texts for the data tip at the cursor.
struct DataTipSelection {
    int32_t code = 0;
    const char* first = nullptr;
    const char* second = nullptr;
};

namespace drag {

using tidemark::window::Payload;

// A record whose wParam is not one of the codes below: the sending window
// (a stock a picker adds), or the registered message's own number, by which
// the block analysis names its choices.
using Record = Payload<DragDataRecord>;

using SelectStock = Payload<DragDataRecord, 4096>;        // switch the pages to the record's stock
using FormulaToViews = Payload<CExpression, 4098>;        // a formula for the page's views
using ChartFormula = Payload<CExpression, 4099>;          // a formula for the chart views
using DraggedFormula = Payload<CExpression, 4100>;        // a formula dragged out of a formula tree
using SelectBlock = Payload<DragDataRecord, 4101>;        // a block's quote board
using FavoritesName = Payload<const CString, 4102>;       // a favourites group, or a tree item's text
using PageByName = Payload<DragDataRecord, 4104>;
using OpenLink = Payload<DragDataRecord, 4105>;
using DataTip = Payload<const DataTipSelection, 4108>;
using Brokers = Payload<const BrokerSeat, 4109>;   // the broker list at a seat
using StockPage = Payload<DragDataRecord, 4112>;
using PageRecord = Payload<DragDataRecord, 4113>;
using ChartPeriod = Payload<DragDataRecord, 4114>;
using OpenLinkPlain = Payload<DragDataRecord, 4115>;
using DailyStock = Payload<DragDataRecord, 4116>;

// Codes whose lParam is a DragDataRecord.
constexpr bool CarriesRecord(WPARAM code)
{
    switch (code) {
    case SelectStock::code:
    case SelectBlock::code:
    case PageByName::code:
    case OpenLink::code:
    case StockPage::code:
    case PageRecord::code:
    case ChartPeriod::code:
    case OpenLinkPlain::code:
    case DailyStock::code: return true;
    default: return false;
    }
}

// The stock record a window that takes only stocks is handed: the keyboard
// wizard's choice (a selection code) or a picker's (wParam the sender).
// Null for the codes that carry a formula, a text, a seat or a tip, which
// the wizard sends the same window for its other lines.
inline DragDataRecord* StockRecordOf(WPARAM code, LPARAM lParam)
{
    switch (code) {
    case FormulaToViews::code:
    case ChartFormula::code:
    case DraggedFormula::code:
    case FavoritesName::code:
    case DataTip::code:
    case Brokers::code: return nullptr;
    default: return reinterpret_cast<DragDataRecord*>(lParam);
    }
}

// The record of a selection, or null when the code carries another kind of
// payload (a formula, a text) or none.
inline DragDataRecord* RecordOf(WPARAM code, LPARAM lParam)
{
    return CarriesRecord(code) ? reinterpret_cast<DragDataRecord*>(lParam) : nullptr;
}

}  // namespace drag
