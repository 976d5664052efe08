/*
 * Runs a report search on a detached worker thread and steers it through one atomic state that
 * window and worker share. StartYjbgSearch joins the stock codes and calls OnOK, which starts
 * Work; Work lets Fetch download the list, lay it out and write the page, then sends a message so
 * that OnFetchEnded opens the page on the window's own thread. The shared block is held by
 * shared_ptr on both sides, so it outlives whichever ends first. The window deletes itself in
 * PostNcDestroy, after clearing the handles the worker uses.
 */
#include "info/research/TukStockYjbg.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "comm/local/InfoServiceParts.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FrameNotifyHooks.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "core/StockInfo.h"
#include "info/InfoServiceUser.h"
#include "info/ResearchReportPage.h"
#include "platform/base/FileReplace.h"
#include "platform/base/PathMap.h"
#include "platform/base/ShownPath.h"
#include "pages/PageFrameBase.h"
#include "platform/window/WinApp.h"
#include "web/TukReplaceText.h"

namespace {

constexpr const char* kStart = "开始";
constexpr const char* kStop = "停止";
constexpr const char* kSection = "SETURL";
constexpr const char* kDefaultPage = "SearChHtml.html";
constexpr int kResearchSearch = 3;
// The list is tidied once it holds more windows than this.
constexpr size_t kTidyAbove = 9;

CString ProfilePath() { return GetFolderPath(FOLDER_SETTING) + "LumoStar.ini"; }

// The page is written into the settings folder under the profile's name; a
// name that would write outside the folder is not taken.
CString ResearchPagePath(const CString& profile)
{
    const CString settings = GetFolderPath(FOLDER_SETTING);
    const CString path = PathInside(settings, ReadIniStringOr(kSection, "FILENAME", kDefaultPage, profile));
    return path.IsEmpty() ? settings + kDefaultPage : path;
}

// The program's search windows, newest first.
std::vector<CTukStockYjbg*>& Windows()
{
    // Plain pointers without ownership: each window deletes itself, and its destructor takes its
    // entry out.
    static std::vector<CTukStockYjbg*> windows;
    return windows;
}

bool FileExists(const CString& path)
{
    // With the error code a path that cannot be read counts as no file instead of throwing.
    std::error_code error;
    return !path.IsEmpty() && std::filesystem::is_regular_file(ToNativePath(path.GetString()), error);
}

}  // namespace

ResearchServerSettings ReadResearchServerSettings(const CString& codes, const CString& base, int topCount)
{
    const CString profile = ProfilePath();
    const CString settings = GetFolderPath(FOLDER_SETTING);
    ResearchServerSettings s;
    s.title = ReadIniStringOr(kSection, "SearchTitle", "研报检索", profile);
    s.outputPath = ResearchPagePath(profile);
    // The list is written into the settings folder too: only a plain file
    // name is taken.
    const CString dataFile = ReadIniStringOr(kSection, "DataFile", "", profile);
    if (!dataFile.IsEmpty() && IsPlainFileName(dataFile.GetString()))
        s.dataPath = settings + dataFile;
    CString list = ReadIniStringOr(kSection, "CodeUrl", "/MBTQ/YJBGByCodes.aspx?codes=[CODES]&topcount=[TOPCOUNT]", profile);
    const CString file = ReadIniStringOr(kSection, "FileUrl", "/MBTQ/MBTQYW.aspx?wjs=[WJ]", profile);
    // The two addresses are set together or not at all, which is why Fetch can test the list
    // address alone.
    if (base.IsEmpty() || list.IsEmpty() || file.IsEmpty())
        return s;
    CString top;
    top.Format("%d", topCount);
    if (topCount == 0 || top.IsEmpty())
        top = "20";
    // With the default pattern, the codes "600000,000001" and a count of 0 the list address ends
    // in "codes=600000,000001&topcount=20".
    list.Replace("[TOPCOUNT]", top);
    list.Replace("[CODES]", codes);
    s.listAddress = base + list;
    s.fileAddress = base + file;
    return s;
}

BEGIN_MESSAGE_MAP(CTukStockYjbg, CPymBaseDialog)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnFetchEnded)
END_MESSAGE_MAP()

CTukStockYjbg::CTukStockYjbg(CWnd* parent) : CPymBaseDialog(IDD_RESEARCH_REPORTS, parent)
{
    Create(IDD_RESEARCH_REPORTS, parent);
}

CTukStockYjbg::~CTukStockYjbg()
{
    // A window whose creation failed was never put into the list; the erase then finds nothing.
    auto& windows = Windows();
    std::erase(windows, this);
}

BOOL CTukStockYjbg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The worker works with these raw handles and never with the window object, which may be
    // deleted while it runs.
    m_shared->window = m_hWnd;
    m_shared->status = ::GetDlgItem(m_hWnd, IDC_RESEARCH_STATUS);
    m_shared->button = ::GetDlgItem(m_hWnd, IDOK);
    return TRUE;
}

void CTukStockYjbg::StartYjbgSearch(const ResearchSearchRecord& record)
{
    // OnOK decides by the button's caption and the state, so both are put to idle before it is
    // called below; a caption of 停止 would make it ask about stopping.
    SetDlgItemText(IDOK, kStart);
    m_shared->state = 0;
    if (record.stocks.empty())
        return;
    // A limit of 0 means no limit, and blank codes do not count towards it. With a limit of 2 the
    // codes "600000", "", "000001", "000002" become "600000,000001,"; Fetch cuts the last comma.
    const int limit = GetInfoServiceUser().researchStockLimit;
    m_codes.Empty();
    int taken = 0;
    for (const StockCode& stock : record.stocks) {
        if (limit != 0 && taken >= limit)
            break;
        CString code = stock.GetCode();
        code.Trim();
        if (code.IsEmpty())
            continue;
        m_codes += code + ",";
        ++taken;
    }
    if (m_codes.IsEmpty()) {
        MessageBox("没有要检索的股票信息！", "提示", MB_OK | MB_ICONWARNING);
        // The state is 0 here, so OnCancel destroys the window and PostNcDestroy deletes this
        // object: no member may be touched after the call.
        OnCancel();
        return;
    }
    OnOK();
}

void CTukStockYjbg::OnOK()
{
    CString button;
    GetDlgItemText(IDOK, button);
    std::atomic<int>& state = m_shared->state;
    if (button == kStop) {
        if (MessageBox("是否停止?", "提示", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES) {
            state = 3;
            SetDlgItemText(IDOK, kStart);
        }
        return;
    }
    // The caption is 开始 again as soon as a stop is confirmed, but the old worker may still be on
    // its way out. No second one starts beside it.
    if (state != 0)
        return;
    SetDlgItemText(IDOK, kStop);
    // Set before the thread exists: set afterwards, it could overwrite the worker's 2 and the wait
    // below would not end.
    state = 1;
    try {
        // The thread gets its own copies of the shared pointer and the codes, so neither depends
        // on this object's life.
        std::thread(&CTukStockYjbg::Work, m_shared, m_codes).detach();
    } catch (const std::system_error&) {
        // Nothing would move the state on: stay idle.
        state = 0;
        SetDlgItemText(IDOK, kStart);
        return;
    }
    // Returns once the worker has taken over by moving the state from 1.
    while (state == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void CTukStockYjbg::Say(Shared& shared, const char* text)
{
    // Once the window is gone the handle is null and the text is dropped.
    if (HWND status = shared.status)
        ::SetWindowTextA(status, text);
}

// The worker: the fetch, then the window is told on its own thread.
void CTukStockYjbg::Work(const std::shared_ptr<Shared>& shared, const CString& codes)
{
    std::atomic<int>& state = shared->state;
    // This has to come before any text is set. Setting the text of another thread's window waits
    // for that thread, and that thread is waiting in OnOK for the state to leave 1.
    state = 2;
    const CString page = Fetch(*shared, codes);
    if (!page.IsEmpty())
        Say(*shared, "获取成功！");
    // Fetch returns an empty page both for a failure and for a stop; the state tells the two
    // apart. A failure puts the button back here, while for a confirmed stop OnOK has already done
    // so.
    const bool stopAsked = state == 3 || state == 4;
    if (page.IsEmpty() && !stopAsked) {
        // The button says 开始 before the run reads as idle.
        if (HWND button = shared->window ? shared->button : nullptr)
            ::SetWindowTextA(button, kStart);
        state = 0;
        return;
    }
    if (state == 3) {
        state = 0;
        return;
    }
    // The message is sent, not posted: when the call returns, OnFetchEnded has run and its
    // decision to close, state 4, can be read below.
    HWND window = shared->window;
    if (window)
        ::SendMessageA(window, RWM_PYM_COMM_DATA, 0, 0);
    if (state == 4) {
        // Back to 0 before WM_CLOSE, since OnCancel destroys the window in state 0 only and would
        // otherwise just ask for a close again. The handle is read afresh because the window may
        // have gone in the meantime.
        state = 0;
        if ((window = shared->window))
            ::SendMessageA(window, WM_CLOSE, 0, 0);
        return;
    }
    state = 0;
}

// Runs on the worker thread. The stop is looked at between the long steps, so a running download
// is finished first and its result thrown away.
CString CTukStockYjbg::Fetch(Shared& shared, CString codes)
{
    std::atomic<int>& state = shared.state;
    const auto stopped = [&state] { return state == 3 || state == 4; };
    // Cleared first, so that a run which ends early cannot pass off the result of the one before
    // as its own.
    shared.written = false;
    shared.outputPath = ResearchPagePath(ProfilePath());
    Say(shared, "开始获取...");
    if (stopped())
        return CString();
    if (codes.IsEmpty()) {
        Say(shared, "获取股票列表失败！");
        return CString();
    }
    if (codes.Right(1) == ",")
        codes = codes.Left(codes.GetLength() - 1);
    const InfoServiceUser& user = GetInfoServiceUser();
    const ResearchServerSettings settings =
        ReadResearchServerSettings(codes, user.researchServer, user.researchTopCount);
    if (settings.listAddress.IsEmpty()) {
        Say(shared, "获取URL失败！");
        return CString();
    }
    if (HWND window = shared.window)
        ::SetWindowTextA(window, settings.title);
    Say(shared, "正在下载...");
    const CString list = GetFromWeb(settings.listAddress, settings.dataPath, FALSE, nullptr, TRUE);
    if (stopped())
        return CString();
    if (list.IsEmpty()) {
        Say(shared, "获取数据失败！");
        return CString();
    }
    Say(shared, "下载完成...");
    const ResearchPageTemplates templates =
        ResearchPageTemplates::Load(GetFolderPath(FOLDER_SETTING) + "Style_HTML.dat");
    ResearchTableProgress progress;
    // Both callbacks refer to the shared block and its state, which outlive this call. A table cut
    // short by a stop is discarded below.
    progress.status = [&shared](const CString& text) { Say(shared, text); };
    progress.stopped = stopped;
    const CString table = BuildResearchReportTable(list, templates, settings.fileAddress, progress);
    if (stopped())
        return CString();
    Say(shared, "获取标题数据完成...");
    if (table.IsEmpty()) {
        Say(shared, "没有相应的数据！");
        return CString();
    }
    const CString page = BuildResearchReportPage(table, settings.title, templates);
    // A page that could not be written is still returned; OnFetchEnded then sees the flag unset
    // and puts the window back to its start instead of opening a page.
    shared.written = ReplaceFileContent(shared.outputPath, page.GetString(), static_cast<size_t>(page.GetLength()));
    return page;
}

// The worker's end, on the window's own thread: the page opens in the
// information view of the browser page.
LRESULT CTukStockYjbg::OnFetchEnded(WPARAM wParam, LPARAM lParam)
{
    // The worker sends both parameters as 0; a message with other values is not its end.
    if (wParam != 0 || lParam != 0)
        return 0;
    // Only the page of this run opens, never one an earlier run left.
    if (m_shared->written && FileExists(m_shared->outputPath)) {
        DragDataRecord record;
        record.Reset();
        record.SetText(m_shared->outputPath);
        if (CWnd* frame = GetActivePageFrame())
            tidemark::window::SendPayload<drag::OpenLink>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
        // The window cannot simply close here, as the worker is still waiting for this call to
        // return. State 4 makes the worker send the close.
        m_shared->state = 4;
    } else {
        SetDlgItemText(IDOK, kStart);
        SetDlgItemText(IDC_RESEARCH_STATUS, "获取..");
    }
    return 0;
}

void CTukStockYjbg::OnCancel()
{
    if (m_shared->state != 0) {
        // The worker closes the window once it has finished.
        m_shared->state = 4;
        return;
    }
    DestroyWindow();
}

// With a live window the object is deleted before this returns, so the caller must not use its
// pointer again.
void CTukStockYjbg::StopAndClose()
{
    if (m_shared->state != 0)
        m_shared->state = 3;
    // The worker, if any, finds the window gone and ends.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CTukStockYjbg::PostNcDestroy()
{
    // The worker may still run: it finds the window gone.
    m_shared->status = nullptr;
    m_shared->window = nullptr;
    if (m_shared->state != 0)
        m_shared->state = 3;
    delete this;
}

CTukStockYjbg* CreateYjbgWindow(CWnd* parent, BOOL create)
{
    auto& windows = Windows();
    if (windows.size() > kTidyAbove) {
        // Closing a window erases it from the list, which would upset a loop over the list itself;
        // the copy stays whole. With ten windows open all ten are closed before a new one is made.
        const std::vector<CTukStockYjbg*> old = windows;
        for (CTukStockYjbg* window : old)
            window->StopAndClose();
    }
    if (create) {
        for (CTukStockYjbg* window : windows)
            window->ForgetRunState();
        auto* made = new CTukStockYjbg(parent);
        if (!made->GetSafeHwnd()) {
            delete made;
            return windows.empty() ? nullptr : windows.front();
        }
        windows.insert(windows.begin(), made);
    }
    return windows.empty() ? nullptr : windows.front();
}

void InstallResearchReportWindow()
{
    // The present hooks are read, one is changed and the whole set is written back, so the others
    // stay in force.
    FrameNotifyHooks hooks = GetFrameNotifyHooks();
    hooks.showResearchReports = [](void* search) {
        CTukStockYjbg* window = CreateYjbgWindow(AfxGetMainWnd(), TRUE);
        if (!window)
            return;
        // The search comes last of these calls: it may destroy the window when no code is left to
        // search.
        window->SetSearchKind(kResearchSearch);
        window->AnimatedShowWindow(SW_SHOW);
        window->StartYjbgSearch(*static_cast<const ResearchSearchRecord*>(search));
    };
    SetFrameNotifyHooks(std::move(hooks));
    // The menu hands the page's stock to the frame as its notification
    // would come; a page without a stock searches nothing.
    RegisterFunctionCommand(ID_RESEARCH_REPORTS, [](CQKChildFrame& frame, UINT) {
        const CStockInfo* stock = frame.GetCurrentStock();
        if (!stock)
            return;
        // The record lives on this stack and is passed as a pointer. That works because
        // SendMessage returns only after the handler is done with it.
        ResearchSearchRecord record;
        record.stocks.push_back(stock->m_code);
        frame.SendMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + 111, reinterpret_cast<LPARAM>(&record));
    });
}
