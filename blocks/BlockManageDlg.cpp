/*
 * Manages stock blocks through three linked lists: a category fills the block list, and a block
 * fills the stock list from its file. The lists report to OnListMessage, which refills the
 * dependent list and then has the buttons recomputed. System categories come from block.def and
 * the user's category from UsrDefblock.def, while the stocks sit in separate block files, so a new
 * or renamed block touches both a file and a catalogue. The mode given at construction decides
 * what is shown and editable and what OK does, and the parent window may take the chosen block
 * itself through a message.
 */
#include "blocks/BlockManageDlg.h"

#include <algorithm>
#include <fstream>

#include "blocks/DlgNewBlockName.h"
#include "blocks/DlgSelectStock.h"
#include "blocks/TUKBlockWIZDlg.h"
#include "core/BlockFiles.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FrameTools.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "pages/PageFrameBase.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/base/ShownPath.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"

namespace {

constexpr const char* kUserCategory = "自定义板块";
constexpr const char* kAllUserBlocks = "全部自定板块";
constexpr const char* kAllSystemBlocks = "全部系统板块";
constexpr const char* kCommonBlocks = "常用板块";
// In the program profile this section has block names as keys and the name of each block's field
// group as value. OnFieldGroupChange writes it and SelectFieldGroupOf reads it back.
constexpr const char* kFieldGroupSection = "报表TAB对应的抬头";
constexpr const char* kDefaultFieldGroup = "缺省";
constexpr int kBlockImage = 9;
constexpr int kMaxBlockName = 32;

bool SameNoCase(const CString& a, const char* b) { return a.CompareNoCase(b) == 0; }

CStringArray SectionNames(const CString& file)
{
    // A null section makes the reader list the sections of the file instead of the keys of one
    // section.
    CStringArray names;
    ReadIniSectionKeys(nullptr, names, file);
    return names;
}

CStringArray SectionKeys(const char* section, const CString& file)
{
    CStringArray keys;
    ReadIniSectionKeys(section, keys, file);
    return keys;
}

bool Contains(const CStringArray& names, const CString& name)
{
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        if (names[i].CompareNoCase(name) == 0)
            return true;
    return false;
}

// A name any block already has: a block file, a user block or a block of
// any catalogue section, whatever the letter case.
bool BlockNameTaken(const CString& name)
{
    CPublicData* data = GetPublicData();
    if (data->LoadBlockDefinitions(0xF3, nullptr, nullptr, name) == 1 || name.CompareNoCase(FAVORITE_BLOCK) == 0)
        return true;
    // The catalogues are searched as well as the block definitions, because a block can be listed
    // in a section without having a file; OnEndBlockLabelEdit allows for that case too.
    for (const CString& file : {BlockCataloguePath(), UserCataloguePath()}) {
        const CStringArray sections = SectionNames(file);
        for (INT_PTR i = 0; i < sections.GetSize(); ++i)
            if (Contains(SectionKeys(sections[i], file), name))
                return true;
    }
    return false;
}

// Every section of the catalogue that holds the key gets the new key with
// the same value in its place.
void RenameCatalogueKey(const CString& file, const CString& oldName, const CString& newName)
{
    // The value is read before the old key is deleted, and the delete comes before the write.
    // Profile keys ignore letter case, so in a rename from "abc" to "ABC" a delete made last would
    // remove the key just written. Sections without the old key are skipped, otherwise the block
    // would turn up in categories it never belonged to.
    const CStringArray sections = SectionNames(file);
    for (INT_PTR i = 0; i < sections.GetSize(); ++i) {
        bool found = false;
        CString value;
        for (const auto& [key, text] : ReadIniSectionPairs(sections[i], file)) {
            if (key == oldName) {
                found = true;
                value = text;
            }
        }
        if (!found)
            continue;
        ::WritePrivateProfileStringA(sections[i], oldName, nullptr, file);
        ::WritePrivateProfileStringA(sections[i], newName, value, file);
    }
}

// Empty for a name that would put the file outside the block folder.
CString BlockFilePath(const CString& name) { return PathInside(GetFolderPath(FOLDER_BLOCK), name + ".blk"); }

int Warn(CWnd* owner, const char* text, const char* caption, UINT flags)
{
    return ::MessageBoxA(owner ? owner->m_hWnd : nullptr, text, caption, flags);
}

}  // namespace

// The folder path is joined without a separator, so GetFolderPath has to return it with one at the
// end.
CString BlockCataloguePath() { return GetFolderPath(FOLDER_BLOCK) + "block.def"; }
CString UserCataloguePath() { return GetFolderPath(FOLDER_BLOCK) + "UsrDefblock.def"; }

BEGIN_MESSAGE_MAP(CBlockManageDlg, CPymBaseDialog)
    ON_BN_CLICKED(1517, OnNewBlock)
    ON_BN_CLICKED(259, OnRenameBlock)
    ON_BN_CLICKED(1291, OnClearBlock)
    ON_BN_CLICKED(1031, OnDeleteBlock)
    ON_BN_CLICKED(1010, OnRemoveStock)
    ON_BN_CLICKED(1011, OnAddStocks)
    ON_BN_CLICKED(1012, OnBlockWizard)
    ON_CBN_SELCHANGE(CBlockManageDlg::kFieldGroup, OnFieldGroupChange)
    ON_NOTIFY(LVN_BEGINLABELEDIT, CBlockManageDlg::kBlockList, OnBeginBlockLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDIT, CBlockManageDlg::kBlockList, OnEndBlockLabelEdit)
    ON_NOTIFY(LVN_BEGINLABELEDIT, CBlockManageDlg::kCategoryList, OnBeginCategoryLabelEdit)
    ON_MESSAGE(CPymListCtrlBase::kListMessage, OnListMessage)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnDragData)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CBlockManageDlg::CBlockManageDlg(int mode, CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_mode(mode), m_parent(parent), m_modeBits(mode)
{
}

void CBlockManageDlg::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kStockList, m_stocks);
    DDX_Control(pDX, kBlockList, m_blocks);
    DDX_Control(pDX, kCategoryList, m_categories);
    DDX_Control(pDX, kFieldGroup, m_fieldGroups);
    DDX_Text(pDX, kCountText, m_countText);
}

BOOL CBlockManageDlg::OnInitDialog()
{
    // The base call runs the data exchange that binds the list and combo members to their
    // controls, so everything that uses them has to come after it.
    CPymBaseDialog::OnInitDialog();
    FillFieldGroups();
    // The kinds set here match the codes handled in OnListMessage: 2 for the stocks, 16 for the
    // categories and, further down, 8 for the blocks. Changing one side alone would send a list's
    // messages to the wrong branch.
    m_stocks.SetStyleKind(2);
    m_categories.SetStyleKind(16);
    // With bit 0x04 the control sorts the blocks itself, so a new row may land anywhere and its
    // index must be taken from what InsertItem returns. Without the bit the insertion order holds,
    // which keeps the self-chosen block on top.
    if (ModeBits() & 0x04)
        m_blocks.ModifyStyle(0, LVS_SORTASCENDING);
    else
        m_blocks.ModifyStyle(LVS_SORTASCENDING, 0);
    m_blocks.ModifyStyle(0, LVS_EDITLABELS);
    m_blocks.SetStyleKind(8);
    // FillCategoryList builds its rows from this array, so it has to be loaded first.
    m_systemCategories.Append(SectionNames(BlockCataloguePath()));

    const char* caption = "板块设置";
    switch (m_mode) {
    case 2: caption = "添加到板块..."; break;
    case 4: caption = "查看系统板块"; break;
    case 8: caption = "自定义板块"; break;
    case 16: caption = "保存到板块..."; break;
    case 32: caption = "选择板块..."; break;
    case 0x40: caption = "选股至板块"; break;
    default: break;
    }
    SetWindowText(caption);
    // The hint about typing codes stands where stocks may be typed in.
    const bool hint = m_mode == 8 || !(m_mode == 2 || m_mode == 4 || m_mode == 16 || m_mode == 32 || m_mode == 0x40);
    if (CWnd* note = GetDlgItem(10316))
        note->ShowWindow(hint ? SW_SHOW : SW_HIDE);

    // Filling the categories also fills the blocks and the stocks. UpdateButtons looks at the
    // counts of both lists, so it has to follow.
    FillCategoryList();
    UpdateButtons();
    EnsureSelfBlockFile();
    return TRUE;
}

void CBlockManageDlg::FillFieldGroups()
{
    m_fieldGroups.ResetContent();
    m_fieldGroups.AddString(kDefaultFieldGroup);
    const CString groups = GetFolderPath(FOLDER_SETTING) + "TableColGroup.cfg";
    // A missing group file is created empty, which leaves the default group as the only entry.
    if (!::PathFileExists(groups))
        ReplaceFileContent(groups.GetString(), nullptr, 0);
    const CStringArray names = SectionNames(groups);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        m_fieldGroups.AddString(names[i]);
    m_fieldGroups.SetCurSel(0);
}

void CBlockManageDlg::FillCategoryList()
{
    m_categories.DeleteAllItems();
    // The user category always takes the first row, and a section of the same name in block.def is
    // skipped so that it cannot appear twice. With none of these mode bits set the list stays
    // empty and m_category keeps its earlier value.
    if (ModeBits() & 0x7F) {
        m_categories.InsertItem(m_categories.GetItemCount(), kUserCategory, kBlockImage);
        for (INT_PTR i = 0; i < m_systemCategories.GetSize(); ++i)
            if (!SameNoCase(m_systemCategories[i], kUserCategory))
                m_categories.InsertItem(m_categories.GetItemCount(), m_systemCategories[i], kBlockImage);
    }
    if (m_categories.GetItemCount() > 0) {
        m_category = m_categories.GetItemText(0, 0);
        SelectItem(m_categories, 0);
    }
    ShowCategory(m_category);
}

void CBlockManageDlg::SelectItem(CListCtrl& list, int item)
{
    // Callers need not test for an empty list: they pass row 0 regardless, and OnRemoveStock
    // passes -1 after the last stock has gone. Both end here.
    if (item < 0 || item >= list.GetItemCount())
        return;
    list.SetSelectionMark(item);
    // Only this row's state is set. In a list that allows several selections, the rows selected
    // before stay selected.
    list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(item, FALSE);
}

bool CBlockManageDlg::IsUserCategory() const { return SameNoCase(m_category, kUserCategory); }

CString CBlockManageDlg::SelectedBlock() const
{
    // Gives the first selected row. An empty string means that nothing is selected, and callers
    // that act on a block test for it before touching a file.
    const int item = m_blocks.GetNextItem(-1, LVNI_SELECTED);
    return item >= 0 ? m_blocks.GetItemText(item, 0) : CString();
}

void CBlockManageDlg::ShowCategory(const CString& name)
{
    CString category = name;
    // An empty name stands for the category selected in the list. If there is none either, the
    // block list is only cleared.
    if (category.IsEmpty()) {
        const int item = m_categories.GetNextItem(-1, LVNI_SELECTED);
        category = item >= 0 ? m_categories.GetItemText(item, 0) : CString();
    }
    m_blocks.DeleteAllItems();
    if (!category.IsEmpty() && !SameNoCase(category, kUserCategory)) {
        const CStringArray keys = SectionKeys(category, BlockCataloguePath());
        for (INT_PTR i = 0; i < keys.GetSize(); ++i)
            m_blocks.InsertItem(m_blocks.GetItemCount(), keys[i], kBlockImage);
    } else if (!category.IsEmpty()) {
        // 0x7B is 0x7F without 0x04, so mode 4 gets no self-chosen row, while modes such as 2 and
        // 8 get it first. It is inserted by hand here, which is why the same name is skipped when
        // the catalogue's keys are added below.
        if (ModeBits() & 0x7B)
            m_blocks.InsertItem(m_blocks.GetItemCount(), FAVORITE_BLOCK, kBlockImage);
        const CStringArray keys = SectionKeys(kUserCategory, UserCataloguePath());
        for (INT_PTR i = 0; i < keys.GetSize(); ++i)
            if (!SameNoCase(keys[i], FAVORITE_BLOCK))
                m_blocks.InsertItem(m_blocks.GetItemCount(), keys[i], kBlockImage);
    }
    SelectItem(m_blocks, 0);
    // With no blocks the empty name makes ShowBlockStocks fall back to the selection, find nothing
    // there and leave the stock list cleared.
    ShowBlockStocks(m_blocks.GetItemCount() > 0 ? m_blocks.GetItemText(0, 0) : CString());
}

void CBlockManageDlg::ShowCount(const CString& block, int count)
{
    // The member is kept equal to the control's text because DDX_Text writes it to the control
    // again at the next UpdateData(FALSE).
    m_countText.Format("%s 股票数:%4d只", block.GetString(), count);
    SetDlgItemText(kCountText, m_countText);
}

void CBlockManageDlg::ShowBlockStocks(const CString& name)
{
    const CString block = name.IsEmpty() ? SelectedBlock() : name;
    m_stocks.DeleteAllItems();
    if (block.IsEmpty())
        return;
    CPtrArray stocks;
    GetPublicData()->LoadUserBlockFile(&stocks, block, FALSE, nullptr, nullptr, nullptr);
    for (INT_PTR i = 0; i < stocks.GetSize(); ++i) {
        auto* stock = static_cast<CStockInfo*>(stocks[i]);
        // Null entries get no row, and the count shown below is taken from the rows rather than
        // from the array.
        if (!stock)
            continue;
        const int item = m_stocks.InsertItem(m_stocks.GetItemCount(), stock->GetName(), 0);
        // Each row carries its stock pointer. OnRemoveStock takes the code to delete from it, and
        // AddStockToBlock compares it to find a stock that is already listed, so a row inserted
        // elsewhere needs it too.
        m_stocks.SetItemData(item, reinterpret_cast<DWORD_PTR>(stock));
    }
    ShowCount(block, m_stocks.GetItemCount());
    SelectItem(m_stocks, 0);
    SelectFieldGroupOf(block);
}

void CBlockManageDlg::SelectFieldGroupOf(const CString& block)
{
    const CString group = ReadIniStringOr(kFieldGroupSection, block, "", GetProgramProfilePath());
    // The combo's prefix search starts after "缺省" and wraps around.
    const int count = m_fieldGroups.GetCount();
    // With three entries k runs 1, 2, 3 and gives the indexes 1, 2 and 0, so the default group is
    // tried last. The stored name only has to match the start of an entry, whatever the letter
    // case, and without a match the combo keeps its selection. An empty combo never enters the
    // loop, so there is no division by zero.
    for (int k = 1; k <= count; ++k) {
        const int index = k % count;
        CString text;
        m_fieldGroups.GetLBText(index, text);
        if (text.Left(group.GetLength()).CompareNoCase(group) == 0) {
            m_fieldGroups.SetCurSel(index);
            return;
        }
    }
}

void CBlockManageDlg::UpdateButtons()
{
    static constexpr int kBlockButtons[] = {1520, 1519, 1517, 259, 1291, 1031, 10161, 1011, 1010};
    for (int id : {1520, 1519})
        if (CWnd* button = GetDlgItem(id))
            button->ShowWindow(SW_HIDE);
    // Everything is switched off first and then switched on by mode and content, so the result
    // does not depend on the state the previous call left. In mode 0 these buttons all stay
    // disabled.
    for (int id : kBlockButtons)
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(FALSE);
    const bool hasBlocks = m_blocks.GetItemCount() > 0;
    if (m_mode != 0) {
        m_blocks.ModifyStyle(0, LVS_SINGLESEL);
        for (int id : {1520, 1519})
            GetDlgItem(id)->EnableWindow(TRUE);
        if (IsUserCategory())
            for (int id : kBlockButtons)
                GetDlgItem(id)->EnableWindow(TRUE);
        // These two rules have to follow the general enabling above because they narrow it. In a
        // user category without blocks, 1517 stays enabled so that a first block can be made,
        // while 259, 1011, 1010 and 1291 are switched off again. In a system category 1291 depends
        // on the stocks alone.
        GetDlgItem(1291)->EnableWindow(m_stocks.GetItemCount() > 0 && (!IsUserCategory() || hasBlocks));
        for (int id : {259, 1011, 1010})
            GetDlgItem(id)->EnableWindow(hasBlocks);
        GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
        GetDlgItem(IDOK)->EnableWindow(TRUE);
    }
    if (ModeBits() & 0x40) {
        // One list: the blocks take the stocks' place too.
        CRect blocks, stocks;
        m_blocks.GetWindowRect(&blocks);
        m_stocks.GetWindowRect(&stocks);
        ScreenToClient(&blocks);
        ScreenToClient(&stocks);
        m_stocks.ShowWindow(SW_HIDE);
        // The bottom edge comes from the stock list, which is hidden but never moved, so repeated
        // calls give the same size. With the blocks starting at 20 and the stock list ending at
        // 300, the height is 280 each time, however tall the block list already is.
        m_blocks.MoveWindow(blocks.left, blocks.top, blocks.Width(), stocks.bottom - blocks.top);
        // Kind 1 replaces the 8 set in OnInitDialog and belongs to case 1 of OnListMessage, which
        // words the count text differently.
        m_blocks.SetStyleKind(1);
        for (int id : {1011, 1010})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
    } else {
        for (int id : {1011, 1010})
            GetDlgItem(id)->ShowWindow(SW_SHOW);
        m_stocks.ShowWindow(SW_SHOW);
    }
    const DWORD editing = LVS_EDITLABELS;
    for (CListCtrl* list : {static_cast<CListCtrl*>(&m_categories), static_cast<CListCtrl*>(&m_blocks),
                            static_cast<CListCtrl*>(&m_stocks)}) {
        // Bit 0x04 takes label editing from all three lists, and this undoes the LVS_EDITLABELS
        // that OnInitDialog gave the block list.
        if (ModeBits() & 0x04)
            list->ModifyStyle(editing, 0);
        else
            list->ModifyStyle(0, editing);
    }
    GetDlgItem(IDOK)->EnableWindow(TRUE);
}

LRESULT CBlockManageDlg::OnListMessage(WPARAM wParam, LPARAM lParam)
{
    const UINT code = LOWORD(wParam);
    // What lParam holds depends on the code: a string for the category and block codes, a number
    // for a double click and a stock pointer for code 2. Reading it as text is therefore left to a
    // lambda, which only the string cases may call.
    const auto text = [lParam] { return lParam ? CString(reinterpret_cast<const char*>(lParam)) : CString(); };
    switch (code) {
    case 16:
        if (!text().IsEmpty()) {
            m_category = text();
            ShowCategory(m_category);
        }
        break;
    case 8:
        ShowBlockStocks(text());
        break;
    case 1:
        ShowBlockStocks(text());
        // ShowBlockStocks has just written its own count line. This wording replaces it, and
        // UpdateData(FALSE) carries the member to the control.
        m_countText.Format("%s 股票名称:%4d", text().GetString(), m_stocks.GetItemCount());
        UpdateData(FALSE);
        break;
    case CPymListCtrlBase::kDoubleClickCode:
        // A double click acts as OK only in modes with bit 0x02. The values -1 and 0xF2 contain
        // that bit too, so they have to be excluded by comparison. The return skips UpdateButtons,
        // as OnOK has already ended the dialog.
        if (lParam == 10 && (ModeBits() & 0x02) && static_cast<int16_t>(m_mode) != -1 &&
            static_cast<uint16_t>(m_mode) != 0xF1 && static_cast<uint16_t>(m_mode) != 0xF2) {
            OnOK();
            return 0;
        }
        break;
    case 2:
        if (auto* stock = reinterpret_cast<CStockInfo*>(lParam)) {
            // The active page shows the stock.
            if (HWND frame = ActivePageFrameWindow()) {
                DragDataRecord record;
                record.Reset();
                record.SetStock(&stock->m_code);
                tidemark::window::SendPayload<drag::SelectStock>(frame, RWM_COMPILE_DRAG_DATA, &record);
            }
        }
        return 0;
    default:
        break;
    }
    UpdateButtons();
    return 0;
}

void CBlockManageDlg::NotifyBlocksChanged()
{
    if (HWND frame = ActivePageFrameWindow())
        ::SendMessage(frame, RWM_DOWNLOAD_QK_MESSAGE, 2, 0);
}

void CBlockManageDlg::OnNewBlock()
{
    CDlgNewBlockName dialog(this);
    dialog.m_bNoCheck = 1;
    if (dialog.DoModal() != IDOK)
        return;
    CString name = dialog.m_strName;
    name.Trim();
    if (name.IsEmpty())
        return;
    // Any block of any category, or a block file of that name in any case,
    // is the same block: making it again would empty it.
    if (BlockNameTaken(name)) {
        Warn(this, "板块名重复，加入不起效，输入将被自动取消!", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    const int selectedCategory = m_categories.GetNextItem(-1, LVNI_SELECTED);
    CString category = selectedCategory >= 0 ? m_categories.GetItemText(selectedCategory, 0) : CString();
    const auto selectCategory = [this](const char* wanted) {
        for (int k = 0; k < m_categories.GetItemCount(); ++k)
            if (SameNoCase(m_categories.GetItemText(k, 0), wanted))
                SelectItem(m_categories, k);
    };
    CPublicData* data = GetPublicData();
    // The file first: a block the file system refuses is neither listed,
    // catalogued nor announced.
    if (!data->SaveBlockFile(name, 2, nullptr)) {
        Warn(this, "板块文件无法建立，请换一个板块名!", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // The text is UTF-8 with three bytes to each of these characters, so 2 * 3 bytes are the two
    // characters compared. A name such as "自选A" made under "全部系统板块" moves the selection to
    // "全部自定板块", and any other name goes the opposite way. The variable category keeps the earlier
    // choice, and the code below decides by that.
    if (name.Left(2 * 3) == "自选" && SameNoCase(category, kAllSystemBlocks))
        selectCategory(kAllUserBlocks);
    else if (name.Left(2 * 3) != "自选" && SameNoCase(category, kAllUserBlocks))
        selectCategory(kAllSystemBlocks);
    const int item = m_blocks.InsertItem(m_blocks.GetItemCount(), name, kBlockImage);
    SelectItem(m_blocks, item);
    m_blocks.SetFocus();
    // The two collective categories are not catalogue sections. A block made under them, or with
    // no category selected, gets its file but no catalogue entry.
    const CString section = SameNoCase(category, kAllUserBlocks) || SameNoCase(category, kAllSystemBlocks)
                                ? CString()
                                : category;
    if (!section.IsEmpty())
        data->ModifyBlockEntry(BLOCK_ADD, name, section);
    NotifyBlocksChanged();
    ShowBlockStocks(name);
    for (int id : {1291, 1031, IDOK})
        GetDlgItem(id)->EnableWindow(TRUE);
    // This comes after ShowBlockStocks, which sets the combo itself from the stored group. The new
    // block starts with the default group, both on screen and in the profile.
    m_fieldGroups.SetCurSel(0);
    ::WritePrivateProfileStringA(kFieldGroupSection, name, kDefaultFieldGroup, GetProgramProfilePath());
}

void CBlockManageDlg::OnRenameBlock()
{
    // EditLabel works only while the list has the focus, which the button has just taken. The
    // rename itself happens later, in OnEndBlockLabelEdit.
    m_blocks.SetFocus();
    const int item = m_blocks.GetNextItem(-1, LVNI_SELECTED);
    if (item < 0)
        return;
    if (SameNoCase(m_blocks.GetItemText(item, 0), FAVORITE_BLOCK)) {
        Warn(this, "对不起,自选板块不能进行改名!", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    m_blocks.EditLabel(item);
}

void CBlockManageDlg::OnBeginBlockLabelEdit(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    const CString text = m_blocks.GetItemText(info->item.iItem, 0);
    // The self-chosen block keeps its name.
    *result = text == FAVORITE_BLOCK ? 1 : 0;
    if (*result == 0)
        m_editedBlock = text;
}

// A nonzero result stops the edit before an editor opens, so category names cannot be changed in
// place even while UpdateButtons gives their list the editing style.
void CBlockManageDlg::OnBeginCategoryLabelEdit(NMHDR*, LRESULT* result) { *result = 1; }

void CBlockManageDlg::OnEndBlockLabelEdit(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    const int item = info->item.iItem;
    CString renamed;
    if (CEdit* editor = m_blocks.GetEditControl())
        editor->GetWindowText(renamed);
    else if (info->item.pszText)
        renamed = info->item.pszText;
    renamed.Trim();
    const CString old = m_blocks.GetItemText(item, 0);
    if (renamed.IsEmpty() || renamed == old)
        return;
    if (renamed.GetLength() > kMaxBlockName) {
        CString message;
        message.Format(" 板块名称长度超过最大数: %i 个字符,输入将被自动取消! ", kMaxBlockName);
        Warn(this, message, "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // This compares only with the blocks on show. A block of another category that already has a
    // file of the new name is stopped by MoveFile below, which fails when the target exists.
    for (int k = 0; k < m_blocks.GetItemCount(); ++k) {
        if (k != item && m_blocks.GetItemText(k, 0) == renamed) {
            Warn(this, "板块名重复，改名不起效，输入将被自动取消!", "提示", MB_OK | MB_ICONWARNING);
            return;
        }
    }
    // The file moves first, so a failure leaves the list and the catalogue with the old name. A
    // block without a file skips the move and is renamed in the catalogue alone.
    if (::PathFileExists(BlockFilePath(old)) && !::MoveFile(BlockFilePath(old), BlockFilePath(renamed))) {
        Warn(this, "板块文件改名失败!", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // The zero result makes the control drop the typed text, so the row gets its new name here,
    // after every check has passed.
    m_blocks.SetItemText(item, 0, renamed);
    // Only a category that is a section of block.def has its key renamed there; the user category
    // and anything unknown go to the user catalogue.
    const bool system = !IsUserCategory() && Contains(SectionNames(BlockCataloguePath()), m_category);
    RenameCatalogueKey(system ? BlockCataloguePath() : UserCataloguePath(), old, renamed);
    NotifyBlocksChanged();
}

void CBlockManageDlg::OnClearBlock()
{
    const CString block = SelectedBlock();
    if (block.IsEmpty() || Warn(this, "请确认是否清空 ？", "提示：", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // This is the call that makes an empty block in OnNewBlock. The block stays in its category
    // and only loses its stocks.
    GetPublicData()->SaveBlockFile(block, 2, nullptr);
    ShowCount(block, 0);
    m_stocks.DeleteAllItems();
}

void CBlockManageDlg::OnDeleteBlock()
{
    const int item = m_blocks.GetNextItem(-1, LVNI_SELECTED);
    if (item < 0)
        return;
    const CString block = m_blocks.GetItemText(item, 0);
    if (Warn(this, "请确认是否删除？", "提示：", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (SameNoCase(block, FAVORITE_BLOCK)) {
        Warn(this, "对不起,自选板块不能删除!", "警告：", MB_OKCANCEL | MB_ICONWARNING);
        return;
    }
    GetPublicData()->ModifyBlockEntry(BLOCK_DELETE, block, nullptr);
    m_blocks.DeleteItem(item);
    // The text is emptied directly, since ShowCount would still print a block name in front of the
    // number.
    m_countText.Empty();
    SetDlgItemText(kCountText, m_countText);
    m_stocks.DeleteAllItems();
    SelectItem(m_blocks, 0);
    UpdateButtons();
    NotifyBlocksChanged();
}

void CBlockManageDlg::OnRemoveStock()
{
    const CString block = SelectedBlock();
    const int item = m_stocks.GetNextItem(-1, LVNI_SELECTED);
    if (block.IsEmpty() || item < 0)
        return;
    // Only the stock's own record goes: codes this program cannot show stay.
    if (const auto* stock = reinterpret_cast<const CStockInfo*>(m_stocks.GetItemData(item)))
        RemoveBlockRecord(block, stock->m_code);
    m_stocks.DeleteItem(item);
    // The selection moves to the stock that slid into the freed row, or to the new last one. Of
    // five rows, deleting row 2 selects row 2 again, while deleting row 4 leaves four rows and
    // selects row 3.
    const int next = std::min(item, m_stocks.GetItemCount() - 1);
    SelectItem(m_stocks, next);
    ShowCount(block, m_stocks.GetItemCount());
    UpdateButtons();
}

void CBlockManageDlg::AddStockToBlock(const StockCode& code)
{
    const CString block = SelectedBlock();
    // The code is resolved to a stock object first, because the search below compares pointers
    // with those kept in the rows. A code without a stock adds nothing.
    CStockInfo* stock = FindStockByCode(&code, TRUE);
    if (block.IsEmpty() || !stock)
        return;
    int item = -1;
    for (int k = 0; k < m_stocks.GetItemCount() && item < 0; ++k)
        if (reinterpret_cast<CStockInfo*>(m_stocks.GetItemData(k)) == stock)
            item = k;
    // A stock already listed is only selected; the block file is written for a new one alone.
    if (item < 0) {
        item = m_stocks.InsertItem(m_stocks.GetItemCount(), stock->GetName(), 0);
        m_stocks.SetItemData(item, reinterpret_cast<DWORD_PTR>(stock));
        GetPublicData()->AddBlockCodes(block, {stock->m_code}, true);
        ShowCount(block, m_stocks.GetItemCount());
    }
    SelectItem(m_stocks, item);
    UpdateButtons();
}

void CBlockManageDlg::OnAddStocks()
{
    std::vector<CStockInfo*> picked;
    CDlgSelectStock picker(this);
    picker.m_wMode = CDlgSelectStock::kMulti;
    picker.m_pMulti = &picked;
    // The block is read before the picker opens, so the stocks go to the one that was selected
    // when the button was pressed.
    const CString block = SelectedBlock();
    if (picker.DoModal() != IDOK || picked.empty() || block.IsEmpty())
        return;
    // The block gets the picked stocks it does not hold yet, after its own.
    std::vector<StockCode> codes;
    for (const CStockInfo* stock : picked)
        codes.push_back(stock->m_code);
    GetPublicData()->AddBlockCodes(block, codes, true);
    for (CStockInfo* stock : picked) {
        LVFINDINFO find{};
        find.flags = LVFI_STRING;
        const CString name = stock->GetName();
        find.psz = name.GetString();
        // LVFI_STRING compares the whole name, so a stock whose name is already listed is selected
        // instead of getting a second row.
        int item = m_stocks.FindItem(&find);
        if (item < 0) {
            item = m_stocks.InsertItem(m_stocks.GetItemCount(), name, 0);
            m_stocks.SetItemData(item, reinterpret_cast<DWORD_PTR>(stock));
        }
        m_stocks.SetSelectionMark(item);
        m_stocks.SetHotItem(item);
        SelectItem(m_stocks, item);
    }
    UpdateButtons();
    ShowCount(block, m_stocks.GetItemCount());
}

void CBlockManageDlg::OnBlockWizard()
{
    const int category = m_categories.GetNextItem(-1, LVNI_SELECTED);
    TUKBlockWIZDlg wizard(this);
    wizard.m_strCategory = category >= 0 ? m_categories.GetItemText(category, 0) : CString();
    wizard.m_strBlockName = SelectedBlock();
    if (wizard.DoModal() != IDOK)
        return;
    // The wizard may have changed categories and blocks alike, so all three lists are built again.
    // This goes back to the first category, not to the one selected before.
    FillCategoryList();
}

void CBlockManageDlg::OnDeleteCategory()
{
    const int item = m_categories.GetNextItem(-1, LVNI_SELECTED);
    if (item < 0)
        return;
    const CString name = m_categories.GetItemText(item, 0);
    CString message;
    // The fixed categories and every section of block.def are refused, so past this point the only
    // catalogue section that can be cleared is the user's own.
    if (SameNoCase(name, kAllUserBlocks) || SameNoCase(name, kAllSystemBlocks) || SameNoCase(name, kCommonBlocks) ||
        Contains(m_systemCategories, name)) {
        message.Format("对不起，\"%s\"分类不能删除！", name.GetString());
        Warn(this, message, "提示：", MB_OK | MB_ICONINFORMATION);
        return;
    }
    message.Format("请确认是否删除 \"%s\" 分类？", name.GetString());
    if (Warn(this, message, "提示：", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_categories.DeleteItem(item);
    m_blocks.DeleteAllItems();
    m_stocks.DeleteAllItems();
    // The user's blocks leave the catalogue; their files stay.
    if (SameNoCase(name, kUserCategory))
        ::WritePrivateProfileStringA(kUserCategory, nullptr, nullptr, UserCataloguePath());
    m_systemCategories.RemoveAll();
    m_systemCategories.Append(SectionNames(BlockCataloguePath()));
    // FillCategoryList inserts the user category by name and not from a file, so after its
    // deletion it is listed again, now without the blocks that were catalogued in it.
    FillCategoryList();
    UpdateButtons();
}

void CBlockManageDlg::OnFieldGroupChange()
{
    const int index = m_fieldGroups.GetCurSel();
    const CString block = SelectedBlock();
    if (index < 0 || block.IsEmpty())
        return;
    CString text;
    m_fieldGroups.GetLBText(index, text);
    if (!text.IsEmpty())
        ::WritePrivateProfileStringA(kFieldGroupSection, block, text, GetProgramProfilePath());
}

LRESULT CBlockManageDlg::DragOverCategory(CPoint screen)
{
    m_categories.SetFocus();
    CPoint point = screen;
    m_categories.ScreenToClient(&point);
    const int target = m_categories.HitTest(point);
    // The mask covers the focus state alone, so the marker follows the pointer while the selected
    // category, where the drag began, stays selected. Outside the rows HitTest gives -1, which
    // clears the marker everywhere.
    for (int k = 0; k < m_categories.GetItemCount(); ++k)
        m_categories.SetItemState(k, k == target ? LVIS_FOCUSED : 0, LVIS_FOCUSED);
    return target >= 0 ? 1 : 0;
}

LRESULT CBlockManageDlg::DropBlockOnCategory(CPoint screen)
{
    CPoint point = screen;
    m_categories.ScreenToClient(&point);
    const int target = m_categories.HitTest(point);
    const CString block = SelectedBlock();
    if (target < 0 || block.IsEmpty())
        return 0;
    const CString category = m_categories.GetItemText(target, 0);
    // Sections of block.def take no dropped blocks; the user category does, even if a section
    // there has the same name.
    if (Contains(m_systemCategories, category) && !SameNoCase(category, kUserCategory))
        return 0;
    // The old entry is removed before the new one is added. A block dropped on the category it
    // came from would otherwise be added first and then deleted. The removal touches the user
    // catalogue only, so a block dragged out of a block.def category keeps its entry there.
    const CString file = UserCataloguePath();
    ::WritePrivateProfileStringA(IsUserCategory() ? kUserCategory : m_category.GetString(), block, nullptr, file);
    GetPublicData()->ModifyBlockEntry(BLOCK_ADD, block, category);
    SelectItem(m_categories, target);
    return 1;
}

LRESULT CBlockManageDlg::OnDragData(WPARAM wParam, LPARAM lParam)
{
    // Several kinds of payload arrive under this one message. PayloadOf gives null for a kind
    // other than the one asked for, so the two drag notices are tried before the data is read as a
    // stock record.
    if (!lParam)
        return 0;
    // The block list's drag out of a block.
    if (const POINT* over = tidemark::window::PayloadOf<list_notice::DragOver>(wParam, lParam))
        return DragOverCategory(*over);
    if (const POINT* drop = tidemark::window::PayloadOf<list_notice::Drop>(wParam, lParam))
        return DropBlockOnCategory(*drop);
    // A stock chosen in the keyboard wizard; its other choices (a formula)
    // carry no record.
    if (!ActivePageFrameWindow())
        return 1;
    const DragDataRecord* record = drag::RecordOf(wParam, lParam);
    if (!record)
        return 0;
    AddStockToBlock(record->stock);
    return 0;
}

BOOL CBlockManageDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE) {
        // The focus decides what the key deletes. While a label is being edited the focus is on
        // the editor and not on the list, so none of the branches applies and the key works on the
        // text.
        const HWND focus = ::GetFocus();
        if (focus == m_blocks.m_hWnd && m_blocks.GetNextItem(-1, LVNI_SELECTED) >= 0)
            OnDeleteBlock();
        else if (focus == m_categories.m_hWnd && m_categories.GetNextItem(-1, LVNI_SELECTED) >= 0)
            OnDeleteCategory();
        else if (focus == m_stocks.m_hWnd && m_stocks.GetNextItem(-1, LVNI_SELECTED) >= 0)
            OnRemoveStock();
        return CPymBaseDialog::PreTranslateMessage(pMsg);
    }
    // Typed codes open the keyboard wizard, except in a label editor.
    const HWND focus = ::GetFocus();
    // The label editor is a child window of its list, so the parent of the focus window identifies
    // it. Without this test, typing a block name would open the wizard.
    const bool editing = focus && (::GetParent(focus) == m_blocks.m_hWnd || ::GetParent(focus) == m_categories.m_hWnd);
    if (!editing && CQKChildFrame::OnKeyToWizard(this, pMsg))
        return TRUE;
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CBlockManageDlg::OnOK()
{
    const CString block = SelectedBlock();
    if (!block.IsEmpty()) {
        // The caller may take the choice itself.
        CString chosen = block;
        // An answer of 1 means that the parent has dealt with the choice, and any other value lets
        // mode 2 add the stock of the active page. SendMessage returns only after the message is
        // handled, so the pointer to the local string is good during the call and the receiver has
        // to copy what it keeps.
        LRESULT answer = 0;
        if (m_parent && ::IsWindow(m_parent->m_hWnd))
            answer = m_parent->SendMessage(RWM_COMPILE_DATA, 2, reinterpret_cast<LPARAM>(&chosen));
        if (m_mode == 2 && answer != 1)
            AddActivePageStock(block);
    }
    // The self-chosen block can be edited while the dialog is open, so its code set is refreshed
    // on OK even when no block is selected.
    RefreshSelfBlockCodeSet();
    EndDialog(IDOK);
}

void CBlockManageDlg::AddActivePageStock(const CString& block)
{
    // Without a live frame, view or current stock there is nothing to add, and the block stays as
    // it is.
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    CQKBaseView* view = frame && ::IsWindow(frame->m_hWnd) ? frame->GetActiveBaseView() : nullptr;
    CStockInfo* stock = view && ::IsWindow(view->m_hWnd) ? view->GetCurStockInfo(0) : nullptr;
    if (!stock)
        return;
    GetPublicData()->AddBlockCodes(block, {stock->m_code}, true);
}

void CBlockManageDlg::OnDestroy()
{
    m_systemCategories.RemoveAll();
    CPymBaseDialog::OnDestroy();
}
