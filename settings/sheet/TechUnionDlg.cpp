/*
 * Edits named, ordered lists of indicators: the combo box picks the combination and the list box
 * shows its formulas. LoadCombination fills the list from the stored favourites, and
 * SaveCombination writes it back under the name in the combo box. The list box holds the order
 * that is saved, while m_rows just keeps the objects alive that its item data points to. Adding an
 * indicator saves at once; removing and moving change the list alone until Save, OK or another
 * saving command.
 */
#include "settings/sheet/TechUnionDlg.h"

#include <algorithm>

#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FormulaLibrary.h"
#include "frames/SharedWindows.h"
#include "info/FavoriteStore.h"
#include "platform/controls/TreeCtrl.h"
#include "platform/controls/WinDialogs.h"
#include "controls/DlgPublicInput.h"
#include "settings/sheet/SheetListRows.h"

namespace {

constexpr const char* kDefaultName = "缺省";
constexpr const char* kDefaultValue = "VOL;MACD";
constexpr const char* kNamePrompt = "指标组合名称：";
constexpr const char* kSaveAsTitle = "指标组合另存为...";
constexpr int32_t kPickIndicator = 0x801;
constexpr int kFavoritesFolder = 4;
constexpr int kCombinationImage = 5;

bool IsDefaultName(const CString& name) { return name.CompareNoCase(kDefaultName) == 0; }

// A formula named MACD with the description "trend" shows as "MACD-trend"; without a description
// the bare name is shown.
CString ItemText(const CExpression& formula)
{
    CString text;
    if (formula.GetDescription().IsEmpty())
        text = formula.GetName();
    else
        text.Format("%s-%s", formula.GetName().GetString(), formula.GetDescription().GetString());
    return text;
}

CString& PickerTitle()
{
    static CString title = "请选择显示指标...";
    return title;
}

// The formula library's condition picker; the chosen formula comes back in
// the request's data.
CExpression* LibraryPick(CWnd* owner, ExpressRequest& request) { return PickFormulaThroughLibrary(owner, request); }

// Searches one level, ignoring case; a null parent means the top level of the tree.
HTREEITEM FindChild(CTreeCtrl& tree, HTREEITEM parent, const CString& text)
{
    HTREEITEM item = parent ? tree.GetChildItem(parent) : tree.GetRootItem();
    for (; item; item = tree.GetNextSiblingItem(item))
        if (tree.GetItemText(item).CompareNoCase(text) == 0)
            return item;
    return nullptr;
}

}  // namespace

IMPLEMENT_DYNAMIC(CTechUnionDlg, CQKPropertyPageBase)

BEGIN_MESSAGE_MAP(CTechUnionDlg, CQKPropertyPageBase)
    ON_CBN_SELCHANGE(CTechUnionDlg::kCombo, LoadCombination)
    ON_LBN_SELCHANGE(CTechUnionDlg::kList, UpdateListButtons)
    ON_BN_CLICKED(CTechUnionDlg::kSave, SaveCombination)
    ON_BN_CLICKED(CTechUnionDlg::kDelete, DeleteCombination)
    ON_BN_CLICKED(CTechUnionDlg::kSaveAs, SaveCombinationAs)
    ON_BN_CLICKED(CTechUnionDlg::kAdd, AddIndicator)
    ON_BN_CLICKED(CTechUnionDlg::kRemove, OnRemove)
    ON_BN_CLICKED(CTechUnionDlg::kRemoveAll, OnRemoveAll)
    ON_BN_CLICKED(CTechUnionDlg::kUp, OnUp)
    ON_BN_CLICKED(CTechUnionDlg::kDown, OnDown)
END_MESSAGE_MAP()

CTechUnionDlg::CTechUnionDlg(CWnd* parent) : CQKPropertyPageBase(IDD, parent) {}

CTechUnionDlg::~CTechUnionDlg() = default;

void CTechUnionDlg::DoDataExchange(CDataExchange* pDX)
{
    // The controls are attached here, during the base OnInitDialog, so m_list and m_combo are
    // usable just after that call.
    CQKPropertyPageBase::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_list);
    DDX_Control(pDX, kCombo, m_combo);
}

void CTechUnionDlg::Enable(int id, bool on)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(on);
}

BOOL CTechUnionDlg::OnInitDialog()
{
    CQKPropertyPageBase::OnInitDialog();
    UpdateListButtons();
    CStringArray names;
    GetFavoriteNames(names);
    // The default combination is stored before the combo box is filled, so that a first run
    // already has an entry to select.
    const bool hasDefault =
        std::any_of(names.GetData(), names.GetData() + names.GetSize(), [](const CString& n) { return IsDefaultName(n); });
    if (!hasDefault)
        WriteFavorite(kDefaultName, kDefaultValue);
    FillFavoriteCombo(&m_combo);
    if (m_combo.GetCount() > 0)
        m_combo.SetCurSel(0);
    // Selecting an entry in code sends no CBN_SELCHANGE, so the load has to be called directly.
    LoadCombination();
    return TRUE;
}

CString CTechUnionDlg::ComboText() const
{
    return SelectedComboText(m_combo);
}

CStringArray CTechUnionDlg::ComboNames() const
{
    return ComboTexts(m_combo);
}

// A negative position appends. The list item keeps a raw pointer to the Row, which stays valid
// when m_rows grows because the vector moves the unique_ptr and not the Row itself.
int CTechUnionDlg::AddRow(CExpression* formula, int at)
{
    auto row = std::make_unique<Row>();
    row->formula = formula;
    const CString text = ItemText(*formula);
    const int index = at < 0 ? m_list.AddString(text) : m_list.InsertString(at, text);
    m_list.SetItemData(index, reinterpret_cast<DWORD_PTR>(row.get()));
    m_rows.push_back(std::move(row));
    return index;
}

// The list is emptied first, so that no item is left pointing to a freed Row.
void CTechUnionDlg::ClearRows()
{
    m_list.ResetContent();
    m_rows.clear();
}

void CTechUnionDlg::LoadCombination()
{
    ClearRows();
    const CString name = ComboText();
    m_bDefault = IsDefaultName(name);
    for (int id : {kSave, kDelete, kAdd})
        Enable(id, !m_bDefault);
    // These start disabled because an empty name returns before UpdateListButtons is reached.
    for (int id : {kUp, kDown, kRemove})
        Enable(id, false);
    if (name.IsEmpty())
        return;
    CPtrArray entries;
    LoadFavorites(name, &entries);
    for (int i = 0; i < entries.GetSize(); ++i) {
        // Spaces around a stored name are trimmed before the lookup; an empty piece or a name with
        // no formula gets no row.
        CString piece = static_cast<const NamedStringList*>(entries[i])->name;
        piece.Trim();
        if (CExpression* formula = piece.IsEmpty() ? nullptr : GetPublicData()->FindFormula(piece, 1))
            AddRow(formula);
    }
    FreeFavorites(&entries);
    UpdateListButtons();
}

void CTechUnionDlg::UpdateListButtons()
{
    // The default combination is shown but not edited, so its list buttons stay off whatever is
    // selected.
    if (m_bDefault) {
        for (int id : {kDown, kUp, kRemove, kRemoveAll})
            Enable(id, false);
        return;
    }
    const int at = m_list.GetSafeHwnd() ? m_list.GetCurSel() : LB_ERR;
    const int count = m_list.GetSafeHwnd() ? m_list.GetCount() : 0;
    // With three rows, row 0 can move down only, row 1 both ways and row 2 up only; without a
    // selection the position is negative and all three tests fail.
    Enable(kDown, at >= 0 && at < count - 1);
    Enable(kUp, at > 0);
    Enable(kRemove, at >= 0);
    Enable(kRemoveAll, count > 0);
}

void CTechUnionDlg::AddIndicator()
{
    // Without a combination the indicator would have nowhere to go, so a name is asked for first.
    // It is selected in the combo box before the save, which therefore finds it and does not ask
    // again.
    if (ComboText().IsEmpty()) {
        const CString answer = InputTextDialog(nullptr, "请输入指标组名称...", kNamePrompt, "", nullptr, 0);
        if (IsDefaultName(answer)) {
            MessageBox("不能使用:" + answer + " 作为指标组合名！", "提示", MB_OK);
            return;
        }
        if (answer.IsEmpty())
            return;
        m_combo.SetCurSel(m_combo.AddString(answer));
        SaveCombination();
    }
    ExpressRequest request(kPickIndicator);
    request.text = &PickerTitle();
    CExpression* formula = LibraryPick(this, request);
    int added = -1;
    if (formula) {
        // The new indicator goes in front of the selected row, or to the end when none is
        // selected.
        const int at = m_list.GetCurSel();
        added = AddRow(formula, at >= 0 ? at : -1);
    }
    SaveCombination();
    if (added >= 0)
        m_list.SetCurSel(added);
    UpdateListButtons();
}

// The Row object stays in m_rows until the next ClearRows, which does no harm because saving walks
// the list box. The selection moves to the row above: removing row 2 selects row 1, and removing
// row 0 selects the new row 0.
void CTechUnionDlg::OnRemove()
{
    const int at = m_list.GetCurSel();
    if (at < 0)
        return;
    m_list.DeleteString(static_cast<UINT>(at));
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(at > 0 ? at - 1 : 0);
    UpdateListButtons();
}

void CTechUnionDlg::OnRemoveAll()
{
    ClearRows();
    UpdateListButtons();
}

// m_rows is not reordered, since its order has no meaning; the buttons are refreshed only if the
// row really moved.
void CTechUnionDlg::Swap(int step)
{
    if (MoveSelectedRow(m_list, step))
        UpdateListButtons();
}

void CTechUnionDlg::OnUp() { Swap(-1); }

void CTechUnionDlg::OnDown() { Swap(1); }

// Saves the rows shown under the combo box's name, asking for one if it is empty; a cancelled
// prompt saves nothing.
void CTechUnionDlg::SaveCombination()
{
    CString name = ComboText();
    if (name.IsEmpty()) {
        CStringArray names = ComboNames();
        name = InputTextDialog(nullptr, kSaveAsTitle, kNamePrompt, "", &names, 0);
        if (name.IsEmpty())
            return;
        m_combo.SetCurSel(m_combo.AddString(name));
    }
    // The default combination is never written over from here.
    if (IsDefaultName(name))
        return;
    // The rows' indicators, each without parameters.
    CPtrArray entries;
    const CPtrArray noParameters;
    // Walking the list box instead of m_rows gives the order on screen and leaves out removed
    // rows.
    for (int i = 0; i < m_list.GetCount(); ++i)
        if (const auto* row = reinterpret_cast<const Row*>(m_list.GetItemData(i)); row && row->formula)
            entries.Add(std::make_unique<NamedStringList>(row->formula, noParameters).release());
    // The array holds raw pointers released from their unique_ptr, so the records go to
    // FreeFavorites once they have been written.
    SaveFavorites(name, entries);
    FreeFavorites(&entries);
    m_nModified = 1;
    AddToFavoritesTree(name);
}

// Keeps the favourites tree in step after a save. Without a live tree window nothing is done; a
// missing folder is created, and a name already in it is not added twice.
void CTechUnionDlg::AddToFavoritesTree(const CString& name)
{
    auto* tree = dynamic_cast<CTreeCtrl*>(GetMainWndData(kFavoritesFolder));
    if (!tree || !::IsWindow(tree->m_hWnd))
        return;
    const CString folder = FavoriteSection();
    HTREEITEM root = FindChild(*tree, nullptr, folder);
    if (!root)
        root = tree->InsertItem(folder);
    if (root && !FindChild(*tree, root, name))
        tree->InsertItem(name, kCombinationImage, kCombinationImage, root);
}

void CTechUnionDlg::SaveCombinationAs()
{
    CStringArray names = ComboNames();
    CString answer = InputTextDialog(nullptr, kSaveAsTitle, kNamePrompt, "", &names, 0);
    // The default name is refused until another is given or the user declines to retry; a
    // cancelled prompt yields an empty text, which ends the loop and then the command.
    while (IsDefaultName(answer)) {
        if (MessageBox("不能使用:" + answer + " 作为指标组合名!\n要重新输入吗？", "提示", MB_YESNO) != IDYES)
            return;
        answer = InputTextDialog(nullptr, kSaveAsTitle, kNamePrompt, "", &names, 0);
    }
    if (answer.IsEmpty())
        return;
    // The rows shown go under the new name.
    m_bDefault = false;
    // The order matters: the new name is selected, the rows on screen are saved under it, and only
    // then does LoadCombination clear and reread them. Loading first would lose the rows to be
    // copied.
    m_combo.SetCurSel(m_combo.AddString(answer));
    SaveCombination();
    LoadCombination();
    UpdateListButtons();
}

void CTechUnionDlg::DeleteCombination()
{
    const int at = m_combo.GetCurSel();
    const CString name = ComboText();
    if (at < 0 || name.IsEmpty())
        return;
    if (IsDefaultName(name)) {
        MessageBox("“缺省”组合图不能删除!", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    CString question;
    question.Format("你确定要删除命名为：“%s”的指标组合图？", name.GetString());
    if (MessageBox(question, "提示：", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    WriteFavorite(name, nullptr);
    m_combo.DeleteString(static_cast<UINT>(at));
    // The entry above takes over: deleting entry 3 selects 2. If none is left, the load below
    // finds an empty name and just clears the rows.
    if (m_combo.GetCount() > 0)
        m_combo.SetCurSel(at > 0 ? at - 1 : 0);
    LoadCombination();
}

void CTechUnionDlg::OnOK()
{
    // Checked here because SaveCombination would otherwise prompt for a name while the sheet
    // closes.
    if (!ComboText().IsEmpty())
        SaveCombination();
    CQKPropertyPageBase::OnOK();
}
