/*
 * Runs the memo window of one stock: a list of its memos, editors for title, text and date, and a
 * combo of codes. SetStock loads the index; m_records owns the records, while the rows and
 * m_otherMarkets hold plain pointers to them. A record's state tells whether its memo has unsaved
 * edits. Saving writes the body file at once, but the index waits until the stock is switched or
 * the window closes. Both paths therefore save the memo first, then write the index, and only then
 * let the stock or window go.
 */
#include "settings/tools/MemoInfoDataBrowseDlg.h"

#include <algorithm>
#include <ctime>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/controls/HeaderCtrl.h"
#include "platform/gdi/DC.h"
#include "pages/PageFrameBase.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Time.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"

namespace {

// The one browser window, null while there is none. The constructor registers it as the owner
// link.
CMemoInfoDataBrowseDlg* g_browser = nullptr;

CString StockName(const CStockInfo* stock)
{
    if (!stock)
        return {};
    CString name(GbkToUtf8(std::string_view(stock->m_szName, strnlen(stock->m_szName, sizeof(stock->m_szName)))).c_str());
    name.TrimRight();
    return name;
}

CString DateText(int32_t date)
{
    CString text;
    // 20240305 gives 2024/03/05.
    text.Format("%04d/%02d/%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

}  // namespace

CMemoInfoDataBrowseDlg* GetMemoBrowser() { return g_browser; }

CMemoInfoDataBrowseDlg* ShowMemoBrowser(CWnd* parent, const StockCode* stock, bool hidden)
{
    if (!g_browser) {
        g_browser = new CMemoInfoDataBrowseDlg(parent);
        // The constructor creates the window itself, so a failure shows only as an object without
        // a window. It is deleted so that the next call can try again.
        if (!::IsWindow(g_browser->m_hWnd)) {
            delete g_browser;
            g_browser = nullptr;
            return nullptr;
        }
    }
    g_browser->SetStock(stock);
    g_browser->AnimatedShowWindow(hidden ? SW_HIDE : g_browser->IsIconic() ? SW_RESTORE : SW_SHOW);
    return g_browser;
}

BEGIN_MESSAGE_MAP(CMemoInfoDataBrowseDlg, CPymBaseDialog)
    ON_BN_CLICKED(kSave, OnSave)
    ON_BN_CLICKED(kMore, OnMore)
    ON_BN_CLICKED(kNew, OnNew)
    ON_BN_CLICKED(kDelete, OnDelete)
    ON_BN_CLICKED(kPrevious, OnPrevious)
    ON_BN_CLICKED(kNext, OnNext)
    ON_CBN_SELCHANGE(kCodes, OnCodeChange)
    ON_EN_CHANGE(kTitlePlace, OnEdited)
    ON_EN_CHANGE(kBodyEditor, OnEdited)
    ON_EN_CHANGE(kTitleEditor, OnEdited)
    ON_NOTIFY(DTN_DATETIMECHANGE, kDate, OnDateChange)
    ON_NOTIFY(NM_DBLCLK, kList, OnListDoubleClick)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragData)
END_MESSAGE_MAP()

CMemoInfoDataBrowseDlg::CMemoInfoDataBrowseDlg(CWnd* parent) : CPymBaseDialog(IDD, parent)
{
    // The stock that SetStock loads when its first caller passes null.
    m_stock.Set(0x1201, "000001");
    SetOwnerLink(&g_browser);
    if (Create(IDD, parent))
        CenterWindow();
}

CMemoInfoDataBrowseDlg::~CMemoInfoDataBrowseDlg() = default;

void CMemoInfoDataBrowseDlg::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_list);
    DDX_Control(pDX, kDate, m_date);
    DDX_Control(pDX, kCodes, m_codes);
}

BOOL CMemoInfoDataBrowseDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_date.SetFormat("yyyy-MM-dd dddd");
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CRect titleRect, bodyRect;
    // The two template controls only mark places. Their screen rectangles are turned into client
    // coordinates, which child windows need, and the editors are created there before the markers
    // are hidden.
    GetDlgItem(kTitlePlace)->GetWindowRect(&titleRect);
    ScreenToClient(&titleRect);
    GetDlgItem(kBodyPlace)->GetWindowRect(&bodyRect);
    ScreenToClient(&bodyRect);
    m_body.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, bodyRect, this,
                  kBodyEditor);
    m_title.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, titleRect, this, kTitleEditor);
    // Controls created at run time start with the system font, not the dialog's.
    if (CFont* font = GetFont()) {
        m_body.SetFont(font);
        m_title.SetFont(font);
    }
    GetDlgItem(kTitlePlace)->ShowWindow(SW_HIDE);
    GetDlgItem(kBodyPlace)->ShowWindow(SW_HIDE);
    FillMemoCodeCombo();
    Layout();
    UpdateMemoButtons(nullptr);
    return TRUE;
}

void CMemoInfoDataBrowseDlg::Layout()
{
    if (!::IsWindow(m_list.m_hWnd))
        return;
    CRect list, window;
    m_list.GetWindowRect(&list);
    GetWindowRect(&window);
    // Both rectangles are in screen coordinates, so they can be combined directly. The window ends
    // 2 pixels above the hidden list or 32 below the visible one; its top stays, so the list does
    // not move.
    window.bottom = m_listHidden ? list.top - 2 : list.bottom + 32;
    MoveWindow(&window);
    m_list.ShowWindow(m_listHidden ? SW_HIDE : SW_SHOW);
    // The columns are made by the first load, so the call from OnInitDialog finds none and leaves
    // the widths alone.
    if (!m_listHidden && m_list.GetHeaderCtrl() && m_list.GetHeaderCtrl()->GetItemCount() == 2) {
        CClientDC dc(this);
        const int w = dc.GetTextExtent("A").cx;
        CRect client;
        m_list.GetClientRect(&client);
        m_list.SetColumnWidth(0, client.Width() - 20 - 26 * w + 15 * w);
        m_list.SetColumnWidth(1, 15 * w);
    }
}

CString CMemoInfoDataBrowseDlg::EditorText(const CWnd& editor) const
{
    CString text;
    // An editor that has no window yet reads as empty text.
    if (::IsWindow(editor.m_hWnd))
        editor.GetWindowText(text);
    return text;
}

int32_t CMemoInfoDataBrowseDlg::PickerDate() const
{
    SYSTEMTIME date{};
    // 0 stands for no date: NewMemo then sets the picker to today.
    if (m_date.GetTime(&date) != GDT_VALID)
        return 0;
    // 5 March 2024 gives 20240305.
    return date.wYear * 10000 + date.wMonth * 100 + date.wDay;
}

// Null keeps the present stock and reads its memos again. Loading clears the editors, which is why
// SwitchStock saves before it comes here.
void CMemoInfoDataBrowseDlg::SetStock(const StockCode* stock)
{
    if (stock) {
        m_stock = *stock;
        const CString text = m_stock.GetCode() + " " + StockName(FindStockByCode(&m_stock, TRUE));
        m_codes.SetWindowText(text);
        SetWindowText("备忘录 [ " + text + " ] ");
    }
    LoadStockMemos();
}

void CMemoInfoDataBrowseDlg::LoadStockMemos()
{
    // With the rows gone SelectedMemo gives null, so the change messages sent while the editors
    // are cleared mark no memo as modified.
    m_list.DeleteAllItems();
    m_body.SetWindowText("");
    m_title.SetWindowText("");
    SetDlgItemText(kTitlePlace, "");
    m_bodyCopy.Empty();
    // Deleting the rows leaves the columns in place, so they are made on the first load only.
    if (!m_columnsMade) {
        CRect client;
        GetClientRect(&client);
        m_list.InsertColumn(0, "标题", LVCFMT_LEFT, (client.Width() - 20) * 8 / 10);
        m_list.InsertColumn(1, "时间", LVCFMT_RIGHT, (client.Width() - 20) * 2 / 10);
        m_columnsMade = true;
    }
    ReadMemoIndex();
}

bool CMemoInfoDataBrowseDlg::ReadMemoIndex()
{
    m_otherMarkets.clear();
    std::vector<std::unique_ptr<MemoIndexRecord>> read;
    // Also false for a stock that has no index yet. WriteMemoIndex looks at this before it deletes
    // a folder.
    m_indexRead = ReadMemoIndexFile(MemoIndexPath(m_stock), read);
    if (!m_indexRead)
        return false;
    for (auto& record : read) {
        MemoIndexRecord* memo = record.get();
        // The plain pointer stays valid: when the vector grows it moves the unique_ptrs, not the
        // records they own.
        m_records.push_back(std::move(record));
        // The folder is the code's: another market's memos stay out of the
        // list and go back to the index as they were.
        if (!memo->BelongsTo(m_stock)) {
            m_otherMarkets.push_back(memo);
            continue;
        }
        SetMemoListItem(memo, -1);
        UpdateMemoButtons(memo);
    }
    SelectRow(0);
    return true;
}

std::vector<const MemoIndexRecord*> CMemoInfoDataBrowseDlg::ListedMemos() const
{
    std::vector<const MemoIndexRecord*> listed;
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        listed.push_back(reinterpret_cast<const MemoIndexRecord*>(m_list.GetItemData(row)));
    return listed;
}

void CMemoInfoDataBrowseDlg::SelectRow(int row)
{
    if (row < 0 || row >= m_list.GetItemCount())
        return;
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The list view keeps its selection mark apart from the selected state. SelectedMemo and the
    // previous and next buttons read the mark, so both must be set.
    m_list.SetSelectionMark(row);
}

MemoIndexRecord* CMemoInfoDataBrowseDlg::SelectedMemo() const
{
    const int row = m_list.GetSelectionMark();
    // The mark is -1 when there is none, and the upper check covers one left over from a longer
    // list.
    return row >= 0 && row < m_list.GetItemCount() ? reinterpret_cast<MemoIndexRecord*>(m_list.GetItemData(row)) : nullptr;
}

MemoIndexRecord* CMemoInfoDataBrowseDlg::NewRecord()
{
    // Takes all records held, not just the listed ones: memos of other markets share this folder,
    // and an equal id would mean a shared body file.
    std::vector<const MemoIndexRecord*> all;
    for (const auto& r : m_records)
        all.push_back(r.get());
    auto record = std::make_unique<MemoIndexRecord>();
    record->market = m_stock.m_wMarket;
    record->id = UniqueMemoId(m_stock, all, Now());
    // The record has no row yet; the callers add one through SetMemoListItem.
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

int CMemoInfoDataBrowseDlg::SetMemoListItem(MemoIndexRecord* record, int row)
{
    // A row within range must already be the record's own, since only its texts are changed and
    // not its item data. With any other number the record is looked up by its pointer and, if not
    // found, appended.
    if (row < 0 || row >= m_list.GetItemCount()) {
        row = -1;
        for (int r = 0; r < m_list.GetItemCount() && row < 0; ++r)
            if (reinterpret_cast<MemoIndexRecord*>(m_list.GetItemData(r)) == record)
                row = r;
        if (row < 0) {
            row = m_list.InsertItem(m_list.GetItemCount(), "");
            if (row < 0)
                return -1;
            m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
        }
    }
    m_list.SetItemText(row, 0, record->Title());
    m_list.SetItemText(row, 1, DateText(record->date));
    return row;
}

// Gives -1 without a record, 0 when the file cannot be written and 1 when it is. After a 0 the
// state is unchanged, so an edited memo still counts as unsaved.
int CMemoInfoDataBrowseDlg::WriteMemoContent(const CString& body, MemoIndexRecord* record)
{
    if (!record)
        return -1;
    const CString folder = MemoFolder(m_stock);
    // The combo lists the codes that have a folder, so a code is added when its folder is made.
    if (!PathFileExists(folder) && CreateDirectory(folder, nullptr))
        AddMemoCodeToCombo(m_stock.GetCode());
    const std::string gbk = Utf8ToGbk(body.GetString());
    if (!ReplaceFileContent(MemoBodyPath(m_stock, record->id).GetString(), gbk.data(), gbk.size()))
        return 0;
    // A memo that was new leaves state -1 here, and from then on WriteMemoIndex includes it.
    record->state = 0;
    UpdateMemoButtons(record);
    return 1;
}

CString CMemoInfoDataBrowseDlg::ReadMemoContent(const MemoIndexRecord* record) const
{
    return record ? ReadMemoBody(MemoBodyPath(m_stock, record->id)) : CString();
}

// Save follows the editors and delete follows the record, so text typed with no memo selected can
// still be saved as a new one.
void CMemoInfoDataBrowseDlg::UpdateMemoButtons(const MemoIndexRecord* record)
{
    GetDlgItem(kSave)->EnableWindow(!EditorText(m_title).IsEmpty() || !EditorText(m_body).IsEmpty());
    GetDlgItem(kDelete)->EnableWindow(record != nullptr);
}

// Writes the editors into the selected memo, or into a new one when no row is selected. With
// keepDate the record keeps its date, otherwise it takes the picker's.
void CMemoInfoDataBrowseDlg::SaveCurrentMemo(bool keepDate)
{
    CString body = EditorText(m_body);
    // An empty body is stored as the placeholder text, so a title derived from it is not empty
    // either.
    if (body.IsEmpty())
        body = "请输入";
    m_bodyCopy = body;
    CString title = EditorText(m_title);
    if (title.IsEmpty()) {
        title = MemoTitleFromBody(body);
        // The change message this sends can mark the selected memo modified; a successful write
        // below sets it back to saved.
        m_title.SetWindowText(title);
    }
    MemoIndexRecord* record = SelectedMemo();
    const bool fresh = record == nullptr;
    if (fresh)
        record = NewRecord();
    if (!keepDate)
        record->date = PickerDate();
    record->SetTitle(title);
    if (WriteMemoContent(body, record) == 1) {
        // A new memo passes -1 and gets its row only now that its body is on disk. For an existing
        // one the mark is still the row SelectedMemo read.
        const int row = SetMemoListItem(record, fresh ? -1 : m_list.GetSelectionMark());
        if (fresh)
            SelectRow(row);
    }
}

void CMemoInfoDataBrowseDlg::ShowMemo(MemoIndexRecord* record)
{
    if (MemoIndexRecord* shown = SelectedMemo(); shown && shown != record && (shown->state == 1 || shown->state == -1))
        SaveCurrentMemo(true);
    if (record) {
        // The copy is what MarkMemoModified compares the editor with, to tell an edit from the
        // text as loaded.
        m_bodyCopy = ReadMemoContent(record);
        m_body.SetWindowText(m_bodyCopy);
        m_title.SetWindowText(record->Title());
        SetDlgItemText(kTitlePlace, record->Title());
        // A date of 0 has no month or day that CTime could take, so such a memo shows today.
        if (record->date > 0) {
            const CTime date(record->date / 10000, record->date / 100 % 100, record->date % 100, 0, 0, 0);
            m_date.SetTime(date);
        } else {
            m_date.SetTime(CTime::GetCurrentTime());
        }
    } else {
        // While a memo is selected its text stays in the editors, and only the date goes to today.
        if (!SelectedMemo()) {
            m_body.SetWindowText("");
            m_title.SetWindowText("");
        }
        m_date.SetTime(CTime::GetCurrentTime());
    }
    UpdateMemoButtons(record);
}

void CMemoInfoDataBrowseDlg::NewMemo()
{
    // Text typed before the list had any memo is first saved as a memo of its own, so that
    // clearing the editors below does not lose it.
    if (m_list.GetItemCount() == 0)
        SaveCurrentMemo(false);
    MemoIndexRecord* record = NewRecord();
    if (PickerDate() == 0)
        m_date.SetTime(CTime::GetCurrentTime());
    record->date = PickerDate();
    const int row = SetMemoListItem(record, -1);
    SelectRow(row);
    // State -1 keeps the memo out of the index until its body has been written.
    record->state = -1;
    m_title.SetWindowText("");
    m_body.SetWindowText("");
    m_bodyCopy.Empty();
    UpdateMemoButtons(record);
    m_title.SetFocus();
}

void CMemoInfoDataBrowseDlg::NewMemoFromText(const CString& title, const CString& body)
{
    MemoIndexRecord* record = NewRecord();
    const CTime now = CTime::GetCurrentTime();
    record->date = now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
    const CString name = title.IsEmpty() ? MemoTitleFromBody(body) : title;
    record->SetTitle(name);
    SelectRow(SetMemoListItem(record, -1));
    // Set before the editors are filled: their change messages could otherwise turn the state to
    // 1, while MarkMemoModified leaves -1 alone.
    record->state = -1;
    m_title.SetWindowText(name);
    m_body.SetWindowText(body);
    UpdateMemoButtons(record);
}

void CMemoInfoDataBrowseDlg::DeleteMemo()
{
    const int row = m_list.GetSelectionMark();
    // With no row selected the request only selects the first one; nothing is deleted until the
    // user asks again.
    if (row < 0 || row >= m_list.GetItemCount()) {
        SelectRow(0);
        return;
    }
    if (MessageBox("你确定要删除此项？", "提示", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int count = m_list.GetItemCount();
    // The neighbour is taken before the delete shifts the rows. Of 5 rows, deleting row 2 picks
    // row 3, which then becomes row 2; deleting row 4 picks row 3, which keeps its number.
    const int neighbour = row + 1 < count ? row + 1 : row - 1;
    auto* next = neighbour >= 0 ? reinterpret_cast<MemoIndexRecord*>(m_list.GetItemData(neighbour)) : nullptr;
    // Only the row goes. The record stays in m_records, so NewRecord does not give out its id
    // again, and the index drops the memo when it is next written.
    m_list.DeleteItem(row);
    // The row selected is the one whose memo the editors show, so that a
    // save after the delete writes into that memo.
    if (next) {
        m_bodyCopy = ReadMemoContent(next);
        m_body.SetWindowText(m_bodyCopy);
        m_title.SetWindowText(next->Title());
        SetDlgItemText(kTitlePlace, next->Title());
        SelectRow(neighbour > row ? row : neighbour);
    } else {
        m_bodyCopy.Empty();
        m_body.SetWindowText("");
        m_title.SetWindowText("");
        // Without a mark SelectedMemo gives null, so text typed next is saved as a new memo.
        m_list.SetSelectionMark(-1);
    }
    UpdateMemoButtons(next);
}

void CMemoInfoDataBrowseDlg::MarkMemoModified()
{
    if (EditorText(m_title).IsEmpty())
        return;
    MemoIndexRecord* record = SelectedMemo();
    if (!record) {
        UpdateMemoButtons(nullptr);
        return;
    }
    // A new memo keeps -1, which already means unsaved and also keeps it out of the index.
    if (record->state == -1)
        return;
    // Nothing here goes back to 0: an edit undone by hand stays marked until a write succeeds.
    if (record->Title() != EditorText(m_title) || PickerDate() != record->date || EditorText(m_body) != m_bodyCopy)
        record->state = 1;
    UpdateMemoButtons(record);
}

bool CMemoInfoDataBrowseDlg::WriteMemoIndex()
{
    std::vector<MemoIndexRecord*> rows;
    // New memos are left out, as their body file has not been written yet.
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (auto* record = reinterpret_cast<MemoIndexRecord*>(m_list.GetItemData(row)); record && record->state != -1)
            rows.push_back(record);
    const CString code = CString(m_stock.GetCode()).TrimRight();
    // Memos of other markets are enough to keep the folder, even when the list itself is empty.
    if (rows.empty() && m_otherMarkets.empty()) {
        // Memos without a code live in the folder "default", which is not deleted here.
        if (code.IsEmpty())
            return false;
        // Only an index that was read and is now empty is the user's
        // delete: after a failed open the folder holds memos never shown.
        if (m_indexRead && PathFileExists(MemoFolder(m_stock)))
            DeleteFolderTree(MemoFolder(m_stock));
        return true;
    }
    const CString folder = MemoFolder(m_stock);
    if (!PathFileExists(folder) && CreateDirectory(folder, nullptr))
        AddMemoCodeToCombo(m_stock.GetCode());
    // The index is replaced as a whole, so the records kept out of the list must be written with
    // the rows or they would be lost.
    std::vector<MemoIndexRecord*> all = m_otherMarkets;
    all.insert(all.end(), rows.begin(), rows.end());
    if (!WriteMemoIndexFile(MemoIndexPath(m_stock), all))
        return false;
    // The file now matches the list, so emptying the list later counts as the user's delete.
    m_indexRead = true;
    UpdateMemoButtons(SelectedMemo());
    // The page showing this stock redraws its memo marks.
    if (auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame()))
        if (CWnd* page = frame->GetActiveBaseView())
            page->SendMessage(RWM_COMPILE_UPDATE_DATA, 0, 0);
    return true;
}

void CMemoInfoDataBrowseDlg::SwitchStock(const StockCode& code)
{
    if (code == m_stock)
        return;
    // The save and the index both build their paths from m_stock, so they must run before SetStock
    // changes it.
    if (MemoIndexRecord* record = SelectedMemo(); record && (record->state == 1 || record->state == -1))
        SaveCurrentMemo(false);
    WriteMemoIndex();
    SetStock(&code);
}

void CMemoInfoDataBrowseDlg::OnCodeChange()
{
    const int item = m_codes.GetCurSel();
    if (item < 0)
        return;
    CString text;
    m_codes.GetLBText(item, text);
    // An item reads like "000001 name", so its first six characters are the code. A code that is
    // not found leaves the window as it is.
    if (CStockInfo* stock = FindStock(text.Left(6), 0, 1, TRUE))
        SwitchStock(stock->m_code);
}

LRESULT CMemoInfoDataBrowseDlg::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    const DragDataRecord* record = lParam ? drag::StockRecordOf(wParam, lParam) : nullptr;
    if (!record)
        return 0;
    // A dropped stock takes the same path as one chosen in the combo, so pending edits are saved
    // first.
    SwitchStock(record->stock);
    m_codes.SetFocus();
    return 0;
}

void CMemoInfoDataBrowseDlg::FillMemoCodeCombo()
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(GetFolderPath(FOLDER_MEMO) + "*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // Memos are kept in one folder per code, so the subfolders supply the codes. The search
        // also returns "." and "..", which are directories too.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::strcmp(data.cFileName, ".") &&
            std::strcmp(data.cFileName, ".."))
            AddMemoCodeToCombo(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

int CMemoInfoDataBrowseDlg::AddMemoCodeToCombo(const CString& code)
{
    // Items carry the stock's name after the code, so only the first six characters are compared.
    // A code already present gives its index instead of a second item.
    const CString six = code.Left(6);
    for (int i = 0; i < m_codes.GetCount(); ++i) {
        CString text;
        m_codes.GetLBText(i, text);
        if (text.Left(6) == six)
            return i;
    }
    return m_codes.AddString(six + " " + StockName(FindStock(six, 0, 1, TRUE)));
}

void CMemoInfoDataBrowseDlg::OnSave() { SaveCurrentMemo(false); }

void CMemoInfoDataBrowseDlg::OnMore()
{
    m_listHidden = m_listHidden ? 0 : 1;
    Layout();
    if (m_listHidden)
        m_list.SetFocus();
    else
        m_title.SetFocus();
}

void CMemoInfoDataBrowseDlg::OnNew() { NewMemo(); }
void CMemoInfoDataBrowseDlg::OnDelete() { DeleteMemo(); }

void CMemoInfoDataBrowseDlg::OnPrevious()
{
    // At row 0 the result stays 0, and a mark of -1 also gives 0. In an empty list SelectRow
    // ignores it.
    SelectRow(std::max(0, m_list.GetSelectionMark() - 1));
    m_list.SetFocus();
}

void CMemoInfoDataBrowseDlg::OnNext()
{
    // With 5 rows and the mark at 4 the result stays 4; an empty list gives -1, which SelectRow
    // ignores.
    SelectRow(std::min(m_list.GetItemCount() - 1, m_list.GetSelectionMark() + 1));
    m_list.SetFocus();
}

void CMemoInfoDataBrowseDlg::OnEdited() { MarkMemoModified(); }

void CMemoInfoDataBrowseDlg::OnDateChange(NMHDR*, LRESULT* result)
{
    MarkMemoModified();
    *result = 0;
}

void CMemoInfoDataBrowseDlg::OnListDoubleClick(NMHDR* header, LRESULT* result)
{
    const int row = reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem;
    if (row >= 0 && row < m_list.GetItemCount()) {
        auto* record = reinterpret_cast<MemoIndexRecord*>(m_list.GetItemData(row));
        ShowMemo(record);
        SelectRow(row);
    }
    *result = 0;
}

// Takes these keys before the dialog's own handling, which would turn Enter into a press of the
// default button.
BOOL CMemoInfoDataBrowseDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        const HWND focus = pMsg->hwnd;
        // Tested before the plain Enter cases, which would also match while Ctrl is held.
        if (pMsg->wParam == VK_RETURN && (::GetKeyState(VK_CONTROL) & 0x8000)) {
            // The object no longer exists after this call, so none of its members may be used
            // before the return.
            CloseMemoBrowser();
            return TRUE;
        }
        if (pMsg->wParam == VK_RETURN && focus == m_date.m_hWnd) {
            m_body.SetFocus();
            return TRUE;
        }
        if (pMsg->wParam == VK_RETURN && focus == m_list.m_hWnd) {
            m_title.SetFocus();
            return TRUE;
        }
        if (pMsg->wParam == VK_DELETE && focus == m_list.m_hWnd) {
            DeleteMemo();
            return TRUE;
        }
        // The focus may be in the combo's inner edit window rather than in the combo itself, hence
        // the child test.
        if ((focus == m_codes.m_hWnd || ::IsChild(m_codes.m_hWnd, focus)) && CQKChildFrame::OnKeyToWizard(this, pMsg))
            return TRUE;
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CMemoInfoDataBrowseDlg::CloseMemoBrowser()
{
    MemoIndexRecord* record = SelectedMemo();
    const bool written = !EditorText(m_title).IsEmpty() || !EditorText(m_body).IsEmpty();
    // Any text in the editors is saved, marked or not. Empty editors are saved only for a memo
    // marked new or modified, so closing an unused window creates no memo.
    if (record ? (record->state == 1 || record->state == -1 || written) : written)
        SaveCurrentMemo(false);
    // Comes after the save, which may have added a record or cleared the state -1 that would keep
    // it out of the index.
    WriteMemoIndex();
    // The window goes, which clears the program's pointer and deletes this.
    CPymBaseDialog::OnCancel();
}

// Cancelling saves as well, as it takes the common closing path. That path names the base class's
// OnCancel, because a plain call would come back here without end.
void CMemoInfoDataBrowseDlg::OnCancel() { CloseMemoBrowser(); }
