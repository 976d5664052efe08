#include "frames/QKChildFrame.h"
#include "frames/TrayIconState.h"
#include "frames/BlockMenuCommands.h"
#include "frames/ChatCommand.h"
#include "frames/AllMenuMessage.h"
#include "frames/ToolMenuCommands.h"
#include "frames/SharedWindows.h"

#include <algorithm>
#include <cstring>

#include "comm/CommDataManager.h"
#include "comm/CommThreadData.h"
#include "comm/PacketTypes.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/DrawHelpers.h"
#include "draw/base/RequestGrouping.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/AnswerReceiver.h"
#include "frames/CalcHost.h"
#include "frames/CutPageBox.h"
#include "frames/DataJobs.h"
#include "frames/FormulaHost.h"
#include "frames/FrameCommandActions.h"
#include "frames/FrameHelp.h"
#include "frames/FrameKeys.h"
#include "frames/FrameTools.h"
#include "frames/FunctionCommandUpdate.h"
#include "frames/FunctionCommands.h"
#include "frames/HisMainWnd.h"
#include "frames/HongKongIndexMenu.h"
#include "frames/InfoTreeCommands.h"
#include "frames/PageStyleCommands.h"
#include "frames/ProgramData.h"
#include "frames/QKBaseView.h"
#include "frames/RequestSender.h"
#include "frames/ServerSession.h"
#include "frames/VersionListFile.h"
#include "platform/base/Object.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/ControlBar.h"
#include "platform/frame/CreateContext.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinThread.h"
#include "platform/window/WinUser.h"
#include "controls/DlgWaitProgress.h"
#include "pages/ShellBars.h"

namespace {

// The bar type of the page's information bar in the frame's bar map.
constexpr WORD kInformationBar = 4097;
// The page's right small-chart bar.
constexpr WORD kRightChartBar = 4096;

CRequestSender* g_sender = nullptr;

// The registry of open pages: page name (compared without case) -> frame.
struct NoCaseLess {
    bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) < 0; }
};
std::map<CString, CQKChildFrame*, NoCaseLess>& Registry()
{
    static std::map<CString, CQKChildFrame*, NoCaseLess> registry;
    return registry;
}

bool IsLiveWindow(const CWnd* wnd);

// The page frame that holds a window, however deep inside it.
CQKChildFrame* PageFrameOf(HWND window)
{
    CWnd* wnd = ::IsWindow(window) ? CWnd::FromHandlePermanent(window) : nullptr;
    for (CFrameWnd* frame = wnd ? wnd->GetParentFrame() : nullptr; frame; frame = frame->GetParentFrame())
        if (auto* page = dynamic_cast<CQKChildFrame*>(frame))
            return page;
    return nullptr;
}

// The main window hands every event to the active page only. Pages that
// share the screen with it (tiled or cascaded) still take the pushes, and any
// page takes the answers to its own requests: a window's handle in the owner
// key names the page that asked.
void SendToPagesBeside(CQKChildFrame* receiver, CommEvent* event, WPARAM flag)
{
    const uint8_t* packet = event ? event->m_pData : nullptr;
    if (!packet || event->m_nTotal < ANSWER_HEADER_SIZE)
        return;
    uint16_t type = 0;
    std::memcpy(&type, packet, sizeof type);
    if ((type & 0xFF00) != 0x0A00) {
        uint32_t owner = 0;
        std::memcpy(&owner, packet + 4, sizeof owner);
        CQKChildFrame* page = PageFrameOf(reinterpret_cast<HWND>(static_cast<uintptr_t>(owner)));
        if (page && page != receiver && IsLiveWindow(page))
            page->SendAnswerToViews(event, flag);
        return;
    }
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    BOOL maximised = FALSE;
    if (!main || !main->MDIGetActive(&maximised) || maximised)
        return;
    std::vector<HWND> pages;
    for (CFrameWnd* frame = AfxGetModuleThreadState()->m_frameList.GetHead(); frame; frame = frame->m_pNextFrameWnd)
        if (frame != receiver && dynamic_cast<CQKChildFrame*>(frame) && frame->IsWindowVisible())
            pages.push_back(frame->m_hWnd);
    // A view may close a page while it handles the push.
    for (HWND hwnd : pages)
        if (auto* page = dynamic_cast<CQKChildFrame*>(CWnd::FromHandlePermanent(hwnd)); page && page != receiver)
            page->SendAnswerToViews(event, flag);
}

// The answer side of one frame: the views it hands answers to are the
// frame's.
class CFrameAnswers final : public CAnswerReceiver {
public:
    explicit CFrameAnswers(CQKChildFrame* frame) : CAnswerReceiver(GetProgramRequestSender()), m_pFrame(frame) {}

protected:
    void OnServerInfo(CommEvent* event) override { m_pFrame->OnServerInfo(event); }
    // The server's keep-alive answer names a connection kind: that channel's
    // keep-alive timer runs again.
    void OnKeepAliveKind(int connectKind) override { GetCommDataManager()->SetKeepAliveTimer(TRUE, connectKind, TRUE); }
    void OnServerNotice(uint8_t* packet, CommEvent* event) override
    {
        m_pFrame->OnServerNotice(packet, event ? event->m_nTotal : 0, event);
    }
    void OnServerPacket(CommEvent* event, int length, uint32_t handle) override
    {
        CAnswerReceiver::OnServerPacket(event, length, handle);
        m_pFrame->OnFramePacket(event, length, handle);
    }
    void SendToViews(CommEvent* event, WPARAM flag) override
    {
        m_pFrame->SendAnswerToViews(event, flag);
        SendToPagesBeside(m_pFrame, event, flag);
        // The history window shows a day of its own and takes every answer too.
        CHisFrameWnd* history = GetHisMainWnd(FALSE);
        if (history && history != m_pFrame && ::IsWindow(history->m_hWnd))
            history->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(event));
    }
    WPARAM ViewFlag(const CommEvent* event) override { return m_pFrame->AnswerFlag(event); }
    // The alarm monitor's code list is loaded (code 81) on the frame the
    // formula library talks to, while the feed's answers may arrive on
    // another frame: every batch is written with the program's list as it
    // stands.
    void OnL2Batch(CommEvent* event) override
    {
        SetLevel2Slots(GetLevel2CodeIndex());
        CAnswerReceiver::OnL2Batch(event);
    }

private:
    CQKChildFrame* m_pFrame;
};

bool IsLiveWindow(const CWnd* wnd) { return wnd && ::IsWindow(wnd->m_hWnd); }

}  // namespace

CRequestSender* GetProgramRequestSender()
{
    if (!g_sender) {
        static CRequestSender program;
        program.Install();
        g_sender = &program;
    }
    return g_sender;
}

void SetProgramRequestSender(CRequestSender* sender)
{
    g_sender = sender;
    if (sender)
        sender->Install();
    else
        GetProgramRequestSender()->Install();
}

IMPLEMENT_DYNCREATE(CQKChildFrame, CPageFrameBase)

BEGIN_MESSAGE_MAP(CQKChildFrame, CPageFrameBase)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_COMMAND_RANGE(FUNCTION_COMMAND_FIRST, FUNCTION_COMMAND_LAST, OnFunctionCommand)
    ON_COMMAND_RANGE(FINANCE_CHART_FIRST, FINANCE_CHART_LAST, OnFunctionCommand)
    ON_COMMAND_RANGE(INDEX_TREND_FIRST, INDEX_TREND_LAST, OnFunctionCommand)
    ON_COMMAND_RANGE(KLINE_MAINTENANCE_ID, KLINE_MAINTENANCE_ID, OnFunctionCommand)
    ON_COMMAND_RANGE(MULTI_DAY_TREND_ID, MULTI_DAY_TREND_ID, OnFunctionCommand)
    ON_COMMAND_RANGE(PAGE_STYLE_COMMAND_FIRST, PAGE_STYLE_COMMAND_LAST, OnPageStyleCommand)
    // Only the ids the frame carries out: the other fixed information
    // commands (the tree bar among them) stay the main frame's.
    ON_COMMAND_RANGE(INFO_EXTERNAL_ORDER_COMMAND, INFO_EXTERNAL_ORDER_COMMAND, OnInfoMenuCommand)
    ON_COMMAND_RANGE(CHAT_COMMAND_FIRST, CHAT_COMMAND_LAST, OnInfoMenuCommand)
    ON_COMMAND_RANGE(INFO_BROWSER_COMMAND, INFO_BROWSER_COMMAND, OnInfoMenuCommand)
    ON_COMMAND_RANGE(28502, 28502, OnInfoMenuCommand)
    ON_COMMAND_RANGE(28509, 28510, OnInfoMenuCommand)
    ON_COMMAND_RANGE(28512, 28512, OnInfoMenuCommand)
    ON_COMMAND_RANGE(INFO_TREE_ITEM_FIRST - 1, INFO_TREE_ITEM_LAST, OnInfoMenuCommand)
    ON_COMMAND_RANGE(SERVICE_TREE_COMMAND_FIRST, SERVICE_TREE_COMMAND_LAST, OnServiceMenuCommand)
    ON_COMMAND_RANGE(HK_INDEX_FIRST, HK_INDEX_LAST, OnHongKongIndexCommand)
    ON_COMMAND_RANGE(BLOCK_MENU_FIRST, BLOCK_MENU_LAST, OnBlockMenuCommandRange)
    ON_COMMAND_RANGE(STOCK_POOL_PAGE_COMMAND, STOCK_POOL_PAGE_COMMAND, OnInfoMenuCommand)
    ON_COMMAND_RANGE(FORUM_PAGE_COMMAND, FORUM_PAGE_COMMAND, OnInfoMenuCommand)
    ON_COMMAND_RANGE(INFO_TOOL_COMMAND_FIRST, INFO_TOOL_COMMAND_LAST, OnInfoMenuCommand)
    ON_COMMAND_RANGE(TOOL_MENU_RANGE_A_FIRST, TOOL_MENU_RANGE_A_LAST, OnToolMenuCommandRange)
    ON_COMMAND_RANGE(TOOL_MENU_RANGE_B_FIRST, TOOL_MENU_RANGE_B_LAST, OnToolMenuCommandRange)
    ON_COMMAND_RANGE(TOOL_MENU_RANGE_C_FIRST, TOOL_MENU_RANGE_C_LAST, OnToolMenuCommandRange)
    ON_UPDATE_COMMAND_UI_RANGE(BLOCK_MENU_FIRST, BLOCK_MENU_LAST, OnUpdateBlockMenuRange)
    ON_UPDATE_COMMAND_UI(HK_INDEX_PLACEHOLDER, OnUpdateHongKongIndexMenu)
    // Items this family does not fill are passed on to the main frame.
    ON_UPDATE_COMMAND_UI_RANGE(TOOL_MENU_RANGE_A_FIRST, TOOL_MENU_RANGE_A_LAST, OnToolMenuUpdateRange)
    ON_UPDATE_COMMAND_UI_RANGE(TOOL_MENU_RANGE_B_FIRST, TOOL_MENU_RANGE_B_LAST, OnToolMenuUpdateRange)
    ON_UPDATE_COMMAND_UI_RANGE(TOOL_MENU_RANGE_C_FIRST, TOOL_MENU_RANGE_C_LAST, OnToolMenuUpdateRange)
    ON_UPDATE_COMMAND_UI_RANGE(TOOL_MENU_PAGE_UPDATE_FIRST, TOOL_MENU_PAGE_UPDATE_LAST, OnToolMenuUpdateRange)
    ON_UPDATE_COMMAND_UI_RANGE(BLOCK_FILE_MENU_FIRST, BLOCK_FILE_MENU_LAST, OnToolMenuUpdateRange)
    ON_UPDATE_COMMAND_UI_RANGE(INFO_TREE_COMMAND_FIRST, INFO_TREE_COMMAND_LAST, OnToolMenuUpdateRange)
    // The block-file entries act through "PYM_ALL_MENU_MSG"; their commands do nothing.
    ON_COMMAND_RANGE(BLOCK_FILE_MENU_FIRST, BLOCK_FILE_MENU_LAST, OnToolMenuCommandRange)
    ON_COMMAND(VERSION_LIST_COMMAND, OnWriteVersionList)
    ON_UPDATE_COMMAND_UI_RANGE(FUNCTION_COMMAND_FIRST, FUNCTION_COMMAND_LAST, OnUpdateFunctionCommand)
    ON_COMMAND(RIGHT_COLUMN_COMMAND, OnToggleRightColumn)
    ON_UPDATE_COMMAND_UI(RIGHT_COLUMN_COMMAND, OnUpdateToggleRightColumn)
    ON_COMMAND(HELP_TOPICS_COMMAND, OnHelpTopics)
    ON_COMMAND(CONTEXT_HELP_COMMAND, OnContextHelp)
    ON_UPDATE_COMMAND_UI(ONLINE_HELP_COMMAND, OnUpdateOnlineHelp)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommDataMessage)
    ON_REGISTERED_MESSAGE(RWM_PYM_INIT_DATA, OnInitDataMessage)
    ON_REGISTERED_MESSAGE(RWM_PYM_WINDOW_DATA_EXCHANGE, OnWindowDataExchangeMessage)
    ON_REGISTERED_MESSAGE(RWM_DOWNLOAD_QK_MESSAGE, OnDownloadMessageMessage)
    ON_REGISTERED_MESSAGE(RWM_PYM_DOWNLOADDATA_MSG, OnDownloadDataMessage)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileDataMessage)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_UPDATE_DATA, OnCompileUpdateDataMessage)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragDataMessage)
    ON_REGISTERED_MESSAGE(RWM_PYM_GET_PYMMAIN, OnMainNotifyMessage)
    ON_REGISTERED_MESSAGE(RWM_PYM_DOWNLOADDATA_OTHER_MSG, OnReturnZero)
    ON_REGISTERED_MESSAGE(RWM_PYM_ZIXUN_DATA_REQUEST, OnInformationRequest)
    ON_REGISTERED_MESSAGE(RWM_INFO_MODULE_OPERATE, OnInfoModuleOperate)
    ON_REGISTERED_MESSAGE(RWM_QK_MENU_SELECT_MSG, OnReturnZero)
    ON_REGISTERED_MESSAGE(RWM_STATUSBAR_SEND_PARENT, OnReturnZero)
END_MESSAGE_MAP()

CQKChildFrame::CQKChildFrame() : m_answers(std::make_unique<CFrameAnswers>(this))
{
    m_answers->SetLevel2Slots(GetLevel2CodeIndex());
}

CQKChildFrame::~CQKChildFrame()
{
    // A frame destroyed without its window's destruction still leaves the registry.
    for (auto it = Registry().begin(); it != Registry().end();) {
        if (it->second == this)
            it = Registry().erase(it);
        else
            ++it;
    }
    // A progress record this frame owns goes with it: the next calculation's
    // window would otherwise take the freed frame as its owner.
    for (CalcProgress* progress : {&GetScreeningProgress(), &GetStatisticsProgress()})
        if (progress->owner == this)
            *progress = CalcProgress{};
}

// --- creation and destruction ------------------------------------------------

int CQKChildFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CPageFrameBase::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The first page frame of the process also gives the controls their colours.
    if (InitProgramData(this, AfxGetMainWnd()) == 1)
        RefreshSchemeColors(0);
    // The data tools and the quote boards reach the pages once a page exists.
    static const bool toolsInstalled = (InstallFrameTools(), true);
    (void)toolsInstalled;
    return 0;
}

BOOL CQKChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return TRUE;
    CWnd* view = CreateView(pContext, AFX_IDW_PANE_FIRST);
    m_pClientView = DYNAMIC_DOWNCAST(CView, view);
    return view != nullptr;
}

LRESULT CQKChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The main window's title carries the page name; the frame's caption stays.
    if (message == WM_SETTEXT)
        return 0;
    if (message == RWM_PYM_ALL_MENU_MSG && message != 0)
        return HandleAllMenuMessage(*this, wParam, lParam);
    return CPageFrameBase::WindowProc(message, wParam, lParam);
}

void CQKChildFrame::OnClose()
{
    // The last page cannot be closed by itself, only with the program.
    if (IsProgramClosing() || IsMultiFrame())
        CPageFrameBase::OnClose();
}

void CQKChildFrame::TogglePageSettingsMode()
{
    m_pageInfo.m_nNoResize = m_pageInfo.m_nNoResize == 0 ? 1 : 0;
    m_pageInfo.m_nNotOverwritable = m_pageInfo.m_nNotOverwritable == 0 ? 1 : 0;
    ShowFrameMessageBox(m_hWnd, m_pageInfo.m_nNotOverwritable == 1 ? "关闭页面设置！" : "打开页面设置！", "", MB_OK);
}

LRESULT CQKChildFrame::OnInfoModuleOperate(WPARAM wParam, LPARAM record)
{
    // The page's views answer for the information module: the first answer
    // that is not 0 (a query's view) stands. The sender is not asked.
    const auto* sender = record ? *reinterpret_cast<const HWND*>(record) : nullptr;
    for (CView* view : std::vector<CView*>(m_views))
        if (view && ::IsWindow(view->m_hWnd) && view->m_hWnd != sender)
            if (const LRESULT answer = view->SendMessage(RWM_INFO_MODULE_OPERATE, wParam, record))
                return answer;
    return 0;
}

LRESULT CQKChildFrame::OnInformationRequest(WPARAM length, LPARAM packet)
{
    if (packet && static_cast<int>(length) > 0)
        ForwardToDataBase(reinterpret_cast<const uint8_t*>(packet), static_cast<int>(length));
    return 0;
}

LRESULT CQKChildFrame::OnDownloadDataMessage(WPARAM code, LPARAM record)
{
    return HandleDownloadDataMessage(*this, code, record);
}

void CQKChildFrame::OnHongKongIndexCommand(UINT id)
{
    CStockInfo* index = HongKongIndexOfCommand(id);
    if (!index)
        return;
    DragDataRecord record;
    record.Reset();
    record.code = 0;
    // Each setter clears the other fields: the text first, then the stock.
    record.SetText(index->GetCode());
    record.stock = index->m_code;
    tidemark::window::SendPayload<drag::SelectStock>(m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
}

void CQKChildFrame::OnUpdateHongKongIndexMenu(CCmdUI* ui)
{
    // Heading a popup of the menu above, the placeholder waits for its own popup.
    if (!ui || !ui->m_pMenu || ui->m_pSubMenu)
        return;
    const int count = FillHongKongIndexMenu(ui->m_pMenu);
    // The walker goes on after the items just made.
    ui->m_nIndex = static_cast<UINT>(count - 1);
    ui->m_nIndexMax = static_cast<UINT>(count);
    ui->m_bEnableChanged = TRUE;
}

void CQKChildFrame::OnWriteVersionList()
{
    std::vector<ProgramFileVersion> list;
    WriteVersionListFile(list, TRUE);
}

void CQKChildFrame::OnInfoMenuCommand(UINT id) { OnInfoTreeCommand(*this, static_cast<int>(id)); }
void CQKChildFrame::OnBlockMenuCommandRange(UINT id) { OnBlockMenuCommand(*this, id); }
void CQKChildFrame::OnToolMenuCommandRange(UINT id) { OnToolMenuCommand(*this, id); }
void CQKChildFrame::OnToolMenuUpdateRange(CCmdUI* ui) { OnToolMenuUpdate(*this, ui); }
void CQKChildFrame::OnUpdateBlockMenuRange(CCmdUI* ui) { OnUpdateBlockMenu(*this, ui); }

void CQKChildFrame::OnServiceMenuCommand(UINT id) { OnServiceTreeCommand(*this, id); }

CCutPageBox* CQKChildFrame::GetPageBox()
{
    if (!m_pageBox && m_hWnd) {
        auto box = std::make_unique<CCutPageBox>(nullptr, TRUE);
        if (box->Create(this, this, "CCutPageBox"))
            m_pageBox = std::move(box);
    }
    return m_pageBox.get();
}

void CQKChildFrame::OnDestroy()
{
    m_pageBox.reset();
    if (IShellBars* bars = GetShellBars())
        bars->RemoveAllFrameBars(&m_barMap, TRUE);
    if (!IsProgramClosing() && !m_pageInfo.m_strName.IsEmpty()) {
        auto it = Registry().find(m_pageInfo.m_strName);
        if (it != Registry().end() && it->second == this)
            Registry().erase(it);
    }
    CPageFrameBase::OnDestroy();
}

BOOL CQKChildFrame::OnEraseBkgnd(CDC*) { return TRUE; }

int CQKChildFrame::s_skipNextChar = 0;

void CQKChildFrame::OnChar(UINT nChar, UINT, UINT)
{
    if (s_skipNextChar) {
        s_skipNextChar = 0;
        return;
    }
    if (::GetKeyState(VK_MENU) < 0) {
        CWnd* main = AfxGetMainWnd();
        CMenu* menu = main ? main->GetMenu() : nullptr;
        SendMessage(WM_MENUCHAR, MAKEWPARAM(nChar, MF_POPUP),
                    reinterpret_cast<LPARAM>(menu ? menu->GetSafeHmenu() : nullptr));
        return;
    }
    // The character as typed (a lower-case letter too): the wizard matches
    // codes and pinyin initials in either case. Control characters (Ctrl
    // with a letter) belong to their keys' shortcuts.
    if (nChar < 0x20 || nChar == 0x7F)
        return;
    switch (nChar) {
    case 8:
    case 9:
    case 13:
    case 16:
    case 27:
    case '*':
    case '+':
    case '-':
    case '.':
    case '/':
        return;
    default:
        OpenWizardWithText(this, nChar);
    }
}

void CQKChildFrame::OnFunctionCommand(UINT id) { DispatchFunctionCommand(*this, id); }
void CQKChildFrame::OnPageStyleCommand(UINT id) { DispatchPageStyleCommand(*this, id); }
void CQKChildFrame::OnUpdateFunctionCommand(CCmdUI* ui) { UpdateFunctionCommand(*this, ui); }
void CQKChildFrame::OnHelpTopics() { ShowHelpTopics(*this); }
void CQKChildFrame::OnKeyDown(UINT nChar, UINT nRepCnt, UINT) { PassKeyToActivePage(*this, nChar, nRepCnt); }
void CQKChildFrame::OnContextHelp() { ToggleContextHelp(*this); }
void CQKChildFrame::OnUpdateOnlineHelp(CCmdUI* ui) { UpdateOnlineHelpItem(ui); }

// --- views -------------------------------------------------------------------

CQKBaseView* CQKChildFrame::GetActiveBaseView()
{
    CView* active = GetActiveView();
    // A browser or information text window inside a page stands for the
    // page around it; the information page is itself the page.
    if (active && IsKindOfClassName(active, "CQKIEView")) {
        CWnd* parent = active->GetParent();
        return parent ? DYNAMIC_DOWNCAST(CQKBaseView, parent->GetParent()) : nullptr;
    }
    if (active && IsKindOfClassName(active, "CInfoTextCtrl"))
        return DYNAMIC_DOWNCAST(CQKBaseView, active->GetParent());
    if (active && IsKindOfClassName(active, "CViewInfo"))
        return DYNAMIC_DOWNCAST(CQKBaseView, active);
    if (auto* base = DYNAMIC_DOWNCAST(CQKBaseView, active)) {
        if (base->IsSelfManaged() == 0 || base->HasViewStyleA(2))
            return base;
    }
    for (CView* remembered : {m_pLastView, m_pCurrentView}) {
        if (remembered)
            return DYNAMIC_DOWNCAST(CQKBaseView, remembered);
    }
    return DYNAMIC_DOWNCAST(CQKBaseView, active);
}

void CQKChildFrame::AddViewToDocument(CView* view, BOOL attach)
{
    if (attach && m_pCurrentView) {
        if (auto* base = DYNAMIC_DOWNCAST(CQKBaseView, m_pCurrentView)) {
            if (CDocument* doc = base->CQKView::GetDocument(); doc && view)
                doc->AddView(view);
        }
        m_pCurrentView = nullptr;
    }
    if (!m_pCurrentView) {
        m_pCurrentView = view;
        if (view)
            AddViewToList(view);
    }
}

void CQKChildFrame::AddViewToList(CView* view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CQKChildFrame::RemoveView(CView* view)
{
    std::erase(m_views, view);
    for (CView** slot : {&m_pCurrentView, &m_pLastView, &m_pClientView, &m_pFocusedView}) {
        if (*slot == view)
            *slot = nullptr;
    }
}

BOOL CQKChildFrame::SetFocusedView(CView* view)
{
    if (view == m_pFocusedView) {
        if (!IsLiveWindow(view))
            return FALSE;
        SetActiveView(view, FALSE);
        return view->SetFocus() != nullptr;
    }
    m_pFocusedView = view;
    if (!IsLiveWindow(view)) {
        SetActiveView(nullptr, FALSE);
        return FALSE;
    }
    SetActiveView(view, FALSE);
    view->SetFocus();
    return TRUE;
}

CView* CQKChildFrame::GetFocusedView() const { return IsLiveWindow(m_pFocusedView) ? m_pFocusedView : nullptr; }

void CQKChildFrame::RefocusAfterActivate()
{
    CView* view = GetFocusedView();
    if (!view)
        view = GetActiveBaseView();
    m_pFocusedView = nullptr;
    SetFocusedView(view);
}

CQKBaseView* CQKChildFrame::GetTreeView()
{
    IShellBars* bars = GetShellBars();
    CControlBar* bar = bars ? bars->FindFrameBar(&m_barMap, kRightChartBar) : nullptr;
    CWnd* view = bar && IsLiveWindow(bar) ? bars->GetBarView(bar) : nullptr;
    auto* page = DYNAMIC_DOWNCAST(CQKBaseView, view);
    return IsLiveWindow(page) ? page : nullptr;
}

BOOL CQKChildFrame::UpdateAllViews()
{
    const std::vector<CQKChildFrame*> frames = RegisteredPageFrames();
    bool selfListed = false;
    for (CQKChildFrame* frame : frames) {
        if (frame && IsLiveWindow(frame)) {
            frame->RefreshViews();
            selfListed = selfListed || frame == this;
        }
    }
    // A page not (yet) registered under a name refreshes itself all the same.
    if (!selfListed)
        RefreshViews();
    if (CQKBaseView* tree = GetTreeView())
        tree->NotifyView(0, 0);
    if (CQKBaseView* page = GetActiveBaseView(); page && IsLiveWindow(page) && IsKindOfClassName(page, "CViewCutPage"))
        page->NotifyView(0, 0);
    RefreshProgramTicker();
    return TRUE;
}

int CQKChildFrame::NotifyViews28704()
{
    constexpr WPARAM kRequestsRenewed = 28704;
    if (CQKBaseView* tree = GetTreeView())
        tree->NotifyView(kRequestsRenewed, 0);
    if (CQKBaseView* page = GetActiveBaseView(); page && IsLiveWindow(page) && IsKindOfClassName(page, "CViewCutPage"))
        page->NotifyView(kRequestsRenewed, 0);
    return 0;
}

void CQKChildFrame::SetActiveViewDirect(CView* view)
{
    SetActiveView(view, FALSE);
    m_pFocusedView = nullptr;
}

CQKBaseView* CQKChildFrame::FindChildBaseView()
{
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (auto* view = DYNAMIC_DOWNCAST(CQKBaseView, child))
            return view;
    }
    return GetActiveBaseView();
}

CQKView* CQKChildFrame::GetActiveViewObject() { return GetActiveBaseView(); }

PageStockRecord* CQKChildFrame::GetCurrentContext()
{
    CQKBaseView* view = GetActiveBaseView();
    return view ? view->GetContextBlock() : nullptr;
}

CStockInfo* CQKChildFrame::GetCurrentStock()
{
    CQKBaseView* view = GetActiveBaseView();
    if (!view)
        return m_pCachedStock;
    CStockInfo* stock = view->GetCurStockInfo(0);
    // What is kept for a frame without a view is the market's record of the
    // stock, which lives as long as the program: the view's may be a copy of
    // its pane's, gone with the view.
    m_pCachedStock = stock ? FindStockByCode(&stock->m_code, FALSE) : nullptr;
    return stock;
}

LRESULT CQKChildFrame::OnCompileUpdateData(WPARAM wParam, LPARAM lParam)
{
    // Formulas or ex-rights changed: the other views of the page first, the
    // active page last, so it draws with what they recomputed.
    CQKBaseView* page = GetActiveBaseView();
    if (!page || !IsKindOfClassName(page, "CViewCutPage"))
        return 0;
    // The formula library sends its notice with wParam 0; the panes know it
    // by the message's number (the ex-rights change sends one less).
    const WPARAM code = wParam ? wParam : RWM_COMPILE_UPDATE_DATA;
    const std::vector<CView*> views = m_views;  // a view may go while it recomputes
    for (CView* view : views) {
        if (view == page || std::find(m_views.begin(), m_views.end(), view) == m_views.end())
            continue;
        if (auto* base = DYNAMIC_DOWNCAST(CQKBaseView, view); base && IsLiveWindow(base))
            base->NotifyView(code, lParam);
    }
    if (IsLiveWindow(page))
        page->NotifyView(code, lParam);
    return 0;
}

void CQKChildFrame::RefreshViews()
{
    for (CView* view : m_views) {
        if (auto* base = DYNAMIC_DOWNCAST(CQKBaseView, view); base && IsLiveWindow(base))
            base->NotifyView(0, 0);
    }
    if (CQKBaseView* active = GetActiveBaseView(); active && IsLiveWindow(active))
        active->InvalidateObject(nullptr);
}

// --- page record and registry ------------------------------------------------

void CQKChildFrame::SetPageRecord(const PageInfo* page, BOOL reg)
{
    if (!page)
        return;
    if (reg)
        RegisterPageFrame(page->m_strName, this);
    SetPageInfo(page);
}

CQKChildFrame* CQKChildFrame::FindFrameByPageName(const CString& name)
{
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

std::vector<CQKChildFrame*> CQKChildFrame::RegisteredPageFrames()
{
    std::vector<CQKChildFrame*> frames;
    for (const auto& [name, frame] : Registry())
        if (frame)
            frames.push_back(frame);
    return frames;
}

CQKChildFrame* CQKChildFrame::RegisterPageFrame(const CString& name, CQKChildFrame* frame)
{
    if (!frame)
        return nullptr;
    const CString& old = frame->m_pageInfo.m_strName;
    if (old.CompareNoCase(name) != 0) {
        auto it = Registry().find(old);
        if (it != Registry().end() && it->second == frame)
            Registry().erase(it);
    }
    auto [it, inserted] = Registry().emplace(name, frame);
    return it->second;
}

BOOL CQKChildFrame::UnregisterPageFrame(const CString& name) { return Registry().erase(name) > 0; }

int CQKChildFrame::RegisteredPageCount() { return static_cast<int>(Registry().size()); }

// --- sending ----------------------------------------------------------------

int CQKChildFrame::SendAuto(const uint8_t* packet, int length, UINT flags, int channel)
{
    return GetProgramRequestSender()->SendAuto(packet, length, flags, channel);
}

void CQKChildFrame::Send(const uint8_t* packet, int length, UINT flags, int channel)
{
    GetProgramRequestSender()->SendRequestPacket(packet, length, flags, channel);
}

LRESULT CQKChildFrame::OnWindowDataExchange(WPARAM, LPARAM record)
{
    if (!record)
        return 0;
    FrameDataExchange exchange;
    std::memcpy(&exchange, reinterpret_cast<const void*>(record), sizeof exchange);
    if (((exchange.code >> 16) & 0xF) != 0x1)
        return 1;
    if (exchange.code == FRAME_EXCHANGE_SEND && exchange.a && exchange.b > 0)
        SendAuto(reinterpret_cast<const uint8_t*>(exchange.a), static_cast<int>(exchange.b), 2, 0);
    return 0;
}


// --- answers -----------------------------------------------------------------

LRESULT CQKChildFrame::OnCommData(WPARAM wParam, LPARAM lParam)
{
    return GetCommDataManager()->OnCommEvent(this, wParam, lParam);
}

LRESULT CQKChildFrame::OnChannelEvent(WPARAM wParam, CommEvent* event)
{
    if (wParam != 0 || !event)
        return 0;
    CCommDataManager* manager = GetCommDataManager();
    WORD number = 0;
    CommThreadData* record = nullptr;
    CCommChannel* channel = manager->FindChannelByHandle(event->m_hConnection, &number, &record);
    const CString server = channel ? GetChannelSiteName(ConnectKindOfChannel(number)) + ":" : CString();
    switch (event->m_nEvent) {
    case COMM_EVENT_CONNECTING:
        if (channel)
            ShowConnectAttempt(event, server);
        return 0;
    case COMM_EVENT_CONNECT_FAILED: {
        const char* raw = static_cast<const char*>(event->m_pInfo);
        // A server's refusal comes in GBK, the transport's own reasons in UTF-8.
        const CString reason = raw ? CString(DecodeFileText(raw).c_str()) : CString();
        CString text;
        if (!reason.IsEmpty())
            text.Format("登陆失败,服务器%s%s", server.GetString(), reason.GetString());
        else
            text.Format("登陆失败,服务器%s请查看网络", server.GetString());
        // The channel's state is kept before the refusal's box, whose loop
        // may see the channel go.
        UpdateTrayIcon(-1);
        if (record)
            record->m_strLastError = reason;
        if (event->m_nState) {
            ShowFramePrompt(text);
            manager->SetKeepAliveTimer(FALSE, static_cast<int>(event->m_nChannelRef), TRUE);
        }
        if (manager->m_byStatusTip) {
            // Every channel's state, in the data tip at the page's corner.
            CString status;
            manager->GetStatusText(status);
            CRect client;
            GetClientRect(&client);
            CPoint corner(client.right - 5, client.bottom - 18);
            ClientToScreen(&corner);
            ShowDataTipText(corner.x, corner.y, "连接/断开", status, 0);
            manager->m_byStatusTip = 0;
        }
        ShowConnectRefused(text);
        return 0;
    }
    case COMM_EVENT_CONNECTED: {
        // The transport hands the login answer over with the event.
        CommEvent login = *event;
        login.m_pData = static_cast<uint8_t*>(const_cast<void*>(event->m_pInfo));
        return login.m_pData && login.m_nTotal > 0 ? OnServerInfo(&login) : 0;
    }
    case COMM_EVENT_CLOSED:
        UpdateTrayIcon(-1);
        return 0;
    case COMM_EVENT_NOTICE:
        DestroyWindow();
        return 0;
    case COMM_EVENT_DATA:
        TrackAnswerProgress(event);
        EndConnectWait(event);
        m_answers->HandleDataEvent(event);
        return 0;
    case COMM_EVENT_STATUS_TEXT:
        if (channel && event->m_nState)
            if (CDlgWaitProgress* wait = ProgramWaitWindow())
                wait->SetDlgItemText(CDlgWaitProgress::IDC_STATUS, reinterpret_cast<const char*>(event->m_nState));
        return 0;
    case COMM_EVENT_IDLE: {
        // A long transfer keeps the window alive: idle work runs until a
        // message waits, then one message is handled.
        CWinThread* thread = AfxGetThread();
        MSG message;
        LONG count = 0;
        while (thread && !::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && thread->OnIdle(count++)) {
        }
        if (thread && ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            thread->PumpMessage();
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT CQKChildFrame::OnInfoChannelEvent(WPARAM wParam, CommEvent* event)
{
    // The manager also calls this for events of no channel (the local data
    // server's), which the frame's answer handling has taken already.
    WORD number = 0;
    if (wParam == 0 && event && event->m_nEvent == COMM_EVENT_DATA && event->m_nState == COMM_DATA_COMPLETE &&
        GetCommDataManager()->FindChannelByHandle(event->m_hConnection, &number) && number == 3)
        SendAnswerToViews(event, 0);
    return 1;
}

WPARAM CQKChildFrame::AnswerFlag(const CommEvent* event) const
{
    CCommChannel* quotes = GetCommDataManager()->GetChannel(1);
    return quotes && event && quotes->GetHandle() != event->m_hConnection ? 1 : 0;
}

void CQKChildFrame::SendAnswerToViews(CommEvent* event, WPARAM flag)
{
    const LPARAM lParam = reinterpret_cast<LPARAM>(event);
    if (IsMultiViewFrame()) {
        for (CWnd* cell : m_cellWindows) {
            if (IsLiveWindow(cell))
                cell->SendMessage(RWM_PYM_COMM_DATA, flag, lParam);
        }
    } else if (CQKBaseView* view = FindChildBaseView(); view && IsLiveWindow(view)) {
        view->SendMessage(RWM_PYM_COMM_DATA, flag, lParam);
    }
    // The page's information bar takes every answer too; its own address
    // tells it the answer came through the frame.
    void* stored = nullptr;
    auto* bar = m_barMap.Lookup(kInformationBar, stored) ? static_cast<CControlBar*>(stored) : nullptr;
    if (IsLiveWindow(bar))
        bar->SendMessage(RWM_PYM_COMM_DATA, reinterpret_cast<WPARAM>(bar), lParam);
}
