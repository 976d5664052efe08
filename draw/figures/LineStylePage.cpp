/*
 * Lets the user pick a pen's colour, style and width and, where the caller allows it, the
 * extensions and a text. The caller sets the public members before the page opens and reads them
 * afterwards; OnInitDialog loads them into the controls and ReadBack fetches them again. Choices
 * travel as item data, so SelectValue and ChosenValue work with pen values and not with list
 * positions. ReadBack doubles as the check that every list has a choice, and OnKillActive relies
 * on it.
 */
#include "draw/figures/LineStylePage.h"

#include "platform/controls/DialogTemplate.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/WinUser.h"

namespace {

// The page's controls; the lists hold the choices as texts.
constexpr const char* kPageTemplate = R"dlg(
DIALOG 203 0 0 210 118
CAPTION "线条风格"
FONT 9 "宋体"
STYLE WS_CHILD | WS_CAPTION
CONTROL Static IDC_STATIC "颜色：" 12 12 30 10 SS_LEFT
CONTROL ComboBox 1135 "" 46 10 110 150 CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP
CONTROL Static IDC_STATIC "线型：" 12 32 30 10 SS_LEFT
CONTROL ComboBox 1136 "" 46 30 110 90 CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP
CONTROL Static IDC_STATIC "线宽：" 12 52 30 10 SS_LEFT
CONTROL ComboBox 1151 "" 46 50 110 110 CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP
CONTROL Static 10349 "延伸：" 12 74 30 10 SS_LEFT
CONTROL Button 10347 "向左" 46 73 40 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 10348 "向右" 96 73 40 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Static 10350 "文字：" 12 96 30 10 SS_LEFT
CONTROL Edit 10346 "" 46 94 150 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
)dlg";

// These ids must match the Static entries in kPageTemplate; the labels are enabled and greyed
// together with their controls.
constexpr int kExtendLabel = 10349;
constexpr int kTextLabel = 10350;

struct NamedColor {
    const char* name;
    COLORREF color;
};
// The order here is both the order in the list and the index for ListColor and ListColorName.
// Fewer entries than kColorCount would leave null names at the end.
constexpr NamedColor kColors[CLineStylePage::kColorCount] = {
    {"黑色", RGB(0, 0, 0)},         {"蓝色", RGB(0, 0, 255)},       {"藏青色", RGB(0, 255, 255)},
    {"绿色", RGB(0, 255, 0)},       {"粉红色", RGB(255, 0, 255)},   {"红色", RGB(255, 0, 0)},
    {"黄色", RGB(255, 255, 0)},     {"白色", RGB(255, 255, 255)},   {"深蓝色", RGB(0, 0, 128)},
    {"深青色", RGB(0, 128, 128)},   {"深绿色", RGB(0, 128, 0)},     {"深粉红色", RGB(128, 0, 128)},
    {"深红色", RGB(128, 0, 0)},     {"褐色", RGB(128, 128, 0)},     {"灰色", RGB(128, 128, 128)},
    {"亮灰色", RGB(192, 192, 192)},
};
struct NamedStyle {
    const char* name;
    int style;
};
constexpr NamedStyle kStyles[] = {
    {"实线", PS_SOLID}, {"点线", PS_DOT}, {"虚线", PS_DASH}, {"点划线", PS_DASHDOT}, {"双点划线", PS_DASHDOTDOT}};
constexpr int kWidths = 7;

void RegisterTemplate()
{
    // The template is shared by number, so only the first page has to parse and register it.
    if (tidemark::controls::FindDialogTemplate(CLineStylePage::kTemplate))
        return;
    if (auto parsed = tidemark::controls::ParseDialogTemplate(kPageTemplate))
        tidemark::controls::RegisterDialogTemplate(std::move(*parsed));
}

// Selects the first choice of the value; none when absent.
void SelectValue(HWND page, int combo, LPARAM value)
{
    // An error count is negative, so the loop is skipped and the selection is cleared.
    const auto count = ::SendDlgItemMessageA(page, combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (::SendDlgItemMessageA(page, combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
            ::SendDlgItemMessageA(page, combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    ::SendDlgItemMessageA(page, combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The value of the chosen item; false when nothing is chosen.
bool ChosenValue(HWND page, int combo, LPARAM* value)
{
    const auto index = ::SendDlgItemMessageA(page, combo, CB_GETCURSEL, 0, 0);
    // With no selection the index is -1 and *value is left as it was.
    if (index < 0)
        return false;
    *value = ::SendDlgItemMessageA(page, combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return true;
}

}  // namespace

CLineStylePage::CLineStylePage()
{
    RegisterTemplate();
    Construct(kTemplate);
}

// The index is not checked here or in the two methods below: colours take 0 to kColorCount - 1,
// pen styles 0 to 4.
COLORREF CLineStylePage::ListColor(int index) { return kColors[index].color; }
const char* CLineStylePage::ListColorName(int index) { return kColors[index].name; }
int CLineStylePage::ListPenStyle(int index) { return kStyles[index].style; }

BOOL CLineStylePage::OnInitDialog()
{
    CPymPropertyPage::OnInitDialog();
    HWND page = m_hWnd;
    // The combos must be attached to the dialog's controls before AddSample, which sends its
    // strings to the control and keeps the records DrawItem paints from.
    m_widthCombo.SubclassDlgItem(kWidthCombo, this);
    m_colorCombo.SubclassDlgItem(kColorCombo, this);
    m_styleCombo.SubclassDlgItem(kStyleCombo, this);
    // Widths and styles show their samples alone, colours with their names.
    for (int w = 1; w <= kWidths; ++w) {
        CString text;
        text.Format("%d", w);
        m_widthCombo.AddSample(LineSample{w, {}}, text.GetString());
    }
    // Comes after the items are added, because it searches them. A width of 9 matches none of 1 to
    // 7, so the list is left without a choice and ReadBack fails until the user picks one.
    SelectValue(page, kWidthCombo, m_style.width);
    for (const NamedColor& c : kColors)
        m_colorCombo.AddSample(LineSample{static_cast<int32_t>(c.color), c.name}, c.name);
    // COLORREF is unsigned and AddSample stores its value unsigned too, so both sides of the
    // comparison in SelectValue widen alike.
    SelectValue(page, kColorCombo, static_cast<LPARAM>(m_style.color));
    for (const NamedStyle& st : kStyles)
        m_styleCombo.AddSample(LineSample{st.style, {}}, st.name);
    SelectValue(page, kStyleCombo, m_style.penStyle);

    ::CheckDlgButton(page, kExtendLeft, m_bExtendLeft ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(page, kExtendRight, m_bExtendRight ? BST_CHECKED : BST_UNCHECKED);
    // The label is greyed along with the two boxes; their ticks still show the caller's values.
    for (int id : {kExtendLeft, kExtendRight, kExtendLabel})
        ::EnableWindow(::GetDlgItem(page, id), m_bExtensionAllowed);
    for (int id : {kTextEdit, kTextLabel})
        ::EnableWindow(::GetDlgItem(page, id), m_bTextAllowed);
    // When text is not allowed the edit stays empty, and ReadBack leaves m_strText alone.
    if (m_bTextAllowed)
        ::SetDlgItemTextA(page, kTextEdit, m_strText.GetString());
    return TRUE;
}

BOOL CLineStylePage::ReadBack()
{
    HWND page = m_hWnd;
    // A page without a window has nothing to check, so it passes and the members keep the caller's
    // values.
    if (!page)
        return TRUE;
    m_bExtendLeft = ::IsDlgButtonChecked(page, kExtendLeft) == BST_CHECKED;
    m_bExtendRight = ::IsDlgButtonChecked(page, kExtendRight) == BST_CHECKED;
    LPARAM value = 0;
    // Fields are taken one at a time in the order width, style, colour, and the first list without
    // a choice ends the reading. With only the colour missing, the new width and style are stored
    // and the old colour stays. The carried field is not touched.
    if (!ChosenValue(page, kWidthCombo, &value))
        return FALSE;
    m_style.width = static_cast<int32_t>(value);
    if (!ChosenValue(page, kStyleCombo, &value))
        return FALSE;
    m_style.penStyle = static_cast<int32_t>(value);
    if (!ChosenValue(page, kColorCombo, &value))
        return FALSE;
    m_style.color = static_cast<COLORREF>(value);
    if (m_bTextAllowed) {
        // Holds up to 511 bytes and the terminator; longer text is cut there.
        char text[512] = {};
        ::GetDlgItemTextA(page, kTextEdit, text, sizeof text);
        m_strText = text;
    }
    return TRUE;
}

BOOL CLineStylePage::OnKillActive()
{
    // A colour outside the list cannot be taken until one is chosen.
    return ReadBack() && CPymPropertyPage::OnKillActive();
}

void CLineStylePage::OnOK()
{
    // The result is not used: a list without a choice leaves its field, and those read after it,
    // at their earlier values.
    ReadBack();
    CPymPropertyPage::OnOK();
}
