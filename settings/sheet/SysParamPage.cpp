/*
 * Moves value options between the public data's option list and the page's controls, using the
 * option's key as the control id. The range the id falls in decides the kind of control, and with
 * it the conversion in both directions. Opening the page fills the controls; OK first corrects
 * some of the edits, then reads the controls back into the options and the scheme, and finally
 * calls the hooks. Options without a control on the page are passed over, so different templates
 * can share this code.
 */
#include "settings/sheet/SysParamPage.h"

#include <cstdlib>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/WinControls.h"
#include "platform/window/WinApp.h"
#include "settings/ColorScheme.h"
#include "settings/sheet/SystemSetProSheet.h"

BEGIN_MESSAGE_MAP(CSysParamPage, CQKPropertyPageBase)
    ON_CBN_SELCHANGE(26187, OnMultiChartChanged)
    ON_BN_CLICKED(1221, OnRefill)
END_MESSAGE_MAP()

namespace {

constexpr uint8_t kValueOption = 2;

enum class ControlKind { Edit, Combo, Check, HotKey, None };

// The ranges adjoin and include both ends: 26185 is still an edit, 26186 already a combo. Filling
// and reading back both go through this function, so a control is converted the same way each
// time.
ControlKind KindOf(uint32_t controlId)
{
    if (controlId >= 26165 && controlId <= 26185)
        return ControlKind::Edit;
    if (controlId >= 26186 && controlId <= 26206)
        return ControlKind::Combo;
    if (controlId >= 26207 && controlId <= 26227)
        return ControlKind::Check;
    if (controlId >= 26228 && controlId <= 26238)
        return ControlKind::HotKey;
    return ControlKind::None;
}

constexpr int kMultiDayEdit = 26170;
constexpr int kMultiMinuteEdit = 26172;
constexpr int kFastestSiteEdit = 26178;

struct CheckedEdit {
    int controlId;
    int minimum;
    const char* fallback;
};
// The fallback is not the minimum: "50" in edit 26176 is below 100 and becomes "800". The upper
// limit, 65535, is shared and stands in ValidateEdits.
constexpr CheckedEdit kCheckedEdits[] = {
    {26175, 1, "10"},   // TIP提示文本显示最大行数
    {26176, 100, "800"},  // TIP提示自动激活等待时间
    {26165, 1, "1"},    // 自动换页时间
    {kMultiDayEdit, 1, "10"},  // 多日线天数
};

// A whole decimal number of the text, or false (a number of its own only).
bool WholeNumber(const CString& text, long* value)
{
    if (text.IsEmpty())
        return false;
    char* end = nullptr;
    *value = std::strtol(text.GetString(), &end, 10);
    // strtol stops at the first character it cannot use, so "12a" leaves `end` on the "a" and
    // fails.
    return end && *end == '\0';
}

}  // namespace

// Compares the first characters only, so "1" matches "10". A null or empty side matches nothing.
bool OptionValueMatches(const COptionItem* option, const char* text)
{
    return option && text && !option->m_strValue.IsEmpty() && text[0] != '\0' && option->m_strValue[0] == text[0];
}

CSysParamPage::CSysParamPage(UINT templateId) : CQKPropertyPageBase(templateId, static_cast<UINT>(0)) {}

BOOL CSysParamPage::OnInitDialog()
{
    CQKPropertyPageBase::OnInitDialog();
    FillControls();
    return TRUE;
}

void CSysParamPage::FillControls()
{
    CPublicData* data = GetPublicData();
    if (!data)
        return;
    CWnd* focus = nullptr;
    for (const auto& option : data->GetOptionList()) {
        if (!option || option->m_byType != kValueOption)
            continue;
        CWnd* control = GetDlgItem(static_cast<int>(option->m_dwKey));
        if (!control)
            continue;
        // Only noted here; the focus moves after the loop, when the controls have been filled.
        if (option.get() == m_focusOption)
            focus = control;
        const CString& value = option->m_strValue;
        switch (KindOf(option->m_dwKey)) {
        case ControlKind::Edit:
            control->SetWindowText(value);
            break;
        case ControlKind::Combo: {
            control->SetWindowText(value);
            CString shown;
            control->GetWindowText(shown);
            // A drop-down list has no edit part to take the text, so it still reads empty and the
            // row is looked up instead. CB_FINDSTRING matches by prefix from the top of the list;
            // if it finds none, its CB_ERR clears the selection.
            if (shown.IsEmpty()) {
                const LRESULT found = control->SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1),
                                                           reinterpret_cast<LPARAM>(value.GetString()));
                control->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(found), 0);
            }
            break;
        }
        case ControlKind::Check:
            control->SendMessage(BM_SETCHECK, static_cast<WPARAM>(std::atoi(value.GetString())), 0);
            break;
        case ControlKind::HotKey: {
            const long number = std::atol(value.GetString());
            // The option keeps the key code in its low byte and the modifiers from bit 16 up,
            // while the control wants them in the low and high byte of one word. For example
            // 131137 (0x20041) becomes 0x0241, which is Ctrl+A.
            control->SendMessage(HKM_SETHOTKEY, MAKEWORD(number & 0xFF, (number >> 16) & 0xFF), 0);
            break;
        }
        case ControlKind::None:
            break;
        }
    }
    // TRUE says that wParam is the window to focus, not a direction.
    if (focus)
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus->m_hWnd), TRUE);
}

void CSysParamPage::ValidateEdits()
{
    for (const CheckedEdit& edit : kCheckedEdits) {
        CWnd* control = GetDlgItem(edit.controlId);
        if (!control)
            continue;
        CString text;
        control->GetWindowText(text);
        long value = 0;
        // Text that is no whole number and a number out of range are treated alike: both are
        // replaced by the fallback, with no message.
        if (!WholeNumber(text, &value) || value < edit.minimum || value > 65535)
            control->SetWindowText(edit.fallback);
    }
}

void CSysParamPage::OnOK()
{
    // Has to come first, because the loop below reads the text straight from the controls and
    // would otherwise store the uncorrected entries.
    ValidateEdits();
    CPublicData* data = GetPublicData();
    if (data) {
        for (const auto& option : data->GetOptionList()) {
            if (!option || option->m_byType != kValueOption)
                continue;
            CWnd* control = GetDlgItem(static_cast<int>(option->m_dwKey));
            if (!control)
                continue;
            CString value;
            switch (KindOf(option->m_dwKey)) {
            case ControlKind::Edit:
            case ControlKind::Combo:
                control->GetWindowText(value);
                break;
            case ControlKind::Check:
                value.Format("%i", static_cast<int>(control->SendMessage(BM_GETCHECK, 0, 0)));
                break;
            case ControlKind::HotKey: {
                const auto key = static_cast<DWORD>(control->SendMessage(HKM_GETHOTKEY, 0, 0));
                // The reverse of the packing in FillControls: 0x0241 from the control is stored as
                // 131137.
                value.Format("%d", static_cast<int>((HIBYTE(LOWORD(key)) << 16) | LOBYTE(LOWORD(key))));
                break;
            }
            case ControlKind::None:
                // This continues the option loop, not the switch, so an option with an id outside
                // the ranges keeps its value.
                continue;
            }
            const int number = std::atoi(value.GetString());
            if (option->m_dwKey == kMultiMinuteEdit && number % 5 != 0)
                value.Format("%d", number / 5);
            // This number also goes to the application profile, in addition to the option itself.
            if (option->m_dwKey == kMultiDayEdit)
                if (CWinApp* app = AfxGetApp())
                    app->WriteProfileInt("多日线天数", "多日线天数", number);
            if (option->m_dwKey == kFastestSiteEdit)
                WriteIniInt("通讯测试时间", "自动连接测试最长等待时间", number,
                            (GetFolderPath(FOLDER_SETTING) + "LumoStar.ini").GetString());
            // The option in memory is set as well as the scheme, so the hooks below find the new
            // value in the option list.
            option->m_strValue = value;
            SaveOptionToScheme(option.get(), SCHEME_ENTRY_OPTION, &value);
        }
    }
    // The hooks run once, after the whole loop, so they do not see a half-updated set of options.
    // Either may be unset.
    const SystemSettingsHooks& hooks = GetSystemSettingsHooks();
    if (hooks.refreshViews)
        hooks.refreshViews();
    if (hooks.applyParameterOptions)
        hooks.applyParameterOptions();
    CQKPropertyPageBase::OnOK();
}

void CSysParamPage::OnCancel()
{
    // Nothing is put back: what an earlier OK wrote stays.
    if (const SystemSettingsHooks& hooks = GetSystemSettingsHooks(); hooks.refreshViews)
        hooks.refreshViews();
    CQKPropertyPageBase::OnCancel();
}
