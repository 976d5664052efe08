#include "settings/SettingsCommands.h"

#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "grid/table/QKGridTable.h"
#include "settings/pickers/DlgDisplayFields.h"

namespace {

INT_PTR RunGridFields(CQKGridTable& grid)
{
    CDlgDisplayFields dialog(&grid, CDlgDisplayFields::kFieldsJob);
    dialog.m_strStartGroup = grid.GetTabGroupName();
    return dialog.DoModal();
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
    RegisterFunctionCommand(29442, [](CQKChildFrame& frame, UINT) {
        CDlgDisplayFields dialog(&frame, CDlgDisplayFields::kStarFieldJob);
        dialog.DoModal();
    });
}
