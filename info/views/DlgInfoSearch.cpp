/*
 * Searches the stored information folders by date range or by words and shows the hits as a saved
 * result. The window's thread reads the input and starts a worker; the worker walks the folders
 * listed in two ini files, has matches written to a .fav file, and sends a message back when done.
 * Both threads steer by one program-wide atomic state: 0 idle, 1 starting, 2 searching, 3 stop, 4
 * stop and close. While it isn't 0 the dialog must not be destroyed, because the worker uses its
 * members, so closing is left to the worker's last step.
 */
#include "info/views/DlgInfoSearch.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "info/InfoRecordFile.h"
#include "info/InfoTreeBarItems.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "platform/controls/DataExchange.h"
#include "pages/PageFrameBase.h"
#include "platform/base/ShownPath.h"

namespace {

// The two captions also carry meaning: OnOK reads the button's text to decide between starting and
// stopping.
constexpr const char* kStart = "开始检索";
constexpr const char* kStop = "停止检索";
// Must match the start of the date name made by SearchResultName, since FillHistory knows date
// results by it.
constexpr const char* kDateName = "时间查找：从";

CDlgInfoSearch::ThreadStarter& Starter()
{
    static CDlgInfoSearch::ThreadStarter starter;
    return starter;
}

// Uses the replaceable starter if one is set, otherwise a detached thread that nobody joins. False
// means no thread was made.
bool StartThread(std::function<void()> work)
{
    if (Starter())
        return Starter()(std::move(work));
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Gives the date as a number in year, month, day order, which compares correctly as an integer: 5
// March 2024 becomes 20240305. Without a window or a valid date it gives 0.
int32_t PickerDate(CDateTimeCtrl& picker)
{
    SYSTEMTIME time{};
    if (!::IsWindow(picker.m_hWnd) || picker.GetTime(&time) != GDT_VALID)
        return 0;
    CString text;
    text.Format("%04d%02d%02d", time.wYear, time.wMonth, time.wDay);
    return std::atoi(text);
}

}  // namespace

std::atomic<int>& InfoSearchState()
{
    static std::atomic<int> state{0};
    return state;
}

// Cuts at "+", trims the parts and drops blank ones: "steel + oil +" gives "steel" and "oil".
void SplitSearchWords(const CString& text, CStringArray& words)
{
    words.RemoveAll();
    CStringArray parts;
    SplitString(text, "+", parts);
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        CString word = parts[i];
        word.Trim();
        if (!word.IsEmpty())
            words.Add(word);
    }
}

// Becomes the result's file name. Words are joined as "steel+oil"; with no words the two dates are
// used, which is how a date search is told apart.
CString SearchResultName(const CStringArray& words, int32_t first, int32_t last)
{
    CString name;
    if (words.GetSize() == 0) {
        name.Format("时间查找：从%i到%i", first, last);
        return name;
    }
    for (INT_PTR i = 0; i < words.GetSize(); ++i) {
        if (i > 0)
            name += "+";
        name += words[i];
    }
    return name;
}

void CDlgInfoSearch::SetThreadStarter(ThreadStarter starter) { Starter() = std::move(starter); }

BEGIN_MESSAGE_MAP(CDlgInfoSearch, CPymBaseDialog)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnSearchEnded)
END_MESSAGE_MAP()

CDlgInfoSearch::CDlgInfoSearch(CWnd* parent, CDlgInfoSearch** slot)
    : CPymBaseDialog(IDD_INFO_SEARCH, parent), m_slot(slot)
{
    // A slot means a modeless dialog, created here at once. If creation fails the slot is emptied,
    // which is how OpenInfoSearch learns that it has to delete the object.
    if (m_slot) {
        *m_slot = this;
        if (!Create(IDD_INFO_SEARCH, parent))
            *m_slot = nullptr;
    }
}

CDlgInfoSearch::~CDlgInfoSearch()
{
    if (m_slot && *m_slot == this)
        *m_slot = nullptr;
}

void CDlgInfoSearch::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SEARCH_FIRST_DATE, m_firstPicker);
    DDX_Control(pDX, IDC_SEARCH_LAST_DATE, m_lastPicker);
    DDX_Control(pDX, IDC_SEARCH_WORDS, m_words);
    DDX_Control(pDX, IDC_SEARCH_PUBLISHER, m_publisher);
}

BOOL CDlgInfoSearch::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    const CTime low(1978, 1, 1, 0, 0, 0);
    const CTime high(2038, 1, 1, 0, 0, 0);
    for (CDateTimeCtrl* picker : {&m_firstPicker, &m_lastPicker}) {
        picker->SetFormat("yyyy年MM月dd日 dddd");
        picker->SetRange(&low, &high);
    }
    // 259200 seconds are 3 days of 86400, so the first date starts three days back.
    const CTime threeDaysAgo(CTime::GetCurrentTime().GetTime() - 259200);
    m_firstPicker.SetTime(&threeDaysAgo);
    if (CWnd* status = GetDlgItem(IDC_SEARCH_STATUS))
        m_status.Attach(status->m_hWnd);
    CenterWindow();
    ApplyMode(m_mode);
    FillHistory();
    // FALSE because ApplyMode has already placed the focus; TRUE would let the dialog move it to
    // its first control.
    return FALSE;
}

// The mode is the id of the chosen radio button. Controls are enabled before the focus is set,
// since a disabled window can't take it.
void CDlgInfoSearch::ApplyMode(int mode)
{
    m_mode = mode;
    m_firstPicker.EnableWindow(mode == IDC_SEARCH_BY_DATE);
    m_lastPicker.EnableWindow(mode == IDC_SEARCH_BY_DATE);
    m_words.EnableWindow(mode == IDC_SEARCH_BY_WORDS);
    m_publisher.EnableWindow(mode == IDC_SEARCH_BY_PUBLISHER);
    CheckRadioButton(IDC_SEARCH_BY_DATE, IDC_SEARCH_BY_PUBLISHER, mode);
    if (mode == IDC_SEARCH_BY_DATE)
        m_firstPicker.SetFocus();
    else if (mode == IDC_SEARCH_BY_WORDS)
        m_words.SetFocus();
    else
        m_publisher.SetFocus();
}

void CDlgInfoSearch::FillHistory()
{
    CString folder = GetInfoSearchFolder();
    folder.Replace('/', '\\');
    folder.TrimRight('\\');
    folder += "\\";
    CString native = folder;
    native.Replace('\\', '/');
    std::error_code error;
    // With the error code a missing folder yields no entries instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(native.GetString(), error)) {
        if (!entry.is_regular_file(error))
            continue;
        const CString name = entry.path().stem().string().c_str();
        if (name.Find(kDateName) >= 0)
            continue;
        // Both lists get the same names, because a saved name doesn't tell which of the two boxes
        // it was typed in.
        m_words.AddString(name);
        m_publisher.AddString(name);
    }
}

BOOL CDlgInfoSearch::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED &&
        (id == IDC_SEARCH_BY_DATE || id == IDC_SEARCH_BY_WORDS || id == IDC_SEARCH_BY_PUBLISHER)) {
        ApplyMode(static_cast<int>(id));
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

// Clears the earlier input first: a date search must leave the words empty, as the result's name
// depends on it. On bad input it shows a message, sets the focus and gives false.
bool CDlgInfoSearch::ReadInput()
{
    m_first = 0;
    m_last = 0;
    m_keyWords.RemoveAll();
    if (m_mode == IDC_SEARCH_BY_DATE) {
        m_first = PickerDate(m_firstPicker);
        m_last = PickerDate(m_lastPicker);
        if (m_first < 1 || m_last < 1 || m_last < m_first) {
            MessageBox("日期输入不合法!", "提示", MB_OK | MB_ICONWARNING);
            m_firstPicker.SetFocus();
            return false;
        }
        return true;
    }
    CString text;
    (m_mode == IDC_SEARCH_BY_WORDS ? m_words : m_publisher).GetWindowText(text);
    SplitSearchWords(text, m_keyWords);
    if (m_keyWords.GetSize() == 0) {
        MessageBox("请输入关键字!", "提示", MB_OK | MB_ICONWARNING);
        (m_mode == IDC_SEARCH_BY_WORDS ? m_words : m_publisher).SetFocus();
        return false;
    }
    return true;
}

void CDlgInfoSearch::OnOK()
{
    CString button;
    GetDlgItemText(IDOK, button);
    std::atomic<int>& state = InfoSearchState();
    if (button == kStop) {
        if (MessageBox("是否停止检索?", "提示", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES) {
            state = 3;
            SetDlgItemText(IDOK, kStart);
        }
        return;
    }
    // A search that was told to stop may still be finishing, so a new one waits for state 0.
    if (state != 0 || !ReadInput())
        return;
    SetDlgItemText(IDOK, kStop);
    // Set before the thread starts, otherwise it could overwrite the 2 that the worker stores.
    state = 1;
    if (!StartThread([this] { Search(); })) {
        // Nothing would ever move the state on: say so and stay idle.
        state = 0;
        SetDlgItemText(IDOK, kStart);
        MessageBox("创建检索线程失败!", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // Holds the window's thread until the worker has stored 2, so that a stop or close requested
    // afterwards isn't overwritten by it.
    while (state == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The worker: every path entry of the two tree files, last provider first.
void CDlgInfoSearch::Search()
{
    std::atomic<int>& state = InfoSearchState();
    // Has to come first: the window's thread handles no messages until the state leaves 1, and
    // text set from here would wait on it.
    state = 2;
    // The typed words name a file of the search folder: a separator in them
    // stays part of the name, never a way out of the folder.
    CString name = SearchResultName(m_keyWords, m_first, m_last);
    for (const char separator : {'\\', '/', ':'})
        name.Replace(separator, '_');
    m_resultPath = PathInside(GetInfoSearchFolder(), name + ".fav");
    const HWND status = m_status.m_hWnd;
    for (const char* file : {"infopath.ini", "InfoTree.ini"}) {
        const CString path = GetFolderPath(FOLDER_SETTING) + file;
        CStringArray providers;
        ReadIniSectionKeys(nullptr, providers, path);
        // The state is checked between providers and between keys, and is handed to the folder
        // search as well, so a stop takes hold partway through.
        for (INT_PTR p = providers.GetSize() - 1; p >= 0 && state != 3 && state != 4; --p) {
            CStringArray keys;
            ReadIniSectionKeys(providers[p], keys, path);
            for (INT_PTR k = 0; k < keys.GetSize() && state != 3 && state != 4; ++k) {
                const CString value = ReadIniStringOr(providers[p], keys[k], "", path);
                CStringArray parts;
                SplitString(value, ";", parts);
                // An entry with fewer than two parts separated by ";" is skipped. The first part
                // supplies the extension: "list.dat;Title" gives ".dat".
                if (parts.GetSize() < 2)
                    continue;
                const int dot = parts[0].ReverseFind('.');
                const CString extension = dot >= 0 ? parts[0].Mid(dot) : CString();
                const CString folder = GetFolderPath(FOLDER_INFO_DATA) + providers[p] + "\\" + keys[k];
                SearchInfoFolder(folder, m_keyWords, m_first, m_last, providers[p], keys[k], file, m_resultPath,
                                 extension, status, &state);
            }
        }
    }
    if (status)
        ::SetWindowTextA(status, "查找完毕!");
    // Copied to a local because the dialog may be gone by the later lines, which use just this
    // handle and the static state.
    const HWND dialog = m_hWnd;
    ::SendMessageA(dialog, RWM_PYM_COMM_DATA, 0, 0);
    // The state goes to 0 before the close is sent, since OnCancel would otherwise ask for a close
    // again instead of closing.
    if (state == 4) {
        state = 0;
        ::SendMessageA(dialog, WM_CLOSE, 0, 0);
    }
    state = 0;
}

// Runs on the window's thread while the worker waits in its send, so m_resultPath is not being
// written meanwhile. The existence of the result file decides whether anything was found.
LRESULT CDlgInfoSearch::OnSearchEnded(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 0 || lParam != 0)
        return 0;
    CString native = m_resultPath;
    native.Replace('\\', '/');
    std::error_code error;
    const bool found = !m_resultPath.IsEmpty() && std::filesystem::exists(native.GetString(), error);
    if (found)
        ShowResult();
    SetDlgItemText(IDOK, kStart);
    if (!found) {
        SetDlgItemText(IDC_SEARCH_STATUS, "没有找到任何数据!");
        return 0;
    }
    std::atomic<int>& state = InfoSearchState();
    // The worker is still inside Search, so the dialog can't go yet; 4 makes the worker send the
    // close after this returns.
    if (state != 0)
        state = 4;
    else
        Close();
    return 0;
}

// Enters the result in the tree bar, tells the information lists, then loads the file's records
// and opens the first. An empty file still gets its entry but opens nothing.
void CDlgInfoSearch::ShowResult()
{
    CString file = m_resultPath;
    file.Replace('\\', '/');
    const CString stem = std::filesystem::path(file.GetString()).stem().string().c_str();
    AddInfoTreeBarItem("我的检索", stem, 5, m_resultPath, TRUE);
    auto* frame = DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
    TellInformationLists(this, InfoModuleEntry{"我的检索", stem, 5, m_resultPath, 1, 0});
    const std::vector<InfoRecord> records = LoadInfoRecordFile(m_resultPath);
    if (records.empty())
        return;
    InfoMineSource source;
    source.texts = {"资讯检索结果 - " + stem, m_resultPath, CString(), CString()};
    // Points into the records above, which must stay alive until OpenInfoItem returns.
    source.favourites = records.data();
    source.count = static_cast<int>(records.size());
    OpenInfoItem(frame, source, 0, 0);
}

// During a search this just asks for the end; the worker sends the close once it has left its
// loops.
void CDlgInfoSearch::OnCancel()
{
    std::atomic<int>& state = InfoSearchState();
    if (state != 0) {
        state = 4;
        return;
    }
    Close();
}

// The modeless form is destroyed directly, while one without a slot ends through the base class.
void CDlgInfoSearch::Close()
{
    if (m_slot)
        DestroyWindow();
    else
        CPymBaseDialog::OnCancel();
}

void CDlgInfoSearch::PostNcDestroy()
{
    // The handle was attached by OnInitDialog and belongs to the template's control, so it is let
    // go before the wrapper is destroyed.
    if (m_status.m_hWnd)
        m_status.Detach();
    // Deletes the object only in the modeless form; one without a slot belongs to its caller.
    if (m_slot && *m_slot) {
        *m_slot = nullptr;
        delete this;
    }
}

void OpenInfoSearch(CWnd* parent)
{
    // One search runs at a time in the program: an open dialog comes forward.
    static CDlgInfoSearch* dialog = nullptr;
    if (dialog && ::IsWindow(dialog->m_hWnd)) {
        dialog->ShowWindow(SW_SHOW);
        dialog->SetForegroundWindow();
        return;
    }
    auto* made = new CDlgInfoSearch(parent, &dialog);
    // The constructor emptied the slot because no window could be made, so PostNcDestroy won't
    // free the object.
    if (!dialog) {
        delete made;
        return;
    }
    made->AnimatedShowWindow(SW_SHOW);
}
