/*
 * Edits a combined condition in a modal dialog: a list of unions shown as a tree, plus a name and
 * a day window per union. The constructors fill m_list before any window exists; OnInitDialog then
 * attaches m_tree to that list, so the handlers change unions and conditions through the tree or
 * directly in the list. Selection drives the rest: the buttons and the day edits are refreshed
 * from whatever the tree has selected. The name reaches the list when OnOK accepts it, after which
 * the caller fetches the result through List or TakeList.
 */
#include "formgate/tools/DlgUnionCondition.h"

#include <cstdlib>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/tools/ConditionUnionText.h"
#include "formgate/tools/DlgSelCondition.h"
#include "platform/controls/MessageBox.h"

namespace {

constexpr const char* kCaption = "提示";
constexpr const char* kShowAdvanced = "高级设定&G>>";
constexpr const char* kHideAdvanced = "高级设定&G<<";
// The group box of the day windows: the fold lies just above it.
constexpr int kFoldMarginDlu = 4;

std::unique_ptr<ConditionUnion> NewUnion(uint8_t mode)
{
    auto entry = std::make_unique<ConditionUnion>();
    SetUnionMode(*entry, mode);
    return entry;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgUnionCondition, CPymBaseDialog)
    ON_BN_CLICKED(IDC_ALL, OnAll)
    ON_BN_CLICKED(IDC_ANY, OnAny)
    ON_BN_CLICKED(IDC_ADD, OnAdd)
    ON_BN_CLICKED(IDC_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_ADD_WINDOW, OnAddWindow)
    ON_BN_CLICKED(IDC_RESET_WINDOW, OnResetWindow)
    ON_BN_CLICKED(IDC_ADVANCED, OnAdvanced)
    ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnTreeSelChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_TREE, OnTreeDoubleClick)
END_MESSAGE_MAP()

CDlgUnionCondition::CDlgUnionCondition(CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_list(std::make_unique<ConditionUnionList>())
{
    // Starts with one union because OnAdd needs a selected union and returns without one.
    m_list->unions.push_back(NewUnion(kUnionAll));
}

CDlgUnionCondition::CDlgUnionCondition(CWnd* parent, const ConditionUnionList& list)
    : CPymBaseDialog(IDD, parent), m_list(std::make_unique<ConditionUnionList>())
{
    // Works on its own copy, so edits made before a cancel do not reach the caller's list.
    m_list->CopyFrom(list);
}

CDlgUnionCondition::~CDlgUnionCondition() = default;

BOOL CDlgUnionCondition::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_TREE));
    // The icons come from the formula manager's tree. Without a manager, or when it has no images,
    // the tree simply goes without icons.
    if (CDlgFormulaMan* manager = GetFormulaManDlg(); manager && tree)
        if (CImageList* images = manager->GetTreeImages())
            tree->SetImageList(images, TVSIL_NORMAL);
    m_tree.Attach(tree, m_list.get());
    SetDlgItemText(IDC_NAME, m_list->name.GetString());
    m_tree.Rebuild();
    // Must be taken before SetAdvanced(false) shrinks the window: SetAdvanced uses this rectangle
    // as the unfolded size, and taking it later would record the folded one.
    GetWindowRect(&m_fullRect);
    SetAdvanced(false);
    UpdateButtons();
    ShowWindowDays();
    // The user names the list first.
    if (CWnd* name = GetDlgItem(IDC_NAME)) {
        GotoDlgCtrl(name);
        // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move
        // the focus to the first control in the tab order.
        return FALSE;
    }
    return TRUE;
}

void CDlgUnionCondition::SetAdvanced(bool shown)
{
    m_advanced = shown;
    // The caption names what the next click does, so the unfolded state shows the "<<" text.
    SetDlgItemText(IDC_ADVANCED, shown ? kHideAdvanced : kShowAdvanced);
    int height = m_fullRect.Height();
    if (!shown) {
        // Up to the day windows' group, which starts below the tree.
        CRect fold(0, 0, 0, kFoldMarginDlu);
        // Turns dialog units into pixels, so the margin follows the dialog font. With a base unit
        // height of 16 pixels, 4 vertical units become 4 * 16 / 8 = 8 pixels.
        MapDialogRect(&fold);
        CRect tree;
        if (CWnd* item = GetDlgItem(IDC_TREE))
            item->GetWindowRect(&tree);
        height = tree.bottom + fold.bottom * 2 - m_fullRect.top;
    }
    // Changes the size alone: SWP_NOMOVE makes the call ignore the 0, 0 position, and the other
    // flags leave the stacking order and the activation as they are.
    SetWindowPos(nullptr, 0, 0, m_fullRect.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgUnionCondition::OnAdvanced() { SetAdvanced(!m_advanced); }

// Edit and Delete act on a condition, so they are disabled while a union itself or nothing is
// selected. Handlers that add or delete entries call this again, as the selection may differ
// afterwards.
void CDlgUnionCondition::UpdateButtons()
{
    const bool condition = m_tree.SelectedCondition() != nullptr;
    for (int id : {IDC_EDIT, IDC_DELETE})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(condition);
}

// Fills the day edits from the selected union. A value of 0 is shown as an empty edit, so a union
// whose two values are 0 shows two empty edits, while 5 and 10 appear as they are. With no union
// selected both edits are cleared, which keeps the numbers of an earlier selection from lingering.
void CDlgUnionCondition::ShowWindowDays()
{
    const ConditionUnion* entry = m_tree.SelectedUnion();
    const auto show = [this](int id, int32_t days) {
        CString text;
        if (days != 0)
            text.Format("%i", days);
        SetDlgItemText(id, text.GetString());
    };
    show(IDC_FROM_DAYS, entry ? entry->values[0] : 0);
    show(IDC_TO_DAYS, entry ? entry->values[1] : 0);
}

void CDlgUnionCondition::OnTreeSelChanged(NMHDR*, LRESULT* result)
{
    UpdateButtons();
    ShowWindowDays();
    *result = 0;
}

void CDlgUnionCondition::OnTreeDoubleClick(NMHDR*, LRESULT* result)
{
    // A double click on a union does not open the editor. The result of 0 leaves the tree its
    // default handling, which expands or collapses the node.
    if (m_tree.SelectedCondition())
        OnEdit();
    *result = 0;
}

void CDlgUnionCondition::OnAll() { m_tree.SetSelectedMode(kUnionAll); }

void CDlgUnionCondition::OnAny() { m_tree.SetSelectedMode(kUnionAny); }

void CDlgUnionCondition::OnAdd()
{
    // Checked before the picker opens, so that the user does not choose a condition that has no
    // union to join.
    if (!m_tree.SelectedUnion())
        return;
    CDlgSelCondition picker(this, nullptr);
    picker.SetMode(CDlgSelCondition::kEditCondition);
    // Hands the picker a blank condition to start from; the list is untouched until the picker
    // ends with IDOK.
    picker.SetCondition(ConditionItem());
    if (picker.DoModal() != IDOK)
        return;
    m_tree.AddToSelected(picker.GetCondition());
    UpdateButtons();
}

void CDlgUnionCondition::OnEdit()
{
    CDlgSelCondition::EditSelected(m_tree, this);
}

void CDlgUnionCondition::OnDelete()
{
    m_tree.DeleteSelectedCondition();
    UpdateButtons();
}

// Reads both edits and reports a problem to the user itself, so callers just return on false. The
// outputs may already be overwritten when it fails on the order of the numbers, and must be used
// only after true.
bool CDlgUnionCondition::ReadWindowDays(int32_t& from, int32_t& to)
{
    CString fromText, toText;
    GetDlgItemText(IDC_FROM_DAYS, fromText);
    GetDlgItemText(IDC_TO_DAYS, toText);
    fromText.Trim();
    toText.Trim();
    if (fromText.IsEmpty() || toText.IsEmpty()) {
        ::MessageBoxA(m_hWnd, "请输入天数.", kCaption, MB_OK | MB_ICONWARNING);
        return false;
    }
    from = std::atoi(fromText.GetString());
    to = std::atoi(toText.GetString());
    // Accepts 0 <= from <= to: 5 and 10 pass, and so do 5 and 5, while 10 and 5 or -1 and 3 are
    // refused.
    if (from < 0 || to < from) {
        ::MessageBoxA(m_hWnd, "请输入天数不合法.", kCaption, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// A new union with its own window. Its mode is "any" as the editor makes
// it; its text says so (the calculation reads the mode, not the text).
void CDlgUnionCondition::OnAddWindow()
{
    int32_t from = 0, to = 0;
    if (!ReadWindowDays(from, to))
        return;
    auto entry = NewUnion(kUnionAny);
    SetUnionWindow(*entry, from, to);
    m_list->unions.push_back(std::move(entry));
    // The new union is last, so its index is the size less one: with two unions before, it gets
    // index 2. The -1 means the place of the union itself and not of one of its conditions.
    m_tree.Rebuild({static_cast<int>(m_list->unions.size()) - 1, -1});
    UpdateButtons();
}

void CDlgUnionCondition::OnResetWindow()
{
    ConditionUnion* entry = m_tree.SelectedUnion();
    // An end day of 0 marks a union without a window. Such a base union keeps applying without
    // one, so the request is refused and the edits are cleared.
    if (!entry || entry->values[1] == 0) {
        ::MessageBoxA(m_hWnd, "基础条件不能设置.", kCaption, MB_OK | MB_ICONWARNING);
        SetDlgItemText(IDC_FROM_DAYS, "");
        SetDlgItemText(IDC_TO_DAYS, "");
        return;
    }
    int32_t from = 0, to = 0;
    if (!ReadWindowDays(from, to))
        return;
    // The place is read before the tree is rebuilt. Passing -1 for the condition names the union
    // itself, even if one of its conditions was selected.
    const UnionTree::Place place = m_tree.Selected();
    SetUnionWindow(*entry, from, to);
    m_tree.Rebuild({place.unionIndex, -1});
}

// Validates in two steps and closes through EndDialog only when both pass. An empty name returns
// the focus to its edit. A list without conditions can still end with IDOK once the user agrees to
// its deletion, so the caller must check for conditions before keeping it.
void CDlgUnionCondition::OnOK()
{
    CString name;
    GetDlgItemText(IDC_NAME, name);
    name.Trim();
    if (name.IsEmpty()) {
        ::MessageBoxA(m_hWnd, "名称不能为空！", kCaption, MB_OK | MB_ICONWARNING);
        if (CWnd* edit = GetDlgItem(IDC_NAME))
            GotoDlgCtrl(edit);
        return;
    }
    // MB_DEFBUTTON2 makes No the default, so pressing Enter does not confirm the deletion.
    if (!HasConditions(*m_list) &&
        ::MessageBoxA(m_hWnd, "组合条件为空，确认是否删除？", kCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
            IDYES)
        return;
    m_list->name = name;
    EndDialog(IDOK);
}
