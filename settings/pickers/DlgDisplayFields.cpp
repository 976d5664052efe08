/*
 * Runs a two-list column chooser whose job is picked by the dialog template id. Both lists keep
 * the caption as row text and the column id as item data; FillFieldList loads them from a saved
 * field group, the column catalogue or the ranking section of the program profile. The chosen list
 * is filled before the available one, whose "*" marks are looked up in it. OnOK hands the result
 * to the saver for the job. Ranking names and the two axis arrays live outside the lists, so
 * OnChosenChange and OnAxisChange copy pending edits there before they load the next row or axis.
 */
#include "settings/pickers/DlgDisplayFields.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FormulaLibrary.h"
#include "grid/columns/ColumnCatalogue.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/base/Profile.h"
#include "platform/controls/WinDialogs.h"
#include "settings/ColorScheme.h"
#include "settings/pickers/DlgColumnFormat.h"
#include "controls/DlgPublicInput.h"

namespace {

constexpr const char* kRankSection = "排名菜单项目";
constexpr const char* kUserSection = "自定义";
constexpr const char* kQuoteGroup = "股票行情字段";
constexpr const char* kSystemGroups[] = {"股票", "期货", "财务"};
constexpr int kSequence = 10073;
constexpr int kRadar = 10075;
constexpr int kCode = 10058;
constexpr int kName = 10047;
constexpr int kStarFieldLimit = 20;
// SaveRankingMenu drops these ids before command ids are handed out; the lists themselves still
// accept them.
constexpr int kNotRanked[] = {10047, 10058, 10073, 10074, 10075, 11080, 11081, 10152, 10153, 10125};
// FillFieldList hides these ids from the available list in the star field job, so they cannot be
// picked there.
constexpr int kNotOnStarField[] = {10047, 10058, 10068, 10073, 10074, 10075, 10125};
constexpr const char* kStarFieldGroups[] = {"股票行情字段", "股票扩展行情", "股本数据", "财务数据"};

// UpdateButtons reads this flag: with an own picker the new-field button does not depend on a
// loaded formula library.
bool g_ownPicker = false;  // a picker given by SetIndicatorPicker

// Holds the picker in a function-local static, so it is constructed on first use. An empty
// function means that OnNewField falls back to DefaultPick.
CDlgDisplayFields::IndicatorPicker& Picker()
{
    static CDlgDisplayFields::IndicatorPicker picker;
    return picker;
}

// The formula library's indicator picker; the chosen formula comes back in
// the request's data.
const CExpression* DefaultPick(CWnd* owner, ExpressRequest& request) { return PickFormulaThroughLibrary(owner, request); }

// Turns a row of the available list back into its caption: "代码*" gives "代码". Just one mark is cut,
// and text without a mark comes back unchanged.
CString WithoutMark(CString text)
{
    if (!text.IsEmpty() && text[text.GetLength() - 1] == '*')
        text = text.Left(text.GetLength() - 1);
    return text;
}

// An index out of range, LB_ERR included, gives an empty string, so a caller may pass a selection
// straight in.
CString ItemText(const CListBox& list, int index)
{
    CString text;
    if (index >= 0 && index < list.GetCount())
        list.GetText(index, text);
    return text;
}

CString IdKey(int id)
{
    CString key;
    key.Format("%d", id);
    return key;
}

// The range is half open: last points one past the final id, as std::end gives it.
bool Contains(const int* first, const int* last, int id) { return std::find(first, last, id) != last; }

// The record's name copied, cut to its 32 bytes with the terminator.
void CopyName(char (&to)[32], const CString& from)
{
    std::memset(to, 0, sizeof to);
    std::strncpy(to, from.GetString(), sizeof to - 1);
}

}  // namespace

// Shared by all instances of the dialog. FillFieldList adds the stored records, StoreFriendlyNames
// edits them, and SaveRankingMenu reads them and then clears the map.
std::map<int, RankMenuItem>& RankMenuItemMap()
{
    static std::map<int, RankMenuItem> map;
    return map;
}

// A double click in a list runs the same handler as the matching move button, and both axis
// buttons share OnAxisChange, which reads the checked state itself.
BEGIN_MESSAGE_MAP(CDlgDisplayFields, CPymBaseDialog)
    ON_BN_CLICKED(CDlgDisplayFields::kAdd, OnAdd)
    ON_BN_CLICKED(CDlgDisplayFields::kAddAll, OnAddAll)
    ON_BN_CLICKED(CDlgDisplayFields::kRemove, OnRemove)
    ON_BN_CLICKED(CDlgDisplayFields::kRemoveAll, OnRemoveAll)
    ON_BN_CLICKED(CDlgDisplayFields::kUp, OnUp)
    ON_BN_CLICKED(CDlgDisplayFields::kDown, OnDown)
    ON_BN_CLICKED(CDlgDisplayFields::kSaveGroup, OnSaveGroup)
    ON_BN_CLICKED(CDlgDisplayFields::kSaveGroupAs, OnSaveGroupAs)
    ON_BN_CLICKED(CDlgDisplayFields::kDeleteGroup, OnDeleteGroup)
    ON_BN_CLICKED(CDlgDisplayFields::kNewField, OnNewField)
    ON_BN_CLICKED(CDlgDisplayFields::kDeleteField, OnDeleteField)
    ON_BN_CLICKED(CDlgDisplayFields::kFieldProperties, OnFieldProperties)
    ON_BN_CLICKED(CDlgDisplayFields::kXAxis, OnAxisChange)
    ON_BN_CLICKED(CDlgDisplayFields::kYAxis, OnAxisChange)
    ON_CBN_SELCHANGE(CDlgDisplayFields::kGroupCombo, OnGroupChange)
    ON_CBN_SELCHANGE(CDlgDisplayFields::kFieldGroupCombo, OnFieldGroupChange)
    ON_LBN_SELCHANGE(CDlgDisplayFields::kAvailableList, OnAvailableChange)
    ON_LBN_SELCHANGE(CDlgDisplayFields::kChosenList, OnChosenChange)
    ON_LBN_DBLCLK(CDlgDisplayFields::kAvailableList, OnAdd)
    ON_LBN_DBLCLK(CDlgDisplayFields::kChosenList, OnRemove)
END_MESSAGE_MAP()

CDlgDisplayFields::CDlgDisplayFields(CWnd* parent, UINT templateId)
    : CPymBaseDialog(templateId, parent), m_nJob(templateId)
{
    CurrentJob() = templateId;
}

CDlgDisplayFields::~CDlgDisplayFields() = default;

UINT& CDlgDisplayFields::CurrentJob()
{
    static UINT job = 0;
    return job;
}

void CDlgDisplayFields::SetIndicatorPicker(IndicatorPicker picker)
{
    // The flag is taken before the move, because a moved-from std::function has an unspecified
    // state. Setting an empty picker brings the default one back.
    g_ownPicker = static_cast<bool>(picker);
    Picker() = std::move(picker);
}

// Walks the ids upward and takes the first one that passes both tests. A key with an empty value
// counts as absent from the profile, since the call then returns 0 characters, but the catalogue
// can still hold the id.
int CDlgDisplayFields::FreeUserColumnId()
{
    const CString profile = GetProgramProfilePath();
    for (int id = kUserColumnFirst; id <= kUserColumnLast; ++id) {
        char value[8] = {};
        const bool inProfile =
            ::GetPrivateProfileStringA(kUserSection, IdKey(id).GetString(), "", value, sizeof value, profile) > 0;
        if (!inProfile && !IsUserColumnDefined(id))
            return id;
    }
    return 0;
}

// Each column starts from its stored record, if there is one, and gets fresh command ids. From
// 27221, a column without names takes 27221, one with both names takes 27222 and 27223, and the
// next starts at 27224. The range holds 59 ids, so with both names on every column the walk ends
// after 30 columns.
std::vector<RankMenuItem> CDlgDisplayFields::AssignRankCommands(const std::vector<int>& columnIds,
                                                                const std::map<int, RankMenuItem>& names)
{
    std::vector<RankMenuItem> records;
    int command = kRankCommandFirst;
    for (int column : columnIds) {
        if (command >= kRankCommandEnd)
            break;
        RankMenuItem record{};
        if (auto it = names.find(column); it != names.end())
            record = it->second;
        record.id = column;
        // Command ids from an earlier save are wiped first, so a direction without a name ends
        // with command 0.
        record.commandA = 0;
        record.commandB = 0;
        const bool ascending = record.nameA[0] != '\0';
        const bool descending = record.nameB[0] != '\0';
        // A column without any friendly name still needs one visible entry, so its caption becomes
        // the first name.
        if (!ascending && !descending) {
            CopyName(record.nameA, GetColumnCaption(column));
            record.commandA = command;
        } else {
            // The first name takes its id before the second is tested. At 27279 the first name
            // gets that id, the counter reaches 27280, and the second name is cleared instead of
            // being stored without a command.
            if (ascending)
                record.commandA = command++;
            // The descending entry only while its id is still in range.
            if (descending && command < kRankCommandEnd)
                record.commandB = command;
            else if (descending)
                std::memset(record.nameB, 0, sizeof record.nameB);
        }
        ++command;
        records.push_back(record);
    }
    return records;
}

// Reads the selected list entry rather than the window text; without a window or a selection the
// result is empty.
CString CDlgDisplayFields::GroupText() const
{
    CString text;
    if (m_groupCombo.GetSafeHwnd() && m_groupCombo.GetCurSel() != CB_ERR)
        m_groupCombo.GetLBText(m_groupCombo.GetCurSel(), text);
    return text;
}

// Takes the combo's window text, which need not match a list entry if the combo can be typed in.
// The combo is attached in the fields job alone, so the other jobs get an empty string here.
CString CDlgDisplayFields::FieldGroupText() const
{
    CString text;
    if (m_fieldGroupCombo.GetSafeHwnd())
        m_fieldGroupCombo.GetWindowText(text);
    return text;
}

bool CDlgDisplayFields::IsSystemFieldGroup(const CString& name) const
{
    return std::any_of(std::begin(kSystemGroups), std::end(kSystemGroups),
                       [&](const char* system) { return name == system; });
}

// Returns the ids in list order, and that order is what gets saved.
std::vector<int> CDlgDisplayFields::ChosenIds() const
{
    std::vector<int> ids;
    for (int i = 0; i < m_chosen.GetCount(); ++i)
        ids.push_back(static_cast<int>(m_chosen.GetItemData(i)));
    return ids;
}

// Clears the list and fills it from one of three sources, then selects a row and returns the row
// count. An empty selection text picks row 0; a text that no row matches exactly leaves nothing
// selected. The name is used by the two group sources and ignored for the ranking menu.
int CDlgDisplayFields::FillFieldList(CListBox& list, Source source, const CString& name, const CString& selection)
{
    list.ResetContent();
    auto add = [&list](const CString& text, int id) {
        const int at = list.AddString(text.GetString());
        list.SetItemData(at, static_cast<DWORD_PTR>(id));
    };
    if (source == kFieldGroup) {
        std::vector<CStringArray> entries;
        ReadSchemeSection(name.GetString(), entries, SCHEME_KIND_COLUMNS);
        for (const CStringArray& fields : entries) {
            // The first field of an entry is the column id. An entry without fields or with
            // non-numeric text gives 0, and ids the catalogue does not know are skipped.
            const int id = fields.GetSize() > 0 ? std::atoi(fields[0].GetString()) : 0;
            if (IsCatalogueColumn(id))
                add(GetColumnCaption(id), id);
        }
    } else if (source == kCatalogueGroup) {
        if (const ColumnGroup* group = FindColumnGroup(name)) {
            const bool userGroup = name == kUserSection;
            for (uint16_t id : group->Order()) {
                const ColumnProperty* record = group->Find(id);
                // The user group can list ids that are not defined as user columns; those are left
                // out here, as are records without a caption.
                if (!record || record->Caption.IsEmpty() || (userGroup && !IsUserColumnDefined(id)))
                    continue;
                if (m_nJob == kStarFieldJob && Contains(std::begin(kNotOnStarField), std::end(kNotOnStarField), id))
                    continue;
                CString text = record->Caption;
                // The mark is decided by exact caption, not by id, so the chosen list must already
                // hold its rows. The window check covers a chosen list that is not attached yet.
                if (m_chosen.GetSafeHwnd() && m_chosen.FindStringExact(-1, text.GetString()) != LB_ERR)
                    text += "*";
                add(text, id);
            }
        }
    } else if (source == kRankingMenu) {
        const CString profile = GetProgramProfilePath();
        CStringArray keys;
        ReadIniSectionKeys(kRankSection, keys, profile);
        for (int i = 0; i < keys.GetSize(); ++i) {
            RankMenuItem item{};
            // A record is stored as raw bytes in hex, two digits per byte, so anything shorter
            // than the whole struct is skipped. Changing the size or layout of RankMenuItem
            // therefore affects what is already in the profile.
            if (ReadIniHex(kRankSection, keys[i].GetString(), &item, sizeof item, profile) <
                static_cast<int>(2 * sizeof item))
                continue;
            if (!IsCatalogueColumn(item.id))
                continue;
            add(GetColumnCaption(item.id), item.id);
            // emplace leaves an existing entry for the id as it is, so names already held in the
            // map win over those just read.
            RankMenuItemMap().emplace(item.id, item);
        }
    }
    const int count = list.GetCount();
    int selected = selection.IsEmpty() ? 0 : list.FindStringExact(-1, selection.GetString());
    if (selected == LB_ERR)
        selected = -1;
    if (count > 0)
        list.SetCurSel(selected);
    return count;
}

// Attaches the controls, fills the combos, then the chosen list and last the available list with
// its marks. The closing calls load the names or the axis for the job, and each returns at once in
// a job it does not serve.
BOOL CDlgDisplayFields::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_chosen.SubclassDlgItem(kChosenList, this);
    m_available.SubclassDlgItem(kAvailableList, this);
    m_groupCombo.SubclassDlgItem(kGroupCombo, this);
    // Only this job uses the field group combo. Elsewhere its window handle stays null, which the
    // later GetSafeHwnd tests rely on.
    if (m_nJob == kFieldsJob)
        m_fieldGroupCombo.SubclassDlgItem(kFieldGroupCombo, this);

    for (const CString& name : ColumnGroupNames()) {
        if (name == "明细表" || name == "内部使用")
            continue;
        if (m_nJob == kStarFieldJob && std::none_of(std::begin(kStarFieldGroups), std::end(kStarFieldGroups),
                                                    [&](const char* g) { return name == g; }))
            continue;
        m_groupCombo.AddString(name.GetString());
    }
    m_groupCombo.SelectString(-1, kQuoteGroup);

    if (m_nJob == kFieldsJob) {
        CStringArray names;
        ReadIniSectionNames(&names, SCHEME_KIND_COLUMNS);
        for (int i = 0; i < names.GetSize(); ++i)
            m_fieldGroupCombo.AddString(names[i].GetString());
    }
    if (m_nJob == kRankingJob) {
        FillFieldList(m_chosen, kRankingMenu, CString(), CString());
    } else if (m_nJob == kFieldsJob && !m_strStartGroup.IsEmpty()) {
        // A start group that is not in the combo is ignored and the chosen list stays empty.
        const int at = m_fieldGroupCombo.FindStringExact(-1, m_strStartGroup.GetString());
        if (at != CB_ERR) {
            m_fieldGroupCombo.SetCurSel(at);
            FillFieldList(m_chosen, kFieldGroup, m_strStartGroup, CString());
        }
    }
    FillFieldList(m_available, kCatalogueGroup, kQuoteGroup, CString());
    // One axis has to be checked before OnAxisChange runs below, since it reads the buttons to
    // decide which ids to show.
    if (m_nJob == kStarFieldJob)
        CheckDlgButton(kXAxis, BST_CHECKED);
    OnChosenChange();
    OnAxisChange();
    UpdateButtons();
    return TRUE;
}

// Recomputes the enabled state from the current texts and selections. Handlers that change either
// call it last, because nothing else refreshes the buttons.
void CDlgDisplayFields::UpdateButtons()
{
    const CString group = GroupText();
    const bool userGroup = group == kUserSection && m_groupCombo.GetCurSel() > 0;
    auto enable = [this](int id, bool on) {
        // A control that the current template lacks is skipped.
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(on);
    };
    enable(kNewField, userGroup && (g_ownPicker || CFormulaLibrary::IfLoaded() != nullptr));
    enable(kDeleteField, group == kUserSection && m_available.GetCurSel() != LB_ERR);
    enable(kFieldProperties, m_available.GetCurSel() != LB_ERR);
    const CString fieldGroup = FieldGroupText();
    // Saving under the current name and deleting need a name that is already in the combo; a new
    // name goes through OnSaveGroupAs. System groups can be saved but not deleted.
    const bool named = m_fieldGroupCombo.GetSafeHwnd() && !fieldGroup.IsEmpty() &&
                       m_fieldGroupCombo.FindStringExact(-1, fieldGroup.GetString()) != CB_ERR;
    enable(kDeleteGroup, named && !IsSystemFieldGroup(fieldGroup));
    enable(kSaveGroup, named);
}

// Moves the selected row one way or the other. Adding keeps the available row and marks it, while
// removing deletes the chosen row and clears the mark. False means that nothing was moved, and
// OnAddAll stops on it.
bool CDlgDisplayFields::MoveFieldItem(bool add)
{
    if (add) {
        const int at = m_available.GetCurSel();
        if (at == LB_ERR)
            return false;
        // The limit equals the size of the axis arrays, so StoreAxis has a slot for each chosen
        // row.
        if (m_nJob == kStarFieldJob && m_chosen.GetCount() >= kStarFieldLimit) {
            MessageBox("已超过可设置选项的最大数目，建议您删除一些不常用的选项", "提示", MB_OK | MB_ICONWARNING);
            return false;
        }
        const CString text = WithoutMark(ItemText(m_available, at));
        const DWORD_PTR id = m_available.GetItemData(at);
        // A list box has no call to change a row's text, so the row is deleted and inserted at the
        // same index. That loses the item data, which is why the id is read first and set again.
        m_available.DeleteString(static_cast<UINT>(at));
        m_available.InsertString(at, (text + "*").GetString());
        m_available.SetItemData(at, id);
        // Selection steps to the next row, so repeated adds walk down the list; on the last row it
        // stays put.
        m_available.SetCurSel(at + 1 < m_available.GetCount() ? at + 1 : at);
        // A chosen item the text begins is taken instead of a copy.
        int chosen = m_chosen.FindString(-1, text.GetString());
        if (chosen == LB_ERR) {
            chosen = m_chosen.AddString(text.GetString());
            m_chosen.SetItemData(chosen, id);
        }
        m_chosen.SetCurSel(chosen);
        // Setting the selection in code sends no LBN_SELCHANGE, so the handler is called directly
        // to store the old names and show the new ones.
        OnChosenChange();
        return true;
    }
    const int at = m_chosen.GetCurSel();
    if (at == LB_ERR)
        return false;
    const CString text = ItemText(m_chosen, at);
    m_chosen.DeleteString(static_cast<UINT>(at));
    // Selects the row that moved up into the gap, or the new last row if the last one was removed.
    // With rows 0 to 4, removing row 4 selects row 3.
    if (m_chosen.GetCount() > 0)
        m_chosen.SetCurSel(at < m_chosen.GetCount() ? at : at - 1);
    m_nNamedIndex = m_chosen.GetCurSel();
    // The search is by prefix because the available row carries the mark: "代码" has to find "代码*".
    // If another catalogue group is showing there may be no such row, and then there is no mark to
    // clear.
    const int available = m_available.FindString(-1, text.GetString());
    if (available != LB_ERR) {
        const DWORD_PTR id = m_available.GetItemData(available);
        m_available.DeleteString(static_cast<UINT>(available));
        m_available.InsertString(available, text.GetString());
        m_available.SetItemData(available, id);
        m_available.SetCurSel(available);
    }
    return true;
}

void CDlgDisplayFields::OnAdd()
{
    MoveFieldItem(true);
    UpdateButtons();
}

void CDlgDisplayFields::OnRemove()
{
    MoveFieldItem(false);
    UpdateButtons();
}

// Selects each row in turn, since MoveFieldItem works on the selection. Rows are replaced in
// place, so the count and indexes hold during the loop. It ends early when the star field limit
// refuses a row, which also keeps that message from repeating.
void CDlgDisplayFields::OnAddAll()
{
    const int previous = m_available.GetCurSel();
    for (int i = 0; i < m_available.GetCount(); ++i) {
        m_available.SetCurSel(i);
        if (!MoveFieldItem(true))
            break;
    }
    m_available.SetCurSel(previous);
    UpdateButtons();
}

void CDlgDisplayFields::OnRemoveAll()
{
    m_chosen.ResetContent();
    m_nNamedIndex = -1;
    // Filled again after the chosen list was emptied, so the rows come back without marks.
    FillFieldList(m_available, kCatalogueGroup, GroupText(), CString());
    const CString fieldGroup = FieldGroupText();
    // In the fields job an existing group that is not a system group is saved as empty right here,
    // without waiting for OK.
    if (m_nJob == kFieldsJob && !fieldGroup.IsEmpty() &&
        m_fieldGroupCombo.FindStringExact(-1, fieldGroup.GetString()) != CB_ERR && !IsSystemFieldGroup(fieldGroup))
        SaveColumnGroup(fieldGroup.GetString(), {});
    UpdateButtons();
}

// Moves the row by deleting and inserting it with its id. The first row and a missing selection
// are left alone.
void CDlgDisplayFields::OnUp()
{
    const int at = m_chosen.GetCurSel();
    if (at <= 0)
        return;
    const CString text = ItemText(m_chosen, at);
    const DWORD_PTR id = m_chosen.GetItemData(at);
    m_chosen.DeleteString(static_cast<UINT>(at));
    m_chosen.InsertString(at - 1, text.GetString());
    m_chosen.SetItemData(at - 1, id);
    m_chosen.SetCurSel(at - 1);
    // The named index follows the row, so the names in the edit fields still go to the same
    // column.
    m_nNamedIndex = at - 1;
}

void CDlgDisplayFields::OnDown()
{
    const int at = m_chosen.GetCurSel();
    // Nothing is selected, or the row is already last.
    if (at == LB_ERR || at + 1 >= m_chosen.GetCount())
        return;
    const CString text = ItemText(m_chosen, at);
    const DWORD_PTR id = m_chosen.GetItemData(at);
    m_chosen.DeleteString(static_cast<UINT>(at));
    m_chosen.InsertString(at + 1, text.GetString());
    m_chosen.SetItemData(at + 1, id);
    m_chosen.SetCurSel(at + 1);
    m_nNamedIndex = at + 1;
}

void CDlgDisplayFields::OnGroupChange()
{
    FillFieldList(m_available, kCatalogueGroup, GroupText(), CString());
    UpdateButtons();
}

// Loads the newly selected group, then rebuilds the available list so that its marks match the new
// chosen rows.
void CDlgDisplayFields::OnFieldGroupChange()
{
    CString name;
    // Taken from the list entry, because during CBN_SELCHANGE the combo's edit text can still be
    // the previous one.
    if (m_fieldGroupCombo.GetCurSel() != CB_ERR)
        m_fieldGroupCombo.GetLBText(m_fieldGroupCombo.GetCurSel(), name);
    FillFieldList(m_chosen, kFieldGroup, name, CString());
    FillFieldList(m_available, kCatalogueGroup, GroupText(), CString());
    UpdateButtons();
}

void CDlgDisplayFields::OnAvailableChange() { UpdateButtons(); }

// Copies the two name fields into the record of the row at m_nNamedIndex. That index, not the
// current selection, tells whose names are on screen, since a selection change is reported after
// it has happened.
void CDlgDisplayFields::StoreFriendlyNames()
{
    if (m_nJob != kRankingJob || m_nNamedIndex < 0 || m_nNamedIndex >= m_chosen.GetCount())
        return;
    const int id = static_cast<int>(m_chosen.GetItemData(m_nNamedIndex));
    // operator[] creates an empty record for a column that has none yet.
    RankMenuItem& record = RankMenuItemMap()[id];
    record.id = id;
    CString ascending;
    CString descending;
    GetDlgItemText(kAscendingName, ascending);
    GetDlgItemText(kDescendingName, descending);
    CopyName(record.nameA, ascending);
    CopyName(record.nameB, descending);
}

void CDlgDisplayFields::OnChosenChange()
{
    if (m_nJob != kRankingJob)
        return;
    // Must run before the fields are cleared and the index moves on; otherwise names just typed
    // would be lost.
    StoreFriendlyNames();
    SetDlgItemText(kAscendingName, "");
    SetDlgItemText(kDescendingName, "");
    m_nNamedIndex = m_chosen.GetCurSel();
    if (m_nNamedIndex < 0)
        return;
    const int id = static_cast<int>(m_chosen.GetItemData(m_nNamedIndex));
    if (auto it = RankMenuItemMap().find(id); it != RankMenuItemMap().end()) {
        // The names come from raw profile bytes and may fill all 32 without a terminator, so the
        // length is bounded.
        SetDlgItemText(kAscendingName, CString(it->second.nameA, static_cast<int>(strnlen(it->second.nameA, 32))));
        SetDlgItemText(kDescendingName, CString(it->second.nameB, static_cast<int>(strnlen(it->second.nameB, 32))));
    }
}

// Saves the chosen rows into the array of the axis on screen. Unused slots become 0, which the
// loader skips and SaveStarField turns into deleted keys. Before the first load the axis is -1 and
// nothing is stored.
void CDlgDisplayFields::StoreAxis()
{
    if (m_nAxis < 0)
        return;
    int* ids = m_nAxis == 0 ? m_xIds : m_yIds;
    std::fill(ids, ids + kStarFieldLimit, 0);
    const std::vector<int> chosen = ChosenIds();
    for (size_t i = 0; i < chosen.size() && i < static_cast<size_t>(kStarFieldLimit); ++i)
        ids[i] = chosen[i];
}

void CDlgDisplayFields::OnAxisChange()
{
    if (m_nJob != kStarFieldJob)
        return;
    const CString profile = GetProgramProfilePath();
    // The first call reads both axes from the profile, X under keys 29400 to 29419 and Y under
    // 29421 to 29440. Later calls keep the edits in the arrays instead.
    if (m_nAxis == -1) {
        for (int i = 0; i < kStarFieldLimit; ++i) {
            m_xIds[i] = static_cast<int>(::GetPrivateProfileIntA("星空图X", IdKey(29400 + i).GetString(), 0, profile));
            m_yIds[i] = static_cast<int>(::GetPrivateProfileIntA("星空图Y", IdKey(29421 + i).GetString(), 0, profile));
        }
    } else {
        // Runs while m_nAxis still names the old axis, so the rows on screen go into the right
        // array.
        StoreAxis();
    }
    m_nAxis = IsDlgButtonChecked(kYAxis) == BST_CHECKED ? 1 : 0;
    const int* ids = m_nAxis == 0 ? m_xIds : m_yIds;
    m_chosen.ResetContent();
    for (int i = 0; i < kStarFieldLimit; ++i)
        if (ids[i] != 0 && IsCatalogueColumn(ids[i])) {
            const int at = m_chosen.AddString(GetColumnCaption(ids[i]).GetString());
            m_chosen.SetItemData(at, static_cast<DWORD_PTR>(ids[i]));
        }
    FillFieldList(m_available, kCatalogueGroup, GroupText(), CString());
}

// Puts the fixed columns at the front of the chosen list. Ids 20, 10047, 10073, 30, 10058 become
// 10073, 10058, 10047, 20, 30. An empty list is accepted as it is; false means that neither 代码 nor
// 名称 could be supplied, and the list is then unchanged.
bool CDlgDisplayFields::NormalizeFixedColumns()
{
    if (m_chosen.GetCount() == 0)
        return true;
    std::vector<int> rest = ChosenIds();
    std::vector<int> front;
    // The last 序 or 雷 first, then 代码 and 名称 in that order.
    if (auto last = std::find_if(rest.rbegin(), rest.rend(), [](int id) { return id == kSequence || id == kRadar; });
        last != rest.rend()) {
        front.push_back(*last);
        // A reverse iterator's base() points one past its element, so stepping once more first
        // gives the forward iterator to the found id itself.
        rest.erase(std::next(last).base());
    }
    bool identity = false;
    for (int id : {kCode, kName})
        if (auto it = std::find(rest.begin(), rest.end(), id); it != rest.end()) {
            front.push_back(id);
            rest.erase(it);
            identity = true;
        }
    // One of the two is enough. Only when both are absent are they added, as far as the quote
    // group has them.
    if (!identity) {
        const ColumnGroup* quotes = FindColumnGroup(kQuoteGroup);
        for (int id : {kCode, kName})
            if (quotes && quotes->Find(static_cast<uint16_t>(id))) {
                front.push_back(id);
                identity = true;
            }
        if (!identity)
            return false;
    }
    front.insert(front.end(), rest.begin(), rest.end());
    m_chosen.ResetContent();
    for (int id : front) {
        const int at = m_chosen.AddString(GetColumnCaption(id).GetString());
        m_chosen.SetItemData(at, static_cast<DWORD_PTR>(id));
    }
    return true;
}

// Quietly saves nothing for an empty name or for a system group without columns; OnOK reports the
// latter case itself beforehand.
void CDlgDisplayFields::SaveFieldGroup(const CString& name)
{
    if (name.IsEmpty() || (IsSystemFieldGroup(name) && m_chosen.GetCount() == 0))
        return;
    SaveColumnGroup(name.GetString(), ChosenIds());
}

void CDlgDisplayFields::OnSaveGroup() { SaveFieldGroup(FieldGroupText()); }

void CDlgDisplayFields::OnSaveGroupAs()
{
    if (!NormalizeFixedColumns())
        return;
    CString name;
    InputTextDialog(&name, "字段分组另存为...", "输入字段分组名称:", "", nullptr, 0);
    if (name.IsEmpty())
        return;
    int at = CB_ERR;
    // The name is compared without case, as profile section names are, so "abc" reuses an existing
    // "ABC" instead of adding a second entry for the same section.
    for (int i = 0; i < m_fieldGroupCombo.GetCount() && at == CB_ERR; ++i) {
        CString existing;
        m_fieldGroupCombo.GetLBText(i, existing);
        if (existing.CompareNoCase(name) == 0)
            at = i;
    }
    if (at == CB_ERR)
        at = m_fieldGroupCombo.AddString(name.GetString());
    m_fieldGroupCombo.SetCurSel(at);
    CString chosen;
    // Read back from the combo so that a reused entry is saved under its existing spelling.
    m_fieldGroupCombo.GetLBText(at, chosen);
    SaveColumnGroup(chosen.GetString(), ChosenIds());
    OnFieldGroupChange();
}

void CDlgDisplayFields::OnDeleteGroup()
{
    const int at = m_fieldGroupCombo.GetCurSel();
    if (at == CB_ERR)
        return;
    CString name;
    m_fieldGroupCombo.GetLBText(at, name);
    if (IsSystemFieldGroup(name))
        return;
    CString text;
    // The name is shown in the question, and any answer but yes leaves the group in place.
    text.Format("您确定删除命名为:\"%s\"的字段分组吗？", name.GetString());
    if (MessageBox(text.GetString(), "提示", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_fieldGroupCombo.DeleteString(static_cast<UINT>(at));
    // Selects the entry before the deleted one, or the first. SetCurSel sends no notification, so
    // OnFieldGroupChange is called below to reload the lists; the null key in the profile call
    // removes the whole section.
    m_fieldGroupCombo.SetCurSel(at > 0 ? at - 1 : 0);
    ::WritePrivateProfileStringA(name.GetString(), nullptr, nullptr, SchemeFilePath(SCHEME_KIND_COLUMNS).GetString());
    OnFieldGroupChange();
}

// Lets the user pick a formula and adds it as a user column named after it. The id is looked up
// after the pick, so a cancelled pick uses none up, and with no id free nothing is added.
void CDlgDisplayFields::OnNewField()
{
    CString title = "请选择技术指标";
    ExpressRequest request(2049);
    // The request holds a pointer to the local title, which stays alive through the picker call.
    request.text = &title;
    const CExpression* formula = Picker() ? Picker()(this, request) : DefaultPick(this, request);
    if (!formula)
        return;
    const int id = FreeUserColumnId();
    if (id == 0)
        return;
    AddUserColumn(id, formula->GetName());
    FillFieldList(m_available, kCatalogueGroup, kUserSection, GetColumnCaption(id));
    UpdateButtons();
}

void CDlgDisplayFields::OnDeleteField()
{
    const int at = m_available.GetCurSel();
    // Only rows of the user group may be deleted, so the group is tested here as well as in
    // UpdateButtons.
    if (at == LB_ERR || GroupText() != kUserSection)
        return;
    if (MessageBox(" 您确定要删除该列吗？ ", "提示", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteUserColumn(static_cast<int>(m_available.GetItemData(at)));
    m_available.DeleteString(static_cast<UINT>(at));
    UpdateButtons();
}

void CDlgDisplayFields::OnFieldProperties()
{
    const int at = m_available.GetCurSel();
    if (at == LB_ERR)
        return;
    CDlgColumnFormat format(this);
    format.m_strInitialGroup = GroupText();
    // The mark belongs to the list display, so the format dialog gets the plain caption.
    format.m_strInitialCaption = WithoutMark(ItemText(m_available, at));
    if (format.DoModal() != IDOK)
        return;
    CString group;
    if (m_fieldGroupCombo.GetSafeHwnd() && m_fieldGroupCombo.GetCurSel() != CB_ERR)
        m_fieldGroupCombo.GetLBText(m_fieldGroupCombo.GetCurSel(), group);
    // The chosen rows are reloaded first, so that the marks are worked out against current
    // captions.
    if (!group.IsEmpty())
        FillFieldList(m_chosen, kFieldGroup, group, CString());
    FillFieldList(m_available, kCatalogueGroup, GroupText(), format.m_strInitialCaption);
}

// Replaces the whole ranking section. It is deleted first so that columns no longer chosen leave
// no keys behind, then one hex record per column is written under its id.
void CDlgDisplayFields::SaveRankingMenu()
{
    const CString profile = GetProgramProfilePath();
    ::WritePrivateProfileStringA(kRankSection, nullptr, nullptr, profile);
    // Names still in the edit fields have not been stored by a selection change, so they are
    // fetched before the records are built.
    StoreFriendlyNames();
    std::vector<int> ids;
    for (int id : ChosenIds())
        if (!Contains(std::begin(kNotRanked), std::end(kNotRanked), id))
            ids.push_back(id);
    // The limit of 59 matches the number of command ids from 27221 to 27279. AssignRankCommands
    // does the actual cutting.
    if (static_cast<int>(ids.size()) > kRankItemLimit) {
        CString text;
        text.Format("自定义排名项目超过最大数(%i项),超过的将自动删除", kRankItemLimit);
        MessageBox(text.GetString(), "提示", MB_OK | MB_ICONINFORMATION);
    }
    for (const RankMenuItem& record : AssignRankCommands(ids, RankMenuItemMap()))
        WriteIniHex(kRankSection, IdKey(record.id).GetString(), &record, sizeof record, profile);
    // Emptied so that the next opening takes its names from the profile again.
    RankMenuItemMap().clear();
}

// Stores the axis on screen first, then writes both arrays. A 0 slot passes a null value, which
// deletes the key, so a shortened list leaves no old columns behind.
void CDlgDisplayFields::SaveStarField()
{
    StoreAxis();
    const CString profile = GetProgramProfilePath();
    // The temporary strings made inside the calls live until each full statement ends, so their
    // pointers stay valid for the write.
    for (int i = 0; i < kStarFieldLimit; ++i) {
        const CString x = IdKey(29400 + i);
        const CString y = IdKey(29421 + i);
        ::WritePrivateProfileStringA("星空图X", x.GetString(), m_xIds[i] ? IdKey(m_xIds[i]).GetString() : nullptr,
                                     profile);
        ::WritePrivateProfileStringA("星空图Y", y.GetString(), m_yIds[i] ? IdKey(m_yIds[i]).GetString() : nullptr,
                                     profile);
    }
}

void CDlgDisplayFields::OnOK()
{
    if (m_nJob == kRankingJob) {
        SaveRankingMenu();
    } else if (m_nJob == kStarFieldJob) {
        SaveStarField();
    } else {
        const CString name = FieldGroupText();
        // Checked here so that the dialog stays open with a message, instead of SaveFieldGroup
        // skipping the save and the dialog closing.
        if (IsSystemFieldGroup(name) && m_chosen.GetCount() == 0) {
            MessageBox("系统字段分组不允许为空！", "错误", MB_OK | MB_ICONWARNING);
            return;
        }
        SaveFieldGroup(name);
    }
    CPymBaseDialog::OnOK();
}
