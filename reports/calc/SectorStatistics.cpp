/*
 * Computes one row of report columns per block on a calculation thread and sends each row to the
 * target window as it is ready. The thread marks the context running, copies the request's columns
 * and takes a view of the block table; RunBlocks then gathers each block's quotes, evaluates every
 * column over them and sends the result. All blocks share one column record, one hit and one
 * progress structure, so a receiver must take what it needs before the next block overwrites them.
 * A stop is a change of the context's status, polled between blocks and between members.
 */
#include "reports/calc/SectorStatistics.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/MarketTable.h"
#include "core/RecordHelpers.h"
#include "core/StockInfo.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "formula/engine/SectorRunMemo.h"
#include "reports/calc/BlockStatTable.h"
#include "reports/calc/TechnicalSort.h"

namespace {

// With either of these codes the routine's value is itself the column's number; with another code
// it is a position in the quote list.
constexpr int32_t kSectorFigure = -10000;
constexpr int32_t kSectorCount = -20000;

bool Running() { return CalcContext().status.load() == kCalcRunning; }

// The quote list rides in an argument node of its own kind, appended to the
// column's arguments for the one call.
int EvaluateBlockColumn(ReportColumnCopy& column, ResultColumns& columns, std::vector<void*>& quotes)
{
    const ReportColumnDef& definition = column.definition;
    if (!definition.routine)
        return -1;
    HostPointerList list{quotes.data(), static_cast<int32_t>(quotes.size())};
    ExprNode node;
    node.type = kNodeSwitch;
    node.object = &list;
    // The node and the list are locals while the arguments last for the whole run, so the node has
    // to come off again on both the normal and the throwing path. Left behind, it would dangle and
    // the next block would see two lists.
    column.args.Add(&node);
    int32_t code = 1;
    CalcValue value;
    try {
        // Passes the copy's own argument array, not definition.args, which is null for a column
        // without arguments; the quote list therefore reaches those routines too.
        value = definition.routine(ReportColumnContext(), &column.args, nullptr, &code);
    } catch (...) {
        column.args.EnsureArray()->pop_back();
        throw;
    }
    column.args.EnsureArray()->pop_back();
    const double number = value.value;
    value.Release();
    // No value leaves the column as the reset left it.
    if (number == kInvalidValue)
        return code == kSectorFigure || code == kSectorCount ? 1 : code;
    if (code == kSectorFigure || code == kSectorCount) {
        columns.SetColumnNumber(definition.id, number);
        return 1;
    }
    // A position in the list: the name of that member's stock.
    if (number < 0 || number >= static_cast<double>(quotes.size()))
        return code;
    // The position counts collected quotes, not block members: if the second of three members has
    // no quote, position 1 is the third member.
    const auto* quote = static_cast<const SnapshotQuote*>(quotes[static_cast<size_t>(number)]);
    if (!quote)
        return code;
    const CStockInfo* stock = FindStockByCode(&quote->stock, FALSE);
    // A stock missing from the stock table is shown by its code.
    columns.SetColumnText(definition.id, stock ? stock->GetName() : GetCodeString(&quote->stock));
    return code;
}

struct SectorRun {
    ResultColumns columns;
    // Points at the columns member above, so a run must not be copied or moved once Setup has
    // filled it.
    CPtrArray columnArray;  // ResultColumns*: the one record
    // Held by pointer because a copy's definition points to the argument array inside that same
    // copy, which must keep its address as the vector grows.
    std::vector<std::unique_ptr<ReportColumnCopy>> copies;
};

// The report's columns with their own ids; false when the request has none.
bool Setup(SectorRun& run, const ScreeningRequest& request)
{
    const auto* parameters = static_cast<const ScanParameters*>(request.parameters);
    if (!parameters) {
        WriteCalcLog(__LINE__, "非法终止");
        return false;
    }
    std::vector<ResultColumns::Definition> definitions;
    if (parameters->columns)
        for (const ReportColumnDef& definition : *parameters->columns) {
            definitions.push_back({definition.id, definition.caption});
            run.copies.push_back(std::make_unique<ReportColumnCopy>(definition));
        }
    // A request with parameters but no column list still succeeds; its blocks are then sent with
    // an empty record.
    DefineResultColumnsKeepIds(run.columns, definitions);
    run.columnArray.Add(&run.columns);
    return true;
}

// The block's quotes in member order; false when a stop came meanwhile.
bool CollectQuotes(const CBlockStatTable::Block& block, const CBlockStatTable::View& view,
                   std::vector<void*>& quotes)
{
    // Members without a quote in the view are passed over silently, so the list can be shorter
    // than the block, or empty, and the block is still evaluated.
    for (const auto& member : block.members) {
        if (!Running())
            return false;
        if (!member) {
            WriteCalcLog(__LINE__, "不合法数据");
            continue;
        }
        // The view's records stay put until the run ends.
        if (auto it = view.quotes.find(GetCodeString(&*member)); it != view.quotes.end())
            quotes.push_back(const_cast<SnapshotQuote*>(&it->second));
    }
    return true;
}

void RunBlocks(SectorRun& run, const CBlockStatTable::View& view)
{
    ScreeningProgress progress;
    ScreeningHit hit;
    progress.total = static_cast<int32_t>(view.blocks.size());
    progress.hit = &hit;
    std::vector<void*> quotes;
    for (size_t b = 0; b < view.blocks.size(); ++b) {
        if (!Running()) {
            WriteCalcLog(__LINE__, "计算终止");
            return;
        }
        const CBlockStatTable::Block& block = view.blocks[b];
        if (block.members.empty()) {
            WriteCalcLog(__LINE__, "不合法数据");
            continue;
        }
        // Without the reset, a column that yields no value for this block would still show the
        // previous block's.
        run.columns.ResetColumnValues();
        quotes.clear();
        if (!CollectQuotes(block, view, quotes)) {
            WriteCalcLog(__LINE__, "计算终止");
            return;
        }
        if (!TargetExists())
            continue;
        for (auto& copy : run.copies)
            EvaluateBlockColumn(*copy, run.columns, quotes);
        hit = ScreeningHit{};
        hit.columns = &run.columnArray;
        hit.stock = FindBlockStock(block.name.GetString(), 2);
        // The index is the place in the view, so blocks skipped above leave gaps in the numbers
        // the report receives.
        progress.index = static_cast<int32_t>(b);
        progress.stock = hit.stock;
        SendToTarget(kCalcStockSelected, reinterpret_cast<LPARAM>(&progress));
    }
}

}  // namespace

DWORD SectorStatisticsThread(LPVOID)
{
    BatchCalcContext& context = CalcContext();
    context.status = kCalcRunning;
    ScreeningRequest* request = context.request;
    // Read up front with a fallback of 0, since the end message is sent even when there is no
    // request.
    const uint16_t flags = request ? request->flags : 0;
    WriteCalcLog(__LINE__, "开始计算");
    try {
        ClearConditionGroups();
        EnsureCalcObjects();
        context.nextColumnId = kScanColumnId;
        SectorRun run;
        const auto* table = request ? static_cast<const CBlockStatTable*>(request->job) : nullptr;
        if (request && Setup(run, *request) && table) {
            // The refresh may rebuild the table meanwhile: the run reads the
            // blocks and quotes as they stood when it began.
            const CBlockStatTable::View view = table->TakeView();
            // The members' answers from the host, asked for once in the run.
            SectorRunMemo memo;
            // The quote pointers lead into the view, so it has to stay in scope until this
            // returns.
            RunBlocks(run, view);
        }
    } catch (const std::bad_alloc&) {
        WriteCalcLog(__LINE__, "板块计算内存异常");
    } catch (...) {
        CString text;
        text.Format("BlockReport other Exception: %s", std::strerror(errno));
        WriteCalcLog(__LINE__, text.GetString());
    }
    // Reached after a full run, a stop or a caught exception alike, so the report gets its end
    // message in each case; rows already sent are not withdrawn.
    ClearConditionGroups();
    SendToTarget(kCalcScanEnded, flags);
    EndScan();
    return 0;
}
