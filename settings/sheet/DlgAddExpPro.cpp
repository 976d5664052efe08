/*
 * Keeps the user's list of outside programs and stores it in the program profile, and reads single
 * entries back for other callers by key or command id. On the page, m_entries owns the records and
 * each list row's item data points to one, so rows can be reordered without touching the records.
 * Typing a title, command line, parameters or start folder updates the selected record at once.
 * OnOK then rewrites both profile sections from the list, in row order. Methods that change the
 * selection from code call OnSelChange themselves, since the list box sends no message for that.
 */
#include "settings/sheet/DlgAddExpPro.h"

#include <cstdlib>

#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "platform/base/Profile.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/WinDialogs.h"
#include "settings/ColorScheme.h"

namespace {

constexpr const char* kOrdersSection = "外部委托设置";
// These texts stand in for empty fields, both on screen and in the profile. Usable counts kNone as
// empty, but kUntitled as a real title.
constexpr const char* kUntitled = "[无标题]";
constexpr const char* kNone = "无";

CString ProgramsSection() { return SchemeFileName(SCHEME_KIND_PROGRAMS); }

bool Usable(const CString& text) { return !text.IsEmpty() && text != kNone; }

// With no backslash ReverseFind gives -1, and Mid(0) returns the whole text.
CString FileNameOf(const CString& path) { return path.Mid(path.ReverseFind('\\') + 1); }

}  // namespace

// Runs for a new entry and again before storing. A new, blank entry ends with "[无标题]" as title and
// "无" as command line, so IsComplete is false for it and OnOK does not store it.
void ExternalProgram::Normalize()
{
    if (title.IsEmpty())
        title = kUntitled;
    for (CString* field : {&commandLine, &parameters, &identifier})
        if (field->IsEmpty())
            *field = kNone;
    // A start folder that is already set is kept, and the command line is then left as typed,
    // slashes included.
    if (!startFolder.IsEmpty())
        return;
    commandLine.Replace("/", "\\");
    const int slash = commandLine.ReverseFind('\\');
    // A colon at index 1 means a path with a drive letter: "C:/Tools/a.exe" becomes
    // "C:\Tools\a.exe", its last backslash is at 8, and Left(9) gives "C:\Tools\". A bare
    // "notepad.exe" gets "无" as folder instead.
    if (commandLine.Find(':') == 1 && slash >= 0)
        startFolder = commandLine.Left(slash + 1);
    else if (Usable(commandLine))
        startFolder = kNone;
    else
        commandLine = kNone;
}

void ExternalProgram::ApplyLibraryRule()
{
    // The length test asks for at least one character before ".dll", and case does not matter. The
    // title is tested, not the command line, so this must run again whenever the title changes.
    // Other bits, such as kHidden, stay as they are.
    if (title.GetLength() >= 5 && title.Right(4).CompareNoCase(".dll") == 0)
        flags &= ~0x30;
    else
        flags |= 0x30;
}

bool ExternalProgram::IsComplete() const { return Usable(title) && Usable(commandLine); }

// Fields are split at ";" in the order title, command line, parameters, identifier, start folder,
// flags, which OnOK must match when it writes. The entry may be null if just the title is wanted.
CString GetExternalProgram(const char* key, ExternalProgram* entry)
{
    const CString value = ReadIniStringAnyLength(ProgramsSection().GetString(), key, "", GetProgramProfilePath());
    CStringArray fields;
    CPublicData::SplitTokens(value, ";", fields);
    if (fields.GetSize() < 2)
        return CString();
    if (entry) {
        entry->title = fields[0];
        entry->commandLine = fields[1];
        // A value with fewer fields is accepted: the members for the absent ones keep what the
        // caller's entry held, which for a new entry means empty texts and kNewFlags.
        if (fields.GetSize() > 2)
            entry->parameters = fields[2];
        if (fields.GetSize() > 3)
            entry->identifier = fields[3];
        if (fields.GetSize() > 4)
            entry->startFolder = fields[4];
        if (fields.GetSize() > 5)
            entry->flags = std::atoi(fields[5].GetString());
    }
    return fields[0];
}

CString GetExternalProgramByCommand(UINT command, ExternalProgram* entry)
{
    // The upper bound is exclusive: 29112 + 11 = 29123, so 29122 is the last command accepted. The
    // id in decimal digits is the profile key.
    if (command < CDlgAddExpPro::kFirstCommand || command >= CDlgAddExpPro::kFirstCommand + CDlgAddExpPro::kMaxEntries)
        return CString();
    CString key;
    key.Format("%u", command);
    return GetExternalProgram(key.GetString(), entry);
}

IMPLEMENT_DYNAMIC(CDlgAddExpPro, CQKPropertyPageBase)

BEGIN_MESSAGE_MAP(CDlgAddExpPro, CQKPropertyPageBase)
    ON_LBN_SELCHANGE(CDlgAddExpPro::kList, OnSelChange)
    ON_EN_CHANGE(CDlgAddExpPro::kTitle, OnEditChange)
    ON_EN_CHANGE(CDlgAddExpPro::kCommandLine, OnEditChange)
    ON_EN_CHANGE(CDlgAddExpPro::kParameters, OnEditChange)
    ON_EN_CHANGE(CDlgAddExpPro::kStartFolder, OnEditChange)
    ON_BN_CLICKED(CDlgAddExpPro::kAdd, OnAdd)
    ON_BN_CLICKED(CDlgAddExpPro::kDelete, OnDelete)
    ON_BN_CLICKED(CDlgAddExpPro::kUp, OnUp)
    ON_BN_CLICKED(CDlgAddExpPro::kDown, OnDown)
    ON_BN_CLICKED(CDlgAddExpPro::kBrowse, OnBrowse)
END_MESSAGE_MAP()

CDlgAddExpPro::CDlgAddExpPro() : CQKPropertyPageBase(IDD, static_cast<CWnd*>(nullptr)) {}

CDlgAddExpPro::~CDlgAddExpPro() = default;

// Gives null for LB_ERR or an index past the end, so callers may pass GetCurSel straight in. The
// pointer is borrowed; m_entries keeps ownership.
ExternalProgram* CDlgAddExpPro::Entry(int index) const
{
    if (index < 0 || index >= m_list.GetCount())
        return nullptr;
    return reinterpret_cast<ExternalProgram*>(m_list.GetItemData(index));
}

int CDlgAddExpPro::AddRow(const CString& text, ExternalProgram* entry, int at)
{
    const int row = at < 0 ? m_list.AddString(text.GetString()) : m_list.InsertString(at, text.GetString());
    m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(entry));
    return row;
}

BOOL CDlgAddExpPro::OnInitDialog()
{
    CQKPropertyPageBase::OnInitDialog();
    m_list.SubclassDlgItem(kList, this);
    CStringArray keys;
    // All keys of the section are read, whatever their numbers, and the entries are renumbered
    // from kFirstCommand on OK.
    ReadIniSectionKeys(ProgramsSection().GetString(), keys, GetProgramProfilePath());
    for (int i = 0; i < keys.GetSize(); ++i) {
        auto entry = std::make_unique<ExternalProgram>();
        // An entry with no title, or one beyond the limit of 11, is dropped here; its unique_ptr
        // frees it.
        if (GetExternalProgram(keys[i].GetString(), entry.get()).IsEmpty() || m_list.GetCount() >= kMaxEntries)
            continue;
        // The row takes the raw pointer before the move, because entry is null afterwards. The
        // record itself does not move, so the pointer stays good.
        AddRow(entry->title, entry.get());
        m_entries.push_back(std::move(entry));
    }
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(0);
    OnSelChange();
    return TRUE;
}

void CDlgAddExpPro::ReadEdits()
{
    GetDlgItemText(kTitle, m_title);
    GetDlgItemText(kCommandLine, m_commandLine);
    GetDlgItemText(kParameters, m_parameters);
    GetDlgItemText(kStartFolder, m_startFolder);
    GetDlgItemText(kIdentifier, m_identifier);
}

void CDlgAddExpPro::ShowEntry(const ExternalProgram& entry)
{
    // Setting an edit's text raises EN_CHANGE. Without this flag the first call would run
    // OnEditChange while the other fields still show the previous program, and copy those old
    // texts into the newly selected record.
    m_bShowing = true;
    SetDlgItemText(kTitle, entry.title);
    SetDlgItemText(kCommandLine, entry.commandLine);
    SetDlgItemText(kParameters, entry.parameters);
    SetDlgItemText(kStartFolder, entry.startFolder);
    SetDlgItemText(kIdentifier, entry.identifier);
    m_bShowing = false;
}

void CDlgAddExpPro::RefreshControls()
{
    const bool selected = Entry(m_list.GetCurSel()) != nullptr;
    // kAdd is left out on purpose of the list logic: it must work when nothing is selected, or an
    // empty list could not be filled.
    for (int id : {kTitle, kCommandLine, kParameters, kStartFolder, kIdentifier, kBrowse, kDelete, kUp, kDown})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(selected);
}

void CDlgAddExpPro::OnSelChange()
{
    if (ExternalProgram* entry = Entry(m_list.GetCurSel()))
        ShowEntry(*entry);
    RefreshControls();
}

void CDlgAddExpPro::OnEditChange()
{
    if (m_bShowing)
        return;
    ReadEdits();
    const int row = m_list.GetCurSel();
    ExternalProgram* entry = Entry(row);
    if (!entry)
        return;
    entry->title = m_title;
    entry->commandLine = m_commandLine;
    entry->parameters = m_parameters;
    entry->startFolder = m_startFolder;
    entry->identifier = m_identifier;
    CString shown;
    m_list.GetText(row, shown);
    // The row is rebuilt only when its text differs, so typing in the other fields leaves the list
    // alone. An emptied title keeps the old row text. SetCurSel sends no message, so the edits are
    // not loaded again while the user is typing.
    if (!m_title.IsEmpty() && m_title != shown) {
        m_list.DeleteString(static_cast<UINT>(row));
        AddRow(m_title, entry, row);
        m_list.SetCurSel(row);
    }
    // Comes after the title was stored, since the rule reads it.
    entry->ApplyLibraryRule();
}

void CDlgAddExpPro::OnAdd()
{
    ReadEdits();
    // Refuses at 11 entries, which is as many as there are command ids.
    if (m_list.GetCount() > kMaxEntries - 1) {
        CString text;
        text.Format("最多只可以定义%d条！\t\n（建议您删除目前不常使用的快捷设置）", kMaxEntries);
        MessageBox(text.GetString(), "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    auto entry = std::make_unique<ExternalProgram>();
    entry->Normalize();
    const int row = AddRow(entry->title, entry.get());
    m_entries.push_back(std::move(entry));
    m_list.SetCurSel(row);
    OnSelChange();
    if (CWnd* title = GetDlgItem(kTitle)) {
        title->SetFocus();
        // Selects the whole placeholder title, so the first key typed replaces it.
        title->SendMessage(EM_SETSEL, 0, -1);
    }
}

void CDlgAddExpPro::OnDelete()
{
    ReadEdits();
    const int row = m_list.GetCurSel();
    ExternalProgram* entry = Entry(row);
    if (!entry)
        return;
    // A blank entry, still without a usable command line, goes without a question.
    if (entry->IsComplete()) {
        const CString text = "您确定要删除条目“" + entry->title + "”吗？";
        if (MessageBox(text.GetString(), "提示", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // The row goes first, so that no list row points to the record once erase_if has freed it. The
    // record is found by its address, as titles may repeat.
    m_list.DeleteString(static_cast<UINT>(row));
    std::erase_if(m_entries, [entry](const auto& owned) { return owned.get() == entry; });
    // The following row has moved into the same index and becomes current; after deleting the last
    // row, the new last one does.
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(row < m_list.GetCount() ? row : m_list.GetCount() - 1);
    OnSelChange();
}

// Takes the row out and inserts it at the target. For neighbours this is an exchange in both
// directions: moving 1 to 2 deletes row 1, the old row 2 becomes 1, and the insert at 2 lands
// behind it. A target outside the list is refused, which covers Up on the first row and Down on
// the last.
void CDlgAddExpPro::Swap(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_list.GetCount() || to >= m_list.GetCount())
        return;
    CString text;
    m_list.GetText(from, text);
    ExternalProgram* entry = Entry(from);
    m_list.DeleteString(static_cast<UINT>(from));
    AddRow(text, entry, to);
    m_list.SetCurSel(to);
    OnSelChange();
}

void CDlgAddExpPro::OnUp() { Swap(m_list.GetCurSel(), m_list.GetCurSel() - 1); }

void CDlgAddExpPro::OnDown()
{
    const int row = m_list.GetCurSel();
    if (row != LB_ERR)
        Swap(row, row + 1);
}

void CDlgAddExpPro::OnBrowse()
{
    ReadEdits();
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY,
                       "Execute Files (*.exe *.bat *.com *.cmd)|*.exe;*.bat;*.com;*.cmd|QK Interface DLL Files (*.dll)| "
                       "*.dll|All Files (*.*)|*.*||",
                       this);
    if (dialog.DoModal() != IDOK)
        return;
    CString path = dialog.GetPathName();
    path.Replace("/", "\\");
    m_commandLine = path;
    const int slash = path.ReverseFind('\\');
    if (slash >= 0) {
        // A title or start folder the user has typed is kept; just empty or placeholder ones are
        // filled. For "C:\Tools\a.exe" they become "a.exe" and "C:\Tools". A title taken from a
        // ".dll" file is also what makes ApplyLibraryRule see a library.
        if (m_title.IsEmpty() || m_title == kUntitled || m_title == kNone)
            m_title = FileNameOf(path);
        if (m_startFolder.IsEmpty() || m_startFolder == kNone)
            m_startFolder = path.Left(slash);
    }
    const int row = m_list.GetCurSel();
    if (ExternalProgram* entry = Entry(row)) {
        entry->title = m_title;
        entry->commandLine = m_commandLine;
        entry->startFolder = m_startFolder;
        entry->ApplyLibraryRule();
        // The title may have changed, so the row is built again in its place with the same record,
        // and then the edits are filled from it.
        m_list.DeleteString(static_cast<UINT>(row));
        AddRow(m_title, entry, row);
        m_list.SetCurSel(row);
        ShowEntry(*entry);
    } else {
        // Without the flag, setting the title would run ReadEdits by way of OnEditChange and
        // overwrite the chosen path in m_commandLine with the old edit text before it is shown.
        m_bShowing = true;
        SetDlgItemText(kTitle, m_title);
        SetDlgItemText(kCommandLine, m_commandLine);
        SetDlgItemText(kStartFolder, m_startFolder);
        m_bShowing = false;
    }
}

void CDlgAddExpPro::OnOK()
{
    // Reads the fields of the current entry once more before storing. The identifier has no change
    // handler of its own, so this picks up what was typed there last.
    if (ExternalProgram* entry = Entry(m_list.GetCurSel())) {
        ReadEdits();
        entry->title = m_title;
        entry->commandLine = m_commandLine;
        entry->parameters = m_parameters;
        entry->startFolder = m_startFolder;
        entry->identifier = m_identifier;
    }
    // A null key deletes the whole section. Without that, keys of removed entries would remain
    // after a shorter list is written.
    const CString profile = GetProgramProfilePath();
    const CString programs = ProgramsSection();
    ::WritePrivateProfileStringA(programs.GetString(), nullptr, nullptr, profile.GetString());
    ::WritePrivateProfileStringA(kOrdersSection, nullptr, nullptr, profile.GetString());
    // Each complete entry under the next command id of the menu, so the
    // menu, the page and the run command read one entry per command.
    UINT command = kFirstCommand;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        ExternalProgram* entry = Entry(i);
        if (!entry)
            continue;
        // Placeholders must be in before the value is formatted, so that blank fields are stored
        // as "无". Incomplete entries use up no id: if the second of three is blank, the others get
        // 29112 and 29113.
        entry->Normalize();
        if (!entry->IsComplete())
            continue;
        CString key;
        key.Format("%u", command++);
        CString value;
        value.Format("%s;%s;%s;%s;%s;%d", entry->title.GetString(), entry->commandLine.GetString(),
                     entry->parameters.GetString(), entry->identifier.GetString(), entry->startFolder.GetString(),
                     entry->flags);
        ::WritePrivateProfileStringA(programs.GetString(), key.GetString(), value.GetString(), profile.GetString());
        CString order;
        // The same data goes under the title as key, with "xiadan" as second field. When two
        // entries share a title, the later one replaces the earlier in this section.
        order.Format("%s;xiadan;%s;%s;%s;%s;%d", entry->title.GetString(), entry->commandLine.GetString(),
                     entry->parameters.GetString(), entry->identifier.GetString(), entry->startFolder.GetString(),
                     entry->flags);
        ::WritePrivateProfileStringA(kOrdersSection, entry->title.GetString(), order.GetString(), profile.GetString());
    }
    CQKPropertyPageBase::OnOK();
}
