/*
 * Shows the program's live colours, fonts and options in a list and lets the user switch, save,
 * add and delete named schemes of them. Bits of m_nKind choose what is listed: 0x01 colours, 0x02
 * fonts, 0x08 options. Choosing a scheme or a colour changes the live items at once, so OnCancel
 * has to load the stored scheme again to undo it. m_strScheme names the scheme the list belongs
 * to, and m_bSchemeLoaded and m_bEdited tell SaveListAs whether the list may be written under that
 * name. FillList sets both flags when it loads a scheme, so a save of the previous one must come
 * before it.
 */
#include "settings/sheet/DlgColorSetting.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "draw/base/PublicData.h"
#include "frames/QKChildFrame.h"
#include "frames/SharedWindows.h"
#include "platform/base/Profile.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/WinDialogs.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WaitCursor.h"
#include "platform/window/WinApp.h"
#include "settings/ColorScheme.h"
#include "controls/DlgPublicInput.h"
#include "pages/PageFrameBase.h"
#include "settings/sheet/SheetListRows.h"

namespace {

// Messages between this page and its list. kPaletteColor and kAnyColor share one handler, and
// kNoop and kFreeRows are simply answered with 0 when they reach the page.
constexpr UINT kRowClicked = 2025;
constexpr UINT kPaletteColor = 2028;
constexpr UINT kAnyColor = 2029;
constexpr UINT kNoop = 2026;
constexpr UINT kFreeRows = 2030;
// The parameter pages that show the value options again after a restore.
constexpr int kParameterPages[] = {294, 10102};

CString Padded(const CString& name)
{
    CString text;
    text.Format(" %s ", name.GetString());
    return text;
}

CString FontRowText(const CFontItem& item)
{
    // An item whose font is not there or cannot be described shows its name alone. The height is
    // printed as LOGFONT stores it, so a font set by character height shows a negative number,
    // such as -12.
    LOGFONT font{};
    if (!item.GetFont() || !item.GetFont()->GetLogFont(&font))
        return Padded(item.m_strName);
    CString text;
    text.Format(" %s ( %s,%i. ) ", item.m_strName.GetString(), font.lfFaceName, static_cast<int>(font.lfHeight));
    return text;
}

// Whether a scheme file holds a usable entry of the kind under the name.
bool HasUsableEntry(const CString& name, int fileKind)
{
    std::vector<CStringArray> entries;
    ReadSchemeSection(name.GetString(), entries, fileKind);
    for (const CStringArray& fields : entries) {
        if (fields.GetSize() == 0)
            continue;
        const int type = std::atoi(fields[0].GetString());
        // The type must fit the file's kind, and the entry must be long enough to be read: a
        // colour's value is in fields[4], so it needs five fields. One such entry is enough.
        if ((fileKind == SCHEME_KIND_FONTS && type == SCHEME_ENTRY_FONT && fields.GetSize() >= 16) ||
            (fileKind == SCHEME_KIND_COLORS && type == SCHEME_ENTRY_COLOR && fields.GetSize() >= 5))
            return true;
    }
    return false;
}

// Whether the colour scheme's entries are the colours in use: every colour
// entry names an item whose live colour is the entry's.
bool SchemeIsInUse(const CString& name)
{
    std::vector<CStringArray> entries;
    ReadSchemeSection(name.GetString(), entries, SCHEME_KIND_COLORS);
    CPublicData* data = GetPublicData();
    // Counts the entries really compared, so a scheme with none does not pass as the one in use.
    // Entries whose id has no live item are passed over.
    int compared = 0;
    for (const CStringArray& fields : entries) {
        if (fields.GetSize() < 5 || std::atoi(fields[0].GetString()) != SCHEME_ENTRY_COLOR)
            continue;
        const CColorItem* item = data->GetColorItem(std::atoi(fields[1].GetString()));
        if (!item)
            continue;
        // The colour is stored as a decimal number; a single difference rules the scheme out.
        if (item->m_crColor != static_cast<COLORREF>(std::strtoul(fields[4].GetString(), nullptr, 10)))
            return false;
        ++compared;
    }
    return compared > 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDlgColorSetting, CQKPropertyPageBase)

BEGIN_MESSAGE_MAP(CDlgColorSetting, CQKPropertyPageBase)
    ON_BN_CLICKED(CDlgColorSetting::kDelete, DeleteScheme)
    ON_CBN_SELCHANGE(CDlgColorSetting::kSchemeCombo, OnSchemeSelChange)
    ON_BN_CLICKED(CDlgColorSetting::kRestore, OnRestoreDefaults)
    ON_BN_CLICKED(CDlgColorSetting::kSave, SaveCurrentScheme)
    ON_BN_CLICKED(CDlgColorSetting::kSaveAs, SaveSchemeAs)
    ON_MESSAGE(kPaletteColor, OnPaletteColor)
    ON_MESSAGE(kAnyColor, OnPaletteColor)
    ON_MESSAGE(kRowClicked, OnRowClicked)
    ON_MESSAGE(kNoop, OnListNoop)
    ON_MESSAGE(kFreeRows, OnListNoop)
END_MESSAGE_MAP()

CDlgColorSetting::CDlgColorSetting(UINT templateId, CWnd* parent, int kind)
    : CQKPropertyPageBase(templateId, parent), m_nKind(kind)
{
}

CDlgColorSetting::~CDlgColorSetting() = default;

void CDlgColorSetting::DoDataExchange(CDataExchange* pDX)
{
    CQKPropertyPageBase::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_list);
    DDX_Control(pDX, kSchemeCombo, m_combo);
}

CString CDlgColorSetting::ComboText() const
{
    return SelectedComboText(m_combo);
}

BOOL CDlgColorSetting::OnInitDialog()
{
    CQKPropertyPageBase::OnInitDialog();
    if (CWnd* restore = GetDlgItem(kRestore))
        restore->ShowWindow(SW_HIDE);

    CString colors;
    CString fonts;
    ReadStyleTemplates(&colors, &fonts);
    // Starts from the stored template name for this page's kind.
    CString start = IsFontPage() ? fonts : colors;

    CStringArray names;
    ReadIniSectionNames(&names, IsFontPage() ? SCHEME_KIND_FONTS : SCHEME_KIND_COLORS);
    for (int i = 0; i < names.GetSize(); ++i)
        m_combo.AddString(names[i].GetString());
    // No template stored (a new root): the page opens on the scheme whose
    // colours are those in use, not on the first name, which it would load
    // over them.
    if (start.IsEmpty() && !IsFontPage())
        for (int i = 0; i < names.GetSize() && start.IsEmpty(); ++i)
            if (SchemeIsInUse(names[i]))
                start = names[i];
    if (names.GetSize() == 0) {
        // SelectString also accepts an item that merely begins with the text, ignoring case, so
        // the name is read back from the combo: a stored "Blue" may have selected "Blue2". If
        // nothing fits, the first scheme is taken.
        start.Empty();
    } else if (!start.IsEmpty() && m_combo.SelectString(-1, start.GetString()) != CB_ERR) {
        start = ComboText();
    } else {
        m_combo.SetCurSel(0);
        start = ComboText();
    }
    m_strScheme = start;
    // An empty name, when there are no schemes, lists the live items without loading anything.
    // Otherwise the chosen scheme is applied to them here, but open pages are not refreshed.
    FillList(start, false);
    return TRUE;
}

bool CDlgColorSetting::LoadScheme(const CString& name)
{
    // Each page loads from its own file: the font page its font scheme.
    const int fileKind = IsFontPage() ? SCHEME_KIND_FONTS : SCHEME_KIND_COLORS;
    // The check comes before anything is applied, so a scheme without usable entries leaves the
    // live items alone and the caller learns it from the result.
    if (name.IsEmpty() || !HasUsableEntry(name, fileKind))
        return false;
    ApplyColorSchemeByName(name.GetString(), fileKind, nullptr);
    return true;
}

// Works in two stages. With a name, it loads that scheme into the live items, resets the flags and
// calls itself with an empty name; with an empty name, it just rebuilds the rows from the live
// items.
void CDlgColorSetting::FillList(const CString& name, bool refresh)
{
    if (!m_list.GetSafeHwnd())
        return;
    if (!name.IsEmpty()) {
        m_bSchemeLoaded = LoadScheme(name);
        m_bEdited = false;
        if (refresh)
            RefreshAllPages();
        FillList(CString(), refresh);
        return;
    }
    m_list.ResetContent();
    m_list.FreeAllItems();
    CPublicData* data = GetPublicData();
    // One index runs through all three blocks, so a page with several bits set lists colours
    // first, then fonts, then options.
    int index = 0;
    if (m_nKind & 0x01)
        for (CColorItem* item : data->GetColorList()) {
            const PopupListItem row{PopupListItem::kColor, 0, item->m_nId, static_cast<int32_t>(item->m_crColor),
                                    Padded(item->m_strName)};
            m_list.InsertItem(index++, &row);
        }
    if (m_nKind & 0x02)
        for (CFontItem* item : data->GetFontList()) {
            if (!item->GetFont())
                continue;
            const PopupListItem row{PopupListItem::kFont, 0, item->m_nId, static_cast<int32_t>(data->ColorOf(4)),
                                    FontRowText(*item)};
            m_list.InsertItem(index++, &row);
        }
    if (m_nKind & 0x08)
        for (const auto& option : data->GetOptionList()) {
            if (option->m_byType != 1)
                continue;
            // An option that is on carries its own key as value, one that is off carries 0: key
            // 0x04 gives 4 or 0.
            const int32_t on = data->TestOption(option->m_dwKey) ? static_cast<int32_t>(option->m_dwKey) : 0;
            const PopupListItem row{PopupListItem::kOption, 1, option->m_nId, on, Padded(option->m_strName)};
            m_list.InsertItem(index++, &row);
        }
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(0);
}

void CDlgColorSetting::SaveListAs(const CString& name)
{
    if (name.IsEmpty())
        return;
    // The scheme had no usable entries and nothing was changed, so the rows still show the values
    // of whatever was live before. Writing them would store those values under this name. Another
    // name, or any edit, gets past this test.
    if (name == m_strScheme && !m_bSchemeLoaded && !m_bEdited)
        return;
    SaveScheme(name.GetString(), &m_list, SCHEME_KIND_COLORS);
    // The name now has a stored state that matches the list, so later saves under it are not held
    // back.
    if (name == m_strScheme)
        m_bSchemeLoaded = true;
}

// The colour scheme's name goes in the first argument, the font scheme's in the second. With no
// scheme name nothing is stored.
void CDlgColorSetting::MakeCurrentTemplate(const CString& name)
{
    if (name.IsEmpty())
        return;
    if (IsFontPage())
        GetPublicData()->SaveStyleTemplates("", name.GetString(), "");
    else
        GetPublicData()->SaveStyleTemplates(name.GetString(), "", "");
}

void CDlgColorSetting::OnSchemeSelChange()
{
    const CString chosen = ComboText();
    if (m_combo.GetCurSel() == CB_ERR)
        return;
    // The old scheme has to be saved before FillList loads the new one over the live items its
    // rows stand for. Choosing the same scheme again skips the save and loads the stored state,
    // which drops unsaved edits.
    if (chosen != m_strScheme)
        SaveListAs(m_strScheme);
    if (chosen.IsEmpty())
        return;
    for (int id : {kRestore, kSave, kDelete})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(TRUE);
    // Changes only after the save above, which still needs the old name.
    m_strScheme = chosen;
    FillList(chosen, true);
    MakeCurrentTemplate(chosen);
}

void CDlgColorSetting::SaveCurrentScheme()
{
    const CString name = ComboText();
    // With no scheme selected there is no name to save under, so the user is asked for one.
    if (name.IsEmpty()) {
        SaveSchemeAs();
        return;
    }
    // An explicit save writes the list whatever was loaded.
    m_bEdited = true;
    SaveListAs(name);
}

void CDlgColorSetting::SaveSchemeAs()
{
    CString name;
    InputTextDialog(&name, "方案另存为", IsFontPage() ? "字体方案名称：" : "色彩方案名称：", "", nullptr, 0);
    if (name.IsEmpty())
        return;
    for (int i = 0; i < m_combo.GetCount(); ++i) {
        CString existing;
        m_combo.GetLBText(i, existing);
        // Case is ignored because profile section names ignore it too: "Blue" and "blue" would
        // share one section.
        if (existing.CompareNoCase(name) != 0)
            continue;
        CString text;
        text.Format("命名为：\"%s\"的摸板已经存在，重新输入新的名字吗？", name.GetString());
        // Yes asks for another name through a new call, No gives up. The return that follows
        // serves both, so the outer call does not add its rejected name after the inner one has
        // saved.
        if (MessageBox(text.GetString(), "提示", MB_YESNO | MB_ICONINFORMATION) == IDYES)
            SaveSchemeAs();
        return;
    }
    // AddString returns the place the combo gave the name, which in a sorted combo need not be the
    // end.
    m_combo.SetCurSel(m_combo.AddString(name.GetString()));
    m_strScheme = name;
    // Marks the list as edited so that SaveListAs writes it even if the former scheme could not be
    // loaded.
    m_bEdited = true;
    SaveListAs(name);
}

void CDlgColorSetting::DeleteScheme()
{
    const int selected = m_combo.GetCurSel();
    const CString name = ComboText();
    if (selected == CB_ERR || name.IsEmpty())
        return;
    CString text;
    text.Format("您确定删除命名为：\"%s\"的摸板吗？", name.GetString());
    if (MessageBox(text.GetString(), "提示", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    ::WritePrivateProfileStringA(name.GetString(), nullptr, nullptr,
                                 SchemeFilePath(IsFontPage() ? SCHEME_KIND_FONTS : SCHEME_KIND_COLORS).GetString());
    m_combo.DeleteString(static_cast<UINT>(selected));
    // SetCurSel sends no CBN_SELCHANGE, so the newly selected scheme is not loaded: the list and
    // m_strScheme stay as they were until the user picks a scheme.
    m_combo.SetCurSel(0);
}

void CDlgColorSetting::OnOK()
{
    CWaitCursor wait;
    // Only into the scheme the list shows: after 删除方案 the combo names
    // another scheme, whose stored items the shown ones must not replace.
    if (ComboText() == m_strScheme)
        SaveListAs(m_strScheme);
    if (m_list.GetSafeHwnd())
        m_list.SendMessage(kFreeRows);
    // The dialogs' control colours follow the scheme too.
    RefreshSchemeColors(0);
    // Redraws the main window with all its children, so that windows outside the settings sheet
    // take the new colours as well.
    if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd))
        main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    RefreshAllPages();
    MakeCurrentTemplate(m_strScheme);
    CQKPropertyPageBase::OnOK();
}

// Undoes changes to the live items only. Schemes already written, by a save button or by switching
// to another one, stay written.
void CDlgColorSetting::OnCancel()
{
    if (m_list.GetSafeHwnd()) {
        // The live items go back to the scheme as it was shown; without
        // one, back to the defaults.
        if (m_combo.GetSafeHwnd() && !m_strScheme.IsEmpty() && LoadScheme(m_strScheme))
            RefreshAllPages();
        else if (m_strScheme.IsEmpty())
            RestoreDefaults();
    }
    MakeCurrentTemplate(m_strScheme);
    CQKPropertyPageBase::OnCancel();
}

void CDlgColorSetting::OnRestoreDefaults() { RestoreDefaults(); }

// The restore covers all kinds at once, so the present state is copied first and the kinds this
// page does not own are put back afterwards. Options belong with the colours here: a page without
// bit 0x01 gets both back.
void CDlgColorSetting::RestoreDefaults()
{
    CPublicData* data = GetPublicData();
    // The defaults of the page's own kind only: the colour page keeps the
    // fonts, the font page the colours and options.
    std::vector<std::pair<int, CString>> fonts;
    std::vector<CColorItem> colors;
    std::vector<std::pair<int, CString>> values;
    const uint32_t low = data->m_dwOptionLow;
    const uint32_t high = data->m_dwOptionHigh;
    std::vector<std::pair<int, LOGFONT>> liveFonts;
    for (CColorItem* item : data->GetColorList())
        colors.push_back(*item);
    for (const auto& option : data->GetOptionList())
        values.emplace_back(option->m_nId, option->m_strValue);
    for (CFontItem* item : data->GetFontList()) {
        // Keeps the description of the font instead of a pointer to it, because the live font
        // object may be replaced by the restore.
        LOGFONT font{};
        if (item->GetFont() && item->GetFont()->GetLogFont(&font))
            liveFonts.emplace_back(item->m_nId, font);
    }
    data->RestoreDefaults();
    // Copies are matched to items by id, and one whose id is no longer found is dropped. The
    // option words are put back along with the option texts, as the two together make up the
    // options' state.
    if (!(m_nKind & 0x01)) {
        for (const CColorItem& copy : colors)
            if (CColorItem* item = data->GetColorItem(copy.m_nId))
                *item = copy;
        for (const auto& [id, value] : values)
            if (COptionItem* option = data->GetOptionItem(id))
                option->m_strValue = value;
        data->m_dwOptionLow = low;
        data->m_dwOptionHigh = high;
    }
    if (!(m_nKind & 0x02))
        for (const auto& [id, font] : liveFonts)
            if (CFontItem* item = data->GetFontItem(id)) {
                auto made = std::make_unique<CFont>();
                // The item receives the new font from release(). If Windows cannot create it, the
                // unique_ptr deletes the object and the item keeps what the restore gave it.
                if (made->CreateFontIndirect(&font))
                    item->SetFont(made.release());
            }
    // The empty name matters: a scheme name would load that scheme over the defaults just
    // restored.
    FillList(CString(), true);
    // Pages not yet opened have no window and are skipped. A WM_COMMAND with notification code 0
    // equals a click on their restore button; it is posted, so it is handled after this method has
    // finished.
    if (CPropertySheet* sheet = GetParentSheet())
        for (int id : kParameterPages)
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                if (CPropertyPage* page = sheet->GetPage(i);
                    page && page->GetSafeHwnd() && page->m_psp.pszTemplate == MAKEINTRESOURCE(id))
                    page->PostMessage(WM_COMMAND, kRestore, 0);
    RefreshAllPages();
}

LRESULT CDlgColorSetting::OnPaletteColor(WPARAM wParam, LPARAM)
{
    // The list gets kPaletteColor whichever of the two messages arrived. SendMessage waits for it,
    // so the selected row's live item has been dealt with before the pages are refreshed.
    if (m_list.GetSafeHwnd())
        m_list.SendMessage(kPaletteColor, wParam, 0);
    m_bEdited = true;
    RefreshAllPages();
    return 1;
}

LRESULT CDlgColorSetting::OnRowClicked(WPARAM, LPARAM)
{
    // A click may edit the row (the list changes the live item itself).
    m_bEdited = true;
    return 1;
}

LRESULT CDlgColorSetting::OnListNoop(WPARAM, LPARAM) { return 0; }
