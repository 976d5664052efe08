#pragma once
// CFormulaManApp: the formula library's application object. It holds the
// library's settings profile, "Formgate.INI" in the settings folder (a file
// the program reads too), and the library's main window, the formula
// manager while it exists.
//
// It is not a second CWinApp: the platform layer is one per process, shared
// with the program, and a second application object would take the
// program's place in it.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CWnd;

class CFormulaManApp {
public:
    // Sets the profile to the settings folder's "Formgate.INI", once per process.
    BOOL InitInstance();
    const CString& GetProfileName() const { return m_profile; }

    CWnd* m_pMainWnd = nullptr;

private:
    CString m_profile;
};

// The one application object of the library, initialised on first use.
CFormulaManApp& FormulaManApp();
