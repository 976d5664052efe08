#include "reports/calc/CalcRowRelay.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/ScreeningRecords.h"
#include "platform/window/WinUser.h"
#include "reports/calc/BatchCalc.h"
#include "reports/calc/BatchCalcMixin.h"
#include "reports/calc/ConditionEvaluation.h"

namespace {

constexpr const char* kRelayClass = "TidemarkCalcRowRelay";
constexpr UINT kDeliverRows = WM_USER + 1;  // posted: the rows queued are ready
constexpr UINT kSendThrough = WM_USER + 2;  // sent: rows first, then this message
constexpr UINT_PTR kFrameTimer = 1;

struct SentThrough {
    HWND target = nullptr;
    UINT message = 0;  // "Compile Data" when 0
    WPARAM code = 0;
    LPARAM data = 0;
    const std::atomic<bool>* closing = nullptr;
};

bool Closing(const std::atomic<bool>* closing) { return closing && closing->load(); }

}  // namespace

// A row as the target reads it, copied out of the scan's records, which the
// scan fills again for the next stock while this one waits.
struct CalcRowRelay::Row {
    HWND target = nullptr;
    UINT message = 0;  // "Compile Data" when 0
    WPARAM code = 0;
    const std::atomic<int>* status = nullptr;
    const std::atomic<bool>* closing = nullptr;
    ScreeningProgress progress;
    ScreeningHit hit;
    BarSnapshot bar;
    std::vector<ResultColumns> columns;
    CPtrArray columnArray;
    ValueRow value;
    BatchRunProgress run;

    UINT Message() const { return message ? message : RWM_COMPILE_DATA; }
    LPARAM Data()
    {
        if (message)
            return reinterpret_cast<LPARAM>(&run);
        return code == kCalcValueRow ? reinterpret_cast<LPARAM>(&value) : reinterpret_cast<LPARAM>(&progress);
    }

    // The progress record and its hit; the stocks selected so far stay the
    // scan's own list, which no target reads while the scan runs.
    void Take(const ScreeningProgress& from)
    {
        progress = from;
        if (!from.hit)
            return;
        hit = *from.hit;
        progress.hit = &hit;
        if (from.hit->bar) {
            bar = *from.hit->bar;
            hit.bar = &bar;
        }
        if (const CPtrArray* list = from.hit->columns) {
            columns.reserve(static_cast<size_t>(list->GetSize()));
            for (INT_PTR i = 0; i < list->GetSize(); ++i)
                if (const auto* one = static_cast<const ResultColumns*>(list->GetAt(i)))
                    columns.push_back(*one);
            for (ResultColumns& one : columns)
                columnArray.Add(&one);
            hit.columns = &columnArray;
        }
    }

    void Take(const ValueRow& from)
    {
        value.index = from.index;
        value.values.Copy(from.values);
    }
};

CalcRowRelay& CalcRowRelay::ForThisThread()
{
    // Per thread, and never destroyed: a scan the program's end could not
    // stop in time still sends through it while the thread's own objects
    // are being torn down, and must find it whole. The process owns it.
    thread_local CalcRowRelay* relay = std::make_unique<CalcRowRelay>().release();
    return *relay;
}

CalcRowRelay::CalcRowRelay() : m_thread(::GetCurrentThreadId())
{
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, kRelayClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &WindowProc;
        wc.lpszClassName = kRelayClass;
        ::RegisterClassA(&wc);
    }
    m_window = ::CreateWindowExA(0, kRelayClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (m_window)
        ::SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// The window stays: no message reaches it once its thread has ended, and
// at the program's end the window layer may already be gone.
CalcRowRelay::~CalcRowRelay() = default;

LRESULT CalcRowRelay::Send(HWND target, WPARAM code, LPARAM data, const std::atomic<int>* scanStatus,
                           const std::atomic<bool>* closing)
{
    if (!m_window || ::GetCurrentThreadId() == m_thread)
        return ::SendMessage(target, RWM_COMPILE_DATA, code, data);
    const bool row = data && (code == kCalcStockSelected || code == kCalcStockNotSelected || code == kCalcValueRow);
    if (!row) {
        SentThrough through{target, 0, code, data, closing};
        return ::SendMessage(m_window, kSendThrough, 0, reinterpret_cast<LPARAM>(&through));
    }
    auto copy = std::make_unique<Row>();
    copy->target = target;
    copy->code = code;
    copy->status = scanStatus;
    copy->closing = closing;
    if (code == kCalcValueRow)
        copy->Take(*reinterpret_cast<const ValueRow*>(data));
    else
        copy->Take(*reinterpret_cast<const ScreeningProgress*>(data));
    Queue(std::move(copy));
    return 1;
}

LRESULT CalcRowRelay::SendRunProgress(HWND target, const BatchRunProgress& progress, const std::atomic<int>* scanStatus,
                                      const std::atomic<bool>* closing)
{
    const auto data = reinterpret_cast<LPARAM>(&progress);
    if (!m_window || ::GetCurrentThreadId() == m_thread)
        return ::SendMessage(target, RWM_PYM_DOWNLOADDATA_MSG, kBatchRunProgressCode, data);
    if (progress.kind != BatchRunProgress::kProgress) {
        SentThrough through{target, RWM_PYM_DOWNLOADDATA_MSG, kBatchRunProgressCode, data, closing};
        return ::SendMessage(m_window, kSendThrough, 0, reinterpret_cast<LPARAM>(&through));
    }
    auto copy = std::make_unique<Row>();
    copy->target = target;
    copy->message = RWM_PYM_DOWNLOADDATA_MSG;
    copy->code = kBatchRunProgressCode;
    copy->status = scanStatus;
    copy->closing = closing;
    copy->run = progress;
    Queue(std::move(copy));
    return 0;
}

void CalcRowRelay::Queue(std::unique_ptr<Row> copy)
{
    bool wake = false;
    bool full = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_rows.push_back(std::move(copy));
        wake = !std::exchange(m_wakePosted, true);
        full = m_rows.size() >= kQueueLimit;
    }
    if (full) {
        // A window thread that falls behind holds the scan back, so the
        // copies waiting stay few.
        SentThrough through;
        ::SendMessage(m_window, kSendThrough, 0, reinterpret_cast<LPARAM>(&through));
    } else if (wake && !::PostMessage(m_window, kDeliverRows, 0, 0)) {
        SentThrough through;
        ::SendMessage(m_window, kSendThrough, 0, reinterpret_cast<LPARAM>(&through));
    }
}

void CalcRowRelay::Flush()
{
    if (!m_window || ::GetCurrentThreadId() == m_thread)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_rows.empty())
            return;
    }
    SentThrough through;
    ::SendMessage(m_window, kSendThrough, 0, reinterpret_cast<LPARAM>(&through));
}

void CalcRowRelay::Drop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_rows.clear();
}

void CalcRowRelay::Deliver(bool all)
{
    m_lastDelivery = std::chrono::steady_clock::now();
    size_t budget = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        budget = m_rows.size();
    }
    // One row at a time off the front: a handler that pumps messages and so
    // delivers again keeps the order. A wake takes the rows there when it
    // came, so a scan faster than the window never keeps it from painting.
    for (; all || budget > 0; --budget) {
        std::unique_ptr<Row> row;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_rows.empty())
                break;
            row = std::move(m_rows.front());
            m_rows.pop_front();
        }
        const bool stopped = (row->status && row->status->load() == kCalcStopRequested) || Closing(row->closing);
        if (!stopped && ::IsWindow(row->target))
            ::SendMessage(row->target, row->Message(), row->code, row->Data());
    }
    bool more = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        more = !m_rows.empty();
        m_wakePosted = more;
    }
    if (more && !::PostMessage(m_window, kDeliverRows, 0, 0))
        Deliver(true);
}

// A wake within a frame of the last delivery waits for the frame's end, and
// the rows that come meanwhile go with it.
void CalcRowRelay::OnWake()
{
    const auto since = std::chrono::steady_clock::now() - m_lastDelivery;
    if (since >= kFrame) {
        Deliver(false);
        return;
    }
    if (!m_timerSet) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kFrame - since).count();
        m_timerSet = ::SetTimer(m_window, kFrameTimer, static_cast<UINT>(std::max<long long>(1, wait)), nullptr) != 0;
        if (!m_timerSet)
            Deliver(false);
    }
}

LRESULT CALLBACK CalcRowRelay::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* relay = reinterpret_cast<CalcRowRelay*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!relay)
        return ::DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case kDeliverRows: relay->OnWake(); return 0;
    case WM_TIMER:
        if (wParam != kFrameTimer)
            break;
        ::KillTimer(window, kFrameTimer);
        relay->m_timerSet = false;
        relay->Deliver(false);
        return 0;
    case kSendThrough: {
        relay->Deliver(true);
        // Sent before the program began closing, it may be taken only
        // after: the scan's window hears nothing more then.
        const auto* through = reinterpret_cast<const SentThrough*>(lParam);
        return through && through->target && !Closing(through->closing) && ::IsWindow(through->target)
                   ? ::SendMessage(through->target, through->message ? through->message : RWM_COMPILE_DATA,
                                   through->code, through->data)
                   : 0;
    }
    default: break;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}
