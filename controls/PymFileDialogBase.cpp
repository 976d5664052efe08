/*
 * Passes the dialog's arguments to the class library with a record size of 88, since WindowsKind
 * answers 0 and only 2 would select 76.
 */
#include "controls/PymFileDialogBase.h"

namespace {

// The system family: 0 the NT family (ours), 2 Windows 95/98/ME.
int WindowsKind() { return 0; }

}  // namespace

IMPLEMENT_DYNAMIC(CPymFileDialogBase, CFileDialog)

CPymFileDialogBase::CPymFileDialogBase(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                                       LPCSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd,
                  RecordSizeFor(WindowsKind()))
{
}

CPymFileDialogBase::~CPymFileDialogBase() = default;
