// Selections the keyboard wizard, the formula library's lists and a few of
// the program's windows report with "Compile Drag Data": a stock, a chart
// period, a page by name. What the frame does not carry out itself goes to
// its selection-code handler.

#include <cstdlib>
#include <cstring>

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "ui/pages/QKMultiDocTemplate.h"

namespace {

enum : WPARAM {
    kSelectStock = 4096,
    kSelectOtherViews = 4098,
    kSelectChartKey = 4099,
    kSelectChartKey2 = 4100,
    kSelectQuoteBoard = 4101,
    kSelectPageByName = 4104,
    kSelectPeriod = 4114,
};

// Pane kinds of the charts that take the chart-key selections themselves.
bool IsChartPaneKind(int kind) { return kind == 3 || kind == 4 || kind == 5; }

constexpr int kQuoteBoardTemplate = 26201;

// Chart-period commands of the active page.
constexpr UINT kPeriodReset = 30222;
constexpr UINT kMultiPeriod = 30062;

DragDataRecord& LastSelection()
{
    static DragDataRecord record = [] {
        DragDataRecord r;
        r.Reset();
        return r;
    }();
    return record;
}

bool KeyHeld(int virtualKey) { return (::GetKeyState(virtualKey) & 0x8000) != 0; }

// The fixed command of a typed period, 0 for a period of several units.
UINT PeriodCommand(char letter, int n)
{
    if (letter == 'D')
        return n == 1 ? 30059 : n == 7 ? 30060 : n == 30 ? 30061 : 0;
    if (letter == 'M') {
        switch (n) {
        case 0: return 30248;
        case 1: return 30054;
        case 5: return 30055;
        case 15: return 30056;
        case 30: return 30057;
        case 60: return 30058;
        default: return 0;
        }
    }
    return 0;
}

}  // namespace

void StoreLastSelection(const DragDataRecord* record)
{
    DragDataRecord& last = LastSelection();
    const int32_t code = last.code;
    if (record)
        last = *record;
    else
        last.Reset();
    last.code = code;
}

const DragDataRecord& GetLastSelection() { return LastSelection(); }

LRESULT CQKChildFrame::OnCompileDragData(WPARAM code, LPARAM lParam)
{
    auto* record = reinterpret_cast<DragDataRecord*>(lParam);
    switch (code) {
    case kSelectPeriod:
        ApplyTypedPeriod(record);
        return 0;
    case kSelectPageByName:
        if (record)
            OpenPage(record->GetText(), TRUE);
        return 0;
    case kSelectStock:
        if (record)
            StoreLastSelection(record);
        OnSelectionCode(code, lParam);
        return 0;
    case kSelectChartKey:
    case kSelectChartKey2:
        if (CQKBaseView* page = GetActiveBaseView(); page && IsChartPaneKind(page->GetPaneKind(nullptr))) {
            page->SendMessage(RWM_COMPILE_DRAG_DATA, code, lParam);
            return 0;
        }
        OnSelectionCode(code, lParam);
        return 0;
    case kSelectQuoteBoard:
        // The quote board opens (its descriptor the last selection) and takes it.
        if (auto* board = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(kQuoteBoardTemplate, TRUE)))
            board->OnSelectionCode(code, lParam);
        return 0;
    default:
        OnSelectionCode(code, lParam);
        return 0;
    }
}

void CQKChildFrame::ApplyTypedPeriod(const DragDataRecord* record)
{
    CPageFrameBase* page = GetActivePageFrame();
    if (!page)
        return;
    page->SendMessage(WM_COMMAND, kPeriodReset, 0);
    if (!record)
        return;
    // ",D7", ",M15", ",S10": a letter of days, minutes or seconds, then the count.
    const CString text = record->GetText();
    if (text.GetLength() < 3 || text[0] != ',')
        return;
    const char letter = text[1];
    if (letter != 'D' && letter != 'M' && letter != 'S')
        return;
    const int n = std::atoi(text.GetString() + 2);
    if (const UINT fixed = PeriodCommand(letter, n)) {
        page->SendMessage(WM_COMMAND, fixed, 0);
        return;
    }
    const int kind = letter == 'D' ? 0 : letter == 'M' ? 1 : 2;
    const char* key = letter == 'D' ? "多日线天数" : letter == 'M' ? "多分钟" : "多秒钟";
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileInt("多日线天数", "多周期类型", kind);
        app->WriteProfileInt("多日线天数", key, n);
    }
    page->SendMessage(WM_COMMAND, kMultiPeriod, 0);
}

LRESULT CQKChildFrame::OnSelectionCode(WPARAM code, LPARAM lParam)
{
    CQKBaseView* page = GetActiveBaseView();
    auto* record = reinterpret_cast<DragDataRecord*>(lParam);
    if (!page)
        return 0;
    switch (code) {
    case kSelectStock: {
        if (!record)
            return 0;
        PageStockRecord* context = GetCurrentContext();
        if (!context)
            return reinterpret_cast<LRESULT>(m_hWnd);
        // The page switches through its Enter key, with the chosen stock in
        // its context block.
        PageStockRecord chosen = *context;
        chosen.m_code = record->stock;
        page->SetContextBlock(&chosen);
        if (KeyHeld(VK_CONTROL))
            return 0;
        page->SendMessage(WM_KEYDOWN, VK_RETURN, 0x1000);
        return reinterpret_cast<LRESULT>(m_hWnd);
    }
    case kSelectOtherViews: {
        for (CView* view : m_views) {
            if (view != page && ::IsWindow(view->m_hWnd) && view->SendMessage(RWM_COMPILE_DRAG_DATA, code, lParam))
                return 1;
        }
        return page->SendMessage(RWM_COMPILE_DRAG_DATA, code, lParam) ? 1 : 0;
    }
    default:
        return 0;
    }
}
