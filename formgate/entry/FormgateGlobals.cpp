/*
 * Holds the library's shared state in function-local statics, built on first use, and gives access
 * to it through small getters and setters. It also keeps retired formula entries alive until they
 * are freed together.
 */
#include "formgate/entry/FormgateGlobals.h"

#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"

#include <memory>
#include <vector>

namespace {

struct Globals {
    CDlgFormulaMan* manager = nullptr;
    HWND host = nullptr;
    int openMode = 0;
    HWND editorView = nullptr;
    DragDataRecord drag{};
};

Globals& State()
{
    static Globals globals = [] {
        Globals g;
        // The drag record is reset before anyone can read it.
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
HWND GetFormulaEditorView() { return State().editorView; }
void SetFormulaEditorView(HWND view) { State().editorView = view; }
int GetOpenMode() { return State().openMode; }
void SetOpenMode(int mode) { State().openMode = mode; }
DragDataRecord& LibraryDragRecord() { return State().drag; }

const CString& FormgateProfilePath()
{
    static const CString path = GetFolderPath(FOLDER_SETTING) + "Formgate.INI";
    return path;
}

namespace {
std::vector<std::unique_ptr<CValue>>& RetiredEntries()
{
    static std::vector<std::unique_ptr<CValue>> retired;
    return retired;
}
}  // namespace

void RetireFormulaEntry(CSymbolMap& table, const CString& key, CValue* entry)
{
    // A key the table does not remove ends the call before ownership is taken, so the entry stays
    // with its present owner.
    if (!entry || !table.RemoveKey(key))
        return;
    table.RemoveValue(entry);
    // From here the list owns the entry, and FreeRetiredFormulaEntries destroys it. It must be out
    // of the table by then, or the table would keep a dangling pointer.
    RetiredEntries().emplace_back(entry);
}

void FreeRetiredFormulaEntries() { RetiredEntries().clear(); }

void LogFormgateError(const char* file, int line, const CString& description)
{
    WriteErrorLog("Ledwick", file, line, description.GetString());
}
