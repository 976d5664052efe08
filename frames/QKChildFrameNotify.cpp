// "PYM_GET_PYMMAIN" notifications of the page frame: work that other parts
// of the program (often other threads, or the frame itself) have done on the
// frame's own thread: the start-up, renewed requests, the initial transfer
// after a login and the end of it.

#include <cstring>
#include <memory>
#include <set>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/PacketTypes.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/RequestGrouping.h"
#include "frames/FormulaHost.h"
#include "frames/FrameNotifyHooks.h"
#include "frames/InfoAnswers.h"
#include "frames/KeyboardOrder.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/Profile.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "controls/DlgWaitProgress.h"
#include "frames/ServerSession.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

namespace {

enum : UINT {
    kNotifyStart = 0,
    kNotifyRenew = 2,
    kNotifyRefreshRow = 4,
    kNotifyPromptText = 5,
    kNotifyClosePleaseWait = 6,
    kNotifyForgetPointer = 7,
    kNotifyReindexMarket = 8,
    kNotifyMarketRequests = 100,
    kNotifyMenusAndOrder = 101,
    kNotifyRenewQuietly = 102,
    kNotifyTransfer = 103,
    kNotifyTransferDone = 104,
    kNotifyServerSwitch = 105,
    kNotifyMessageBox = 107,
    kNotifyGradeWizard = 108,
    kNotifyGradePrompt = 109,
    kNotifyBusinessContainer = 110,
    kNotifyResearchReports = 111,
    kNotifyChannelReady = 112,
};

FrameNotifyHooks& Hooks()
{
    static FrameNotifyHooks hooks;
    return hooks;
}

std::set<void*>& NotifyPointers()
{
    static std::set<void*> pointers;
    return pointers;
}

void ShowGradeWizard()
{
    if (Hooks().showGradeWizard)
        Hooks().showGradeWizard(1);
}

// Code 109: a text is shown in the closing prompt unless the user turned it
// off ("AutoUpdatePrompt" of "LumoStar.ini"); the prompt's state is kept.
void GradePrompt(const CString* text)
{
    if (!text) {
        ShowGradeWizard();
        return;
    }
    const CString file = GetFolderPath(FOLDER_SETTING) + "LumoStar.ini";
    int state = static_cast<int>(GetPrivateProfileIntA("GradeAutoUpdatePrompt", "AutoUpdatePrompt", 0, file));
    if (state == 0 && Hooks().closePrompt) {
        if (Hooks().closePrompt(*text, 1000000, &state) == 1)
            ShowGradeWizard();
    }
    CString value;
    value.Format("%d", state);
    WriteIniString("GradeAutoUpdatePrompt", "AutoUpdatePrompt", value, file);
}

// The record of code 110: four 32-bit integers.
constexpr int32_t kHqjyRecord[4] = {16, 0, 39, 0};

// The market classes a login flag word starts the initial transfer for, in
// the order they start.
constexpr struct {
    LPARAM bit;
    int kind;
} kTransferKinds[] = {
    {0x01, CONNECT_KIND_QUOTES}, {0x02, CONNECT_KIND_HONGKONG}, {0x04, CONNECT_KIND_FOREIGN},
    {0x08, CONNECT_KIND_FUTURES}, {0x10, CONNECT_KIND_FOREX},
};

// The server-switch record (a copy of the 0x010E notice): the new address
// at 20 (text), the new port at 40 (0 keeps it), a switch flag at 42 (0:
// ignore the record), the connection that received it at 44.
constexpr int kSwitchAddress = 20;
constexpr int kSwitchAddressSize = 20;
constexpr int kSwitchPort = 40;
constexpr int kSwitchFlag = 42;
constexpr int kSwitchHandle = 44;

void SwitchServer(const uint8_t* record)
{
    uint16_t flag = 0;
    uint16_t port = 0;
    uint32_t handle = 0;
    std::memcpy(&flag, record + kSwitchFlag, 2);
    std::memcpy(&port, record + kSwitchPort, 2);
    std::memcpy(&handle, record + kSwitchHandle, 4);
    CCommChannel* channel = flag ? GetCommDataManager()->FindChannelByHandle(handle) : nullptr;
    if (!channel)
        return;
    if (channel->GetHandle() != 0)
        channel->Disconnect();
    const char* address = reinterpret_cast<const char*>(record + kSwitchAddress);
    channel->GetSite().SetAddress(CString(address, static_cast<int>(strnlen(address, kSwitchAddressSize))));
    if (port)
        channel->GetSite().m_wPort = port;
    channel->Connect();
}

}  // namespace

void SetFrameNotifyHooks(FrameNotifyHooks hooks) { Hooks() = std::move(hooks); }
const FrameNotifyHooks& GetFrameNotifyHooks() { return Hooks(); }
void AddNotifyPointer(void* pointer) { NotifyPointers().insert(pointer); }
bool HasNotifyPointer(void* pointer) { return NotifyPointers().count(pointer) != 0; }

void CQKChildFrame::StartFirstPage() { SendMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + kNotifyStart, 0); }

LRESULT CQKChildFrame::OnMainNotify(WPARAM wParam, LPARAM lParam)
{
    const LRESULT context = reinterpret_cast<LRESULT>(static_cast<CMainContext*>(this));
    if (wParam < RWM_PYM_GET_PYMMAIN)
        return context;
    const WPARAM code = wParam - RWM_PYM_GET_PYMMAIN;
    switch (code) {
    case kNotifyStart: {
        CWnd* main = AfxGetMainWnd();
        if (main && ::IsWindow(main->m_hWnd))
            StartFormulaLibrary(main->m_hWnd);
        else
            AfxMessageBox("系统启动不正常,调入主窗口失败!");
        LoadKeyboardOrder();
        ConnectServer();
        return 1;
    }
    case kNotifyRefreshRow: {
        auto* active = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
        return active && Hooks().refreshTableRow && Hooks().refreshTableRow(*active, lParam) ? 1 : 0;
    }
    case kNotifyClosePleaseWait:
        HideFramePrompt();
        if (CDlgWaitProgress* wait = ProgramWaitWindow())
            wait->DestroyWindow();  // clears the pointer as it goes
        return 0;
    case kNotifyForgetPointer:
        NotifyPointers().erase(reinterpret_cast<void*>(lParam));
        return 0;
    case kNotifyReindexMarket:
        if (lParam && Hooks().reindexMarket)
            Hooks().reindexMarket(reinterpret_cast<void*>(lParam));
        return context;
    case kNotifyMenusAndOrder:
        LoadKeyboardOrder();
        return context;
    case kNotifyGradeWizard:
        ShowGradeWizard();
        return context;
    case kNotifyGradePrompt: {
        std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
        GradePrompt(text.get());
        return context;
    }
    case kNotifyBusinessContainer: {
        if (CWnd* container = GetBusinessContainer())
            container->SendMessage(RWM_PYM_TUK_HQJYDATA, 2,
                                   reinterpret_cast<LPARAM>(const_cast<int32_t*>(kHqjyRecord)));
        return context;
    }
    case kNotifyResearchReports:
        if (!lParam)
            return -1;
        if (Hooks().showResearchReports)
            Hooks().showResearchReports(reinterpret_cast<void*>(lParam));
        return context;
    case kNotifyRenew:
    case kNotifyRenewQuietly: {
        const int serial = NextRequestSerial(1);
        CPtrArray requests;
        CWordArray lengths;
        CPtrArray extra;
        if (auto* active = dynamic_cast<CQKChildFrame*>(GetActivePageFrame()))
            active->NotifyViews28704();
        if (code == kNotifyRenew) {
            short length = 0;
            if (uint8_t* paths = BuildReportPathRequest(&length); paths && length > 0) {
                requests.Add(paths);
                lengths.Add(static_cast<WORD>(length));
            } else if (paths) {
                FreeRequestPacket(paths);
            }
        }
        // The active page's requests with the serial, the market list.
        GatherRequests(&requests, static_cast<BYTE>(serial), &lengths, &extra);
        BuildMarketRequestList(&requests, &lengths);
        SendDataRequests(serial, &requests, &lengths, &extra, 2);
        return context;
    }
    case kNotifyMarketRequests:
        RequestMarketQuotes(0);
        return context;
    case kNotifyTransfer: {
        bool started = false;
        for (const auto& entry : kTransferKinds) {
            if (lParam & entry.bit) {
                StartInitialTransfer(0, entry.kind);
                started = true;
            }
        }
        if (!started)
            StartInitialTransfer(0, static_cast<int>((lParam >> 16) & 0xFFFF));
        return 0;
    }
    case kNotifyTransferDone:
        // The transfer's please-wait prompt goes with the transfer.
        HideFramePrompt();
        RequestAllCells();
        return context;
    case kNotifyServerSwitch: {
        // The record was posted to the frame, which owns it now.
        std::unique_ptr<uint8_t[]> record(reinterpret_cast<uint8_t*>(lParam));
        if (record)
            SwitchServer(record.get());
        return context;
    }
    case kNotifyChannelReady:
        return OnChannelReady(reinterpret_cast<InfoTreeLoadParams*>(lParam));
    case kNotifyPromptText: {
        // Posted with a record the frame owns from then on.
        std::unique_ptr<FramePromptRecord> record(reinterpret_cast<FramePromptRecord*>(lParam));
        if (!record)
            return 0;
        std::unique_ptr<CString> text(record->text);
        if (text && !text->IsEmpty())
            ShowFramePrompt(*text);
        return 1;
    }
    case kNotifyMessageBox: {
        std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
        if (text) {
            CWnd* main = AfxGetMainWnd();
            ShowFrameMessageBox(main ? main->m_hWnd : nullptr, *text, "", MB_OK | MB_ICONWARNING);
        }
        return context;
    }
    default:
        return context;
    }
}
