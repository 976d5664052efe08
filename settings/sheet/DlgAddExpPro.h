#pragma once
// The outside program page ("外部程序", template 10020) of the system
// settings: the user's list of outside programs, each with a menu text, a
// command line, parameters, an identifier and a start folder. Stored on OK
// in the program profile under the command ids of the outside-programs
// menu ("29112", "29113", ...), so each menu command runs its own entry.

#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/controls/ListBox.h"
#include "pages/QKPropertyPageBase.h"

struct ExternalProgram {
    static constexpr int kNewFlags = 0x30;
    static constexpr int kHidden = 0x02;

    int flags = kNewFlags;
    CString title;
    CString commandLine;
    CString parameters;
    CString identifier;
    CString startFolder;

    // Empty fields filled as stored entries have them ("[无标题]", "无"),
    // the start folder taken from the command line.
    void Normalize();
    // ".dll" titles are libraries: bits 0x10 and 0x20 off, else on.
    void ApplyLibraryRule();
    bool IsComplete() const;
};

// Reads the key of section "外部程序"; with at least two fields the entry
// is filled and its title returned, else an empty text.
CString GetExternalProgram(const char* key, ExternalProgram* entry);
// Commands 29112-29122: the entry stored under the command's id.
CString GetExternalProgramByCommand(UINT command, ExternalProgram* entry);

class CDlgAddExpPro : public CQKPropertyPageBase {
    DECLARE_DYNAMIC(CDlgAddExpPro)
public:
    static constexpr UINT IDD = 10020;
    static constexpr int kList = 10140;
    static constexpr int kTitle = 10141;
    static constexpr int kCommandLine = 10142;
    static constexpr int kParameters = 10062;
    static constexpr int kStartFolder = 10143;
    static constexpr int kIdentifier = 10144;
    static constexpr int kAdd = 10009;
    static constexpr int kDelete = 10071;
    static constexpr int kUp = 10072;
    static constexpr int kDown = 10073;
    static constexpr int kBrowse = 10074;
    static constexpr int kMaxEntries = 11;
    static constexpr UINT kFirstCommand = 29112;

    CDlgAddExpPro();
    ~CDlgAddExpPro() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    afx_msg void OnSelChange();
    afx_msg void OnEditChange();
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnUp();
    afx_msg void OnDown();
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()

private:
    ExternalProgram* Entry(int index) const;
    void ReadEdits();
    void ShowEntry(const ExternalProgram& entry);
    void RefreshControls();
    void Swap(int from, int to);
    int AddRow(const CString& text, ExternalProgram* entry, int at = -1);

    CListBox m_list;
    std::vector<std::unique_ptr<ExternalProgram>> m_entries;
    CString m_title, m_commandLine, m_parameters, m_startFolder, m_identifier;
    bool m_bShowing = false;
};
