/*
 * Runs stock screening from a dialog: the tree picks a formula, the field group or a saved list of
 * unions, the condition editor describes the details, and the host window does the calculation.
 * Tree selections arrive in WindowProc as WM_FORMULA_OPEN and set up the controls and m_condition.
 * A run fills m_request, hands it to the host by message and then gets hits and the end back
 * through WindowProc, possibly before the send returns. The request points at members of this
 * dialog, which therefore have to stay put until OnDone. Automatic screening walks the saved lists
 * with two timers and shares the same request, results and end handling.
 */
#include "formgate/tools/DlgConditionSelStock.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "comm/Packet.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaFind.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/tools/ConditionUnionText.h"
#include "formgate/tools/DlgSelStockSetting.h"
#include "formgate/tools/DlgUnionCondition.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/engine/Expression.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

namespace {

// Its wParam is one of the kOpen values below, and that value decides what type lParam points to.
constexpr UINT WM_FORMULA_OPEN = 0x468;
constexpr WPARAM kOpenFormula = 0x800000;
constexpr WPARAM kOpenGroup = 7;
constexpr WPARAM kOpenUnionList = 0x8000000;
constexpr WPARAM kOpenInEditor = 2;
constexpr WPARAM kDragFormula = 0x1002;
constexpr UINT kTreeEditCommand = 32781;
constexpr const char* kRunText = "执行选股&Z";
constexpr const char* kStopText = "中止选股&Z";
// Automatic screening: the next list of the cycle, and the next cycle.
constexpr UINT_PTR kNextRunTimer = 1;
// A separate id, because this timer starts the list already chosen while the other one advances to
// the next.
constexpr UINT_PTR kNextCycleTimer = 2;
// Milliseconds between ticking automatic screening and its first run.
constexpr UINT kFirstAutoRunDelay = 1000;

// Held in a function static, so the settings are offered on the first run of any of these dialogs
// and not again until ForgetFirstRun.
bool& FirstRunDone()
{
    static bool done = false;
    return done;
}

// The controls a run disables besides the tree.
constexpr int kRunLocked[] = {
    CDlgConditionSelStock::IDC_EDIT_FORMULA, CDlgConditionSelStock::IDC_EDIT_PARAMS,
    CDlgConditionSelStock::IDC_USAGE,        CDlgConditionSelStock::IDC_NEW_UNION,
    CDlgConditionSelStock::IDC_EDIT_UNION,   CDlgConditionSelStock::IDC_SETTINGS,
    CDlgConditionSelStock::IDC_INTO_BLOCK,   IDCANCEL,
    CDlgConditionSelStock::IDC_FIND,         CDlgConditionSelStock::IDC_UPDATE_QUOTES,
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgConditionSelStock, CPymBaseDialog)
    ON_WM_DESTROY()
    ON_CBN_SELCHANGE(CConditionEditor::IDC_OPERATOR, OnOperatorChange)
    ON_BN_CLICKED(IDC_SETTINGS, OnSettings)
    ON_BN_CLICKED(IDC_INTO_BLOCK, OnIntoBlock)
    ON_BN_CLICKED(IDC_UPDATE_QUOTES, OnUpdateQuotes)
    ON_BN_CLICKED(IDC_EDIT_FORMULA, OnEditFormula)
    ON_BN_CLICKED(IDC_EDIT_PARAMS, OnEditParams)
    ON_BN_CLICKED(IDC_USAGE, OnUsage)
    ON_BN_CLICKED(IDC_FIND, OnFind)
    ON_BN_CLICKED(IDC_NEW_UNION, OnNewUnion)
    ON_BN_CLICKED(IDC_EDIT_UNION, OnEditUnion)
    ON_BN_CLICKED(IDC_AUTO_RUN, OnAutoRun)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CDlgConditionSelStock::CDlgConditionSelStock(CWnd* parent, ExpressRequest* request, uint8_t variant, HWND owner,
                                             UINT templateId)
    : CPymBaseDialog(templateId, parent), m_variant(variant), m_owner(owner), m_template(templateId)
{
    // The text is kept for OnInitDialog, as there is no tree to select the formula in yet.
    if (request && request->text.Caption())
        m_requestText = *request->text.Caption();
}

CDlgConditionSelStock::~CDlgConditionSelStock() = default;

// Resets both first-time marks together, so the next manual run opens the settings again.
void CDlgConditionSelStock::ForgetFirstRun()
{
    FirstRunDone() = false;
    CDlgSelStockSetting::ForgetFirstOpening();
}

BOOL CDlgConditionSelStock::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // Has to precede every use of the editor, including the HideAll below, since the editor finds
    // its controls through this dialog.
    m_editor.Attach(this, true);
    // Reading the profile fills the ranges as well; the date, days and flags copied from it are
    // the request's starting values.
    m_profile = ReadScreeningProfile(m_ranges);
    m_request.date = m_profile.endDate;
    m_request.days = m_profile.days;
    m_request.flags = m_profile.flags;
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    // Progress is shown in thousandths, and OnHit and OnQuoteAnswer scale to this range.
    m_progress.SetRange(0, 1000);
    m_progress.ShowWindow(SW_HIDE);
    // The description takes the place of the frame. The frame's rectangle comes in screen
    // coordinates, while MoveWindow wants those of the dialog's client area.
    if (CWnd* frame = GetDlgItem(IDC_DESCRIPTION_FRAME); CWnd* edit = GetDlgItem(IDC_DESCRIPTION)) {
        CRect place;
        frame->GetWindowRect(&place);
        ScreenToClient(&place);
        edit->MoveWindow(&place);
    }
    m_tabs.SubclassDlgItem(IDC_TABS, this);
    if (m_variant == 1)
        if (CWnd* button = GetDlgItem(IDC_INTO_BLOCK))
            button->ShowWindow(SW_HIDE);
    FillTree();
    m_editor.HideAll();
    for (int id : {IDC_NEW_UNION, IDC_EDIT_UNION, IDC_DESCRIPTION})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(SW_HIDE);
    EnableFormulaActions(false);
    // Gives the dialog a starting selection; a formula named in the request replaces it further
    // down.
    SelectFirstLeaf();
    SetDlgItemText(IDC_STATUS, "选股在盘后下载的日线中进行，请确保数据完整!");
    if (!m_requestText.IsEmpty())
        SelectNamedFormula(m_requestText);
    // The user starts in the tree.
    if (CFormulaTreeCtrl* tree = m_tabs.GetTree()) {
        // Returning FALSE tells the dialog manager that the focus is already set, otherwise it
        // would move it to the first control.
        tree->SetFocus();
        return FALSE;
    }
    return TRUE;
}

void CDlgConditionSelStock::FillTree()
{
    CFormulaTreeCtrl* tree = m_tabs.ManagerReadyTree();
    if (!tree)
        return;
    CDlgFormulaMan* manager = GetFormulaManDlg();
    // The sorting variant works with the tree of one tab and returns before any saved lists are
    // loaded.
    if (m_variant == 1) {
        tree->CopyFrom(manager->FindTabTree(1), kCopyClearFirst, 0);
        return;
    }
    if (Automatic()) {
        // Only the saved combined conditions run automatically.
        while (m_tabs.GetItemCount() > 1)
            m_tabs.DeleteItem(m_tabs.GetItemCount() - 1);
        // The tree is emptied here because nothing is copied into it in this mode; the combined
        // root is its one root before the lists are loaded.
        tree->Clear();
        tree->InsertSpecialRoot(kCombinedRoot, 27, kConditionCombined);
    } else {
        manager->CopyAllTrees(tree, kCopyClearFirst);
        tree->InsertSpecialRoot(kCombinedRoot, 27, kConditionCombined);
        tree->InsertSpecialRoot(kCurrentScreenRoot, 3, kConditionField);
    }
    // m_unionLists owns the loaded lists, while m_autoRuns refers to them in the order automatic
    // screening takes them.
    LoadUnionFile(*tree, CString(), m_unionLists, &m_autoRuns);
}

// Follows first children down from the first root. A root without children is selected itself, and
// an empty tree is left alone.
void CDlgConditionSelStock::SelectFirstLeaf()
{
    CFormulaTreeCtrl* tree = m_tabs.GetTree();
    HTREEITEM item = tree ? tree->GetRootItem() : nullptr;
    if (!item)
        return;
    while (HTREEITEM child = tree->GetChildItem(item))
        item = child;
    tree->EnsureVisible(item);
    tree->SelectItem(item);
}

void CDlgConditionSelStock::SelectNamedFormula(const CString& name)
{
    CFormulaTreeCtrl* tree = m_tabs.GetTree();
    CValue* entry = nullptr;
    // Types are tried in this order and the first one that the tree can select wins. A formula
    // found in the table but not in the tree does not end the search, and without a match the
    // earlier selection stays.
    for (uint8_t type : {1, 2, 4, 8}) {
        if (LookupFormula(GetFormulaTable(), name, type, entry) && entry) {
            if (CExpression* formula = entry->GetFormula(); formula && tree && tree->SelectFormula(formula))
                return;
        }
    }
}

void CDlgConditionSelStock::SetHeadline(const char* text) { SetDlgItemText(IDC_HEADLINE, text); }

void CDlgConditionSelStock::EnableFormulaActions(bool enable)
{
    for (int id : {IDC_EDIT_FORMULA, IDC_EDIT_PARAMS, IDC_USAGE})
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(enable);
}

// Casts data by kind, so a sender must pair them correctly: a formula, a tree record or a union
// list. Unknown kinds are ignored.
LRESULT CDlgConditionSelStock::OnFormulaOpen(WPARAM kind, LPARAM data)
{
    switch (kind) {
    case kOpenFormula:
        SetupFormula(reinterpret_cast<CExpression*>(data));
        return 0;
    case kOpenGroup:
        SetupGroup(reinterpret_cast<const FormulaTreeItem*>(data));
        return 0;
    case kOpenUnionList:
        SetupUnionList(reinterpret_cast<ConditionUnionList*>(data));
        return 0;
    case kOpenInEditor: {
        auto* formula = reinterpret_cast<CExpression*>(data);
        CDlgFormulaMan* manager = GetFormulaManDlg();
        // The controls are set up again for the formula selected in the tree, and only when the
        // manager has an editor for the one passed in.
        if (formula && manager && manager->GetEditorDlg(formula))
            SetupFormula(SelectedFormula());
        return 0;
    }
    default:
        return 0;
    }
}

void CDlgConditionSelStock::SetupFormula(CExpression* formula)
{
    if (!formula)
        return;
    for (int id : {IDC_NEW_UNION, IDC_EDIT_UNION, IDC_DESCRIPTION})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(SW_HIDE);
    // Sets m_condition.type, which the switch below reads, and shows the controls of that kind.
    m_editor.SetupFormula(m_condition, formula);
    switch (m_condition.type & 0xFF) {
    case 1:
        // Sorting needs a line but no comparison, so the operator and value controls that the
        // editor has just shown are hidden again. This has to follow the editor's setup.
        if (m_variant == 1) {
            SetHeadline("按下面条件对指标进行排序:");
            for (int id : {CConditionEditor::IDC_OPERATOR_LABEL, CConditionEditor::IDC_OPERATOR,
                           CConditionEditor::IDC_VALUE1, CConditionEditor::IDC_AND_LABEL, CConditionEditor::IDC_VALUE2,
                           CConditionEditor::IDC_BETWEEN_LABEL})
                if (CWnd* item = GetDlgItem(id))
                    item->ShowWindow(SW_HIDE);
        } else {
            SetHeadline("选出技术指标数值满足下列条件的股票:");
        }
        break;
    case 2: SetHeadline("选出满足下列条件的股票:"); break;
    case 4: SetHeadline("选出交易系统发出以下信号的股票:"); break;
    case 8: SetHeadline("选出五彩Ｋ线发出指示的股票:"); break;
    default: break;
    }
    EnableFormulaActions(true);
}

// Handles the two special roots, combined conditions and fields; a group of any other type changes
// nothing.
void CDlgConditionSelStock::SetupGroup(const FormulaTreeItem* record)
{
    if (!record)
        return;
    if (record->specialType == kConditionCombined) {
        // With the root itself selected there is no list to run, and StartRun turns this kind down
        // unless a saved list is selected.
        m_condition.type = kConditionCombined;
        m_condition.formulaName = kCombinedRoot;
        m_editor.HideAll();
        if (CWnd* item = GetDlgItem(IDC_DESCRIPTION))
            item->ShowWindow(SW_HIDE);
        if (CWnd* item = GetDlgItem(IDC_NEW_UNION))
            item->ShowWindow(SW_SHOW);
        EnableFormulaActions(false);
        return;
    }
    if (record->specialType == kConditionField) {
        for (int id : {IDC_NEW_UNION, IDC_EDIT_UNION, IDC_DESCRIPTION})
            if (CWnd* item = GetDlgItem(id))
                item->ShowWindow(SW_HIDE);
        m_editor.SetupFields(m_condition);
        SetHeadline("选出财务指标满足条件的股票:");
        EnableFormulaActions(false);
    }
}

void CDlgConditionSelStock::SetupUnionList(ConditionUnionList* list)
{
    m_condition.type = kConditionCombined;
    m_editor.HideAll();
    // A null list gives an empty description.
    SetDlgItemText(IDC_DESCRIPTION, DescribeUnionList(list).GetString());
    for (int id : {IDC_DESCRIPTION, IDC_NEW_UNION, IDC_EDIT_UNION})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(SW_SHOW);
    SetHeadline("选出满足下列组合条件的股票:");
    EnableFormulaActions(false);
}

CExpression* CDlgConditionSelStock::SelectedFormula() const
{
    // The cast is needed because GetTree is not callable on a const tab control; nothing is
    // changed through it here.
    CFormulaTreeCtrl* tree = const_cast<CFormulaTabCtrl&>(m_tabs).GetTree();
    HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    return item ? tree->GetItemFormula(item) : nullptr;
}

HTREEITEM CDlgConditionSelStock::SelectedUnionItem() const
{
    CFormulaTreeCtrl* tree = const_cast<CFormulaTabCtrl&>(m_tabs).GetTree();
    HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    HTREEITEM parent = item ? tree->GetParentItem(item) : nullptr;
    // Accepts only direct children of the combined root: the parent must itself be a root, and its
    // name must map to type 17. Only these items are read as holding a list pointer.
    if (!parent || tree->GetParentItem(parent) || CFormulaTreeCtrl::TypeOfRootName(tree->GetItemText(parent)) != 17)
        return nullptr;
    return item;
}

// On success hands out a borrowed pointer, as the list belongs to m_unionLists. Without a suitable
// item the output is left untouched, so callers initialise it.
bool CDlgConditionSelStock::SelectedIsUnion(ConditionUnionList** list) const
{
    HTREEITEM item = SelectedUnionItem();
    if (!item)
        return false;
    *list = reinterpret_cast<ConditionUnionList*>(const_cast<CFormulaTabCtrl&>(m_tabs).GetTree()->GetItemData(item));
    return *list != nullptr;
}

void CDlgConditionSelStock::OnNewUnion()
{
    CFormulaTreeCtrl* tree = m_tabs.GetTree();
    HTREEITEM root = tree ? tree->FindRootItem(CString(kCombinedRoot)) : nullptr;
    if (!root)
        return;
    CDlgUnionCondition editor(this);
    if (editor.DoModal() != IDOK)
        return;
    std::unique_ptr<ConditionUnionList> list = editor.TakeList();
    // A list without a condition is dropped here and freed when the function ends.
    if (HasConditions(*list)) {
        HTREEITEM item = tree->InsertItem(list->name, kUnionListImage, kUnionListImage, root, TVI_SORT);
        // The raw pointer goes to the tree and to m_autoRuns before the move two steps on, after
        // which get() would return null. The list itself does not move in memory when m_unionLists
        // grows, so these pointers stay good.
        tree->SetItemData(item, reinterpret_cast<DWORD_PTR>(list.get()));
        m_autoRuns.push_back(list.get());
        m_unionLists.push_back(std::move(list));
        tree->Expand(root, TVE_EXPAND);
        tree->SelectItem(item);
    }
    SaveUnionFile(*tree, CString());
}

void CDlgConditionSelStock::OnEditUnion()
{
    CFormulaTreeCtrl* tree = m_tabs.GetTree();
    HTREEITEM item = SelectedUnionItem();
    ConditionUnionList* list = nullptr;
    if (!item || !SelectedIsUnion(&list))
        return;
    CDlgUnionCondition editor(this, *list);
    if (editor.DoModal() != IDOK)
        return;
    if (HasConditions(editor.List())) {
        // Copies into the existing object instead of replacing it, because the tree item and
        // m_autoRuns hold its address.
        list->CopyFrom(editor.List());
        tree->SetItemText(item, list->name.GetString());
        // The selection has not changed, so the description has to be refreshed here.
        SetupUnionList(list);
    } else {
        // The tree item goes first: its removal must not leave the tree
        // pointing at a freed list.
        tree->DeleteItem(item);
        // The reference is removed before the next line frees the list, so automatic screening
        // cannot pick up a dead pointer.
        std::erase(m_autoRuns, list);
        std::erase_if(m_unionLists, [list](const auto& owned) { return owned.get() == list; });
    }
    SaveUnionFile(*tree, CString());
}

void CDlgConditionSelStock::OnOperatorChange() { m_editor.OnOperatorChange(); }

// The OK button starts or stops a run and does not close the dialog.
void CDlgConditionSelStock::OnOK() { Run(); }

void CDlgConditionSelStock::Run()
{
    if (m_running) {
        if (MessageBox("是否中止选股？", "选股", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        // Only marks the stop and asks the host for it. m_running stays set until the host reports
        // the end to OnDone, which uses the mark to choose its message.
        m_stopped = true;
        SetDlgItemText(IDOK, kRunText);
        SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_STOP, 0);
        return;
    }
    if (!FirstRunDone()) {
        // Set before the modal dialog opens; the run goes on whichever way the settings are
        // closed.
        FirstRunDone() = true;
        CDlgSelStockSetting settings(this, &m_ranges, &m_request);
        settings.DoModal();
    }
    StartRun();
}

// Returns true when the host took the run, even if it finished within the call, and false when it
// was already running, had no usable condition or was refused.
bool CDlgConditionSelStock::StartRun()
{
    if (m_running)
        return false;
    m_results.clear();
    CFormulaTreeCtrl* tree = m_tabs.GetTree();
    if (m_condition.type == INT_MIN || !tree || !tree->GetSelectedItem()) {
        MessageBox("请设置合理的条件!", "选股", MB_OK);
        return false;
    }
    // Clears the three kind bits left by the previous run, so exactly one is set below, while the
    // other flags from profile and settings survive.
    m_request.flags &= static_cast<uint16_t>(~(kScreenSingle | kScreenUnions | kScreenTechSort));
    m_request.condition = nullptr;
    m_request.unions = nullptr;
    if (ConditionUnionList* list = nullptr; SelectedIsUnion(&list)) {
        // The request gets a copy held by the dialog, which leaves the saved list independent of
        // what the host is reading.
        m_runUnions.CopyFrom(*list);
        m_request.unions = &m_runUnions;
        m_request.flags |= kScreenUnions;
    } else if (m_condition.type == kConditionCombined) {
        MessageBox("请设置合理的条件!", "选股", MB_OK);
        return false;
    } else {
        m_editor.Capture(m_condition);
        if (m_variant == 1) {
            // The values are emptied because a sort compares with nothing, whatever the hidden
            // controls still contain.
            m_condition.op.value1.Empty();
            m_condition.op.value2.Empty();
            m_request.flags |= kScreenTechSort;
        } else {
            m_request.flags |= kScreenSingle;
        }
        m_request.condition = &m_condition;
    }
    m_request.ranges = m_ranges.Pointers();
    // A target is set when the host asked for the result under a block name; otherwise the job is
    // null.
    m_request.job = m_target.IsEmpty() ? nullptr : &m_target;
    CompleteScreeningRequest(m_request);
    m_hits = 0;
    m_stopped = false;
    m_progress.SetPos(0);
    m_progress.ShowWindow(SW_SHOW);
    // Running before the host answers: its calculation may report hits,
    // and even the end, while the request is still being handed over.
    m_running = true;
    SetDlgItemText(IDOK, kStopText);
    // OnDone raises m_ends, so a changed count after the send means the run is already over. If it
    // was 4 and is now 5, OnDone has unlocked the dialog, and calling SetRunning(true) would lock
    // it with no end to come.
    const unsigned ends = m_ends;
    const LRESULT started = SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_SCREEN,
                                            reinterpret_cast<LPARAM>(&m_request));
    if (m_ends != ends)
        return true;
    // Any answer but 1 is a refusal, so the state set up before the send is taken back.
    if (started != 1) {
        m_running = false;
        SetDlgItemText(IDOK, kRunText);
        m_progress.ShowWindow(SW_HIDE);
        return false;
    }
    SetRunning(true);
    return true;
}

void CDlgConditionSelStock::SetRunning(bool running)
{
    m_running = running;
    SetDlgItemText(IDOK, running ? kStopText : kRunText);
    // The tree is locked so that no new selection can alter m_condition, which the host reads
    // through the request.
    if (CFormulaTreeCtrl* tree = m_tabs.GetTree())
        tree->EnableWindow(!running);
    m_tabs.EnableWindow(!running);
    for (int id : kRunLocked)
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(!running);
    // Runs after the loop above, which has enabled the formula buttons along with the rest; they
    // are switched off again where no single formula is selected.
    if (!running) {
        const int kind = m_condition.type;
        EnableFormulaActions(kind != kConditionCombined && kind != kConditionField && kind != INT_MIN);
    }
}

void CDlgConditionSelStock::OnHit(const ScreeningProgress* progress)
{
    const int total = ProgressTotal(progress);
    // A zero total is skipped to avoid dividing by it. For example, 50 of 200 done gives 50 * 1000
    // / 200 = 250 thousandths.
    if (total > 0)
        m_progress.SetPos(ProgressDone(progress) * 1000 / total);
    // Progress also arrives without a hit; then there is no stock and only the bar and the status
    // move.
    if (CStockInfo* stock = HitStock(progress)) {
        m_results.push_back(stock);
        ++m_hits;
    }
    if (total > 0) {
        CString status;
        if (Automatic())
            status.Format("[%s] 选中数: %i,选中比例: %.2f%%", m_target.GetString(), static_cast<int>(m_hits),
                          m_hits * 100.0 / total);
        else
            status.Format("选中数: %i,选中比例: %.2f%%", static_cast<int>(m_hits), m_hits * 100.0 / total);
        SetDlgItemText(IDC_STATUS, status.GetString());
    }
}

void CDlgConditionSelStock::OnDone()
{
    // Counted before anything else, for both manual and automatic runs, because the starting
    // methods compare it after their send.
    ++m_ends;
    if (Automatic()) {
        OnAutoRunDone();
        return;
    }
    // Read before the flag is cleared on the next line.
    const char* outcome = m_stopped ? "选股中止!" : "选股完成!";
    m_stopped = false;
    SetRunning(false);
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    CString status;
    GetDlgItemText(IDC_STATUS, status);
    // The outcome goes in front of the last hit count, which stays readable.
    SetDlgItemText(IDC_STATUS, (CString(outcome) + status).GetString());
    m_progress.ShowWindow(SW_HIDE);
    // With nothing written the dialog stays open for another try; otherwise the host is told to
    // show the result block and the dialog closes.
    if (!WriteResults())
        return;
    HWND host = ScreeningHostWindow(m_owner);
    DragDataRecord& record = LibraryDragRecord();
    record.Reset();
    record.SetText(kResultBlock);
    tidemark::window::SendPayload<drag::SelectBlock>(host, GetFormulaMessages().compileDragData, &record);
    // For a field condition the host is also sent the field's id, which the condition holds as
    // decimal text.
    if (m_condition.type == kConditionField) {
        if (const int field = std::atoi(m_condition.lineName.GetString()); field != 0) {
            const UINT message = GetFormulaMessages().getPymMain;
            ::SendMessageA(host, message, message + 4, field);
        }
    }
    m_results.clear();
    // Posted rather than closed at once, since this can run inside the send in StartRun, which
    // must return first. By then m_running is false, so OnCancel lets it through.
    PostMessage(WM_COMMAND, IDCANCEL, 0);
}

bool CDlgConditionSelStock::WriteResults()
{
    if (m_results.empty()) {
        // The target is used up on every path, so a later manual run does not write to an old
        // block.
        m_target.Empty();
        return false;
    }
    bool written = WriteResultBlock(m_profile.resultFolder, kResultBlock, m_results);
    if (!m_target.IsEmpty()) {
        // The call stands before the ||, as the other way round a successful first write would
        // skip this one.
        written = WriteResultBlock(m_profile.resultFolder, m_target, m_results) || written;
        m_target.Empty();
    }
    return written;
}

void CDlgConditionSelStock::SaveUnions()
{
    // The sorting variant loads no lists and so has none to save.
    if (m_variant != 0)
        return;
    if (CFormulaTreeCtrl* tree = m_tabs.GetTree())
        SaveUnionFile(*tree, CString());
}

void CDlgConditionSelStock::OnCancel()
{
    // The host reads the request and its condition until the run ends.
    if (m_running)
        return;
    // Saved while the tree still exists, before the dialog is torn down.
    SaveUnions();
    EndDialog(IDCANCEL);
}

void CDlgConditionSelStock::OnDestroy()
{
    // Both timers go before the host hears that the dialog is closing, so no automatic run starts
    // after that.
    KillTimer(kNextRunTimer);
    KillTimer(kNextCycleTimer);
    SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_SCREEN_CLOSING, 0);
    CPymBaseDialog::OnDestroy();
}

void CDlgConditionSelStock::OnSettings()
{
    // The settings work directly on the dialog's ranges and request, so there is nothing to copy
    // back.
    CDlgSelStockSetting settings(this, &m_ranges, &m_request);
    settings.DoModal();
}

void CDlgConditionSelStock::OnIntoBlock()
{
    SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_SCREEN_TO_BLOCK, reinterpret_cast<LPARAM>(this));
}

void CDlgConditionSelStock::OnUpdateQuotes()
{
    m_request.ranges = m_ranges.Pointers();
    m_progress.SetPos(0);
    m_progress.ShowWindow(SW_SHOW);
    // An answer of 0 hides the bar again at once; otherwise OnQuoteAnswer moves it and hides it at
    // the end.
    if (SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_UPDATE_QUOTES,
                        reinterpret_cast<LPARAM>(&m_request)) == 0)
        m_progress.ShowWindow(SW_HIDE);
}

void CDlgConditionSelStock::OnQuoteAnswer(const CommEvent* event)
{
    // While a run goes the bar shows the run, not the answers of the pages.
    if (m_running || !event || event->m_nEvent != COMM_EVENT_DATA || !event->m_pData || event->m_nTotal <= 0 ||
        event->m_nReceived < 8)
        return;
    // The type is read at offset 0 and the owner at offset 4, which is why fewer than 8 received
    // bytes are turned away above. memcpy copes with data of any alignment.
    uint16_t type = 0;
    uint32_t owner = 0;
    std::memcpy(&type, event->m_pData, 2);
    std::memcpy(&owner, event->m_pData + 4, 4);
    // The packet has four bytes for the owner, so the window handle is cut to its low 32 bits
    // before comparing.
    const auto self = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
    // Type 0x8001 counts whoever asked, while 0x0201 counts only when it carries this window's
    // handle.
    if (type != 0x8001 && !(type == 0x0201 && owner == self))
        return;
    const int received = std::min(event->m_nReceived, event->m_nTotal);
    // Multiplied in 64 bits: 3,000,000 bytes times 1000 is 3,000,000,000, more than a 32-bit int
    // holds. The cap above keeps the result at 1000 or less.
    m_progress.SetPos(static_cast<int>(static_cast<int64_t>(received) * 1000 / event->m_nTotal));
    if (event->m_nState == COMM_DATA_COMPLETE || received >= event->m_nTotal)
        m_progress.ShowWindow(SW_HIDE);
}

void CDlgConditionSelStock::OnEditFormula()
{
    // The tree carries out the command on its own selection.
    if (CFormulaTreeCtrl* tree = m_tabs.GetTree())
        tree->SendMessage(WM_COMMAND, kTreeEditCommand, 0);
}

void CDlgConditionSelStock::OnEditParams()
{
    CDlgFormulaMan* manager = GetFormulaManDlg();
    if (CExpression* formula = SelectedFormula(); formula && manager) {
        ExpressRequest request(EXPRESS_PARAM_EDIT);
        request.data = formula;
        manager->ShowFormulaNote(request, true);
    }
}

void CDlgConditionSelStock::OnUsage()
{
    CDlgFormulaMan* manager = GetFormulaManDlg();
    if (CExpression* formula = SelectedFormula(); formula && manager) {
        ExpressRequest request(EXPRESS_FORMULA_USAGE);
        request.data = formula;
        manager->ShowFormulaNote(request, false);
    }
}

void CDlgConditionSelStock::OnFind() { new CDlgFormulaFind(0xFFFF, this, this); }

LRESULT CDlgConditionSelStock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const FormulaMessages& messages = GetFormulaMessages();
    // These message numbers are looked up at run time, so they are compared here instead of
    // standing as case labels. Messages handled here do not reach the base class.
    if (message == messages.compileData) {
        switch (wParam) {
        case SCREEN_NOTIFY_RUN_INTO_BLOCK:
            // Ignored while a run goes, because m_target is what that run's request and
            // WriteResults use.
            if (const auto* name = reinterpret_cast<const CString*>(lParam); name && !m_running) {
                m_target = *name;
                StartRun();
            }
            return 0;
        case SCREEN_NOTIFY_GET_RANGES: return reinterpret_cast<LRESULT>(m_ranges.Pointers());
        case SCREEN_NOTIFY_HIT: OnHit(reinterpret_cast<const ScreeningProgress*>(lParam)); return 0;
        case SCREEN_NOTIFY_DONE: OnDone(); return 0;
        default: return 0;
        }
    }
    if (message == messages.compileDragData) {
        if (wParam == kDragFormula && lParam) {
            auto* formula = reinterpret_cast<CExpression*>(lParam);
            if (CFormulaTreeCtrl* tree = m_tabs.GetTree())
                tree->SelectFormula(formula);
            // The controls are set up for the dropped formula even when the tree cannot select it.
            SetupFormula(formula);
        }
        return 0;
    }
    if (message == messages.commData) {
        if (wParam == 0)
            OnQuoteAnswer(reinterpret_cast<const CommEvent*>(lParam));
        return 0;
    }
    if (message == WM_FORMULA_OPEN)
        return OnFormulaOpen(wParam, lParam);
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}

void CDlgConditionSelStock::OnAutoRun()
{
    const bool ticked = IsDlgButtonChecked(IDC_AUTO_RUN) == BST_CHECKED;
    // Stopping both timers first means that ticking again cannot leave two chains of runs going.
    KillTimer(kNextRunTimer);
    KillTimer(kNextCycleTimer);
    // Unticking does not break off a run in progress; it keeps the next one from being scheduled.
    m_autoStopped = !ticked;
    if (ticked) {
        // OnNextAutoRun advances before it starts, so -1 makes list 0 the first.
        m_autoIndex = -1;
        SetTimer(kNextRunTimer, kFirstAutoRunDelay, nullptr);
    }
}

void CDlgConditionSelStock::OnTimer(UINT_PTR id)
{
    if (id == kNextRunTimer) {
        // A Windows timer repeats until killed, so each is stopped on its first tick and set anew
        // when wanted.
        KillTimer(kNextRunTimer);
        OnNextAutoRun();
    } else if (id == kNextCycleTimer) {
        KillTimer(kNextCycleTimer);
        // Starts the current index directly, as going through OnNextAutoRun would advance past
        // list 0.
        StartAutoRun(static_cast<size_t>(m_autoIndex));
    } else {
        CPymBaseDialog::OnTimer(id);
    }
}

void CDlgConditionSelStock::OnNextAutoRun()
{
    if (m_autoStopped || m_autoRuns.empty())
        return;
    // With three lists the index runs 0, 1, 2; reaching 3 sets it back to 0 and waits for the
    // cycle interval before starting over. A negative interval is raised to 0, since the cast to
    // UINT would turn it into a very long wait.
    if (++m_autoIndex >= static_cast<int>(m_autoRuns.size())) {
        m_autoIndex = 0;
        SetTimer(kNextCycleTimer, static_cast<UINT>(std::max(m_profile.cycleInterval, 0)), nullptr);
        return;
    }
    StartAutoRun(static_cast<size_t>(m_autoIndex));
}

void CDlgConditionSelStock::StartAutoRun(size_t index)
{
    // The index is checked again because lists may have been deleted while the timer was waiting.
    if (m_autoStopped || m_running || index >= m_autoRuns.size())
        return;
    m_results.clear();
    m_request.flags &= static_cast<uint16_t>(~(kScreenSingle | kScreenUnions | kScreenTechSort));
    m_request.flags |= kScreenUnions;
    m_runUnions.CopyFrom(*m_autoRuns[index]);
    m_request.condition = nullptr;
    m_request.unions = &m_runUnions;
    // The list's name becomes the target, so its hits are also written to a block of that name and
    // the status line shows it.
    m_target = m_runUnions.name;
    m_request.ranges = m_ranges.Pointers();
    m_request.job = &m_target;
    CompleteScreeningRequest(m_request);
    m_hits = 0;
    m_stopped = false;
    m_running = true;
    // Serves as in StartRun: if the end came during the send, OnAutoRunDone has already set the
    // timer for the next list.
    const unsigned ends = m_ends;
    const LRESULT started = SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_SCREEN,
                                            reinterpret_cast<LPARAM>(&m_request));
    // A refused run (a busy host, an empty range) sends no end: the cycle
    // goes on with the next list rather than waiting for it for ever.
    if (started != 1 && m_ends == ends) {
        m_running = false;
        m_target.Empty();
        if (!m_autoStopped)
            SetTimer(kNextRunTimer, static_cast<UINT>(std::max(m_profile.runInterval, 0)), nullptr);
    }
}

void CDlgConditionSelStock::OnAutoRunDone()
{
    // A run the user started with the run button also ends here.
    SetRunning(false);
    m_progress.ShowWindow(SW_HIDE);
    // Waits the run interval before the next list; the timer is handled once control is back in
    // the message loop.
    if (!m_autoStopped)
        SetTimer(kNextRunTimer, static_cast<UINT>(std::max(m_profile.runInterval, 0)), nullptr);
    // Also empties m_target, hits or not, so the next run starts without the old name.
    WriteResults();
    m_results.clear();
}
