/*
 * Runs the formulas named in the group file as one screening batch through the host, then lets the
 * user browse the stocks each one chose. OnInitDialog loads the group names and posts kStartBatch;
 * StartBatch fills m_batch, m_ranges and m_request, which are members because the request handed
 * to the host points into the other two. When the host answers with SCREEN_NOTIFY_HIT, WindowProc
 * fills the list and shows the window. After that a tab change refills the rows, and a newly
 * chosen row makes ShowFormula read the result file and pass its stocks to the host's grid.
 */
#include "formgate/tools/DlgIntelligentSelStock.h"

#include <cstring>
#include <memory>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/StockCode.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"

namespace {

constexpr const char* kShowNotes = "注释...";
constexpr const char* kShowStocks = "选出股票...";
constexpr size_t kProfileBuffer = 1 << 16;

CString SelectPath() { return GetFolderPath(FOLDER_SETTING) + "IntelligentSelect.ini"; }

// The files are made empty when missing, before they are read.
void EnsureFile(const CString& path)
{
    if (!PathFileExists(path))
        ReplaceFileContent(path.GetString(), nullptr, 0);
}

// Splits a profile result, strings that each end in a null, into a list. For "A\0BC\0" the length
// is 5: the walk takes "A" at 0 and "BC" at 2, then stops at 5. A length of 0 gives an empty list.
std::vector<CString> SplitList(const std::vector<char>& buffer, DWORD length)
{
    std::vector<CString> items;
    for (const char* p = buffer.data(); p < buffer.data() + length && *p; p += std::strlen(p) + 1)
        items.emplace_back(p);
    return items;
}

std::vector<CString> SectionNames(const CString& path)
{
    std::vector<char> buffer(kProfileBuffer);
    const DWORD length = ::GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()), path);
    return SplitList(buffer, length);
}

// The keys of a section as the file has them.
std::vector<CString> SectionKeys(const CString& path, const CString& section)
{
    std::vector<char> buffer(kProfileBuffer);
    const DWORD length =
        ::GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), path);
    std::vector<CString> keys;
    // An entry "KEY=1" yields "KEY", and an entry without "=" is kept whole. Keys stay in file
    // order, untrimmed and with duplicates, so callers trim them and skip blank ones.
    for (const CString& entry : SplitList(buffer, length)) {
        const int equals = entry.Find('=');
        keys.push_back(equals >= 0 ? entry.Left(equals) : entry);
    }
    return keys;
}

CString Trimmed(CString text)
{
    text.Trim();
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgIntelligentSelStock, CPymBaseDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_TO_BLOCK, OnToBlock)
    ON_BN_CLICKED(IDC_TOGGLE_NOTES, OnToggleNotes)
    ON_NOTIFY(TCN_SELCHANGE, IDC_GROUPS, OnGroupChange)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_FORMULAS, OnFormulaChange)
END_MESSAGE_MAP()

CDlgIntelligentSelStock::CDlgIntelligentSelStock(CWnd* parent, ExpressRequest*, HWND owner)
    : CPymBaseDialog(IDD, parent), m_owner(owner)
{
}

CDlgIntelligentSelStock::~CDlgIntelligentSelStock() = default;

CString CDlgIntelligentSelStock::GroupPath() { return GetFolderPath(FOLDER_SETTING) + "IntelligentGroup.ini"; }

BOOL CDlgIntelligentSelStock::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    ShowWindow(SW_HIDE);
    EnsureFile(GroupPath());
    EnsureFile(SelectPath());
    m_groups.SubclassDlgItem(IDC_GROUPS, this);
    m_formulas.SubclassDlgItem(IDC_FORMULAS, this);
    m_formulas.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT | LVS_EX_TWOCLICKACTIVATE);
    m_formulas.InsertColumn(0, "名称", LVCFMT_CENTER, 128);
    m_groupNames = SectionNames(GroupPath());
    // Tabs go in by the same index as m_groupNames, because FillFormulas uses the selected tab as
    // an index into that vector.
    for (size_t i = 0; i < m_groupNames.size(); ++i)
        m_groups.InsertItem(static_cast<int>(i), m_groupNames[i].GetString());
    // The notes take the rectangle of the results control, since the two share one place and
    // OnToggleNotes shows one at a time. GetWindowRect gives screen coordinates, and MoveWindow
    // needs them relative to the dialog.
    if (CWnd* notes = GetDlgItem(IDC_NOTES)) {
        if (CWnd* place = GetDlgItem(IDC_RESULTS)) {
            CRect rect;
            place->GetWindowRect(&rect);
            ScreenToClient(&rect);
            notes->MoveWindow(&rect);
        }
        notes->ShowWindow(SW_HIDE);
    }
    // Selecting a tab from code raises no TCN_SELCHANGE, so the formula list stays empty until the
    // host's notice fills it.
    m_groups.SetCurSel(0);
    SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_CREATE_RESULT_GRID,
                    reinterpret_cast<LPARAM>(GetDlgItem(IDC_RESULTS)));
    // After the modal run has shown the window: hide it and start the batch.
    PostMessage(GetFormulaMessages().compileData, kStartBatch, 0);
    return TRUE;
}

void CDlgIntelligentSelStock::StartBatch()
{
    ShowWindow(SW_HIDE);
    // A second start message would append the same batch to m_batch again and rebuild a request
    // the host has already been given.
    if (m_started)
        return;
    m_started = true;
    auto batch = std::make_unique<ConditionUnion>();
    batch->name = "批量选股";
    batch->mode = 0;
    const CString path = GroupPath();
    for (const CString& group : m_groupNames)
        for (const CString& key : SectionKeys(path, group)) {
            const CString name = Trimmed(key);
            if (name.IsEmpty())
                continue;
            auto condition = std::make_unique<ConditionItem>();
            // Kind 2 is also what ShowFormula passes to LookupFormula, so the two must change
            // together.
            condition->type = 2;
            condition->formulaName = name;
            condition->op.code = 8;
            batch->items.push_back(std::move(condition));
        }
    // From here m_batch owns the conditions. The request below only points to m_batch, which
    // therefore has to stay in place while the host can read it.
    m_batch.unions.push_back(std::move(batch));
    m_request = ScreeningRequest{};
    m_request.flags = kScreenIntelligent;
    m_request.unions = &m_batch;
    m_request.date = TodayDate();
    // The batch runs over the two A-share markets: the host refuses a
    // request without ranges.
    AddDefaultRanges(m_ranges);
    m_request.ranges = m_ranges.Pointers();
    SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_BATCH_SCREEN, reinterpret_cast<LPARAM>(&m_request));
}

// Each row's item data is a CString made with new in FillFormulas. The strings are deleted before
// the rows, because the rows hold the only pointers to them. A second call finds no rows and does
// nothing, so OnCancel and OnDestroy can both call it.
void CDlgIntelligentSelStock::FreeRows()
{
    for (int i = 0; i < m_formulas.GetItemCount(); ++i)
        delete reinterpret_cast<CString*>(m_formulas.GetItemData(i));
    m_formulas.DeleteAllItems();
}

void CDlgIntelligentSelStock::FillFormulas()
{
    FreeRows();
    const int tab = m_groups.GetCurSel();
    // With no groups the control reports -1; the old rows are already gone, so the list is left
    // empty.
    if (tab < 0 || tab >= static_cast<int>(m_groupNames.size()))
        return;
    int row = 0;
    for (const CString& key : SectionKeys(GroupPath(), m_groupNames[static_cast<size_t>(tab)])) {
        if (Trimmed(key).IsEmpty())
            continue;
        // The row shows the key as the file has it, and the heap copy in its item data is what
        // ShowFormula reads later.
        const int at = m_formulas.InsertItem(row++, key.GetString());
        m_formulas.SetItemData(at, reinterpret_cast<DWORD_PTR>(new CString(key)));
    }
    // Changing the state raises LVN_ITEMCHANGED, which leads through OnFormulaChange to
    // ShowFormula(0). Every row must have its item data by then.
    if (m_formulas.GetItemCount() > 0)
        m_formulas.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Shows the notes and the chosen stocks of one row. The trimmed key serves both as the name in the
// formula table and as the section name in the result file.
void CDlgIntelligentSelStock::ShowFormula(int row)
{
    const auto* key = reinterpret_cast<const CString*>(m_formulas.GetItemData(row));
    if (!key)
        return;
    const CString name = Trimmed(*key);
    CValue* entry = nullptr;
    if (LookupFormula(GetFormulaTable(), name, 2, entry) && entry)
        if (CExpression* formula = entry->GetFormula())
            SetDlgItemText(IDC_NOTES, formula->GetNotes().GetString());
    HWND host = ScreeningHostWindow(m_owner);
    CPtrArray stocks;
    // Keys that don't parse, or that the host can't find, are skipped, and the status counts only
    // the rest: three keys with one unknown stock show 2.
    for (const CString& stockKey : SectionKeys(SelectPath(), name)) {
        StockCode code;
        if (!ParseIntelligentSelectKey(Trimmed(stockKey), code))
            continue;
        auto* stock = reinterpret_cast<CStockInfo*>(SendCompileData(host, COMPILE_DATA_FIND_STOCK, reinterpret_cast<LPARAM>(&code)));
        if (!stock)
            continue;
        stocks.Add(stock);
    }
    // The array is local and holds only pointers obtained from the host, so nothing in it is freed
    // here and its address is good only until this method returns.
    SendCompileData(host, COMPILE_DATA_SHOW_RESULTS, reinterpret_cast<LPARAM>(&stocks));
    CString status;
    status.Format("共选中%d支股票！", static_cast<int>(stocks.GetSize()));
    SetDlgItemText(IDC_STATUS, status.GetString());
}

void CDlgIntelligentSelStock::OnGroupChange(NMHDR*, LRESULT* result)
{
    FillFormulas();
    *result = 0;
}

void CDlgIntelligentSelStock::OnFormulaChange(NMHDR* header, LRESULT* result)
{
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    constexpr UINT kChosen = LVIS_SELECTED | LVIS_FOCUSED;
    // One click can raise several change notices. Only the step from "not both" to "both selected
    // and focused" counts, so a row going from focused to focused and selected is shown once, and
    // a notice for a row losing its selection is ignored.
    if (change && change->iItem >= 0 && (change->uChanged & LVIF_STATE) && (change->uNewState & kChosen) == kChosen &&
        (change->uOldState & kChosen) != kChosen)
        ShowFormula(change->iItem);
    *result = 0;
}

void CDlgIntelligentSelStock::OnToggleNotes()
{
    CString text;
    GetDlgItemText(IDC_TOGGLE_NOTES, text);
    // The button's caption is the only record of the state: it names what the next click will
    // show. The text in the dialog template therefore has to match kShowNotes exactly for the
    // first click to open the notes.
    const bool showNotes = text == kShowNotes;
    if (CWnd* notes = GetDlgItem(IDC_NOTES))
        notes->ShowWindow(showNotes ? SW_SHOW : SW_HIDE);
    if (CWnd* results = GetDlgItem(IDC_RESULTS))
        results->ShowWindow(showNotes ? SW_HIDE : SW_SHOW);
    SetDlgItemText(IDC_TOGGLE_NOTES, showNotes ? kShowStocks : kShowNotes);
}

void CDlgIntelligentSelStock::OnToBlock()
{
    SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_RESULT_TO_BLOCK, 0);
}

// Enter and OK close the dialog the same way as Cancel, so both end the modal run with IDCANCEL.
void CDlgIntelligentSelStock::OnOK() { OnCancel(); }

void CDlgIntelligentSelStock::OnCancel()
{
    FreeRows();
    EndDialog(IDCANCEL);
}

void CDlgIntelligentSelStock::OnDestroy()
{
    // Covers a window destroyed without OnCancel. The rows must be freed while the list control
    // still exists. The host, which was given pointers to m_request and the results control, is
    // told of the closing before the base class finishes.
    FreeRows();
    SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_SCREEN_CLOSING, 0);
    CPymBaseDialog::OnDestroy();
}

LRESULT CDlgIntelligentSelStock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog's own start message shares this message number with the host's notices, so
    // kStartBatch must differ from the notice codes handled here. Other codes are answered with 0
    // and don't reach the base class.
    if (message == GetFormulaMessages().compileData) {
        switch (wParam) {
        case kStartBatch: StartBatch(); return 0;
        case SCREEN_NOTIFY_HIT:
            m_groups.SetCurSel(0);
            FillFormulas();
            ShowWindow(SW_SHOW);
            return 0;
        default: return 0;
        }
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}
