/*
 * Fills a list with one fixed entry for all blocks and the category names read from two catalogue
 * files, and keeps the text of the row the user chooses. OK, a double click notification and the
 * list's own message all lead to TakeSelection, which copies the text before it ends the dialog.
 */
#include "blocks/BlockSubTypeSelect.h"

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/controls/DataExchange.h"

namespace {
constexpr int kCategoryImage = 31;
}

BEGIN_MESSAGE_MAP(CBlockSubTypeSelect, CPymBaseDialog)
    ON_NOTIFY(NM_DBLCLK, CBlockSubTypeSelect::kList, OnDoubleClick)
    ON_MESSAGE(CPymListCtrlBase::kListMessage, OnListMessage)
END_MESSAGE_MAP()

CBlockSubTypeSelect::CBlockSubTypeSelect(CWnd* parent, const char* caption)
    : CPymBaseDialog(IDD, parent), m_strCaption(caption ? caption : "板块类型选择")
{
}

void CBlockSubTypeSelect::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_list);
}

BOOL CBlockSubTypeSelect::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    m_list.SetStyleKind(16);
    // Row 0 belongs to the fixed entry; the categories are appended behind it, so the selection
    // set below makes it the default.
    m_list.InsertItem(0, kAllBlocks, kCategoryImage);
    // A name in both catalogues is listed twice, as the catalogues hold it.
    const CString folder = GetFolderPath(FOLDER_MARKET_BLOCK);
    CStringArray categories;
    CPublicData::ReadIniKeys(nullptr, categories, folder + "block.def", folder + "UsrDefblock.def");
    for (INT_PTR i = 0; i < categories.GetSize(); ++i)
        m_list.InsertItem(m_list.GetItemCount(), categories[i], kCategoryImage);
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // TakeSelection goes by the selection mark, not the selected state, so the mark is set too and
    // OK works before any click.
    m_list.SetSelectionMark(0);
    return TRUE;
}

void CBlockSubTypeSelect::TakeSelection()
{
    const int mark = m_list.GetSelectionMark();
    // Without a mark (-1) the dialog stays open.
    if (mark < 0)
        return;
    m_strSelection = m_list.GetItemText(mark, 0);
    EndDialog(IDOK);
}

void CBlockSubTypeSelect::OnOK() { TakeSelection(); }

void CBlockSubTypeSelect::OnDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    TakeSelection();
}

LRESULT CBlockSubTypeSelect::OnListMessage(WPARAM wParam, LPARAM)
{
    // The list's own report of a double click (kind 16).
    if (wParam == CPymListCtrlBase::kDoubleClickCode)
        TakeSelection();
    return 0;
}
