#pragma once
// The few process-wide values the whole formula library reads: the
// formula manager, the host window, the open mode, the library's drag
// record and its settings profile. User-interface thread only.

#include "formula/engine/SharedRecords.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CDlgFormulaMan;

// The one formula manager, null before the first open and after the close.
CDlgFormulaMan* GetFormulaManDlg();
// The slot the manager clears when its window is gone.
CDlgFormulaMan*& FormulaManSlot();

// The window that answers "Compile Data" and receives the library's notices.
HWND GetFormgateHostWindow();
void SetFormgateHostWindow(HWND window);

// The formula editor's text view, which answers WM_FORMULA_PASSWORD for
// the trees; null while there is no editor (the editor sets it).
HWND GetFormulaEditorView();
void SetFormulaEditorView(HWND view);

// 0 normal, 1 embedded (the manager is the calling program's main window),
// 2 hidden popup (reads 0 again once the popup is made).
int GetOpenMode();
void SetOpenMode(int mode);

// The library-wide drag record that choices are sent with.
DragDataRecord& LibraryDragRecord();

// "Formgate.INI" in the settings folder, computed once per process.
const CString& FormgateProfilePath();

class CSymbolMap;
class CValue;
// A formula deleted for good leaves the formula table at once; its object
// lives on until the manager's tear-down, because the host's open charts
// may still point at it.
void RetireFormulaEntry(CSymbolMap& table, const CString& key, CValue* entry);
void FreeRetiredFormulaEntries();

// Writes an error line of the library ("Ledwick") to the run log.
void LogFormgateError(const char* file, int line, const CString& description);
