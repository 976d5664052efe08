/*
 * Keeps three things in step: the template files of the keyboard folder, listed in the combo, the
 * live hot-key table, and the list that shows that table. Choosing a template reads its file into
 * the table and refills the list. Editing a row changes the live entry at once, while the file is
 * written only by a save or by OK. Names are checked before they become a path, and a save without
 * a selected template asks for one.
 */
#include "settings/sheet/KeyboardSet.h"

#include <filesystem>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/window/WinApp.h"
#include "settings/sheet/KeySet.h"
#include "controls/DlgPublicInput.h"
#include "pages/HotKeys.h"
#include "settings/sheet/SheetListRows.h"

namespace {

constexpr UINT kKeyIcon = 10157;
constexpr const char* kNameTitle = "请输入名称...";
constexpr const char* kNamePrompt = "键盘名称：";

// Joins folder and name unchecked and adds no extension, so callers test UsableName first.
CString TemplatePath(const CString& name) { return GetFolderPath(FOLDER_KEYBOARD) + name; }

// A template is a file of the keyboard folder: a name that would reach
// outside it is not one.
bool UsableName(const CString& name)
{
    return !name.IsEmpty() && name != "." && name != ".." && name.Find('/') < 0 && name.Find('\\') < 0;
}

void MakeHotKeyTemplate(const CString& name) { GetPublicData()->SaveStyleTemplates("", "", name); }

}  // namespace

IMPLEMENT_DYNAMIC(CKeyboardSet, CQKPropertyPageBase)

BEGIN_MESSAGE_MAP(CKeyboardSet, CQKPropertyPageBase)
    ON_CBN_SELCHANGE(CKeyboardSet::kCombo, LoadTemplate)
    ON_BN_CLICKED(CKeyboardSet::kSave, SaveTemplate)
    ON_BN_CLICKED(CKeyboardSet::kDelete, DeleteTemplate)
    ON_BN_CLICKED(CKeyboardSet::kSaveAs, SaveTemplateAs)
    ON_BN_CLICKED(CKeyboardSet::kEdit, EditEntry)
    ON_NOTIFY(NM_DBLCLK, CKeyboardSet::kList, OnListDoubleClick)
    ON_NOTIFY(NM_CLICK, CKeyboardSet::kList, OnListNotice)
    ON_NOTIFY(NM_RCLICK, CKeyboardSet::kList, OnListNotice)
    ON_NOTIFY(LVN_ITEMCHANGED, CKeyboardSet::kList, OnListNotice)
END_MESSAGE_MAP()

CKeyboardSet::CKeyboardSet() : CQKPropertyPageBase(IDD, static_cast<CWnd*>(nullptr)) {}

CKeyboardSet::~CKeyboardSet() = default;

void CKeyboardSet::DoDataExchange(CDataExchange* pDX)
{
    CQKPropertyPageBase::DoDataExchange(pDX);
    DDX_Control(pDX, kCombo, m_combo);
    DDX_Control(pDX, kList, m_list);
}

BOOL CKeyboardSet::OnInitDialog()
{
    CQKPropertyPageBase::OnInitDialog();
    CRect client;
    m_list.GetClientRect(&client);
    // Twenty pixels are held back from the column widths, so a client width of 420 gives columns
    // of 160, 120 and 120.
    const double width = client.Width() - 20;
    m_list.InsertColumn(0, "页面名称", LVCFMT_LEFT, static_cast<int>(width * 0.4));
    m_list.InsertColumn(1, "快键", LVCFMT_LEFT, static_cast<int>(width * 0.3));
    m_list.InsertColumn(2, "键盘精灵", LVCFMT_LEFT, static_cast<int>(width * 0.3));
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    FillList();
    // The images are only decoration: if the image list cannot be created, the page goes on
    // without it.
    if (m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1)) {
        if (HICON icon = AfxGetApp()->LoadIcon(kKeyIcon))
            m_images.Add(icon);
        m_list.SetImageList(&m_images, LVSIL_SMALL);
        m_list.SetImageList(&m_images, LVSIL_NORMAL);
    }
    CString current;
    GetPublicData()->LoadStyleTemplates(nullptr, nullptr, &current);
    std::error_code error;
    const std::filesystem::path folder(ToNativePath(GetFolderPath(FOLDER_KEYBOARD).GetString()));
    // The error_code form turns a folder that cannot be opened into an empty loop, leaving the
    // combo empty instead of throwing.
    for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
        if (!file.is_regular_file(error))
            continue;
        const CString title(file.path().stem().string().c_str());
        if (!title.IsEmpty())
            m_combo.AddString(title);
    }
    // The stored name may differ in case from the file's. With no current name, or none that
    // matches, nothing is selected. SetCurSel sends no CBN_SELCHANGE, so LoadTemplate does not run
    // while the page opens.
    for (int i = 0; i < m_combo.GetCount() && !current.IsEmpty(); ++i) {
        CString name;
        m_combo.GetLBText(i, name);
        if (name.CompareNoCase(current) == 0)
            m_combo.SetCurSel(i);
    }
    return TRUE;
}

void CKeyboardSet::FillList()
{
    m_list.DeleteAllItems();
    FillHotKeyList(&m_list);
}

CString CKeyboardSet::ComboText() const
{
    return SelectedComboText(m_combo);
}

CStringArray CKeyboardSet::ComboNames() const
{
    return ComboTexts(m_combo);
}

void CKeyboardSet::LoadTemplate()
{
    // During CBN_SELCHANGE a combo's edit part can still show the old text, so the name is taken
    // from the selected row.
    const CString name = ComboText();
    if (!UsableName(name))
        return;
    MakeHotKeyTemplate(name);
    // The last argument gives the direction: 1 reads the file into the table, 0 in SaveUnder
    // writes it. The list shows the table, so it is refilled after the read.
    HotKeyLoadSave(TemplatePath(name).GetString(), 1);
    FillList();
}

void CKeyboardSet::EditEntry()
{
    POSITION position = m_list.GetFirstSelectedItemPosition();
    const int row = position ? m_list.GetNextSelectedItem(position) : -1;
    // The item data of a row is the address of its live entry. No selection and a row without an
    // entry both end here.
    auto* entry = row >= 0 ? reinterpret_cast<HotKeyAction*>(m_list.GetItemData(row)) : nullptr;
    if (!entry)
        return;
    CKeySet dialog(this);
    dialog.m_strCaption = entry->name;
    dialog.m_pEntry = entry;
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog has already written the entry, so only the two changed cells are set and the
    // selection stays put.
    m_list.SetItemText(row, 1, HotKeyToText(entry->hotKey).GetString());
    m_list.SetItemText(row, 2, entry->word.GetString());
}

void CKeyboardSet::OnListDoubleClick(NMHDR*, LRESULT* result)
{
    EditEntry();
    *result = 0;
}

// Clicks and selection changes need nothing of the page: the row is read
// when "设置..." is pressed.
void CKeyboardSet::OnListNotice(NMHDR*, LRESULT* result) { *result = 0; }

void CKeyboardSet::SaveUnder(const CString& name)
{
    MakeHotKeyTemplate(name);
    ApplyHotKeyList(&m_list);
    HotKeyLoadSave(TemplatePath(name).GetString(), 0);
}

void CKeyboardSet::SaveTemplate()
{
    CString name = ComboText();
    if (name.IsEmpty()) {
        // The existing names go to the input dialog along with the prompt. An unusable answer
        // leaves the combo, the table and the files unchanged.
        CStringArray names = ComboNames();
        name = InputTextDialog(nullptr, kNameTitle, kNamePrompt, "", &names, 0);
        if (!UsableName(name))
            return;
        m_combo.SetCurSel(m_combo.AddString(name));
    }
    if (UsableName(name))
        SaveUnder(name);
}

void CKeyboardSet::SaveTemplateAs()
{
    CStringArray names = ComboNames();
    const CString name = InputTextDialog(nullptr, kNameTitle, kNamePrompt, "", &names, 0);
    if (!UsableName(name))
        return;
    // AddString returns the row where the name landed, which in a sorted combo need not be the
    // last. Selecting it makes later saves go to the new template.
    m_combo.SetCurSel(m_combo.AddString(name));
    SaveUnder(name);
}

void CKeyboardSet::DeleteTemplate()
{
    // Row and name are both read before the row is deleted, since the selection is gone
    // afterwards. The live table and the list keep their entries.
    const int at = m_combo.GetCurSel();
    const CString name = ComboText();
    if (at < 0 || name.IsEmpty())
        return;
    m_combo.DeleteString(static_cast<UINT>(at));
    if (UsableName(name))
        ::DeleteFileA(TemplatePath(name).GetString());
}

void CKeyboardSet::OnOK()
{
    // OK saves just as the save button does, so without a selected template it asks for a name. If
    // that name is refused nothing is saved, but the base OnOK still runs.
    SaveTemplate();
    CQKPropertyPageBase::OnOK();
}
