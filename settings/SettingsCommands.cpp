/*
 * Installs the functions through which the grid and the chart views open settings dialogs, and
 * registers command 29442 for the star field. Each dialog is a local object run modally, so it is
 * gone when the call returns. InstallSettingsCommands has to run before the installed entries can
 * be used.
 */
#include "settings/SettingsCommands.h"

#include "draw/base/ParamDialog.h"
#include "draw/figures/GannParams.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "grid/table/QKGridTable.h"
#include "platform/window/WinApp.h"
#include "settings/pickers/DlgDisplayFields.h"
#include "settings/pickers/DlgGannSquareParam.h"

namespace {

INT_PTR RunGridFields(CQKGridTable& grid)
{
    CDlgDisplayFields dialog(&grid, CDlgDisplayFields::kFieldsJob);
    dialog.m_strStartGroup = grid.GetTabGroupName();
    return dialog.DoModal();
}

// The Gann tools' parameters, over the main window.
BOOL RunGannDialog(int code, void* record)
{
    CWnd* parent = AfxGetMainWnd();
    // The code decides how the untyped record is read, so the caller must pass the matching
    // struct. An unknown code returns FALSE, just as a cancelled dialog does.
    if (code == GANN_SQUARE_PARAMS)
        return CDlgGannSquareParam(parent, static_cast<GannSquareParams*>(record)).DoModal() == IDOK;
    if (code == GANN_HEXAGON_PARAMS)
        return CDlgGannHexagon(parent, static_cast<GannHexagonParams*>(record)).DoModal() == IDOK;
    return FALSE;
}

}  // namespace

void RunRankingFields(CQKChildFrame& frame)
{
    CDlgDisplayFields dialog(&frame, CDlgDisplayFields::kRankingJob);
    dialog.DoModal();
}

void InstallSettingsCommands()
{
    CQKGridTable::SetDisplayFieldsRunner(&RunGridFields);
    SetParamDialogRunner(&RunGannDialog);
    RegisterFunctionCommand(29442, [](CQKChildFrame& frame, UINT) {
        CDlgDisplayFields dialog(&frame, CDlgDisplayFields::kStarFieldJob);
        dialog.DoModal();
    });
}
