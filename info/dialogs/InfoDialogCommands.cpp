// The page frames' commands that open the information service's dialogs.

#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "info/dialogs/DlgKYZiXunInfo.h"
#include "info/dialogs/QKDlgZiXunSetting.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/ViewInfo.h"

namespace {

const bool g_infoDialogCommands = [] {
    // 更换当前资讯商.
    RegisterFunctionCommand(28502, [](CQKChildFrame& frame, UINT) { ShowInfoProviderSettings(&frame); });
    // ... and 设置... of the information page's provider menu.
    CViewInfo::SetProviderSettingsRunner(&ShowInfoProviderSettings);
    // The appointment of the information service's offers.
    RegisterFunctionCommand(INFO_APPOINTMENT_COMMAND, [](CQKChildFrame&, UINT) { RunAppointmentDialog(-1); });
    // ... and for an appointment link of an item in the information browser.
    CDlgQuenlorDataBrowse::SetAppointmentRunner(&RunAppointmentDialog);
    return true;
}();

}  // namespace
