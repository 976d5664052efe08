#include "formgate/entry/FormgateGlobals.h"

#include "core/FolderTable.h"
#include "core/RunLog.h"

namespace {

struct Globals {
    CDlgFormulaMan* manager = nullptr;
    HWND host = nullptr;
    int openMode = 0;
    DragDataRecord drag{};
};

Globals& State()
{
    static Globals globals = [] {
        Globals g;
        g.drag.Reset();
        return g;
    }();
    return globals;
}

}  // namespace

CDlgFormulaMan* GetFormulaManDlg() { return State().manager; }
CDlgFormulaMan*& FormulaManSlot() { return State().manager; }
HWND GetFormgateHostWindow() { return State().host; }
void SetFormgateHostWindow(HWND window) { State().host = window; }
int GetOpenMode() { return State().openMode; }
void SetOpenMode(int mode) { State().openMode = mode; }
DragDataRecord& LibraryDragRecord() { return State().drag; }

const CString& FormgateProfilePath()
{
    static const CString path = GetFolderPath(FOLDER_SETTING) + "Formgate.INI";
    return path;
}

void LogFormgateError(const char* file, int line, const CString& description)
{
    WriteErrorLog("Ledwick", file, line, description.GetString());
}
