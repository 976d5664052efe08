/*
 * Runs the block analysis window, a single dialog with one tab per block class and one row per
 * block. The program and the window talk through the "Compile Data" message: the program hands
 * over its class array, the window asks for blocks and starts calculations, and the reply that
 * values are ready leads through Aggregate to FillTable. The array stays the program's, while
 * rows, index and computed count are kept per tab in m_tabStates. Changing the columns makes
 * earlier values invalid until the next calculation. Closing writes the column file and takes the
 * formula list back from the classes.
 */
#include "formgate/tools/analysis/DlgBlockAnalysis.h"

#include <algorithm>
#include <fstream>

#include "core/FolderTable.h"
#include "core/FileReplace.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/analysis/BlockAnalysisData.h"
#include "formgate/tools/analysis/DlgBlockAnalysisChart.h"
#include "formgate/tools/analysis/DlgBlockAnalysisItem.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"
#include "controls/PymFileDialogBase.h"

namespace {

// "Compile Data" codes between this window and the program.
enum : WPARAM {
    kHostClasses = 0,         // program -> window: the block classes
    kHostValuesReady = 1,     // program -> window: a class's values computed
    kHostBlocksReady = 2,     // program -> window: a class's blocks read
    kHostCalcEnded = 3,       // program -> window: the calculation ended without results
    // Shares the number 10 with kAskBlocks; the direction tells them apart, as WindowProc handles
    // what comes in and SendHost sends what goes out.
    kHeaderColumn = 10,       // report list -> window: the right-clicked column
    kAskBlocks = 10,          // window -> program
    kStartCalc = 11,
    kWindowGone = 12,
    kProgress = 13,
    kAggregated = 14,
    kRegister = 22,
};

CDlgBlockAnalysis* g_instance = nullptr;

UINT CompileData() { return GetFormulaMessages().compileData; }
UINT CompileDragData() { return GetFormulaMessages().compileDragData; }

}  // namespace

CDlgBlockAnalysis* CDlgBlockAnalysis::Instance() { return g_instance; }

// Shows the existing window or creates it first. The pointer is set before Create, so Instance()
// already answers while the dialog initialises. When Create fails, the pointer and the owner link
// are cleared before the object is deleted, and nullptr is returned.
CDlgBlockAnalysis* CDlgBlockAnalysis::Open(CWnd* parent)
{
    if (!g_instance) {
        auto* window = new CDlgBlockAnalysis(parent);
        g_instance = window;
        window->SetOwnerLink(&g_instance);
        if (!window->Create(IDD, parent)) {
            g_instance = nullptr;
            window->SetOwnerLink<CDlgBlockAnalysis>(nullptr);
            delete window;
            return nullptr;
        }
    }
    g_instance->AnimatedShowWindow(SW_SHOW);
    return g_instance;
}

CDlgBlockAnalysis::CDlgBlockAnalysis(CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_columnFile(GetFolderPath(FOLDER_SETTING) + "blockanalyse.def")
{
}

CDlgBlockAnalysis::~CDlgBlockAnalysis()
{
    if (g_instance == this)
        g_instance = nullptr;
}

// The call returns only after the program has handled the message, and the program may send
// messages back to this window meanwhile. Callers must therefore expect members to have changed
// afterwards. Without a live host window the answer is 0.
LRESULT CDlgBlockAnalysis::SendHost(WPARAM code, LPARAM data) const
{
    HWND host = GetFormgateHostWindow();
    return host && ::IsWindow(host) ? ::SendMessageA(host, CompileData(), code, data) : 0;
}

BOOL CDlgBlockAnalysis::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    try {
        m_start.SubclassDlgItem(IDC_START, this);
        m_add.SubclassDlgItem(IDC_ADD, this);
        m_tabs.SubclassDlgItem(IDC_TABS, this);
        m_list.SubclassDlgItem(IDC_LIST, this);
        Layout();
        // Register before asking for blocks, so that the program has this window to answer to. Its
        // answers can arrive inside these calls, which is why m_classes can be used further down.
        SendHost(kRegister, reinterpret_cast<LPARAM>(this));
        SendHost(kAskBlocks, 0);
        const std::vector<BlockColumnDef> user = ReadBlockColumnsFile(m_columnFile);
        m_columns = FixedBlockColumns();
        m_columns.insert(m_columns.end(), user.begin(), user.end());
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FLATSB | LVS_EX_FULLROWSELECT);
        m_tabs.DeleteAllItems();
        for (INT_PTR i = 0; m_classes && i < m_classes->GetSize(); ++i) {
            const auto* cls = static_cast<const BlockAnalysisClass*>(m_classes->GetAt(i));
            m_tabs.InsertItem(static_cast<int>(i), cls ? cls->name.GetString() : "");
        }
        m_tabs.SetCurSel(0);
        RebuildHeader();
        // Rows made while the calls above ran were sized before m_columns was filled and hold just
        // the stock count. They are widened here to one value per column after the name.
        for (TabState& tab : m_tabStates)
            for (BlockRow& row : tab.rows)
                row.values.resize(m_columns.size() - 1, 0.0);
        FillTable(0);
        m_list.SubclassHeader(CReportListCtrl::kColumnEditing);
        // Must follow the reading of the columns, since the list is made from their formulas.
        HandFormulasToHost();
    } catch (...) {
        ::MessageBoxA(m_hWnd, "Error!", "提示", MB_OK);
    }
    return TRUE;
}

// Gives nullptr for a tab out of range, for a null entry and while no classes are held, so callers
// need just the one test.
BlockAnalysisClass* CDlgBlockAnalysis::ClassOf(int tab) const
{
    if (!m_classes || tab < 0 || tab >= m_classes->GetSize())
        return nullptr;
    return static_cast<BlockAnalysisClass*>(m_classes->GetAt(tab));
}

// Falls back to 0 without a tab control or a selection. Tab 0 need not exist, so the result still
// has to be checked against the classes or tab states.
int CDlgBlockAnalysis::CurrentTab() const
{
    const int tab = m_tabs.m_hWnd ? m_tabs.GetCurSel() : 0;
    return tab < 0 ? 0 : tab;
}

const std::vector<BlockRow>* CDlgBlockAnalysis::Rows(int tab) const
{
    return tab >= 0 && static_cast<size_t>(tab) < m_tabStates.size() ? &m_tabStates[static_cast<size_t>(tab)].rows
                                                                      : nullptr;
}

int CDlgBlockAnalysis::Computed(int tab) const
{
    return tab >= 0 && static_cast<size_t>(tab) < m_tabStates.size() ? m_tabStates[static_cast<size_t>(tab)].computed
                                                                      : 0;
}

void CDlgBlockAnalysis::TakeClasses(CPtrArray* classes)
{
    // Keeps the program's pointer, not a copy, so the array must outlive its use here. One state
    // is made per class, which lets a tab number accepted by ClassOf index m_tabStates too; the
    // array must not grow without being handed over again. The first tab counts as requested
    // because OnInitDialog asks for its blocks itself.
    m_classes = classes;
    m_tabStates.assign(classes ? static_cast<size_t>(classes->GetSize()) : 0, TabState{});
    if (!m_tabStates.empty())
        m_tabStates[0].requested = true;
    RebuildRows(0);
    EnableControls(TRUE);
}

// Puts back the plain rows of name and stock count. A computed count of 2 marks the user columns
// as not calculated, and any sorting of the tab is lost.
void CDlgBlockAnalysis::RebuildRows(int tab)
{
    const BlockAnalysisClass* cls = ClassOf(tab);
    if (!cls)
        return;
    TabState& state = m_tabStates[static_cast<size_t>(tab)];
    state.rows = BlockRowsOf(*cls, m_columns.size());
    state.computed = 2;
}

// Replaces the tab's rows with calculated ones. Stocks are found through the index that Start
// builds, so it has to match the class's present result list. The lambda passes each percentage on
// to the program.
void CDlgBlockAnalysis::Aggregate(int tab)
{
    const BlockAnalysisClass* cls = ClassOf(tab);
    if (!cls)
        return;
    TabState& state = m_tabStates[static_cast<size_t>(tab)];
    state.rows = AggregateBlocks(
        *cls, m_columns, state.index,
        [](int percent, void* self) { static_cast<CDlgBlockAnalysis*>(self)->SendHost(kProgress, percent); }, this);
    // From here on every column counts as calculated, which FillTable needs in order to show the
    // user values.
    state.computed = static_cast<int>(m_columns.size());
    SendHost(kAggregated, 0);
    FillTable(tab);
    EnableControls(TRUE);
}

void CDlgBlockAnalysis::RebuildHeader()
{
    m_list.DeleteAllItems();
    // Deletes the first column until none is left, as the others move down each time.
    while (m_list.DeleteColumn(0)) {
    }
    for (size_t k = 0; k < m_columns.size(); ++k)
        m_list.InsertColumn(static_cast<int>(k), m_columns[k].name.GetString(), k == 0 ? LVCFMT_CENTER : LVCFMT_RIGHT,
                            70);
}

void CDlgBlockAnalysis::FillTable(int tab)
{
    m_list.DeleteAllItems();
    const std::vector<BlockRow>* rows = Rows(tab);
    if (!rows)
        return;
    const int computed = Computed(tab);
    for (size_t r = 0; r < rows->size(); ++r) {
        const BlockRow& row = (*rows)[r];
        const int item = m_list.InsertItem(static_cast<int>(r), row.name.GetString());
        // The item carries its index in the tab's rows, which DoubleClick uses to get back to the
        // block.
        m_list.SetItemData(item, r);
        CString count;
        count.Format("%d", row.values.empty() ? 0 : static_cast<int>(row.values[0]));
        m_list.SetItemText(item, 1, count);
        // Stops at the computed count, so columns without valid values stay blank instead of
        // showing 0.
        for (int k = 2; k < computed && static_cast<size_t>(k) < m_columns.size(); ++k) {
            const auto at = static_cast<size_t>(k - 1);
            if (at < row.values.size())
                m_list.SetItemText(item, k, FormatBlockValue(row.values[at], m_columns[static_cast<size_t>(k)].format));
        }
    }
}

// Lists the formulas in the order of the user columns, so that value k - 2 of a stock belongs to
// column k. The classes receive a pointer to this window's member, not a copy; Destroyed must take
// it back before the window goes.
void CDlgBlockAnalysis::HandFormulasToHost()
{
    m_formulaNames.RemoveAll();
    for (size_t k = 2; k < m_columns.size(); ++k)
        m_formulaNames.Add(m_columns[k].formula);
    for (INT_PTR i = 0; m_classes && i < m_classes->GetSize(); ++i)
        if (auto* cls = static_cast<BlockAnalysisClass*>(m_classes->GetAt(i)))
            cls->formulas = &m_formulaNames;
}

// Has to run after every change to m_columns. Values are stored by position and resizing does not
// move them: with the first of two user columns removed, its old number would stand under the
// other's heading. Setting computed to 2 hides all of them until the next calculation.
void CDlgBlockAnalysis::ColumnsChanged()
{
    RebuildHeader();
    for (TabState& tab : m_tabStates) {
        tab.computed = 2;
        for (BlockRow& row : tab.rows)
            row.values.resize(m_columns.size() - 1, 0.0);
    }
    FillTable(CurrentTab());
    HandFormulasToHost();
}

void CDlgBlockAnalysis::AddColumn(const BlockColumnDef& column)
{
    m_columns.push_back(column);
    m_columns.back().width = 70;
    ColumnsChanged();
}

void CDlgBlockAnalysis::ReplaceColumn(int index, const BlockColumnDef& column)
{
    // Indexes 0 and 1 are the block name and stock count, which the rest of the code expects in
    // place.
    if (index < 2 || static_cast<size_t>(index) >= m_columns.size())
        return;
    m_columns[static_cast<size_t>(index)] = column;
    ColumnsChanged();
}

void CDlgBlockAnalysis::RemoveColumn(int index)
{
    if (index < 2 || static_cast<size_t>(index) >= m_columns.size())
        return;
    m_columns.erase(m_columns.begin() + index);
    ColumnsChanged();
}

// Start switches these controls off for the time of a calculation. Aggregate, TakeClasses and the
// message that the calculation ended switch them on again.
void CDlgBlockAnalysis::EnableControls(BOOL enable)
{
    for (int id : {IDC_START, IDC_ADD, IDC_SAVE, IDC_TABS})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(enable);
}

void CDlgBlockAnalysis::Start()
{
    if (m_columns.size() <= 2) {
        ::MessageBoxA(m_hWnd, "请增加项目(列)再开始计算!", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int tab = CurrentTab();
    BlockAnalysisClass* cls = ClassOf(tab);
    // Leaves before the controls are disabled, as no calculation would follow to enable them
    // again.
    if (!cls || cls->blocks.GetSize() == 0)
        return;
    EnableControls(FALSE);
    // Messages can come in during this call, even a new class array, so the class is looked up
    // again before its index is built.
    SendHost(kStartCalc, tab);
    // The program filled the class's result list while it took the request.
    if (ClassOf(tab) == cls && m_tabStates[static_cast<size_t>(tab)].computed != static_cast<int>(m_columns.size()))
        m_tabStates[static_cast<size_t>(tab)].index.Build(*cls);
}

void CDlgBlockAnalysis::EditColumn(bool adding)
{
    // Copied before the editor opens, so a later header click cannot change which column is
    // replaced. The value comes from the kHeaderColumn message.
    const int index = m_headerColumn;
    if (!adding && (index < 2 || static_cast<size_t>(index) >= m_columns.size()))
        return;
    BlockColumnDef column;
    CString caption;
    if (!adding) {
        column = m_columns[static_cast<size_t>(index)];
        caption = "修改" + column.name + "项目";
    }
    CDlgBlockAnalysisItem editor(this, column, caption);
    // The window is enabled again as soon as the editor ends, whatever the answer, and before the
    // columns change.
    EnableWindow(FALSE);
    const INT_PTR answer = editor.DoModal();
    EnableWindow(TRUE);
    if (answer != IDOK)
        return;
    if (adding)
        AddColumn(editor.Result());
    else
        ReplaceColumn(index, editor.Result());
}

void CDlgBlockAnalysis::DeleteColumn()
{
    const int index = m_headerColumn;
    if (index < 2 || static_cast<size_t>(index) >= m_columns.size())
        return;
    CString question;
    question.Format("确实要删除第%d列:\"%s\"吗？", index, m_columns[static_cast<size_t>(index)].name.GetString());
    if (::MessageBoxA(m_hWnd, question, "提示...", MB_YESNO | MB_ICONQUESTION) == IDYES)
        RemoveColumn(index);
}

void CDlgBlockAnalysis::Save()
{
    CPymFileDialogBase dialog(FALSE, "Bak", "BlockAnalyseResult", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                              "分析结果输出文件(*.Bak)|*.Bak|所有文件|*.*||", this);
    if (dialog.DoModal() != IDOK)
        return;
    // Read after the dialog has closed. The rows are written in their present order, so a sorted
    // table is saved sorted.
    const int tab = CurrentTab();
    const std::vector<BlockRow>* rows = Rows(tab);
    const std::string text =
        Utf8ToGbk(BlockResultText(m_columns, rows ? *rows : std::vector<BlockRow>{}, Computed(tab)));
    ReplaceFileContent(dialog.GetPathName().GetString(), text.data(), text.size());
}

// Reorders the stored rows themselves and refills the list, so the item data keep matching the
// rows. Names go upwards and numbers downwards, and a column not yet calculated is ignored. Equal
// rows keep their order, so sorting by one column and then another keeps the first as the
// tie-breaker.
void CDlgBlockAnalysis::Sort(int column)
{
    const int tab = CurrentTab();
    if (column < 0 || column >= Computed(tab) || static_cast<size_t>(tab) >= m_tabStates.size())
        return;
    std::vector<BlockRow>& rows = m_tabStates[static_cast<size_t>(tab)].rows;
    if (column == 0)
        std::stable_sort(rows.begin(), rows.end(), [](const BlockRow& a, const BlockRow& b) {
            // Compared as GBK bytes, which puts the common Chinese characters in pinyin order;
            // UTF-8 bytes would not.
            return Utf8ToGbk(a.name.GetString()) < Utf8ToGbk(b.name.GetString());
        });
    else
        std::stable_sort(rows.begin(), rows.end(), [column](const BlockRow& a, const BlockRow& b) {
            const auto at = static_cast<size_t>(column - 1);
            return (at < a.values.size() ? a.values[at] : 0.0) > (at < b.values.size() ? b.values[at] : 0.0);
        });
    FillTable(tab);
}

// Takes the cell under the cursor. Name or stock count sends the block's name to the program as a
// drag record; a calculated value opens the chart of that column.
void CDlgBlockAnalysis::DoubleClick()
{
    CPoint point;
    ::GetCursorPos(&point);
    m_list.ScreenToClient(&point);
    LVHITTESTINFO hit{};
    hit.pt = point;
    if (m_list.SubItemHitTest(&hit) < 0 || hit.iItem < 0)
        return;
    const int tab = CurrentTab();
    const std::vector<BlockRow>* rows = Rows(tab);
    const auto at = static_cast<size_t>(m_list.GetItemData(hit.iItem));
    if (!rows || at >= rows->size())
        return;
    const BlockRow& row = (*rows)[at];
    if (hit.iSubItem <= 1) {
        if (row.name.IsEmpty())
            return;
        DragDataRecord record;
        record.Reset();
        record.SetText(row.name);
        HWND host = GetFormgateHostWindow();
        if (host && ::IsWindow(host))
            // The message's own number less 102 as the code names a block.
            tidemark::window::SendPayloadWith<drag::Record>(host, CompileDragData(), CompileDragData() - 102, &record);
        return;
    }
    if (hit.iSubItem >= Computed(tab))
        return;
    const BlockAnalysisClass* cls = ClassOf(tab);
    if (!cls)
        return;
    // The block is looked for by name because sorting and skipped null entries make the row index
    // differ from the position in cls->blocks. Of blocks with the same name the first is taken.
    for (INT_PTR b = 0; b < cls->blocks.GetSize(); ++b) {
        const auto* block = static_cast<const BlockAnalysisBlock*>(cls->blocks.GetAt(b));
        if (block && block->name == row.name) {
            CDlgBlockAnalysisChart::Open(this, *cls, m_tabStates[static_cast<size_t>(tab)].index,
                                         static_cast<int>(b), hit.iSubItem - 2, row.name);
            return;
        }
    }
}

// Does nothing until both controls are attached, as WM_SIZE can arrive before OnInitDialog has
// done so.
void CDlgBlockAnalysis::Layout()
{
    if (!m_tabs.m_hWnd || !m_list.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    constexpr int kMargin = 10;
    m_tabs.MoveWindow(kMargin, kMargin, client.Width() - 2 * kMargin, 25);
    CRect closeRect;
    CWnd* close = GetDlgItem(IDC_CLOSE);
    if (close)
        close->GetWindowRect(&closeRect);
    const int bw = closeRect.Width() > 0 ? closeRect.Width() : 75;
    const int bh = closeRect.Height() > 0 ? closeRect.Height() : 23;
    const int buttonTop = client.bottom - kMargin - bh;
    const int listBottom = buttonTop - 5;
    m_list.MoveWindow(kMargin, 40, client.Width() - 2 * kMargin, std::max(0, listBottom - 40));
    int right = client.right - kMargin;
    // Places the buttons from right to left, each with the gap on its right. In a client area 600
    // wide with buttons of 75, Close starts at 515, Save at 430, Add at 350 and Start at 270. The
    // hint then gets 270 - 20 = 250 and ends 10 before Start.
    const std::pair<int, int> row[] = {{IDC_CLOSE, 0}, {IDC_SAVE, 10}, {IDC_ADD, 5}, {IDC_START, 5}};
    for (const auto& [id, gap] : row) {
        right -= gap;
        if (CWnd* button = GetDlgItem(id))
            button->MoveWindow(right - bw, buttonTop, bw, bh);
        right -= bw;
    }
    if (CWnd* hint = GetDlgItem(IDC_HINT))
        hint->MoveWindow(kMargin, buttonTop + 4, std::max(0, right - 2 * kMargin), bh - 4);
}

BOOL CDlgBlockAnalysis::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_START:
        Start();
        return TRUE;
    case IDC_ADD:
    case ID_ADD_COLUMN:
        EditColumn(true);
        return TRUE;
    case ID_EDIT_COLUMN:
        EditColumn(false);
        return TRUE;
    case ID_DELETE_COLUMN:
        DeleteColumn();
        return TRUE;
    case IDC_SAVE:
        Save();
        return TRUE;
    case IDC_CLOSE:
        OnCancel();
        return TRUE;
    default:
        return CPymBaseDialog::OnCommand(wParam, lParam);
    }
}

BOOL CDlgBlockAnalysis::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_LIST && header->code == LVN_COLUMNCLICK) {
        Sort(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
        return TRUE;
    }
    if (header && header->idFrom == IDC_LIST && header->code == NM_DBLCLK) {
        DoubleClick();
        return TRUE;
    }
    if (header && header->idFrom == IDC_TABS && header->code == TCN_SELCHANGE) {
        const int tab = CurrentTab();
        // Blocks are asked for once per tab, on its first selection. The flag is set before the
        // call because the answer may come while it runs.
        if (static_cast<size_t>(tab) < m_tabStates.size() && !m_tabStates[static_cast<size_t>(tab)].requested) {
            m_tabStates[static_cast<size_t>(tab)].requested = true;
            SendHost(kAskBlocks, tab);
        }
        FillTable(tab);
        return TRUE;
    }
    return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CDlgBlockAnalysis::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number is known only at run time, so it cannot be a case label. Codes not listed
    // end here with 0 and do not reach the base class.
    if (message == CompileData()) {
        switch (wParam) {
        case kHostClasses:
            TakeClasses(reinterpret_cast<CPtrArray*>(lParam));
            return 0;
        case kHostBlocksReady: {
            const int tab = static_cast<int>(lParam);
            RebuildRows(tab);
            if (tab == CurrentTab())
                FillTable(tab);
            return 0;
        }
        case kHostValuesReady:
            Aggregate(static_cast<int>(lParam));
            return 0;
        case kHostCalcEnded:
            EnableControls(TRUE);
            return 0;
        case kHeaderColumn:
            m_headerColumn = static_cast<int>(lParam);
            return 0;
        default:
            return 0;
        }
    }
    if (message == WM_SIZE) {
        const LRESULT result = CPymBaseDialog::WindowProc(message, wParam, lParam);
        Layout();
        return result;
    }
    if (message == WM_DESTROY)
        Destroyed();
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}

// Runs once, guarded by m_saved, while the window handle still exists. The columns are written
// first, as nothing later changes them.
void CDlgBlockAnalysis::Destroyed()
{
    if (m_saved)
        return;
    m_saved = true;
    WriteBlockColumnsFile(m_columnFile, m_columns);
    // The pointers lead to m_formulaNames, which dies with this object, so they are cleared before
    // the program is told and before m_classes is dropped.
    for (INT_PTR i = 0; m_classes && i < m_classes->GetSize(); ++i)
        if (auto* cls = static_cast<BlockAnalysisClass*>(m_classes->GetAt(i)))
            cls->formulas = nullptr;
    m_tabStates.clear();
    SendHost(kWindowGone, 0);
    m_classes = nullptr;
}

void CDlgBlockAnalysis::OnCancel() { DestroyWindow(); }

// Reports kWindowGone again after the one sent from Destroyed, now that the window itself is gone.
// The base call stays last, so no member is used after it.
void CDlgBlockAnalysis::PostNcDestroy()
{
    SendHost(kWindowGone, 0);
    CPymBaseDialog::PostNcDestroy();
}
