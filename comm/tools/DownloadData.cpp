/*
 * Two property pages turn the state of their controls into a job struct on the stack and pass its
 * address to the frame window with a synchronous SendMessage. The frame is looked up at that
 * moment through the callback stored by SetDataJobTarget; without one, no message goes out. On the
 * build page, list rows carry the job items in their text and item data, and CheckBuildRange must
 * accept the dates before the job is sent.
 */
#include "comm/tools/DownloadData.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "comm/tools/ToolDialogTemplate.h"
#include "core/DateValues.h"
#include "core/DragCodes.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ShownPath.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/DialogTemplate.h"
#include "controls/FolderBrowseDlg.h"

namespace {

std::mutex g_targetLock;
std::function<HWND()> g_activeFrame;

constexpr const char* kDataFilter = "智远数据 (*.vbq,*.day,*.nmn,*.dat,*.dad,*.zip)|*.vbq;*.day;*.nmn;*.dat;*.dad;*.zip|所有文件 (*.*)|*.*||";
constexpr const char* kSetupFilter = "智远格式数据 (*.vbq,*.day,*.nmn,*.dat,*.dad,*.zip)|*.vbq;*.day;*.nmn;*.dat;*.dad;*.zip|所有文件 (*.*)|*.*||";

// The ids must match the IDC_ constants in the header. The from picker and the days edit share the
// spot 126 42, and the to picker and the help text share 126 60, so ShowMode must keep one pair
// hidden.
constexpr const char* kBuildTemplate = R"dlg(
DIALOG 107 0 0 260 180
CAPTION "生成数据"
FONT 9 "宋体"
STYLE WS_CHILD | WS_CAPTION
CONTROL SysListView32 1002 "" 7 7 110 148 LVS_LIST | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP
CONTROL Button 10101 "加入个股(&A)" 7 160 52 14 WS_TABSTOP
CONTROL Button 10301 "重置(&R)" 65 160 52 14 WS_TABSTOP
CONTROL Button 1319 "日线" 126 9 40 10 BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP
CONTROL Button 1320 "5分钟线" 176 9 50 10 BS_AUTORADIOBUTTON
CONTROL Button 1021 "数据时段" 126 26 50 10 BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP
CONTROL Button 1022 "数据天数" 186 26 50 10 BS_AUTORADIOBUTTON
CONTROL SysDateTimePick32 10108 "" 126 42 127 13 DTS_SHORTDATEFORMAT | WS_TABSTOP
CONTROL SysDateTimePick32 10109 "" 126 60 127 13 DTS_SHORTDATEFORMAT | WS_TABSTOP
CONTROL Edit 1019 "" 126 42 60 13 ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Static 1218 "填入整数N，大于0表示即日起N天历史数据；0(或不填)表示全部历史数据。" 126 60 127 30 SS_LEFT
CONTROL Edit 1006 "" 126 100 127 13 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Button 1010 "浏览(&B)..." 126 118 60 14 WS_TABSTOP
CONTROL Button 1007 "执行生成(&T)..." 193 118 60 14 WS_TABSTOP
CONTROL Button 10110 "输出数据到松鹤" 126 140 80 14 NOT WS_VISIBLE | WS_TABSTOP
)dlg";

// The order of the ITEMS is the format code: index 0 takes a file and index 1 a folder, and
// OnInstall sends the index on as installKind.
constexpr const char* kSetupTemplate = R"dlg(
DIALOG 108 0 0 260 180
CAPTION "安装数据"
FONT 9 "宋体"
STYLE WS_CHILD | WS_CAPTION
CONTROL ComboBox 1005 "" 7 9 150 60 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
ITEMS 1005 "本系统数据格式" "松鹤数据格式"
CONTROL Edit 1006 "" 7 30 180 13 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Button 1010 "浏览(&B)..." 193 29 60 14 WS_TABSTOP
CONTROL Button 1007 "执行安装(&T)..." 193 50 60 14 WS_TABSTOP
CONTROL Static 10114 "    系统将根据您查找的文件名或                              路径名,自动采用最佳安装方式。" 7 80 246 30 SS_LEFT
)dlg";

HWND ActiveFrame()
{
    // The callback runs with the lock held, and std::mutex is not recursive, so the callback must
    // not call SetDataJobTarget or come back here.
    std::lock_guard guard(g_targetLock);
    return g_activeFrame ? g_activeFrame() : nullptr;
}

// Folds the picked day into YYYYMMDD, so dates compare as plain integers: 5 March 2024 gives
// 20240305. A picker without a valid time gives 0.
int32_t PickedDate(const CDateTimeCtrl& picker)
{
    CTime time;
    if (picker.GetTime(time) != GDT_VALID)
        return 0;
    return time.GetYear() * 10000 + time.GetMonth() * 100 + time.GetDay();
}

// YYYYMMDD of today minus n days (local calendar), 0 when out of range.
int32_t DaysBefore(int32_t today, int days)
{
    std::tm t{};
    t.tm_year = today / 10000 - 1900;
    t.tm_mon = today / 100 % 100 - 1;
    // The day may drop to zero or below here; mktime carries it back into earlier months and
    // years. With today 20240310 and 10 days, day 0 of March becomes 29 February, and the result
    // is 20240229.
    t.tm_mday = today % 100 - days;
    // Noon keeps an hour's shift by daylight saving from moving the result to the neighbouring
    // day.
    t.tm_hour = 12;
    t.tm_isdst = -1;
    if (std::mktime(&t) == -1)
        return 0;
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

}  // namespace

void RegisterDataSheetTemplates()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterToolTemplate(IDD_BUILD_DATA, kBuildTemplate);
        RegisterToolTemplate(IDD_SETUP_DATA, kSetupTemplate);
    });
}

void SetDataJobTarget(std::function<HWND()> activeFrame)
{
    std::lock_guard guard(g_targetLock);
    g_activeFrame = std::move(activeFrame);
}

UINT DownloadDataMessage()
{
    static const UINT message = RegisterWindowMessageA("PYM_DOWNLOADDATA_MSG");
    return message;
}

BuildRangeCheck CheckBuildRange(bool daysMode, int32_t firstDate, int32_t lastDate, int days, int32_t today,
                                bool anyItem)
{
    constexpr const char* kBadSettings = " 设置有误，请重新调整！ ";
    BuildRangeCheck check;
    // Equal dates pass, a range may end today but not later, and in the days mode the two dates
    // are not looked at. An empty item list fails in both modes.
    if (!anyItem || (!daysMode && (firstDate > lastDate || lastDate > today)) || (daysMode && days < 0)) {
        check.message = kBadSettings;
        return check;
    }
    if (!daysMode) {
        check = {true, nullptr, static_cast<uint32_t>(firstDate), static_cast<uint32_t>(lastDate)};
        return check;
    }
    const int32_t start = DaysBefore(today, days);
    // A failed DaysBefore returns 0 and falls under this limit too. With today 20240310, 14000
    // days reach back to 1985 and are refused.
    if (start / 10000 < 1987) {
        check.message = " 您输入的数值太大,导致了时间越界,请重新调整！ ";
        return check;
    }
    // second keeps N itself, not a date: 10 days from 20240310 give first 20240229 and second 10.
    // N of 0 leaves first at today, and the 0 in second is what means all history.
    check = {true, nullptr, static_cast<uint32_t>(start), static_cast<uint32_t>(days)};
    return check;
}

// --- 生成数据 -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDataBuildData, CPymPropertyPage)

BEGIN_MESSAGE_MAP(CDataBuildData, CPymPropertyPage)
    ON_BN_CLICKED(IDC_BUILD_RESET, OnReset)
    ON_BN_CLICKED(IDC_BUILD_RANGE_MODE, OnRangeMode)
    ON_BN_CLICKED(IDC_BUILD_DAYS_MODE, OnDaysMode)
    ON_BN_CLICKED(IDC_DATA_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_DATA_RUN, OnBuild)
    ON_BN_CLICKED(IDC_BUILD_DAY, OnNothing)
    ON_BN_CLICKED(IDC_BUILD_FIVE_MINUTE, OnNothing)
    ON_BN_CLICKED(10110, OnNothing)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragData)
END_MESSAGE_MAP()

CDataBuildData::CDataBuildData() : CPymPropertyPage(IDD_BUILD_DATA) { RegisterDataSheetTemplates(); }

BOOL CDataBuildData::OnInitDialog()
{
    CPymPropertyPage::OnInitDialog();
    m_list.SubclassDlgItem(IDC_BUILD_LIST, this);
    m_from.SubclassDlgItem(IDC_BUILD_FROM, this);
    m_to.SubclassDlgItem(IDC_BUILD_TO, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    for (uint16_t marketClass : {0x1000, 0x2000, 0x4000, 0x5000, 0x8000}) {
        CPtrArray markets;
        CollectMarkets(marketClass, &markets);
        for (int m = 0; m < markets.GetSize(); ++m) {
            auto* market = static_cast<CMarketData*>(markets[m]);
            if ((market->m_wType & 0xFFF0) == MARKET_BLOCK_INDEX)
                continue;
            for (int sub = 0; sub < market->m_nSubMarkets && sub < MAX_SUB_MARKETS; ++sub) {
                std::string name = market->m_subMarkets[sub].GetName();
                // In a name of spaces only, the search returns npos, which erases the whole
                // string, and the empty check then skips it.
                name.erase(0, name.find_first_not_of(' '));
                if (name.empty())
                    continue;
                const int row = m_list.InsertItem(m_list.GetItemCount(), name.c_str());
                // OnBuild reads this market type back together with the row text.
                m_list.SetItemData(row, market->m_subMarkets[sub].m_wType);
                m_list.SetCheck(row, TRUE);
            }
        }
    }
    // CheckRadioButton clears the buttons in the id range before it sets one, so no other
    // control's id may fall between the two.
    CheckRadioButton(IDC_BUILD_DAY, IDC_BUILD_FIVE_MINUTE, IDC_BUILD_DAY);
    CheckRadioButton(IDC_BUILD_RANGE_MODE, IDC_BUILD_DAYS_MODE, IDC_BUILD_RANGE_MODE);
    const CTime first(1978, 1, 1, 0, 0, 0);
    const CTime last(2038, 1, 1, 0, 0, 0);
    m_from.SetRange(&first, &last);
    m_to.SetRange(&first, &last);
    ShowMode(false);
    return TRUE;
}

void CDataBuildData::ShowMode(bool days)
{
    m_from.ShowWindow(days ? SW_HIDE : SW_SHOW);
    m_to.ShowWindow(days ? SW_HIDE : SW_SHOW);
    GetDlgItem(IDC_BUILD_DAYS)->ShowWindow(days ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_BUILD_DAYS_HELP)->ShowWindow(days ? SW_SHOW : SW_HIDE);
}

void CDataBuildData::OnRangeMode() { ShowMode(false); }
void CDataBuildData::OnDaysMode() { ShowMode(true); }
void CDataBuildData::OnNothing() {}

void CDataBuildData::OnReset()
{
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        m_list.SetCheck(row, FALSE);
}

bool CDataBuildData::Browse()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kDataFilter, this);
    dialog.GetOFN().lpstrTitle = "保存到数据文件";
    if (dialog.DoModal() != IDOK)
        return false;
    SetDlgItemText(IDC_DATA_FILE, dialog.GetPathName());
    return true;
}

void CDataBuildData::OnBrowse() { Browse(); }

LRESULT CDataBuildData::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    // A wParam equal to this window's own handle, the value 515 or a null lParam ends here, before
    // lParam is read as a record.
    if (reinterpret_cast<HWND>(wParam) == m_hWnd || wParam == 515 || !lParam)
        return 0;
    if (!ActiveFrame())
        return 1;
    // The keyboard wizard sends its formula and text lines here too.
    const DragDataRecord* record = drag::StockRecordOf(wParam, lParam);
    if (!record)
        return 0;
    const StockCode code = record->stock;
    if (CStockInfo* stock = FindStockByCode(&code, FALSE)) {
        const int row = m_list.InsertItem(m_list.GetItemCount(), stock->GetName());
        // The marker stands where other rows hold a market type, so the receiver of the job can
        // tell a single stock from a market. A code that FindStockByCode does not find adds no
        // row.
        m_list.SetItemData(row, BUILD_STOCK_ITEM);
        m_list.SetCheck(row, TRUE);
    }
    return 0;
}

// Works in steps that can each end with the sheet still open: the path, the consent to overwrite,
// then the items and range. Only after them does the job go out.
void CDataBuildData::OnBuild()
{
    CString file;
    GetDlgItemText(IDC_DATA_FILE, file);
    if (file.IsEmpty()) {
        // A path picked here carries straight on into the build, unlike on the install page, where
        // the button must be pressed again.
        if (!Browse())
            return;
        GetDlgItemText(IDC_DATA_FILE, file);
        if (file.IsEmpty())
            return;
    }
    if (GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES &&
        MessageBox("指定文件: " + ShownPath(file) + " 已经存在，如果继续，文件将被覆盖，继续吗？", nullptr,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    BuildJob job;
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (m_list.GetCheck(row))
            job.items.emplace_back(m_list.GetItemText(row, 0), static_cast<uint32_t>(m_list.GetItemData(row)));
    const bool daysMode = IsDlgButtonChecked(IDC_BUILD_DAYS_MODE) != 0;
    CString daysText;
    GetDlgItemText(IDC_BUILD_DAYS, daysText);
    // atoi turns an empty days field into 0, which CheckBuildRange accepts as all history.
    const BuildRangeCheck check = CheckBuildRange(daysMode, PickedDate(m_from), PickedDate(m_to),
                                                  std::atoi(daysText), GetTodayYYYYMMDD(), !job.items.empty());
    if (!check.ok) {
        MessageBox(check.message);
        return;
    }
    job.first = check.first;
    job.second = check.second;
    job.outputFile = file;
    job.dataType = IsDlgButtonChecked(IDC_BUILD_FIVE_MINUTE) ? 1 : 0;
    // The job dies with this method, so the frame must copy or move whatever it needs after the
    // call returns.
    if (HWND frame = ActiveFrame())
        ::SendMessageA(frame, DownloadDataMessage(), 5, reinterpret_cast<LPARAM>(&job));
    GetParent()->SendMessage(WM_CLOSE);
}

// --- 安装数据 -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDataSetupData, CPymPropertyPage)

BEGIN_MESSAGE_MAP(CDataSetupData, CPymPropertyPage)
    ON_CBN_SELCHANGE(IDC_SETUP_FORMAT, OnFormatChange)
    ON_BN_CLICKED(IDC_DATA_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_DATA_RUN, OnInstall)
END_MESSAGE_MAP()

CDataSetupData::CDataSetupData() : CPymPropertyPage(IDD_SETUP_DATA) { RegisterDataSheetTemplates(); }

BOOL CDataSetupData::OnInitDialog()
{
    CPymPropertyPage::OnInitDialog();
    m_format.SubclassDlgItem(IDC_SETUP_FORMAT, this);
    // SetCurSel sends no CBN_SELCHANGE, so OnFormatChange does not run and the browse button keeps
    // its template text until the user changes the format.
    m_format.SetCurSel(0);
    return TRUE;
}

void CDataSetupData::OnFormatChange()
{
    // One format wants a file and the other a folder, so a path chosen for the old format is
    // dropped.
    SetDlgItemText(IDC_DATA_FILE, "");
    SetDlgItemText(IDC_DATA_BROWSE, m_format.GetCurSel() == 1 ? "查找路径..." : "查找文件...");
}

bool CDataSetupData::Browse()
{
    if (m_format.GetCurSel() == 1) {
        // The other program's data is a folder.
        CString chosen;
        CFolderBrowseDlg folder(this, &chosen);
        if (folder.DoModal() != IDOK)
            return false;
        SetDlgItemText(IDC_DATA_FILE, chosen);
        return true;
    }
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kSetupFilter, this);
    dialog.GetOFN().lpstrTitle = "打开数据文件";
    if (dialog.DoModal() != IDOK)
        return false;
    SetDlgItemText(IDC_DATA_FILE, dialog.GetPathName());
    return true;
}

void CDataSetupData::OnBrowse() { Browse(); }

void CDataSetupData::OnInstall()
{
    CString path;
    GetDlgItemText(IDC_DATA_FILE, path);
    if (path.IsEmpty()) {
        Browse();
        return;
    }
    // No selection gives -1, which would not fit the unsigned installKind.
    const int format = m_format.GetCurSel();
    if (format < 0)
        return;
    DownloadJob job;
    // Format 0 gives 0x28 and format 1 gives 0x48; the 8 is set in both.
    job.flags = static_cast<uint16_t>(8 | (format == 1 ? 0x40 : 0x20));
    job.path = path;
    job.installKind = static_cast<uint8_t>(format);
    if (HWND frame = ActiveFrame())
        ::SendMessageA(frame, DownloadDataMessage(), 4, reinterpret_cast<LPARAM>(&job));
    GetParent()->SendMessage(WM_CLOSE);
}

// --- the sheet -------------------------------------------------------------------

CDownloadData::CDownloadData(LPCSTR caption, CWnd* parent, UINT firstPage)
    : CQKPropertySheetBase(caption, parent, firstPage)
{
    // The flag has to be set before the sheet's window is created from this header.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPages();
}

CDownloadData::~CDownloadData()
{
    delete m_build;
    delete m_setup;
}

void CDownloadData::AddPages()
{
    // The constructor has already added the pages, so a later call returns without adding them
    // twice.
    if (m_build)
        return;
    m_build = new CDataBuildData;
    m_setup = new CDataSetupData;
    AddPage(m_build);
    AddPage(m_setup);
}

BOOL CDownloadData::OnInitDialog()
{
    const BOOL result = CQKPropertySheetBase::OnInitDialog();
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->ShowWindow(SW_HIDE);
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->SetWindowText("退出");
    return result;
}

BOOL CDownloadData::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Returning TRUE marks the command as handled, so the base class does not get to close the
    // sheet on it.
    if (LOWORD(wParam) == IDOK)
        return TRUE;  // the sheet has no OK: Enter does nothing
    return CQKPropertySheetBase::OnCommand(wParam, lParam);
}
