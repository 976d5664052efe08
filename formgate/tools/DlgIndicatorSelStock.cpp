/*
 * Lets the user pick a formula in a tree, turn it into a condition, collect conditions in a union
 * list and hand the finished run to the host window. Formula choices reach WindowProc as messages
 * and go through SetupFormula into m_condition; Run then copies conditions, ranges and target
 * block into a heap object of their own. HandOver keeps that object in a process-wide list,
 * because the dialog closes right after the send and the request holds raw pointers. OnInitDialog
 * has to come first, since it attaches the editor, tree and union list that the handlers use.
 */
#include "formgate/tools/DlgIndicatorSelStock.h"

#include <climits>
#include <vector>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaFind.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/tools/ConditionUnionText.h"
#include "formgate/tools/DlgSelStockSetting.h"
#include "formgate/trees/FormulaCopyOptions.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/engine/Expression.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/controls/MessageBox.h"

namespace {

// A message in the WM_USER range (0x400 + 0x68). kOpenFormula and kOpenInEditor are wParam values
// of this message; kDragFormula belongs to compileDragData instead.
constexpr UINT WM_FORMULA_OPEN = 0x468;
constexpr WPARAM kOpenFormula = 0x800000;
constexpr WPARAM kOpenInEditor = 2;
constexpr WPARAM kDragFormula = 0x1002;
// Display text only. The ranges themselves come from AddDefaultRanges, so both must name the same
// markets for the run text to be true.
constexpr const char* kDefaultRanges = "上海Ａ股,深圳Ａ股";

std::vector<std::unique_ptr<HandedScreeningRun>>& HandedRuns()
{
    static std::vector<std::unique_ptr<HandedScreeningRun>> runs;
    return runs;
}

// Hands the run to the host. The host takes a new run only once the one
// before has stopped, so an accepted run frees every earlier one; a
// refused run was never read and goes at once.
bool HandOver(HWND host, std::unique_ptr<HandedScreeningRun> run)
{
    // Taken before the move, which leaves run empty; the address is needed for the request and to
    // find the entry again.
    HandedScreeningRun* sent = run.get();
    auto& runs = HandedRuns();
    runs.push_back(std::move(run));
    const bool started = SendCompileData(host, COMPILE_DATA_SCREEN_INDICATOR, reinterpret_cast<LPARAM>(&sent->request)) == 1;
    // With A held and B just sent, acceptance leaves only B, refusal leaves only A.
    std::erase_if(runs, [&](const auto& kept) { return started ? kept.get() != sent : kept.get() == sent; });
    return started;
}

}  // namespace

size_t HandedScreeningRunCount() { return HandedRuns().size(); }

BEGIN_MESSAGE_MAP(CDlgIndicatorSelStock, CPymBaseDialog)
    ON_WM_DESTROY()
    ON_CBN_SELCHANGE(CConditionEditor::IDC_OPERATOR, OnOperatorChange)
    ON_BN_CLICKED(IDC_RANGES, OnRanges)
    ON_BN_CLICKED(IDC_INTO_BLOCK, OnIntoBlock)
    ON_BN_CLICKED(IDC_FIND, OnFind)
END_MESSAGE_MAP()

CDlgIndicatorSelStock::CDlgIndicatorSelStock(CWnd* parent, ExpressRequest*, HWND owner)
    : CPymBaseDialog(IDD, parent), m_owner(owner)
{
}

CDlgIndicatorSelStock::~CDlgIndicatorSelStock() = default;

BOOL CDlgIndicatorSelStock::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_editor.Attach(this, false);
    m_editor.HideAll();
    // The ranges the run text names; the host refuses a run without any.
    AddDefaultRanges(m_ranges);
    m_tabs.SubclassDlgItem(IDC_TABS, this);
    // Without a manager there is no source to copy from, so the tree gets neither images nor
    // formulas here.
    if (CDlgFormulaMan* manager = GetFormulaManDlg(); CFormulaTreeCtrl* tree = m_tabs.GetTree()) {
        if (manager) {
            if (CImageList* images = manager->GetTreeImages())
                tree->SetImageList(images, TVSIL_NORMAL);
            tree->SetOwnerWindow(manager);
            tree->CopyFrom(manager->FindTabTree(1), kCopyClearFirst, 0);
        }
        if (HTREEITEM root = tree->GetRootItem())
            tree->Expand(root, TVE_EXPAND);
    }
    // The list is a child window laid over a placeholder control, hence the change from screen to
    // client coordinates.
    if (m_unionList.Create(this)) {
        if (CWnd* place = GetDlgItem(IDC_LIST_PLACE)) {
            CRect rect;
            place->GetWindowRect(&rect);
            ScreenToClient(&rect);
            m_unionList.MoveWindow(&rect);
        }
        m_unionList.ShowWindow(SW_SHOW);
        // Nothing can be added before a formula is chosen; SetupFormula enables the button.
        if (CWnd* add = m_unionList.GetDlgItem(CDlgUnionList::IDC_ADD))
            add->EnableWindow(FALSE);
    }
    SetDlgItemText(IDC_RUN_TEXT, (CString("不使用历史时段选股!\r\n") + kDefaultRanges).GetString());
    return TRUE;
}

void CDlgIndicatorSelStock::SetupFormula(CExpression* formula)
{
    if (!formula)
        return;
    m_editor.SetupFormula(m_condition, formula);
    // The low byte holds the kind tested here. An unset type, INT_MIN, has low byte 0 and does not
    // match.
    if ((m_condition.type & 0xFF) == 1) {
        // The values start at "0" before they are offered the other lines.
        for (int id : {CConditionEditor::IDC_VALUE1, CConditionEditor::IDC_VALUE2})
            SetDlgItemText(id, "0");
        m_editor.OnOperatorChange();
    }
    // The handle is tested because creating the list may have failed in OnInitDialog.
    if (CWnd* add = m_unionList.m_hWnd ? m_unionList.GetDlgItem(CDlgUnionList::IDC_ADD) : nullptr)
        add->EnableWindow(TRUE);
}

void CDlgIndicatorSelStock::OnOperatorChange() { m_editor.OnOperatorChange(); }

// The editor's condition; there is no period list, so the period stays.
void CDlgIndicatorSelStock::CaptureInto(ConditionItem& condition) const
{
    // Copying first keeps the fields that the editor does not write; m_condition itself stays
    // unchanged.
    condition = m_condition;
    m_editor.Capture(condition);
}

void CDlgIndicatorSelStock::ShowRunText()
{
    CString text;
    if (m_request.flags & kScreenHistory) {
        // The date is packed as year, month, day: 20240315 gives 2024, 3 and 15, shown as
        // 2024-3-15. A day count of 0 is shown as all trading days.
        const int32_t end = m_request.date;
        if (m_request.days != 0)
            text.Format("使用历史时段选股!\r\n选股时段为：%d 个交易日 至 %d-%d-%d 止", m_request.days, end / 10000,
                        end / 100 % 100, end % 100);
        else
            text.Format("使用历史时段选股!\r\n选股时段为：所有 交易日 至 %d-%d-%d 止", end / 10000, end / 100 % 100,
                        end % 100);
    } else {
        text = "不使用历史时段选股!";
    }
    text += "\r\n";
    text += m_ranges.Empty() ? CString(kDefaultRanges) : m_ranges.Names();
    SetDlgItemText(IDC_RUN_TEXT, text.GetString());
}

void CDlgIndicatorSelStock::OnRanges()
{
    CDlgSelStockSetting settings(this, &m_ranges, &m_request);
    settings.DoModal();
    // Rebuilt whichever way the settings dialog was closed.
    ShowRunText();
}

void CDlgIndicatorSelStock::OnIntoBlock()
{
    // No run starts here; it starts when SCREEN_NOTIFY_RUN_INTO_BLOCK brings a block name to
    // WindowProc.
    SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_SCREEN_TO_BLOCK, reinterpret_cast<LPARAM>(this));
}

void CDlgIndicatorSelStock::OnFind() { new CDlgFormulaFind(1, this, this); }

// The base handler is not called, so the dialog stays open when Run finds no condition.
void CDlgIndicatorSelStock::OnOK() { Run(); }

void CDlgIndicatorSelStock::Run()
{
    auto run = std::make_unique<HandedScreeningRun>();
    run->request = m_request;
    ScreeningRequest& request = run->request;
    // These flags are worked out anew for each run; others, such as kScreenHistory from the
    // settings, are kept.
    request.flags &= static_cast<uint16_t>(~(kScreenTechSort | kScreenSingle | kScreenExactRights));
    request.flags |= kScreenUnions;
    request.condition = nullptr;
    request.unions = nullptr;
    run->unions.CopyFrom(m_unionList.Current());
    // A filled union list wins over the single condition in the editor. The pointers lead into the
    // heap object, so they stay valid when its unique_ptr is moved.
    if (HasConditions(run->unions)) {
        request.unions = &run->unions;
    } else if (m_condition.type == INT_MIN) {
        ::MessageBoxA(m_hWnd, "请输入选股条件再执行,谢谢！", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    } else {
        request.flags |= kScreenSingle;
        CaptureInto(run->condition);
        request.condition = &run->condition;
    }
    // The host gets the ranges as they are; an empty list is its to refuse.
    for (size_t i = 0; i < m_ranges.Size(); ++i)
        run->ranges.Add(m_ranges.At(i).name, m_ranges.At(i).code);
    // Fetched after the loop, so that it covers every range added.
    request.ranges = run->ranges.Pointers();
    run->target = m_target;
    // A null job means that no target block was named.
    request.job = m_target.IsEmpty() ? nullptr : &run->target;
    CompleteScreeningRequest(request);
    if (IsDlgButtonChecked(IDC_EXACT_RIGHTS) == BST_CHECKED)
        request.flags |= kScreenExactRights;
    m_request.flags = request.flags;
    HandOver(ScreeningHostWindow(m_owner), std::move(run));
    EndDialog(IDOK);
}

void CDlgIndicatorSelStock::OnDestroy()
{
    // Sent before the base class handles the destruction, while the window still exists.
    SendCompileData(ScreeningHostWindow(m_owner), COMPILE_DATA_SCREEN_CLOSING, 0);
    CPymBaseDialog::OnDestroy();
}

LRESULT CDlgIndicatorSelStock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const FormulaMessages& messages = GetFormulaMessages();
    // These message numbers are fetched at run time, so they cannot be case labels.
    if (message == messages.compileData) {
        if (wParam == SCREEN_NOTIFY_RUN_INTO_BLOCK) {
            if (const auto* name = reinterpret_cast<const CString*>(lParam)) {
                // Copied into the member, because Run reads the target from there.
                m_target = *name;
                Run();
            }
        }
        return 0;
    }
    if (message == messages.compileDragData) {
        if (wParam == kDragFormula && lParam) {
            auto* formula = reinterpret_cast<CExpression*>(lParam);
            if (CFormulaTreeCtrl* tree = m_tabs.GetTree())
                tree->SelectFormula(formula);
            SetupFormula(formula);
        }
        return 0;
    }
    if (message == WM_FORMULA_OPEN) {
        switch (wParam) {
        case kOpenFormula: SetupFormula(reinterpret_cast<CExpression*>(lParam)); return 0;
        case CDlgUnionList::kAskCondition:
            if (m_condition.type != INT_MIN) {
                ConditionItem condition;
                CaptureInto(condition);
                m_unionList.AddCondition(condition);
            }
            return 0;
        case kOpenInEditor: {
            auto* formula = reinterpret_cast<CExpression*>(lParam);
            // Goes on only if the manager returns an editor dialog for the formula. The condition
            // is then rebuilt from the tree's selected item, not from lParam; SetupFormula ignores
            // a null formula.
            CDlgFormulaMan* manager = GetFormulaManDlg();
            CFormulaTreeCtrl* tree = m_tabs.GetTree();
            if (formula && manager && manager->GetEditorDlg(formula) && tree)
                if (HTREEITEM item = tree->GetSelectedItem())
                    SetupFormula(tree->GetItemFormula(item));
            return 0;
        }
        default: return 0;
        }
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}
