// Selections the keyboard wizard, the formula library's lists and a few of
// the program's windows report with "Compile Drag Data": a stock, a chart
// period, a page by name. What the frame does not carry out itself goes to
// its selection-code handler.

#include <cstdlib>
#include <functional>
#include <utility>
#include <cstring>

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/DragCodes.h"
#include "frames/QKBaseView.h"
#include "frames/FrameKeys.h"
#include "frames/QKChildFrame.h"
#include "grid/table/GridStockOpening.h"
#include "frames/FunctionCommands.h"
#include "frames/ShortcutKeys.h"
#include "core/StockCode.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PageStockRecord.h"
#include "platform/frame/Shell.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "draw/base/PublicData.h"
#include "platform/frame/SplitterWnd.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/QKSplitViewBase.h"

namespace {

enum : WPARAM {
    kSelectStock = 4096,
    kSelectOtherViews = 4098,
    kSelectChartKey = 4099,
    kSelectChartKey2 = 4100,
    kSelectQuoteBoard = 4101,
    kSelectPageByName = 4104,
    kSelectLink = 4105,
    kSelectForPage = 4108,
    kSelectForPage2 = 4109,
    kSelectPageRecord = 4113,
    kSelectPeriod = 4114,
    kSelectLinkPlain = 4115,
    kSelectDailyStock = 4116,
};

// The decision that the frame runs command 30007 for the selection.
constexpr int kRunCommand30007 = 30007;
constexpr int kBrowserPageTemplate = 28691;
constexpr int kMultiChartTemplate = 30066;

bool IsClass(const CObject* object, const char* name) { return object && IsKindOfClassName(object, name); }

// Market types of the futures-and-options family the board shows whatever the page.
bool IsBoardFamily(uint16_t market) { return (market & 0xFFF0) == 0x1400; }

bool IsPositiveNumber(const CString& text) { return !text.IsEmpty() && std::atoi(text.GetString()) > 0; }

// Pane kinds of the charts that take the chart-key selections themselves.
bool IsChartPaneKind(int kind) { return kind == 3 || kind == 4 || kind == 5; }

constexpr int kQuoteBoardTemplate = 26201;
// A view's answer that it did not take a selection.
constexpr LRESULT kNotTaken = 4096;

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

std::function<void(CQKBaseView*, const CString&, int)>& LinkTextShower()
{
    static std::function<void(CQKBaseView*, const CString&, int)> shower;
    return shower;
}

std::function<void(CStockInfo*)>& StockOpener()
{
    static std::function<void(CStockInfo*)> opener;
    return opener;
}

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

bool IsIndexOrBlockIndex(uint16_t market) { return IsIndexType(market) || (market & 0xFFF0) == 0x1400; }

// The split page's step: its cells take a selection first. 1 when the
// selection was carried out here, another non-zero answer of the split view
// stands as the frame's decision, 0 lets the frame go on.
// The payload goes on to the cells as it came; only a selection record is
// remembered as the last selection.
int DropOnSplitPage(CQKChildFrame& frame, WPARAM code, LPARAM payload)
{
    if (frame.GetTemplateId() != TEMPLATE_SPLIT_PAGE || KeyHeld(VK_CONTROL))
        return 0;
    DragDataRecord* record = drag::RecordOf(code, payload);
    StoreLastSelection(record);
    CQKBaseView* view = frame.GetActiveBaseView();
    if (view && ::IsWindow(view->m_hWnd)) {
        const LRESULT answer = view->SendMessage(RWM_COMPILE_DRAG_DATA, code, payload);
        if (answer == 0) {
            if (CQKSplitViewBase* split = FindEnclosingSplitView(view)) {
                const LRESULT splitAnswer = split->SendMessage(RWM_COMPILE_DRAG_DATA, code, payload);
                if (splitAnswer != kNotTaken)
                    return static_cast<int>(splitAnswer);
            }
        } else if (answer != kNotTaken) {
            return 0;
        }
    }
    if (code != kSelectStock || !record || GetPublicData()->TestSystemFlag(1))
        return 0;
    if (!record->GetText().IsEmpty() || IsIndexOrBlockIndex(record->stock.m_wMarket))
        return 0;
    CStockInfo* stock = FindStockByCode(&record->stock, FALSE);
    if (!stock)
        return 0;
    CStockInfo* shown = view ? view->GetCurStockInfo(0) : nullptr;
    // A cell already showing that kind of stock switches by itself.
    if (shown && (shown->m_code.m_wMarket & 0xF000) == (stock->m_code.m_wMarket & 0xF000) &&
        (shown->m_code.m_wMarket & 0xF) == (stock->m_code.m_wMarket & 0xF))
        return 0;
    if (!StockOpener())
        return 0;
    StockOpener()(stock);
    auto* opened = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    if (!opened || opened == &frame)
        return 0;
    auto* first = dynamic_cast<CQKBaseView*>(opened->GetWindow(GW_CHILD));
    if (first && IsKindOfClassName(first, "CViewCutPage"))
        first->NotifyPage(34, reinterpret_cast<WPARAM>(stock), 1);
    else
        opened->RequestAllCells();
    return 1;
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

int CQKChildFrame::CheckDragSelection(int code, DragDataRecord* record)
{
    if (code == kSelectPageByName || code == kSelectLink || code == kSelectPageRecord)
        return 1;
    if (code == kSelectForPage || code == kSelectForPage2)
        return 0;
    if (!record || code == kSelectOtherViews || code == kSelectChartKey || code == kSelectChartKey2)
        return 1;
    CQKBaseView* page = GetActiveBaseView();
    CStockInfo* current = page ? page->GetCurStockInfo(0) : nullptr;
    const bool blockIndex = current && (current->m_code.m_wMarket & 0xFFF0) == 0x1100 &&
                            (current->m_code.m_wMarket & 0xF) == 0xE;
    const int found = GetShortcutPageTemplate(record->GetText(), code, blockIndex);
    if (found == kRunCommand30007)
        return kRunCommand30007;
    if (!page)
        return 1;
    if (found == 26023 || found == 28491 || found == -5) {
        if (current)
            record->stock = current->m_code;
        return 0;
    }
    if (IsClass(page, "CViewCompare"))
        return 0;
    if (IsClass(page, "CViewMenuPage") || !IsClass(page, "CViewCutPage"))
        return 1;
    if (IsClass(page, "CViewDetail") || IsClass(page, "CViewInfo") || IsClass(page, "CQKGraphicFinanceView"))
        return 0;
    if ((found == 26236 && IsClass(page, "CViewReport")) || IsClass(page, "CQKTabManagerView"))
        return 0;
    if (!page->IsEmbeddedView())
        return 1;
    const uint16_t market = record->stock.m_wMarket;
    if (IsClass(page, "CViewReport"))
        return found == kQuoteBoardTemplate || IsBoardFamily(market) || found == -1 ? 0 : 1;
    if (found == kQuoteBoardTemplate || IsBoardFamily(market))
        return 1;
    if (IsMultiViewFrame())
        return 0;
    return IsIndexType(market) ? 1 : 0;
}

void CQKChildFrame::OpenSelectedLink(WPARAM code, const DragDataRecord* record)
{
    if (!record)
        return;
    const CString text = record->GetText();
    if (record->code == 2) {
        // The desktop's browser, for web addresses only: a link's text
        // never starts a program or opens a local file.
        CWnd* main = AfxGetMainWnd();
        ::OpenWebAddress(main ? main->m_hWnd : nullptr, text);
        return;
    }
    auto* browser = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(kBrowserPageTemplate, TRUE));
    CQKBaseView* view = browser ? browser->GetActiveBaseView() : nullptr;
    if (!view || record->code == 3 || !IsClass(view, "CViewInfo"))
        return;
    // The information view shows the text through its own message.
    const int flag = record->code == 5 || code == kSelectLinkPlain ? 0 : 1;
    ShowInfoText(view, text, flag);
    // The page shown takes the keys (Esc goes back from it), not the page
    // the link was run from, which stays behind it holding the focus.
    if (::IsWindow(view->m_hWnd))
        view->SetFocus();
}

void CQKChildFrame::ShowInfoText(CQKBaseView* view, const CString& text, int flag)
{
    if (view && LinkTextShower())
        LinkTextShower()(view, text, flag);
}

void CQKChildFrame::OpenSelectedPageRecord(const DragDataRecord* record)
{
    if (!record)
        return;
    PageStockRecord block;
    static_assert(sizeof(block) == sizeof(record->link));
    std::memcpy(static_cast<void*>(&block), &record->link, sizeof block);
    const int target = MapSelectionToTemplate(&block);
    CQKBaseView* page = GetActiveBaseView();
    if (target < 0 || !page)
        return;
    page->SetContextBlock(&block);
    if (target == kMultiChartTemplate)
        page->ShowPage272J();
    else
        page->OpenRelatedPageB(kQuoteBoardTemplate);
}

void CQKChildFrame::SelectDailyStock(const DragDataRecord* record)
{
    CPageFrameBase* active = GetActivePageFrame();
    if (record && active) {
        StoreLastSelection(record);
        active->SendMessage(WM_COMMAND, 30059, 0);
        if (!IsPositiveNumber(record->GetText()) && !KeyHeld(VK_CONTROL) && StockOpener()) {
            if (CStockInfo* stock = FindStockByCode(&record->stock, FALSE))
                StockOpener()(stock);
        }
    }
}

void CQKChildFrame::SetSelectionHooks(std::function<void(CQKBaseView*, const CString&, int)> showLinkText,
                                      std::function<void(CStockInfo*)> openStock)
{
    LinkTextShower() = std::move(showLinkText);
    StockOpener() = std::move(openStock);
}

LRESULT CQKChildFrame::OnCompileDragData(WPARAM code, LPARAM lParam)
{
    // The formula library's block analysis names its choices by the
    // message's own number: the number itself a stock, the number less 102 a
    // block, each in a record.
    if (RWM_COMPILE_DRAG_DATA != 0 && code == RWM_COMPILE_DRAG_DATA)
        code = kSelectStock;
    else if (RWM_COMPILE_DRAG_DATA != 0 && code == RWM_COMPILE_DRAG_DATA - 102)
        code = kSelectQuoteBoard;
    // Formula and text codes come the same way: they have no record to
    // check or store.
    DragDataRecord* record = drag::RecordOf(code, lParam);
    // A page of several cells sees the selection first.
    const int split = DropOnSplitPage(*this, code, lParam);
    if (split > 0)
        return 0;
    const int decision = split < 0 ? split : CheckDragSelection(static_cast<int>(code), record);
    if (decision == kRunCommand30007) {
        SendMessage(WM_COMMAND, kRunCommand30007, 0);
        return 0;
    }
    if (code == kSelectDailyStock) {
        SelectDailyStock(record);
        OnSelectionCode(code, lParam);
        return 0;
    }
    if (decision == 0 && code != kSelectPeriod && code != kSelectLinkPlain) {
        OnSelectionCode(code, lParam);
        return 0;
    }
    switch (code) {
    case kSelectLink:
    case kSelectLinkPlain:
        OpenSelectedLink(code, record);
        return 0;
    case kSelectPageRecord:
        OpenSelectedPageRecord(record);
        return 0;
    case kSelectPeriod:
        ApplyTypedPeriod(record);
        return 0;
    case kSelectPageByName:
        // A page's key typed in the keyboard wizard: the page opens with its tab.
        if (record && !record->GetText().IsEmpty())
            OpenPageDialog(record->GetText(), TRUE);
        return 0;
    case kSelectStock:
        OpenSelectedStock(code, record);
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

void CQKChildFrame::OpenSelectedStock(WPARAM code, DragDataRecord* record)
{
    const auto lParam = reinterpret_cast<LPARAM>(record);
    if (record)
        StoreLastSelection(record);
    // A number typed in the wizard (a command line) and Ctrl stay with the
    // page's own handling.
    if (!record || IsPositiveNumber(record->GetText()) || KeyHeld(VK_CONTROL)) {
        OnSelectionCode(code, lParam);
        return;
    }
    CStockInfo* stock = FindStockByCode(&record->stock, FALSE);
    if (!stock) {
        OnSelectionCode(code, lParam);
        return;
    }
    // The stock's analysis page takes it; a block index without a page of
    // its own is done.
    CFrameWnd* opened = OpenStockFromGrid(stock, nullptr, nullptr, 0);
    if (auto* frame = dynamic_cast<CQKChildFrame*>(opened); frame && frame != this && ::IsWindow(frame->m_hWnd)) {
        frame->OnSelectionCode(code, lParam);
        return;
    }
    if (!opened && (stock->m_code.m_wMarket & 0xFFF0) == 0x1400)
        return;
    OnSelectionCode(code, lParam);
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
