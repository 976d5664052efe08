/*
 * Runs the wizard page on which a block is picked or a new one named. FillCategoryList fills the
 * category list and passes the chosen category to FillBlockList, which takes the names from the
 * user's catalogue, the block folder or a section of the system catalogue. Later clicks reach both
 * lists through OnListMessage. The category and block name members are set before FillCategoryList
 * to preselect rows, and ReadControls has to run before a typed name can be read from them.
 */
#include "blocks/TUKBlockPPageBlock.h"

#include <filesystem>

#include "blocks/BlockManageDlg.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "platform/base/PathMap.h"
#include "platform/controls/DataExchange.h"

namespace {

constexpr const char* kUserCategory = "自定义板块";
constexpr const char* kAllBlocks = "全部板块";
constexpr int kBlockImage = 9;

}  // namespace

BEGIN_MESSAGE_MAP(TUKBlockPPageBlock, CPymBaseDialog)
    ON_BN_CLICKED(TUKBlockPPageBlock::kNewBlock, OnNewBlock)
    ON_MESSAGE(CPymListCtrlBase::kListMessage, OnListMessage)
END_MESSAGE_MAP()

TUKBlockPPageBlock::TUKBlockPPageBlock(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void TUKBlockPPageBlock::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kCategoryList, m_categories);
    DDX_Control(pDX, kBlockList, m_blocks);
    DDX_Text(pDX, kNameEdit, m_strBlockName);
}

BOOL TUKBlockPPageBlock::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The kinds 16 and 8 given here are the values OnListMessage switches on to tell the category
    // list from the block list.
    m_categories.SetStyleKind(16);
    m_blocks.ModifyStyle(0, LVS_SORTASCENDING | LVS_EDITLABELS);
    m_blocks.SetStyleKind(8);
    CollectBlockTitles();
    return TRUE;
}

void TUKBlockPPageBlock::CollectBlockTitles()
{
    m_blockTitles.RemoveAll();
    std::error_code error;
    const std::filesystem::path folder = ToNativePath(GetFolderPath(FOLDER_BLOCK).GetString());
    // With the error code passed in, a folder that cannot be opened gives an empty range instead
    // of an exception, so the titles just stay empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        // The extension must be exactly ".blk" and the name must not begin with a dot: "bank.blk"
        // gives the title "bank", "._bank.blk" gives none.
        if (entry.is_regular_file(error) && path.extension() == ".blk" && path.filename().string()[0] != '.')
            m_blockTitles.Add(path.stem().string().c_str());
    }
}

void TUKBlockPPageBlock::FillCategoryList()
{
    m_categories.DeleteAllItems();
    m_categories.InsertItem(0, kUserCategory, kBlockImage);
    m_categories.InsertItem(1, kAllBlocks, kBlockImage);
    CStringArray sections;
    ReadIniSectionKeys(nullptr, sections, BlockCataloguePath());
    // The two fixed categories are already in the list, so sections with their names are passed
    // over to avoid double rows.
    for (INT_PTR i = 0; i < sections.GetSize(); ++i)
        if (sections[i] != kUserCategory && sections[i] != kAllBlocks)
            m_categories.InsertItem(m_categories.GetItemCount(), sections[i]);
    // A category that is not listed falls back to row 0, the user category, and m_strCategory is
    // rewritten to match the selected row.
    int chosen = 0;
    for (int k = 0; k < m_categories.GetItemCount(); ++k)
        if (m_categories.GetItemText(k, 0) == m_strCategory)
            chosen = k;
    m_strCategory = m_categories.GetItemText(chosen, 0);
    m_categories.SetSelectionMark(chosen);
    m_categories.SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    FillBlockList(m_strCategory);
}

void TUKBlockPPageBlock::FillBlockList(const CString& name)
{
    CString category = name;
    if (category.IsEmpty()) {
        const int item = m_categories.GetNextItem(-1, LVNI_SELECTED);
        category = item >= 0 ? m_categories.GetItemText(item, 0) : CString();
    }
    m_blocks.DeleteAllItems();
    CStringArray names;
    if (category == kUserCategory) {
        // The favorite block is offered even when the catalogue lacks it; the loop then skips it
        // so that it appears once.
        names.Add(FAVORITE_BLOCK);
        CStringArray keys;
        ReadIniSectionKeys(kUserCategory, keys, UserCataloguePath());
        for (INT_PTR i = 0; i < keys.GetSize(); ++i)
            if (keys[i] != FAVORITE_BLOCK)
                names.Add(keys[i]);
    } else if (category == kAllBlocks) {
        // The folder is scanned again on each fill, so block files written since the dialog opened
        // are listed too.
        CollectBlockTitles();
        for (INT_PTR i = 0; i < m_blockTitles.GetSize(); ++i)
            if (m_blockTitles[i] != FAVORITE_BLOCK)
                names.Add(m_blockTitles[i]);
    } else {
        ReadIniSectionKeys(category, names, BlockCataloguePath());
    }
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        m_blocks.InsertItem(m_blocks.GetItemCount(), names[i], kBlockImage);
    // The list has a sorting style, so the row is looked up by text once all names are in.
    int chosen = 0;
    for (int k = 0; k < m_blocks.GetItemCount(); ++k)
        if (m_blocks.GetItemText(k, 0) == m_strBlockName)
            chosen = k;
    if (m_blocks.GetItemCount() > 0) {
        m_blocks.SetSelectionMark(chosen);
        m_blocks.SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_blocks.EnsureVisible(chosen, FALSE);
    }
}

LRESULT TUKBlockPPageBlock::OnListMessage(WPARAM wParam, LPARAM lParam)
{
    const CString text = lParam ? CString(reinterpret_cast<const char*>(lParam)) : CString();
    switch (LOWORD(wParam)) {
    case 16:
        GetDlgItem(kNameEdit)->EnableWindow(FALSE);
        m_strCategory = text;
        FillBlockList(text);
        break;
    case 8:
        GetDlgItem(kNameEdit)->EnableWindow(FALSE);
        m_strBlockName = text;
        // Picking an existing block cancels a new one begun with OnNewBlock.
        m_bNewBlock = FALSE;
        UpdateData(FALSE);
        break;
    default:
        break;
    }
    return 0;
}

void TUKBlockPPageBlock::OnNewBlock()
{
    CWnd* edit = GetDlgItem(kNameEdit);
    edit->EnableWindow(TRUE);
    edit->SetWindowText("新建板块");
    edit->SetFocus();
    m_strBlockName.Empty();
    m_bNewBlock = TRUE;
}

// Blanks around the name are cut, so a name of blanks alone becomes empty, which the wizard's
// OnNext refuses.
void TUKBlockPPageBlock::ReadControls()
{
    UpdateData(TRUE);
    m_strBlockName.Trim();
}
