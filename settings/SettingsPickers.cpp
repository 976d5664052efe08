/*
 * Gives the system settings sheet a maker for each of six pages, and installs the runners that
 * open the display field and Gann parameter dialogs. InstallSettingsPickers just stores functions:
 * pages and dialogs come into being later, when a stored function is called. The pickers run
 * modally as local objects, while the pages are allocated with new and handed to the caller.
 */
#include "settings/SettingsPickers.h"

#include "draw/base/ParamDialog.h"
#include "draw/figures/GannParams.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "grid/table/QKGridTable.h"
#include "platform/window/WinApp.h"
#include "settings/pickers/DlgDisplayFields.h"
#include "settings/pickers/DlgGannSquareParam.h"
#include "settings/sheet/CommonTechSetDlg.h"
#include "settings/sheet/DlgAddExpPro.h"
#include "settings/sheet/DlgColorSetting.h"
#include "settings/sheet/KeyboardSet.h"
#include "settings/sheet/SystemSetProSheet.h"
#include "settings/sheet/TechUnionDlg.h"

namespace {

INT_PTR RunGridFields(CQKGridTable& grid)
{
    CDlgDisplayFields dialog(&grid, CDlgDisplayFields::kFieldsJob);
    // Set before DoModal, which does not return until the dialog has closed.
    dialog.m_strStartGroup = grid.GetTabGroupName();
    return dialog.DoModal();
}

// The Gann tools' parameters, over the main window.
BOOL RunGannDialog(int code, void* record)
{
    // The runner receives no owner window, so the main window serves as parent.
    CWnd* parent = AfxGetMainWnd();
    if (code == GANN_SQUARE_PARAMS)
        return CDlgGannSquareParam(parent, static_cast<GannSquareParams*>(record)).DoModal() == IDOK;
    // GANN_HEXAGON_PARAMS must come with a GannHexagonParams record: the cast from void* checks
    // nothing.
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

void InstallSettingsPickers()
{
    // Colours and fonts share one page class; the template and the kind passed here tell them
    // apart and have to be changed together. Each call of a maker builds a new page, and no
    // pointer to it is kept here.
    SetSystemSettingsPageMaker(SETTINGS_PAGE_COLORS, [] {
        return new CDlgColorSetting(CDlgColorSetting::kColorTemplate, nullptr, CDlgColorSetting::kColorKind);
    });
    SetSystemSettingsPageMaker(SETTINGS_PAGE_FONTS, [] {
        return new CDlgColorSetting(CDlgColorSetting::kFontTemplate, nullptr, CDlgColorSetting::kFontKind);
    });
    SetSystemSettingsPageMaker(SETTINGS_PAGE_PROGRAMS, [] { return new CDlgAddExpPro; });
    SetSystemSettingsPageMaker(SETTINGS_PAGE_INDICATORS, [] { return new CCommonTechSetDlg; });
    SetSystemSettingsPageMaker(SETTINGS_PAGE_COMBINATIONS, [] { return new CTechUnionDlg(nullptr); });
    SetSystemSettingsPageMaker(SETTINGS_PAGE_KEYS, [] { return new CKeyboardSet; });
    CQKGridTable::SetDisplayFieldsRunner(&RunGridFields);
    SetParamDialogRunner(&RunGannDialog);
    RegisterFunctionCommand(29442, [](CQKChildFrame& frame, UINT) {
        CDlgDisplayFields dialog(&frame, CDlgDisplayFields::kStarFieldJob);
        dialog.DoModal();
    });
}
