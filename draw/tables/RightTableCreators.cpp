/*
 * Supplies the functions that build the right pane's tables, one for each object kind.
 * RegisterRightTables only hands them over; a table comes into being later, when its creator is
 * called with a view and a stock. Most creators go through Made, which sets the view, builds the
 * rows and then gives the stock. StockQuote, Ticks, Broker and CostPane return creators that
 * differ only in captured numbers. The finished object belongs to the caller.
 */
#include "draw/tables/RightTableCreators.h"

#include <memory>

#include "core/StockInfo.h"
#include "draw/panes/CutRBottom.h"
#include "draw/tables/CutPriceLevelPane.h"
#include "draw/tables/DrawRTableSimple.h"
#include "draw/tables/DrawRFundFlow.h"
#include "draw/tables/DrawRFuturesInfo.h"
#include "draw/tables/DrawRHKOrderBook.h"
#include "draw/tables/DrawRHKPagedList.h"
#include "draw/tables/DrawRHKQuoteSummary.h"
#include "draw/tables/DrawRHKStaticData.h"
#include "draw/tables/DrawRHKTextQuote.h"
#include "draw/tables/DrawRIndexBasicInfo.h"
#include "draw/tables/DrawRPositionGauge.h"
#include "draw/tables/DrawRPriceStatistics.h"
#include "draw/tables/DrawRPriceTable.h"
#include "draw/tables/DrawRStockBSTen.h"
#include "draw/tables/DrawRStockBasicInfo.h"
#include "draw/tables/DrawRStockTitle.h"
#include "draw/tables/DrawRTickTable.h"

namespace {

// The trade list tells the pane how many rows it shows.
class CRightTickTable : public CDrawRTickTable, public CRightTableInfo {
public:
    using CDrawRTickTable::CDrawRTickTable;
    // Answers through the second base, so the pane can ask for the row count without knowing the
    // tick table's class.
    int VisibleRowCount() const override { return GetRowsPerGroup(); }
};

// Table constructors take this rectangle by address, and static storage keeps the address valid
// however long a table holds it. All sides are zero, so a table has no area until it is given one.
const RECT kEmpty{};

// A table of the pane: view set, rows built by init, the stock given.
template <typename Table, typename Init>
std::unique_ptr<CQKDrawObj> Made(std::unique_ptr<Table> table, CQKView* view, const CStockInfo* stock, Init init)
{
    // The order counts: the view is set before init lays out the rows, and the rows exist before
    // UpdateCells is asked to fill them. Without a stock the table is returned as init left it.
    table->SetView(view);
    init(*table);
    if (stock)
        table->UpdateCells(stock, 1, view);
    return table;
}

void Register(RightObject kind, RightObjectCreator creator) { RegisterRightObjectCreator(kind, std::move(creator)); }

RightObjectCreator StockQuote(int kind)
{
    // The kind is captured by value because the creator outlives this call. The inner lambda needs
    // the view only while Made runs.
    return [kind](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRStockBasicInfo>(&kEmpty, kind), view, stock,
                    [view](CDrawRStockBasicInfo& t) { t.InitRows(view); });
    };
}

RightObjectCreator Ticks(int mode)
{
    return [mode](CQKView* view, const CStockInfo* stock) {
        // The creator is used again for other stocks, so the choice goes into a local copy and the
        // captured mode stays as it was. The mask below drops the low four bits, so 0x5103 counts
        // as 0x5100. With no stock, mode 2 stays 2.
        int chosen = mode;
        // Foreign indices of 0x5100 list their changes instead of volumes.
        if (mode == 2 && stock && (stock->m_code.m_wMarket & 0xFFF0) == 0x5100)
            chosen = 3;
        return Made(std::make_unique<CRightTickTable>(&kEmpty), view, stock,
                    [view, chosen](CRightTickTable& t) { t.SetMode(view, chosen); });
    };
}

RightObjectCreator Broker(int side, int nameMode)
{
    return [side, nameMode](CQKView* view, const CStockInfo* stock) {
        // The side goes to the constructor, the name mode to InitColumns. The registrations below
        // pass side 1 for buy and 0 for sell, name mode 0 for codes and 1 for names.
        return Made(std::make_unique<CDrawRHKBrokerQueue>(&kEmpty, side), view, stock,
                    [view, nameMode](CDrawRHKBrokerQueue& t) { t.InitColumns(view, nameMode); });
    };
}

RightObjectCreator CostPane(int mode, int pageId)
{
    return [mode, pageId](CQKView* view, const CStockInfo* stock) -> std::unique_ptr<CQKDrawObj> {
        // This pane takes stock and view in its constructor, so the steps of Made do not apply; it
        // needs a figure added instead. Mode and page id go in pairs, such as mode 0 with 40008.
        auto pane = std::make_unique<CCutPriceLevelPane>(&kEmpty, stock, view, mode);
        pane->AddFigure(pageId, nullptr, nullptr);
        return pane;
    };
}

}  // namespace

// No kind is registered twice here, so the order of the calls carries no meaning. The creators
// capture nothing local to this function and can be called after it returns.
void RegisterRightTables()
{
    // The chart panes' value window.
    SetPaneValueTableMaker([] {
        // Static because the maker runs later and passes on the address. This maker gets neither
        // view nor stock, so the table is returned bare.
        static constexpr RECT kNone{};
        return std::make_unique<CDrawRTableSimple>(&kNone);
    });
    Register(RightObject::Title, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRStockTitle>(&kEmpty), view, stock,
                    [view](CDrawRStockTitle& t) { t.InitRows(view); });
    });
    Register(RightObject::StockQuote1, StockQuote(RSTOCK_KIND_STOCK));
    Register(RightObject::StockQuote2, StockQuote(RSTOCK_KIND_BOND));
    Register(RightObject::StockQuote3, StockQuote(RSTOCK_KIND_FUND));
    Register(RightObject::IndexQuote, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRIndexBasicInfo>(&kEmpty), view, stock,
                    [view](CDrawRIndexBasicInfo& t) { t.InitRows(view); });
    });
    Register(RightObject::FuturesQuote, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRFuturesInfo>(&kEmpty), view, stock,
                    [view](CDrawRFuturesInfo& t) { t.InitRows(view, nullptr); });
    });
    // Differs from FuturesQuote in giving InitRows the stock, so the rows can depend on it. The
    // stock may be null here, since Made tests it only after init has run.
    Register(RightObject::FuturesQuoteSub1, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRFuturesInfo>(&kEmpty), view, stock,
                    [view, stock](CDrawRFuturesInfo& t) { t.InitRows(view, stock); });
    });
    Register(RightObject::FuturesLongShort, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRFuturesPosition>(&kEmpty), view, stock,
                    [view](CDrawRFuturesPosition& t) { t.InitRows(view); });
    });
    Register(RightObject::BidAskTen, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRStockBSTen>(&kEmpty, 0), view, stock,
                    [view](CDrawRStockBSTen& t) { t.InitRows(view); });
    });
    Register(RightObject::BidAskBoard, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRStockBSTenSummary>(&kEmpty, 0), view, stock,
                    [view](CDrawRStockBSTenSummary& t) { t.InitRows(view); });
    });
    // Mode 3 is not registered on its own: a creator made with mode 2 switches to it inside Ticks.
    Register(RightObject::StockTicks, Ticks(0));
    Register(RightObject::ExtendedTicks, Ticks(1));
    Register(RightObject::FuturesTicks, Ticks(2));
    Register(RightObject::ForexTicks, Ticks(4));
    // Built without Made because this chart takes its stock through SetStock, after the style bits
    // and the view are set. Unlike in Made, the call is made even when the stock is null.
    Register(RightObject::PriceTable, [](CQKView* view, const CStockInfo* stock) -> std::unique_ptr<CQKDrawObj> {
        static constexpr int kMargins[4] = {60, 30, 30, 40};
        auto chart = std::make_unique<CDrawRPriceTable>(&kEmpty, kMargins);
        chart->SetStyleBits(0x2000);
        chart->SetView(view);
        chart->SetStock(stock, 0, view);
        return chart;
    });
    Register(RightObject::HKTextQuote1, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRHKTextQuote>(&kEmpty, 1), view, stock,
                    [view](CDrawRHKTextQuote& t) { t.InitRows(view); });
    });
    Register(RightObject::HKTextQuote0, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRHKTextQuote>(&kEmpty, 0), view, stock,
                    [view](CDrawRHKTextQuote& t) { t.InitRows(view); });
    });
    Register(RightObject::HKQuote, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRHKQuoteSummary>(&kEmpty), view, stock,
                    [view](CDrawRHKQuoteSummary& t) { t.InitRows(view); });
    });
    Register(RightObject::HKStatic1, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRHKStaticData>(&kEmpty, 1), view, stock,
                    [view](CDrawRHKStaticData& t) { t.InitRows(view); });
    });
    Register(RightObject::HKStatic0, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRHKStaticData>(&kEmpty, 0), view, stock,
                    [view](CDrawRHKStaticData& t) { t.InitRows(view); });
    });
    // Here the variant number goes to InitRows, whereas the HKStatic and HKTextQuote tables take
    // theirs in the constructor.
    Register(RightObject::HKValues1, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRHKValues>(&kEmpty), view, stock,
                    [view](CDrawRHKValues& t) { t.InitRows(view, 1); });
    });
    Register(RightObject::HKValues0, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRHKValues>(&kEmpty), view, stock,
                    [view](CDrawRHKValues& t) { t.InitRows(view, 0); });
    });
    Register(RightObject::HKOrderBook, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRHKOrderBook>(&kEmpty), view, stock,
                    [view](CDrawRHKOrderBook& t) { t.InitRows(view); });
    });
    Register(RightObject::HKRelated, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRHKRelated>(&kEmpty), view, stock,
                    [view](CDrawRHKRelated& t) { t.InitColumns(view, 3); });
    });
    Register(RightObject::BrokerBuyCodes, Broker(1, 0));
    Register(RightObject::BrokerSellCodes, Broker(0, 0));
    Register(RightObject::BrokerBuyNames, Broker(1, 1));
    Register(RightObject::BrokerSellNames, Broker(0, 1));
    Register(RightObject::PeriodStats, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRPriceStatistics>(&kEmpty), view, stock,
                    [view](CDrawRPriceStatistics& t) { t.InitRows(view); });
    });
    Register(RightObject::ForexQuote, [](CQKView* view, const CStockInfo* stock) {
        return Made(std::make_unique<CDrawRForexInfo>(&kEmpty), view, stock,
                    [view](CDrawRForexInfo& t) { t.InitBriefRows(view, 0); });
    });
    // There is no row-building step, and SetStockInfo receives the stock even when it is null.
    Register(RightObject::FundFlow, [](CQKView* view, const CStockInfo* stock) -> std::unique_ptr<CQKDrawObj> {
        auto flow = std::make_unique<CDrawRFundFlow>(&kEmpty);
        flow->SetView(view);
        flow->SetStockInfo(stock);
        return flow;
    });
    // The stock is ignored at creation; the gauge starts with a view only.
    Register(RightObject::PositionGauge, [](CQKView* view, const CStockInfo*) -> std::unique_ptr<CQKDrawObj> {
        auto gauge = std::make_unique<CDrawRPositionGauge>(&kEmpty, 0);
        gauge->SetView(view);
        return gauge;
    });
    Register(RightObject::PriceLevel0, CostPane(0, 40008));
    Register(RightObject::PriceLevel1, CostPane(1, 40041));
    Register(RightObject::PriceLevel2, CostPane(2, 40046));
}
