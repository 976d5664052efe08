/*
 * Lets the user correct the bars of a K-line pane one at a time, and load, save, delete or upload
 * the whole series. ShowBar fills the fields from a bar and remembers its index and series;
 * ApplyBarEdit checks that both still hold, edits a copy of the pane's bars and sets the whole
 * list back. Such an edit changes the pane alone; files and the server are reached only through
 * the other buttons. The pane belongs to others: OnCompileData brings a new one or, with zero,
 * closes the dialog.
 */
#include "comm/tools/DataMaintainDlg.h"

#include <cstring>
#include <mutex>

#include "comm/tools/ToolDialogTemplate.h"
#include "comm/ChannelTables.h"
#include "comm/CommDataManager.h"
#include "comm/local/FuturesCode.h"
#include "comm/local/HistoryFiles.h"
#include "core/FolderTable.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/DialogTemplate.h"

namespace {

constexpr int kValueFields[] = {IDC_MAINTAIN_OPEN, IDC_MAINTAIN_HIGH,   IDC_MAINTAIN_LOW,
                                IDC_MAINTAIN_CLOSE, IDC_MAINTAIN_VOLUME, IDC_MAINTAIN_AMOUNT};
// Pairs of a shown name and its patterns, separated by bars and closed by two of them, as
// CFileDialog expects.
constexpr const char* kFileFilter = "数据文件 (*.day;*.min;*.nmn)|*.day;*.min;*.nmn|所有文件 (*.*)|*.*||";

// The numbers here must match the IDC_MAINTAIN_ constants the code uses, since controls are found
// by id alone. Button 2 is IDCANCEL, so it leaves through the dialog's cancel handling without a
// map entry.
constexpr const char* kMaintainTemplate = R"dlg(
DIALOG 196 0 0 209 199
CAPTION "数据维护 （鼠标双击后面选中指定日期K线）"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Static IDC_STATIC "日期：" 10 10 40 10 SS_LEFT
CONTROL Edit 10132 "" 52 8 70 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Static 10186 "" 126 10 80 10 SS_LEFT
CONTROL Static IDC_STATIC "开盘：" 10 26 40 10 SS_LEFT
CONTROL Edit 1158 "" 52 24 70 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Static IDC_STATIC "最高：" 10 42 40 10 SS_LEFT
CONTROL Edit 1159 "" 52 40 70 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Static IDC_STATIC "最低：" 10 58 40 10 SS_LEFT
CONTROL Edit 1160 "" 52 56 70 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Static IDC_STATIC "收盘：" 10 74 40 10 SS_LEFT
CONTROL Edit 1161 "" 52 72 70 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Static IDC_STATIC "成交量：" 10 90 40 10 SS_LEFT
CONTROL Edit 1162 "" 52 88 70 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Static IDC_STATIC "成交额：" 10 106 40 10 SS_LEFT
CONTROL Edit 1163 "" 52 104 70 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Button 10070 "保存修改" 136 24 64 14 WS_TABSTOP
CONTROL Button 10064 "插入数据" 136 41 64 14 WS_TABSTOP
CONTROL Button 1016 "删除数据" 136 58 64 14 WS_TABSTOP
CONTROL Button 10352 "全部删除" 136 75 64 14 WS_TABSTOP
CONTROL Button 10066 "从文件装入..." 136 92 64 14 WS_TABSTOP
CONTROL Button 10065 "保存到文件..." 136 109 64 14 WS_TABSTOP
CONTROL Button 10067 "上传到服务器..." 136 126 64 14 WS_TABSTOP
CONTROL Button 2 "退出 " 136 176 64 14 WS_TABSTOP
CONTROL Static -1 "敬请注意：\n1. 修改数据前请先下载最新数据。\n2. 不\"保存到文件\"，修改只是临时的。" 10 126 120 60 SS_LEFT
)dlg";

}  // namespace

void RegisterMaintainTemplates()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterToolTemplate(IDD_DATA_MAINTAIN, kMaintainTemplate);
    });
}

// OnValueChange is mapped for a range of ids, so the edits from open to amount must keep
// consecutive numbers, and no other edit may be given an id between them.
BEGIN_MESSAGE_MAP(CDataMaintainDlg, CPymBaseDialog)
    ON_BN_CLICKED(IDC_MAINTAIN_SAVE, OnModify)
    ON_BN_CLICKED(IDC_MAINTAIN_INSERT, OnInsert)
    ON_BN_CLICKED(IDC_MAINTAIN_DELETE, OnDeleteBar)
    ON_BN_CLICKED(IDC_MAINTAIN_DELETE_ALL, OnDeleteAll)
    ON_BN_CLICKED(IDC_MAINTAIN_LOAD, OnLoad)
    ON_BN_CLICKED(IDC_MAINTAIN_SAVE_FILE, OnSaveFile)
    ON_BN_CLICKED(IDC_MAINTAIN_UPLOAD, OnUpload)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_MAINTAIN_OPEN, IDC_MAINTAIN_AMOUNT, OnValueChange)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
END_MESSAGE_MAP()

CDataMaintainDlg::CDataMaintainDlg(KLineMaintenanceTarget* pane, CWnd* parentView, CDataMaintainDlg** ownerSlot)
    : CPymBaseDialog(IDD_DATA_MAINTAIN, parentView), m_pane(pane)
{
    // The template has to be registered before Create looks it up by its id.
    RegisterMaintainTemplates();
    SetOwnerLink(ownerSlot);
    if (Create(IDD_DATA_MAINTAIN, parentView))
        AnimatedShowWindow(SW_SHOW);
}

BOOL CDataMaintainDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    ShowBar(-1);
    // The dialog opens on the pane's current bar with nothing typed yet, so modify and insert do
    // nothing until a value changes.
    m_modified = 0;
    return TRUE;
}

void CDataMaintainDlg::OnValueChange(UINT)
{
    // An edit control reports EN_CHANGE for text set by the program as well as for typing;
    // m_filling tells the two apart.
    if (!m_filling)
        m_modified = 1;
}

// The buttons go off after an edit, when no bar is chosen, and on again when ShowBar finds one.
// Loading, saving and uploading work on the whole series and are not affected.
void CDataMaintainDlg::EnableEditButtons(BOOL enable)
{
    for (int id : {IDC_MAINTAIN_SAVE, IDC_MAINTAIN_INSERT, IDC_MAINTAIN_DELETE})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(enable);
}

void CDataMaintainDlg::ShowFields(const BarFields& fields, const CString& label)
{
    // Filling the fields is not an edit by the user.
    m_filling = true;
    SetDlgItemText(IDC_MAINTAIN_DATE, fields.date);
    SetDlgItemText(IDC_MAINTAIN_OPEN, fields.open);
    SetDlgItemText(IDC_MAINTAIN_HIGH, fields.high);
    SetDlgItemText(IDC_MAINTAIN_LOW, fields.low);
    SetDlgItemText(IDC_MAINTAIN_CLOSE, fields.close);
    SetDlgItemText(IDC_MAINTAIN_VOLUME, fields.volume);
    SetDlgItemText(IDC_MAINTAIN_AMOUNT, fields.amount);
    SetDlgItemText(IDC_MAINTAIN_LABEL, label);
    m_filling = false;
}

BarFields CDataMaintainDlg::ReadFields() const
{
    BarFields fields;
    GetDlgItemText(IDC_MAINTAIN_DATE, fields.date);
    GetDlgItemText(IDC_MAINTAIN_OPEN, fields.open);
    GetDlgItemText(IDC_MAINTAIN_HIGH, fields.high);
    GetDlgItemText(IDC_MAINTAIN_LOW, fields.low);
    GetDlgItemText(IDC_MAINTAIN_CLOSE, fields.close);
    GetDlgItemText(IDC_MAINTAIN_VOLUME, fields.volume);
    GetDlgItemText(IDC_MAINTAIN_AMOUNT, fields.amount);
    return fields;
}

// An index of -1 stands for the pane's current bar. With 200 bars the indexes 0 to 199 are taken;
// 200, or a pane without a main series, leaves no bar chosen, and ApplyBarEdit then refuses to
// work.
void CDataMaintainDlg::ShowBar(int index)
{
    if (!m_pane)
        return;
    if (index == -1)
        index = m_pane->CurrentBarIndex();
    const std::vector<KLineRecord> bars = m_pane->ShownBars();
    if (!m_pane->MainSeries() || index < 0 || index >= static_cast<int>(bars.size())) {
        m_shownIndex = -1;
        return;
    }
    EnableEditButtons(TRUE);
    m_shownIndex = index;
    // Kept so that ApplyBarEdit can tell when the pane has moved on to another series, where the
    // same index would mean a different bar.
    m_shownSeries = m_pane->MainSeries();
    const StockCode code = m_pane->SeriesCode();
    const KLineRecord& bar = bars[static_cast<size_t>(index)];
    // ApplyBarEdit reads the texts back with the price unit of the same code, so both directions
    // must go by GetStockPriceUnit.
    ShowFields(FormatBarFields(bar, GetStockPriceUnit(&code), GetPriceDecimals(&code)),
               BarTimeLabel(m_pane->PanePeriod(), bar.m_nDate));
}

// Mode 0 modifies the shown bar, 1 inserts and 2 deletes. Deleting needs no typed change, the
// other two do. Returns 1 when the pane's bars were replaced and 0 when nothing was done.
int CDataMaintainDlg::ApplyBarEdit(int mode)
{
    if (m_shownIndex < 0 || (mode != 2 && !m_modified) || !m_pane || !m_shownSeries ||
        m_pane->MainSeries() != m_shownSeries)
        return 0;
    // The bars are fetched again because the series may have become shorter since ShowBar; the
    // index is checked against the present count.
    const std::vector<KLineRecord> bars = m_pane->ShownBars();
    if (m_shownIndex >= static_cast<int>(bars.size()))
        return 0;
    const StockCode code = m_pane->SeriesCode();
    const KLineRecord bar = ReadBarFields(ReadFields(), GetStockPriceUnit(&code));
    const BarEdit edit = mode == 0 ? BarEdit::Modify : mode == 1 ? BarEdit::Insert : BarEdit::Delete;
    m_pane->SetBars(EditBars(bars, m_shownIndex, edit, bar));
    // An insert or delete shifts the bars behind it: after deleting bar 10, index 10 names the
    // former bar 11. The choice is therefore dropped, and a new ShowBar is needed before the next
    // edit.
    m_shownIndex = -1;
    m_modified = 0;
    ShowFields(BarFields{}, CString());
    EnableEditButtons(FALSE);
    return 1;
}

void CDataMaintainDlg::OnModify() { ApplyBarEdit(0); }
void CDataMaintainDlg::OnInsert() { ApplyBarEdit(1); }
void CDataMaintainDlg::OnDeleteBar() { ApplyBarEdit(2); }

// True when the pane's period has a history kind of its own, which MaintainHistoryKind marks by a
// value other than 0; otherwise the refusal is shown. Callers may use m_pane after a true answer,
// as a null pane is refused too.
bool CDataMaintainDlg::BasePeriod(const char* refusal)
{
    if (m_pane && MaintainHistoryKind(m_pane->PanePeriod()) != 0)
        return true;
    MessageBox(refusal);
    return false;
}

// Needs a pane, so callers check with BasePeriod first. They split the result into a folder, to
// which the period's subfolder is added, and a suggested file name.
CString CDataMaintainDlg::DefaultEditedFile(const StockCode& code) const
{
    CString path = GetHistoryFilePath(&code, MaintainHistoryKind(m_pane->PanePeriod()), HISTORY_PATH_CODE,
                                      GetFolderPath(FOLDER_EDITED_DATA) + "修改数据\\", nullptr);
    path.Trim();
    return path;
}

void CDataMaintainDlg::OnLoad()
{
    if (!BasePeriod("只有一分钟、五分钟、日线才能够装入！") || !m_pane->MainSeries())
        return;
    const StockCode code = m_pane->SeriesCode();
    const CString fallback = DefaultEditedFile(code);
    const int cut = std::max(fallback.ReverseFind('\\'), fallback.ReverseFind('/'));
    const CString folder = fallback.Left(cut + 1) + MaintainSubfolder(m_pane->PanePeriod());
    CreateFolderPath(folder, TRUE);
    CFileDialog dialog(TRUE, nullptr, fallback.Mid(cut + 1), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFileFilter, this);
    // The dialog keeps only a pointer, so folder must outlive DoModal.
    dialog.GetOFN().lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    std::vector<uint8_t> bytes;
    // The file is read and checked completely before the pane is touched; a failed open or read
    // leaves the bars as they were.
    try {
        CFile file(dialog.GetPathName(), CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone);
        bytes.resize(static_cast<size_t>(file.GetLength()));
        if (!bytes.empty())
            file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    } catch (CFileException&) {
        MessageBox("文件不存在！");
        return;
    }
    if (bytes.empty())
        return;
    // The file is a plain row of KLineRecord, without a header. One byte short of ten records is
    // refused as a whole, not read as nine.
    if (bytes.size() % sizeof(KLineRecord) != 0) {
        MessageBox("无效的文件格式！");
        return;
    }
    if (!m_pane->SetStock(code)) {
        MessageBox("无此代码！");
        return;
    }
    std::vector<KLineRecord> bars(bytes.size() / sizeof(KLineRecord));
    // The bytes are taken as they lie in memory, so a change to the layout of KLineRecord makes
    // files saved earlier unreadable.
    std::memcpy(bars.data(), bytes.data(), bytes.size());
    m_pane->SetBars(bars);
    m_pane->ShowNewestBars();
}

void CDataMaintainDlg::OnSaveFile()
{
    if (!BasePeriod("只有一分钟、五分钟、日线才能够保存，其他周期只是参照产生！") || !m_pane->MainSeries())
        return;
    // What is written is the base series, not the bars on show; both must have content.
    const std::vector<KLineRecord> base = m_pane->BaseBars();
    if (m_pane->ShownBars().empty() || base.empty())
        return;
    StockCode code = m_pane->SeriesCode();
    StockCode normalised{};
    // When the futures code can be normalised, the suggested file name is built from that form;
    // any other code is used unchanged.
    if (NormalizeFuturesCode(&code, &normalised))
        code = normalised;
    const CString fallback = DefaultEditedFile(code);
    const int cut = std::max(fallback.ReverseFind('\\'), fallback.ReverseFind('/'));
    const CString folder = fallback.Left(cut + 1) + MaintainSubfolder(m_pane->PanePeriod());
    CreateFolderPath(folder, TRUE);
    CFileDialog dialog(FALSE, nullptr, fallback.Mid(cut + 1), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFileFilter,
                       this);
    dialog.GetOFN().lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    // A file that cannot be written whole is passed over, as before, and an
    // earlier file of that name stays as it was.
    ReplaceFileContent(dialog.GetPathName().GetString(), base.data(), base.size() * sizeof(KLineRecord));
}

void CDataMaintainDlg::OnDeleteAll()
{
    if (!BasePeriod("只有一分钟、五分钟、日线才能够保存，其他周期只是参照产生！") || !m_pane->MainSeries())
        return;
    if (m_pane->ShownBars().empty() || m_pane->BaseBars().empty())
        return;
    // Deleting the stock's history file cannot be undone: ask first.
    if (MessageBox("确定要删除本地的历史数据文件吗？", "提示", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    const StockCode code = m_pane->SeriesCode();
    // This is the stock's own history file, looked up without the edited-data folder, so copies
    // written by OnSaveFile are not the target.
    DeleteFileA(FindHistoryFilePath(&code, MaintainHistoryKind(m_pane->PanePeriod()), HISTORY_PATH_CODE, nullptr,
                                    nullptr));
    m_pane->SetBars({});
    m_pane->Redraw();
}

void CDataMaintainDlg::OnUpload()
{
    // Periods without a history kind are passed over silently here, while loading and saving show
    // a message.
    if (!m_pane || !MaintainHistoryKind(m_pane->PanePeriod()) || !m_pane->MainSeries())
        return;
    const std::vector<KLineRecord> base = m_pane->BaseBars();
    if (m_pane->ShownBars().empty() || base.empty())
        return;
    CCommChannel* channel = GetCommDataManager()->GetChannel(GetEnabledChannelCount());
    if (!channel) {
        MessageBox("没有连接网络！");
        return;
    }
    CString question;
    question.Format("向服务器 %s:%i 更新数据。\r\n\r\n确定吗？", channel->GetSite().GetAddress().GetString(),
                    static_cast<int>(channel->GetSite().m_wPort));
    if (MessageBox(question, "提示", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return;
    // The packet carries the whole base series, as OnSaveFile writes it, and not just the bars
    // edited here.
    const auto packet =
        BuildBarUploadPacket(static_cast<uint16_t>(MaintainHistoryKind(m_pane->PanePeriod())), m_pane->SeriesCode(), base);
    channel->Send(packet.data(), static_cast<int>(packet.size()));
}

// The sender must convert to KLineMaintenanceTarget* before casting to LPARAM: the cast back
// adjusts no address, so a pointer to a derived class could point to the wrong place.
LRESULT CDataMaintainDlg::OnCompileData(WPARAM, LPARAM lParam)
{
    if (lParam == 0) {
        // Nothing of the dialog is used after its window is destroyed.
        DestroyWindow();
        return 0;
    }
    // Values typed for the former pane must not be applied to the new one, whose current bar is
    // shown next.
    m_modified = 0;
    m_pane = reinterpret_cast<KLineMaintenanceTarget*>(lParam);
    ShowBar(-1);
    return 0;
}
