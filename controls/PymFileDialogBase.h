#pragma once
// CPymFileDialogBase: the program's file open and save dialog, with the
// size of the system's file-dialog record chosen by the system family.

#include "platform/controls/CommonDialogs.h"

class CPymFileDialogBase : public CFileDialog {
    DECLARE_DYNAMIC(CPymFileDialogBase)
public:
    // The record with and without the places-bar fields.
    static constexpr DWORD kFullRecordSize = 88;
    static constexpr DWORD kShortRecordSize = 76;

    CPymFileDialogBase(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
    ~CPymFileDialogBase() override;

    // The record size for a system family (2: Windows 95, 98 and ME).
    static DWORD RecordSizeFor(int windowsKind) { return windowsKind == 2 ? kShortRecordSize : kFullRecordSize; }
};
