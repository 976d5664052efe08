#include "frames/FrameTools.h"

#include <atomic>
#include <cstring>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/CommThreadData.h"
#include "comm/tools/DataDownload.h"
#include "comm/tools/DataDownloadTempl.h"
#include "comm/tools/DataMaintainDlg.h"
#include "comm/tools/DlgAutoUpdatePrompt.h"
#include "comm/tools/DownloadData.h"
#include "comm/tools/ExRightsDialogs.h"
#include "comm/tools/ExRightsEditing.h"
#include "comm/Packet.h"
#include "comm/PacketTypes.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/RequestGrouping.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "platform/window/WinUser.h"
#include "pages/PageFrameBase.h"
#include "pages/TableBaseWnd.h"

namespace {

// A board's quote request of the rows it shows goes out with the push
// registration of those rows, as every page's request does: the server
// answers a quote request once and pushes only the stocks registered.
void SendBoardQuotes(const std::vector<uint8_t>& packet, int flags)
{
    constexpr size_t kCodesAt = 20;
    CPtrArray stocks;
    for (size_t at = kCodesAt; at + sizeof(StockCode) <= packet.size(); at += sizeof(StockCode)) {
        StockCode code;
        std::memcpy(&code, packet.data() + at, sizeof code);
        if (code.m_wMarket != 0)
            if (CStockInfo* stock = FindStockByCode(&code, FALSE))
                stocks.Add(stock);
    }
    CPtrArray packets;
    CWordArray lengths;
    uint8_t* copy = AllocRequestPacket(static_cast<int>(packet.size()));
    std::memcpy(copy, packet.data(), packet.size());
    packets.Add(copy);
    lengths.Add(static_cast<WORD>(packet.size()));
    SendDataRequests(packet[2], &packets, &lengths, &stocks, static_cast<UINT>(flags) | REQUEST_NOW);
    for (INT_PTR i = 0; i < packets.GetSize(); ++i)
        FreeRequestPacket(packets[i]);
}

// The modeless finance and ex-rights window: one for the program, cleared
// by the window when it goes.
CFinanceExRightsDlg* g_exRightsWindow = nullptr;

void OpenDownloadDialog(CQKChildFrame&, UINT)
{
    // The starter shows the dialog on its own thread and owns it from then on.
    StartDownloadThread(new CDataDownload);
}

void OpenDataSheet(CQKChildFrame& frame, UINT)
{
    CDownloadData sheet("数据管理", &frame);
    sheet.AddPages();
    sheet.DoModal();
}

void OpenExRightsModal(CQKChildFrame& frame, UINT)
{
    CFinanceExRightsDlg dialog(&frame, nullptr, CFinanceExRightsDlg::kModal);
    dialog.m_stock = frame.GetCurrentStock();
    dialog.DoModal();
}

void OpenExRightsWindow(CQKChildFrame& frame, UINT) { ShowExRightsWindow(&frame, frame.GetCurrentStock()); }

// Communication settings: the transport's own settings dialog of the
// channel, by the channel's number (never by how many channels are on).
void OpenCommSettings(CQKChildFrame&, UINT)
{
    CCommDataManager* manager = GetCommDataManager();
    if (const int number = CommSettingsChannel(*manager))
        if (CCommChannel* channel = manager->GetChannel(number))
            channel->SetCommOptions(2, 0);
}

CDataMaintainDlg* g_maintainWindow = nullptr;

KLineTargetSource& TargetSource()
{
    static KLineTargetSource source;
    return source;
}

CQKChildFrame* ActivePageFrame() { return dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); }

// The keyboard wizard is a window of the user-interface thread, and opening
// it rebuilds the library's stock lists and the pages' hot keys there. A
// download dialog runs on a thread of its own, so its keys are handed to
// this window, made on the user-interface thread, and the wizard opens
// there while the dialog's thread waits (it still answers what is sent to
// it meanwhile, the wizard's placement over it included).
constexpr UINT kOpenWizard = WM_USER + 1;
std::atomic<HWND> g_wizardOpener{nullptr};

LRESULT CALLBACK WizardOpenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kOpenWizard)
        return ::DefWindowProcA(window, message, wParam, lParam);
    auto* key = reinterpret_cast<MSG*>(lParam);
    const auto dialog = reinterpret_cast<HWND>(wParam);
    if (!key || !::IsWindow(dialog))
        return 0;
    return CQKChildFrame::OnKeyToWizard(CWnd::FromHandle(dialog), key) != nullptr ? 1 : 0;
}

void EnsureWizardOpener()
{
    static constexpr const char* kClass = "DownloadWizardOpener";
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &WizardOpenerProc;
        wc.lpszClassName = kClass;
        return ::RegisterClassA(&wc) != 0;
    }();
    const HWND present = g_wizardOpener;
    if (registered && !(present && ::IsWindow(present)))
        g_wizardOpener = ::CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// A key typed in a download dialog, on the dialog's thread: true when the
// wizard took it. Without the opener on another thread, the key stays
// with the dialog rather than touch the wizard from there.
bool KeyToWizardFromDialog(HWND dialog, const MSG& key)
{
    MSG copy = key;
    const HWND opener = g_wizardOpener;
    if (opener && ::IsWindow(opener) && ::GetWindowThreadProcessId(opener, nullptr) != ::GetCurrentThreadId())
        return ::SendMessageA(opener, kOpenWizard, reinterpret_cast<WPARAM>(dialog), reinterpret_cast<LPARAM>(&copy)) != 0;
    if (!opener || !::IsWindow(opener))
        return false;
    return CQKChildFrame::OnKeyToWizard(CWnd::FromHandle(dialog), &copy) != nullptr;
}

}  // namespace

void AddFrameToolCommands(std::map<UINT, FunctionCommandHandler>& table)
{
    table[30235] = OpenDownloadDialog;
    table[30236] = OpenDataSheet;
    table[30229] = OpenExRightsModal;
    table[30137] = OpenExRightsWindow;
    table[30140] = [](CQKChildFrame&, UINT) { OpenTransferWindows(1); };
    table[KLINE_MAINTENANCE_COMMAND] = [](CQKChildFrame& frame, UINT) { OpenKLineMaintenance(frame); };
    table[30232] = OpenCommSettings;
}

CWnd* ShowExRightsWindow(CWnd* parent, CStockInfo* stock)
{
    if (g_exRightsWindow && ::IsWindow(g_exRightsWindow->m_hWnd)) {
        g_exRightsWindow->SetStock(stock);
        g_exRightsWindow->ShowWindow(SW_SHOW);
        g_exRightsWindow->SetFocus();
        return g_exRightsWindow;
    }
    // The window deletes itself and clears the slot when it closes.
    auto* window = new CFinanceExRightsDlg(parent, &g_exRightsWindow, CFinanceExRightsDlg::kModeless);
    window->m_stock = stock;
    g_exRightsWindow = window;
    if (!window->CreateModeless())
        g_exRightsWindow = nullptr;
    return g_exRightsWindow;
}

int ApplyExRightsToView(CQKBaseView* view, CStockInfo* stock, BYTE kind)
{
    if (view == nullptr)
        return 3;
    auto redraw = [view] {
        if (::IsWindow(view->m_hWnd))
            view->Invalidate(FALSE);
    };
    if (stock == nullptr) {
        redraw();
        return -1;
    }
    const CPtrArray* table = GetExRightsListPtr(&stock->m_code);
    if (table == nullptr || table->GetSize() == 0) {
        redraw();
        return -2;
    }
    // The view gets a copy of the pointers; the events stay in the table.
    CPtrArray events;
    events.Copy(*table);
    for (INT_PTR i = 0; i < events.GetSize(); ++i)
        if (auto* event = static_cast<ExRightsEvent*>(events[i]))
            event->m_byKind = kind;
    static const UINT recompiled = ::RegisterWindowMessageA("Compile Update Data");
    view->NotifyView(recompiled - 1, reinterpret_cast<LPARAM>(&events));
    redraw();
    return 0;
}

void CloseExRightsWindow()
{
    if (g_exRightsWindow && ::IsWindow(g_exRightsWindow->m_hWnd))
        g_exRightsWindow->DestroyWindow();
}

HWND ActivePageFrameWindow()
{
    CQKChildFrame* frame = ActivePageFrame();
    return frame && ::IsWindow(frame->m_hWnd) ? frame->m_hWnd : nullptr;
}

void InstallFrameTools()
{
    SetDataJobTarget([] { return ActivePageFrameWindow(); });
    // An ex-rights change: the active page redraws its adjusted charts.
    SetExRightsNotify([](LPARAM what) {
        if (HWND frame = ActivePageFrameWindow())
            ::SendMessage(frame, RWM_COMPILE_UPDATE_DATA, 0, what);
    });
    EnsureWizardOpener();
    DownloadDialogHooks hooks;
    hooks.keyToWizard = &KeyToWizardFromDialog;
    SetDownloadDialogHooks(std::move(hooks));
    // The report boards' quote requests take the page frames' sending road;
    // their answers come back by the grid's key like every view's.
    CTableBaseWnd::SetRequestSender([](const std::vector<uint8_t>& packet, int flags) {
        if (packet.size() < static_cast<size_t>(REQUEST_HEADER_SIZE))
            return;
        if (GetPacketType(packet.data(), static_cast<int>(packet.size())) == PKT_0201)
            SendBoardQuotes(packet, flags);
        else
            GetProgramRequestSender()->SendAuto(packet.data(), static_cast<int>(packet.size()),
                                                static_cast<UINT>(flags), 0);
    });
}

int CommSettingsChannel(const CCommDataManager& manager)
{
    if (manager.GetChannel(1))
        return 1;
    int lowest = 0;
    for (const CommThreadData* record : manager.GetRecords()) {
        if (record && record->GetChannel() && (lowest == 0 || record->m_wChannel < lowest))
            lowest = record->m_wChannel;
    }
    return lowest;
}

void SetKLineTargetSource(KLineTargetSource source) { TargetSource() = std::move(source); }

CWnd* OpenKLineMaintenance(CQKChildFrame& frame)
{
    if (g_maintainWindow && ::IsWindow(g_maintainWindow->m_hWnd)) {
        g_maintainWindow->ShowWindow(SW_SHOW);
        return g_maintainWindow;
    }
    CQKBaseView* page = frame.GetActiveBaseView();
    KLineMaintenanceTarget* target = page && TargetSource() ? TargetSource()(page) : nullptr;
    if (!target || !::IsWindow(page->m_hWnd))
        return nullptr;
    // The page makes the window for itself and keeps it in the slot; the
    // window deletes itself with its window and clears the slot.
    DataMaintainRequest request{&g_maintainWindow, target};
    if (!page->ExecutePageCommand(KLINE_MAINTENANCE_ID, 0, reinterpret_cast<LPARAM>(&request)))
        g_maintainWindow = nullptr;
    return g_maintainWindow;
}

void EndFrameTools()
{
    EndDownloadThreads();
    EndUpdateThreads();
    EndTransferWindows();
}
