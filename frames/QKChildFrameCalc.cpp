// The formula library's calculation requests: screenings, counts, reports
// and quote updates of a stock range started by the frame, their progress
// windows, and the dialogs the library asks the host to run. The
// calculation itself, the report pages and the dialogs are installed by
// their subsystems (CalcHost.h).

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/SharedRecords.h"
#include "frames/CalcHost.h"
#include "frames/DataJobs.h"
#include "frames/FrameCommandActions.h"
#include "frames/FrameUtilities.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/SharedWindows.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/QKStatusBarWnd.h"

namespace {

enum : WPARAM {
    kCodeBlockManager = 1,
    kCodeRangePicker = 2,
    kCodeScreeningProgress = 4,
    kCodeScreeningDone = 5,
    kCodeStockNotSelected = 99,
    kCodeCopyExtra = 6,
    kCodeFreeExtra = 7,
    kCodeResultsToBlock = 8,
    kCodeStopCalc = 9,
    kCodeCount = 16,
    kCodeCountProgress = 17,
    kCodeCalcEnded = 18,
    kCodeShowResults = 21,
    kCodeKeyToWizard = 23,
    kCodeShowAlarmManager = 33,
    kCodeImportProgress = 36,
    kCodeResultGrid = 37,
    kCodeAlarmListRun = 40,
    kCodeAlarmListShow = 41,
    kCodeAlarmSettings = 42,
    kCodeEvaluate = 66,
    kCodeEvaluateLanes = 73,
    kCodeStocksOfRanges = 67,
    kCodeReportForStock = 70,
    kCodeCancelProgress = 72,
    kCodeBatchScreen = 48,
    kCodeQuoteUpdate = 30077,
    // The result grid's command of 智能选股, under which it takes the batch.
    kGridIntelligentScreening = 30077,
};

constexpr UINT kOpenAlarmManager = 30079;
constexpr int kReportTemplate = 26024;
constexpr uint32_t kModeAddToBlock = 0x40;
constexpr uint32_t kModeResultsToBlock = 0xF300F3;

bool IsLive(CWnd* window) { return window && ::IsWindow(window->m_hWnd); }

LRESULT SendCompile(CWnd* window, WPARAM code, LPARAM data)
{
    return IsLive(window) ? window->SendMessage(RWM_COMPILE_DATA, code, data) : 0;
}

const CalcHooks& Hooks() { return GetCalcHooks(); }

void CloseProgress(CalcProgress& progress)
{
    if (progress.live)
        CloseCalcProgress(progress);
    progress = CalcProgress{};
}

void ShowProgress(CalcProgress& progress)
{
    ShowCalcProgress(progress);
}

// The screening progress window, owned by the frame and centred on the
// main window: made anew when it is not there.
void OpenScreeningProgress(CQKChildFrame& frame, int state)
{
    CalcProgress& progress = GetScreeningProgress();
    if (!progress.live) {
        progress = CalcProgress{};
        progress.live = true;
        progress.owner = &frame;
    }
    progress.text = "进行中...";
    progress.state = state;
    ShowProgress(progress);
}

int RunBatch(CWnd* requester, ScreeningRequest* request)
{
    return Hooks().runBatch ? Hooks().runBatch({requester, request, nullptr}) : 0;
}

// An indicator screening hands its run over with 30076 and closes at once,
// so no dialog is left to hear the run. The frame takes the run's notices
// itself, keeps the stocks selected and, at the end, saves them as the
// block "指标选股" (and as the block the user chose for the run) and shows
// that block on the board.
struct HandedScreening {
    bool running = false;
    CString target;
    std::vector<StockCode> hits;
};

HandedScreening& Handed()
{
    static HandedScreening handed;
    return handed;
}

constexpr const char* kHandedResultBlock = "指标选股";
constexpr WPARAM kDragShowBlock = 0x1005;

void TakeHandedHit(const ScreeningProgress* progress)
{
    if (progress && progress->hit && progress->hit->stock)
        Handed().hits.push_back(progress->hit->stock->m_code);
}

// A run without hits leaves the blocks as they were.
void EndHandedRun(CQKChildFrame& frame)
{
    HandedScreening done = std::exchange(Handed(), HandedScreening{});
    if (done.hits.empty())
        return;
    CPublicData* data = GetPublicData();
    if (!data->SaveBlockFile(kHandedResultBlock, done.hits))
        return;
    if (!done.target.IsEmpty())
        data->SaveBlockFile(done.target, done.hits);
    DragDataRecord record;
    record.Reset();
    record.SetText(kHandedResultBlock);
    frame.OnCompileDragData(kDragShowBlock, reinterpret_cast<LPARAM>(&record));
}

// A screening whose results a result grid shows as well: the run reports
// to the frame, which hands every notice on to the screening dialog and the
// selected stocks and the end to the grid.
struct GridScreening {
    bool running = false;
    HWND grid = nullptr;
    // An intelligent batch: its dialog hears only the end.
    bool batch = false;
};

GridScreening& GridRun()
{
    static GridScreening run;
    return run;
}

CWnd* GridWindow() { return GridRun().grid ? CWnd::FromHandle(GridRun().grid) : nullptr; }

// A notice of a grid run to the screening window and the grid, once each
// when the grid is the screening window itself.
void TellGridRun(WPARAM code, LPARAM data, bool toGrid)
{
    CWnd* screening = ScreeningWindow();
    const bool same = IsLive(screening) && screening->m_hWnd == GridRun().grid;
    if ((!same || !toGrid) && !GridRun().batch)
        SendCompile(screening, code, data);
    if (toGrid)
        SendCompile(GridWindow(), code, data);
}

// The result grid of a screening about to start: the one made in the
// screening window, else the grid of the report page it is started over.
CWnd* ResultGridFor(WPARAM code)
{
    if (IsLive(ResultGrid()))
        return ResultGrid();
    return ShowScreeningResultPage(static_cast<UINT>(code));
}

bool SelectedStocks(const ScreeningRequest* request)
{
    CPtrArray* selected = BuildStockListFromBlocks(request->ranges, 0);
    return selected && selected->GetSize() > 0;
}

// The grid takes the request (none: it runs again the screening it holds)
// and hands back its own copy to run, or 0. A grid that is not the
// screening window itself hears the run through the frame.
ScreeningRequest* HandToGrid(CQKChildFrame& frame, CWnd* grid, WPARAM code, ScreeningRequest* request,
                             CWnd*& requester, bool batch)
{
    auto* own = reinterpret_cast<ScreeningRequest*>(SendCompile(grid, code, reinterpret_cast<LPARAM>(request)));
    if (own && (!IsLive(requester) || requester->m_hWnd != grid->m_hWnd)) {
        requester = &frame;
        GridRun() = GridScreening{true, grid->m_hWnd, batch};
    }
    return own;
}

// The result grid a rebuild (30074 without a request) comes from: the
// active page's screening results, else the screening window's grid.
CWnd* RebuiltResultGrid(CQKChildFrame& frame)
{
    CWnd* page = Hooks().reportGrid ? Hooks().reportGrid(frame) : nullptr;
    if (IsLive(page) && IsKindOfClassName(page, "CGridScreenResult"))
        return page;
    return IsLive(ResultGrid()) ? ResultGrid() : nullptr;
}

LRESULT StartScreening(CQKChildFrame& frame, WPARAM code, ScreeningRequest* request)
{
    CWnd* requester = ScreeningWindow();
    // A rebuilt result grid (its ranges or dates changed) runs its own
    // screening again; without one a missing request starts nothing.
    CWnd* rebuilt = !request && code == 30074 ? RebuiltResultGrid(frame) : nullptr;
    if (!request && !rebuilt)
        return 0;
    // A new run stops the one before, whose results are then not wanted.
    Handed() = HandedScreening{};
    GridRun() = GridScreening{};
    if (rebuilt) {
        request = HandToGrid(frame, rebuilt, code, nullptr, requester, false);
        if (!request)
            return 0;
    }
    if (!SelectedStocks(request)) {
        GridRun() = GridScreening{};
        if (!(request->options & 1))
            ShowFrameMessageBox(frame.m_hWnd, "股票范围里没有股票列表，不能选股！", "", MB_OK);
        return 0;
    }
    // The grid keeps its own copy: an indicator screening's dialog closes
    // as it hands its run over, taking the request's objects with it.
    if (!rebuilt)
        if (CWnd* grid = ResultGridFor(code))
            if (ScreeningRequest* own = HandToGrid(frame, grid, code, request, requester, false))
                request = own;
    // An indicator screening no grid shows: the frame keeps its hits.
    if (code == 30076 && !GridRun().running) {
        requester = &frame;
        if (const auto* target = static_cast<const CString*>(request->job))
            Handed().target = *target;
        Handed().running = true;
    }
    if (RunBatch(requester, request) != 1) {
        Handed() = HandedScreening{};
        GridRun() = GridScreening{};
        return 0;
    }
    // A rerun has no screening window to show its progress.
    if (code != 30074 || rebuilt)
        OpenScreeningProgress(frame, 6);
    return 1;
}

// An intelligent batch is running for the open screening dialog: its
// per-stock notices stay here and its end reaches the dialog as code 4.
bool& BatchScreenRunning()
{
    static bool running = false;
    return running;
}

// Code 48: the intelligent batch of the open screening dialog, which stays
// hidden until it hears code 4. That answer comes at the batch's end, or at
// once when the batch cannot start, so the dialog never waits for nothing.
LRESULT StartBatchScreen(CQKChildFrame& frame, ScreeningRequest* request)
{
    CWnd* requester = ScreeningWindow();
    if (request && SelectedStocks(request)) {
        Handed() = HandedScreening{};
        GridRun() = GridScreening{};
        // The dialog's result grid takes the batch as the 智能选股 screening
        // and hands back its copy to run.
        CWnd* runner = &frame;
        if (IsLive(ResultGrid()))
            if (ScreeningRequest* own = HandToGrid(frame, ResultGrid(), kGridIntelligentScreening, request, runner, true))
                request = own;
        BatchScreenRunning() = true;
        if (RunBatch(&frame, request) == 1) {
            OpenScreeningProgress(frame, 6);
            return 1;
        }
        BatchScreenRunning() = false;
        GridRun() = GridScreening{};
    }
    SendCompile(requester, kCodeScreeningProgress, 0);
    return 0;
}

// Code 30077: the quotes of the range's stocks asked for at once.
LRESULT QuoteUpdate(CQKChildFrame& frame, const ScreeningRequest* request)
{
    if (!request)
        return 0;
    CPtrArray* selected = BuildStockListFromBlocks(request->ranges, 0);
    std::vector<StockCode> codes;
    for (INT_PTR i = 0; selected && i < selected->GetSize(); ++i)
        if (const auto* stock = static_cast<const CStockInfo*>(selected->GetAt(i)))
            codes.push_back(stock->m_code);
    // A list of empty entries names no stock either: the request's first
    // code would be read from an empty list.
    if (codes.empty()) {
        ShowFrameMessageBox(frame.m_hWnd, "股票范围里没有股票列表，不能更新行情数据！", "", MB_OK);
        return 0;
    }
    const BYTE serial = NextRequestSerial(1);
    const auto count = static_cast<int16_t>(std::min<size_t>(codes.size(), 0x7FFF));
    std::vector<uint8_t> packet(20 + 8 * static_cast<size_t>(count), 0);
    const uint16_t type = 0x0201;
    const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(
        ScreeningWindow() && IsLive(ScreeningWindow()) ? ScreeningWindow()->m_hWnd : nullptr));
    std::memcpy(packet.data(), &type, 2);
    packet[2] = serial;
    std::memcpy(packet.data() + 4, &owner, 4);
    std::memcpy(packet.data() + 8, codes.data(), 8);
    std::memcpy(packet.data() + 16, &count, 2);
    std::memcpy(packet.data() + 20, codes.data(), 8 * static_cast<size_t>(count));
    frame.SendAuto(packet.data(), static_cast<int>(packet.size()), 2, 0);
    return 1;
}

// Codes 30080, 30081, 30106, 30107, 30123-30127: the report page's grid
// gives the job; the calculation fills it.
LRESULT StartReport(CQKChildFrame& frame, WPARAM code, LPARAM data)
{
    if (!Hooks().reportGrid)
        return 0;
    CWnd* grid = Hooks().reportGrid(frame);
    if (!grid) {
        frame.SendMessage(WM_COMMAND, code, 0);
        auto* opened = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(kReportTemplate, TRUE));
        if (!opened)
            return 0;
        grid = Hooks().reportGrid(*opened);
    }
    if (!IsLive(grid))
        return 0;
    auto* request = reinterpret_cast<ScreeningRequest*>(grid->SendMessage(RWM_COMPILE_DATA, code, data));
    if (!request)
        return 0;
    BuildStockListFromBlocks(request->ranges, 0);
    if (RunBatch(grid, request) != 1)
        return 0;
    OpenScreeningProgress(frame, 6);
    return 1;
}

// Code 70: the report page for the active page's stock; the record's third
// field is the report's selection.
struct ReportRecord {
    int32_t first = 0;
    int32_t second = 0;
    int32_t selection = 0;
};

LRESULT ReportForStock(CQKChildFrame& frame, const ReportRecord* record)
{
    CQKBaseView* page = frame.GetActiveBaseView();
    if (!record || !page)
        return 0;
    auto* opened = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(kReportTemplate, TRUE));
    CQKBaseView* content = opened ? opened->GetActiveBaseView() : nullptr;
    if (!content)
        return 0;
    PageStockRecord context{};
    if (const PageStockRecord* current = page->GetCurCode())
        context = *current;
    std::memcpy(static_cast<void*>(&context.m_code), &record->selection, sizeof record->selection);
    context.m_nPageKind = MapScreeningCommandToKind(30123);
    content->SetContextBlock(&context);
    content->OpenRelatedPageB(kReportTemplate);
    opened->ActivateFrame();
    if (CWnd* grid = Hooks().reportGrid ? Hooks().reportGrid(*opened) : nullptr)
        SendCompile(grid, static_cast<WPARAM>(record->selection), reinterpret_cast<LPARAM>(record));
    return 0;
}

// Code 16: a count the frame itself started.
LRESULT StartCount(CQKChildFrame& frame, ScreeningRequest* request)
{
    if (!request) {
        frame.OnCompileData(kCodeCalcEnded, 0);
        return 0;
    }
    BuildStockListFromBlocks(request->ranges, 0);
    if (RunBatch(&frame, request) != 1) {
        frame.OnCompileData(kCodeCalcEnded, 0);
        return 0;
    }
    OpenScreeningProgress(frame, 3);
    return 1;
}

CWnd* AlarmList(CQKChildFrame& frame) { return Hooks().alarmList ? Hooks().alarmList(frame) : nullptr; }

// The status bar window itself: it is no control bar of the main frame.
void TellStatusBar(WPARAM code)
{
    if (CQKStatusBarWnd* bar = GetStatusBarWnd(); bar && ::IsWindow(bar->m_hWnd))
        bar->SendMessage(RWM_COMPILE_DATA, code, 0);
}

}  // namespace

LRESULT CQKChildFrame::OnCalcRequest(WPARAM code, LPARAM data)
{
    switch (code) {
    case kCodeBlockManager:
        if (Hooks().blockManager)
            Hooks().blockManager(kModeAddToBlock, reinterpret_cast<CWnd*>(data));
        return 0;
    case kCodeRangePicker:
        if (Hooks().rangePicker)
            Hooks().rangePicker(reinterpret_cast<CWnd*>(data));
        return 0;
    case kCodeScreeningProgress:
        if (GridRun().running)
            TellGridRun(kCodeScreeningProgress, data, true);
        else if (Handed().running)
            TakeHandedHit(reinterpret_cast<const ScreeningProgress*>(data));
        else if (!BatchScreenRunning())
            SendCompile(ScreeningWindow(), kCodeScreeningProgress, data);
        return 0;
    case kCodeScreeningDone:
        if (std::exchange(BatchScreenRunning(), false)) {
            if (GridRun().running)
                SendCompile(GridWindow(), kCodeScreeningDone, 0);
            GridRun() = GridScreening{};
            CloseProgress(GetScreeningProgress());
            SendCompile(ScreeningWindow(), kCodeScreeningProgress, 0);
            return 0;
        }
        if (Handed().running) {
            CloseProgress(GetScreeningProgress());
            EndHandedRun(*this);
            return 0;
        }
        if (GridRun().running) {
            TellGridRun(kCodeScreeningDone, 0, true);
            GridRun() = GridScreening{};
            CloseProgress(GetScreeningProgress());
            return 0;
        }
        SendCompile(ScreeningWindow(), kCodeScreeningDone, 0);
        CloseProgress(GetScreeningProgress());
        return 0;
    case kCodeStockNotSelected:
        if (GridRun().running)
            TellGridRun(kCodeStockNotSelected, data, false);
        return 0;
    case kCodeBatchScreen:
        return StartBatchScreen(*this, reinterpret_cast<ScreeningRequest*>(data));
    case kCodeCopyExtra: {
        const auto* source = reinterpret_cast<const CalcExtra*>(data);
        if (!source)
            return 0;
        auto copy = std::make_unique<CalcExtra>();
        copy->CopyFrom(source);
        return reinterpret_cast<LRESULT>(copy.release());
    }
    case kCodeFreeExtra: {
        std::unique_ptr<CalcExtra> extra(reinterpret_cast<CalcExtra*>(data));
        if (extra)
            extra->Release();
        return 0;
    }
    case kCodeResultsToBlock:
        if (ResultGrid() && Hooks().blockManager)
            Hooks().blockManager(kModeResultsToBlock, ResultGrid());
        return 0;
    case kCodeStopCalc:
        if (Hooks().stopBatch)
            Hooks().stopBatch();
        return 0;
    case kCodeCount:
        return StartCount(*this, reinterpret_cast<ScreeningRequest*>(data));
    case kCodeCountProgress: {
        const auto* record = reinterpret_cast<const DownloadProgressRecord*>(data);
        CalcProgress& progress = GetScreeningProgress();
        if (!record || !progress.live)
            return 0;
        progress.text.Format("进行中: %i / %i", record->done, record->total);
        progress.position = record->total > 0 ? static_cast<double>(record->done) / record->total : 0.0;
        ShowProgress(progress);
        return 0;
    }
    case kCodeCalcEnded:
        CloseProgress(GetScreeningProgress());
        if (Hooks().releaseBuffers)
            Hooks().releaseBuffers();
        return 0;
    case kCodeShowResults:
        if (ResultGrid() && Hooks().showResultStocks)
            Hooks().showResultStocks(ResultGrid(), reinterpret_cast<const CPtrArray*>(data));
        return 0;
    case kCodeKeyToWizard: {
        struct KeyRecord {
            MSG* message;
            CWnd* window;
        };
        const auto* record = reinterpret_cast<const KeyRecord*>(data);
        return record ? reinterpret_cast<LRESULT>(OnKeyToWizard(record->window, record->message)) : 0;
    }
    case kCodeShowAlarmManager:
        if (CWnd* manager = GetAlarmManagerWindow(); IsLive(manager) && manager->IsWindowVisible())
            manager->SendMessage(RWM_COMPILE_DATA, 5, 0);
        else
            SendMessage(WM_COMMAND, kOpenAlarmManager, 0);
        return 0;
    case kCodeImportProgress: {
        CalcProgress& progress = GetStatisticsProgress();
        if (!progress.live)
            return 0;
        const int percent = std::clamp(static_cast<int>(data), 0, 100);
        progress.text.Format("导入中: %d%%...", percent);
        progress.position = percent * 0.01;
        ShowProgress(progress);
        return 0;
    }
    case kCodeResultGrid:
        if (ScreeningWindow() && Hooks().makeResultGrid)
            ResultGrid() = Hooks().makeResultGrid(reinterpret_cast<CWnd*>(data), ScreeningWindow());
        return 0;
    case kCodeAlarmListRun: {
        CWnd* list = AlarmList(*this);
        if (data == 0) {
            SendCompile(list, 4, 0);
            return 0;
        }
        SendCompile(list, 3, 0);
        TellStatusBar(0);
        return 0;
    }
    case kCodeAlarmListShow: {
        CWnd* list = AlarmList(*this);
        if (data == 1 || (Hooks().alarmRunning && Hooks().alarmRunning())) {
            if (IsLive(list))
                list->ShowWindow(SW_SHOW);
            return 0;
        }
        TellStatusBar(0);
        return 0;
    }
    case kCodeAlarmSettings:
        AlarmList(*this);
        if (Hooks().alarmSettings)
            Hooks().alarmSettings(data ? reinterpret_cast<CWnd*>(data) : this);
        return 0;
    case kCodeEvaluate:
        return Hooks().evaluate ? Hooks().evaluate(reinterpret_cast<void*>(data), {this, nullptr, nullptr}) : 0;
    case kCodeEvaluateLanes:
        return Hooks().evaluateLanes ? reinterpret_cast<LRESULT>(Hooks().evaluateLanes()) : 0;
    case kCodeStocksOfRanges:
        return data ? reinterpret_cast<LRESULT>(BuildStockListFromBlocks(reinterpret_cast<const CPtrArray*>(data), 0))
                    : 0;
    case kCodeReportForStock:
        return ReportForStock(*this, reinterpret_cast<const ReportRecord*>(data));
    case kCodeCancelProgress: {
        CalcProgress& progress = GetScreeningProgress();
        if (!progress.live)
            return 0;
        progress.stoppedWithoutAsking = true;
        // The cancel of a stopped window closes it without asking.
        if (Hooks().stopBatch)
            Hooks().stopBatch();
        CloseProgress(progress);
        return 1;
    }
    case 30074:
    case 30075:
    case 30076:
    case 30078:
        return StartScreening(*this, code, reinterpret_cast<ScreeningRequest*>(data));
    case kCodeQuoteUpdate:
        return QuoteUpdate(*this, reinterpret_cast<const ScreeningRequest*>(data));
    case 30080:
    case 30081:
    case 30106:
    case 30107:
    case 30123:
    case 30124:
    case 30125:
    case 30126:
    case 30127:
        return StartReport(*this, code, data);
    default:
        return 0;
    }
}
