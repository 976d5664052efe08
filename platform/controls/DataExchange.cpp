/*
 * Moves values between a dialog's controls and program variables; m_bSaveAndValidate sets the
 * direction, true reading the controls and false filling them. The DDX functions look up their
 * window through PrepareCtrl or PrepareEditCtrl, which also record it in the CDataExchange object
 * as the last control. The DDV functions take no control ID and rely on that record, so a check
 * belongs directly after the DDX call for the same control. Rejected input shows a message box and
 * ends in Fail, whose CUserException skips the rest of the pass, while variables stored earlier in
 * the pass keep their new values.
 */
#include "platform/controls/DataExchange.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/base/TextEncoding.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/WinControls.h"
#include "platform/controls/detail/ControlWindow.h"

namespace {

// Message-map-free access to control messages used below.
constexpr UINT kTrackBarGetPos = WM_USER;
constexpr UINT kTrackBarSetPos = WM_USER + 5;
constexpr UINT kDateTimeGetSystemTime = 0x1001;
constexpr UINT kDateTimeSetSystemTime = 0x1002;

// The buffer has one extra char for the terminating NUL that GetWindowTextA writes. The result is
// then cut to the count actually copied, since the reported length may be larger than the text.
std::string WindowText(HWND hWnd)
{
    const int length = ::GetWindowTextLengthA(hWnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(hWnd, text.data(), length + 1)));
    return text;
}

// Sets the text only when it differs (no flicker, no change notice for the same text).
void SetTextIfChanged(HWND hWnd, const std::string& text)
{
    if (WindowText(hWnd) != text)
        ::SetWindowTextA(hWnd, text.c_str());
}

// Strips spaces and tabs at both ends; a text of nothing else becomes empty. The parsers need this
// because strtoll and its relatives skip leading blanks but stop at trailing ones, which would
// make "12 " look malformed.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Accepts a whole decimal number within the two limits, inclusive. On failure value is left
// untouched, so callers can pass the limits of a narrower type and cast the result without loss.
bool ParseSigned(const std::string& text, long long minValue, long long maxValue, long long& value)
{
    const std::string number = Trimmed(text);
    // Without this test an empty text would pass as 0: strtoll converts nothing, but end then
    // points at the terminating NUL just as after a full parse.
    if (number.empty())
        return false;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(number.c_str(), &end, 10);
    // A character left at end means the text was not wholly a number: "12abc" stops at 'a' and is
    // refused.
    if (errno == ERANGE || !end || *end || parsed < minValue || parsed > maxValue)
        return false;
    value = parsed;
    return true;
}

bool ParseUnsigned(const std::string& text, unsigned long long maxValue, unsigned long long& value)
{
    const std::string number = Trimmed(text);
    // strtoull accepts a minus sign and wraps the result, so "-1" would turn into the largest
    // unsigned value; the sign has to be refused before parsing.
    if (number.empty() || number[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(number.c_str(), &end, 10);
    if (errno == ERANGE || !end || *end || parsed > maxValue)
        return false;
    value = parsed;
    return true;
}

bool ParseReal(const std::string& text, double& value)
{
    const std::string number = Trimmed(text);
    if (number.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(number.c_str(), &end);
    // Overflow is caught by the finite test: "1e400" parses to infinity and is refused, as are the
    // words "inf" and "nan" that strtod understands.
    if (!end || *end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// Shows the message before Fail moves the focus, so the user returns from the box to the control
// at fault. It never returns because Fail always throws; callers rely on that and store the parsed
// value without an else branch.
[[noreturn]] void FailWith(CDataExchange* pDX, const std::string& message)
{
    AfxMessageBox(message.c_str(), MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Shared body of the signed DDX_Text overloads. The accepted range is that of the variable's own
// type, so for a short "32767" is stored and "32768" fails. The variable changes only after a
// successful parse.
template <class Signed>
void TextSigned(CDataExchange* pDX, int nIDC, Signed& value, const char* failure)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long parsed = 0;
        if (!ParseSigned(WindowText(control), std::numeric_limits<Signed>::min(), std::numeric_limits<Signed>::max(),
                         parsed))
            FailWith(pDX, failure);
        value = static_cast<Signed>(parsed);
    } else {
        SetTextIfChanged(control, std::to_string(value));
    }
}

// Unsigned counterpart of TextSigned. The upper limit again comes from the type: for a BYTE "255"
// is stored and "256" fails, which makes the final cast lossless.
template <class Unsigned>
void TextUnsigned(CDataExchange* pDX, int nIDC, Unsigned& value, const char* failure)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        unsigned long long parsed = 0;
        if (!ParseUnsigned(WindowText(control), std::numeric_limits<Unsigned>::max(), parsed))
            FailWith(pDX, failure);
        value = static_cast<Unsigned>(parsed);
    } else {
        SetTextIfChanged(control, std::to_string(value));
    }
}

// Prints up to the given number of significant digits without trailing zeros, so 0.5 gives "0.5"
// where std::to_string would give "0.500000". Very large or small values come out in exponent
// form, which ParseReal reads back.
std::string FormatReal(double value, int digits)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

constexpr const char* kParseInt = "请输入一个整数。";
constexpr const char* kParseUInt = "请输入一个正整数。";
constexpr const char* kParseByte = "请输入一个介于 0 和 255 之间的整数。";
constexpr const char* kParseReal = "请输入一个数字。";

// Both limits are allowed values. Nothing is checked while the controls are being filled, so an
// out-of-range variable is still displayed. On a save, 12 against 1 to 10 builds a message naming
// 1 and 10 and leaves through FailWith.
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, bool integer)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    std::string message;
    if (integer)
        message = "请输入一个介于 " + std::to_string(minVal) + " 和 " + std::to_string(maxVal) + " 之间的整数。";
    else
        message = "请输入一个介于 " + FormatReal(static_cast<double>(minVal), 15) + " 和 " +
                  FormatReal(static_cast<double>(maxVal), 15) + " 之间的数字。";
    FailWith(pDX, message);
}

// Asks the control itself through its dialog code instead of comparing class names or button
// styles.
bool IsRadioButton(HWND hWnd)
{
    return (::SendMessageA(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// CDataExchange

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

// A null dialog and an unknown ID are treated alike, both throwing before the record of the last
// control changes.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC) : nullptr;
    if (!control)
        throw CNotSupportedException();  // the dialog has no such control: a fault of the program
    m_hWndLastControl = control;
    m_bEditLastControl = FALSE;
    return control;
}

// The flag must be set after PrepareCtrl, which clears it. It lets Fail select the text and
// DDV_MaxChars set a length limit.
HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND control = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return control;
}

// Throws in both directions, but touches the focus only on a save with a recorded control. In an
// edit the range 0 to -1 selects the whole text, so typing replaces the rejected entry.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw CUserException();
}

// ---------------------------------------------------------------------------
// Texts

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(control);
    else
        SetTextIfChanged(control, value.GetString());
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextSigned(pDX, nIDC, value, kParseInt); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { TextSigned(pDX, nIDC, value, kParseInt); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { TextSigned(pDX, nIDC, value, kParseInt); }
void DDX_Text(CDataExchange* pDX, int nIDC, long long& value) { TextSigned(pDX, nIDC, value, kParseInt); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextUnsigned(pDX, nIDC, value, kParseUInt); }
void DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value) { TextUnsigned(pDX, nIDC, value, kParseUInt); }
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { TextUnsigned(pDX, nIDC, value, kParseByte); }

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double parsed = 0;
        if (!ParseReal(WindowText(control), parsed))
            FailWith(pDX, kParseReal);
        value = parsed;
    } else {
        // DBL_DIG is the number of decimal digits a double is sure to preserve; asking for more
        // would show rounding noise, such as 0.1 as 0.10000000000000001.
        SetTextIfChanged(control, FormatReal(value, DBL_DIG));
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double parsed = 0;
        // The text is parsed as a double, so "1e39" is finite here yet too large for a float. It
        // has to be refused before the narrowing cast.
        if (!ParseReal(WindowText(control), parsed) || std::fabs(parsed) > FLT_MAX)
            FailWith(pDX, kParseReal);
        value = static_cast<float>(parsed);
    } else {
        // With FLT_DIG digits 0.1f shows as "0.1"; the double's 15 digits would show
        // 0.100000001490116.
        SetTextIfChanged(control, FormatReal(value, FLT_DIG));
    }
}

// nMaxLen is the size of the buffer including the terminating NUL, so 8 holds at most 7 chars, and
// longer text is cut without a message. When filling the control, strnlen keeps the read inside a
// buffer that has no terminator.
void DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!value || nMaxLen <= 0)
        return;
    if (pDX->m_bSaveAndValidate)
        ::GetWindowTextA(control, value, nMaxLen);
    else
        SetTextIfChanged(control, std::string(value, strnlen(value, static_cast<size_t>(nMaxLen))));
}

// ---------------------------------------------------------------------------
// Buttons, lists, scroll bars, sliders, dates

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    } else {
        // value is a reference, so this correction also resets the caller's variable, even though
        // the pass is only filling controls. The accepted states are 0 unchecked, 1 checked and 2
        // indeterminate.
        if (value < 0 || value > 2)
            value = 0;  // a value no check box can show
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// nIDC names the first button of the group, and value is the zero-based position among its radio
// buttons. On a save, -1 means that none is checked; on a fill, -1 or any other position outside
// the group unchecks them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND button = control; button; button = ::GetWindow(button, GW_HWNDNEXT)) {
        // The next control with WS_GROUP starts another group and ends the walk. The first control
        // is exempt because it normally carries that style itself.
        if (button != control && (::GetWindowLongA(button, GWL_STYLE) & static_cast<LONG>(WS_GROUP)))
            break;
        // Other controls between the buttons are passed over without counting: with radio, label,
        // radio, the second radio button has index 1.
        if (!IsRadioButton(button))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// The index travels unchanged both ways, so CB_ERR (-1) is what a save stores for no selection,
// and setting -1 clears the selection.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {

// The combo box kind is a two-bit number, not separate flags: CBS_DROPDOWNLIST is 3 and shares its
// bits with the simple and drop-down kinds, so the masked value must be compared as a whole.
bool IsDropDownList(HWND combo) { return (::GetWindowLongA(combo, GWL_STYLE) & 3) == static_cast<LONG>(CBS_DROPDOWNLIST); }

// Returns an empty string when nothing is selected or a message fails. As in WindowText, the
// buffer has room for the NUL and is then cut to the copied length.
std::string ComboSelectedText(HWND combo)
{
    const LRESULT index = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return {};
    const LRESULT length = ::SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied =
        ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == CB_ERR ? 0 : static_cast<size_t>(copied));
    return text;
}

// On a save, a drop-down list yields its selected item, while the kinds with an edit yield the
// window text, since the user may have typed something not in the list. On a fill, findMessage
// decides between matching a prefix and matching the whole item.
void ComboString(CDataExchange* pDX, int nIDC, CString& value, UINT findMessage)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = IsDropDownList(control) ? ComboSelectedText(control) : WindowText(control);
        return;
    }
    LRESULT index = CB_ERR;
    if (findMessage == CB_SELECTSTRING) {
        // CB_SELECTSTRING finds and selects in one step, taking the first item that begins with
        // the text, so "ab" can select "abc". The -1 starts the search at the top of the list.
        index = ::SendMessageA(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(value.GetString()));
    } else {
        // The exact search only reports an index, so the selection needs a message of its own.
        index = ::SendMessageA(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(value.GetString()));
        if (index != CB_ERR)
            ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    // A combo box with an edit shows a text that is not in its list.
    if (index == CB_ERR && !IsDropDownList(control))
        SetTextIfChanged(control, value.GetString());
}

// List box counterpart of ComboString, with no edit to fall back on: a save without a selection
// empties the string.
void ListString(CDataExchange* pDX, int nIDC, CString& value, bool exact)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const LRESULT index = ::SendMessageA(control, LB_GETCURSEL, 0, 0);
        if (index == LB_ERR) {
            value.Empty();
            return;
        }
        const LRESULT length = ::SendMessageA(control, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        // A failed length request returns LB_ERR (-1); the clamp keeps at least the one byte for
        // the NUL in the buffer.
        std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
        const LRESULT copied =
            ::SendMessageA(control, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
        value = std::move(text);
        return;
    }
    if (exact) {
        // When no item matches, the LB_ERR result is passed on as index -1, which clears the
        // selection. The prefix search below leaves the old selection in place instead.
        const LRESULT index = ::SendMessageA(control, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(value.GetString()));
        ::SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    } else {
        ::SendMessageA(control, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
    }
}

}  // namespace

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) { ComboString(pDX, nIDC, value, CB_SELECTSTRING); }
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    ComboString(pDX, nIDC, value, CB_FINDSTRINGEXACT);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(control, LB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) { ListString(pDX, nIDC, value, false); }
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) { ListString(pDX, nIDC, value, true); }

// The scroll bar message takes the position in wParam and the redraw flag in lParam; the slider
// message in DDX_Slider has them the other way round.
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, SBM_GETPOS, 0, 0));
    else
        ::SendMessageA(control, SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, kTrackBarGetPos, 0, 0));
    else
        ::SendMessageA(control, kTrackBarSetPos, TRUE, value);
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    SYSTEMTIME st{};
    if (pDX->m_bSaveAndValidate) {
        // Only a result of 0 means that st holds a date. For a control showing no date the
        // variable keeps its previous value.
        if (::SendMessageA(control, kDateTimeGetSystemTime, 0, reinterpret_cast<LPARAM>(&st)) == 0)
            value = CTime(st);
    } else {
        // A time of 0 counts as no date here, and the control then keeps what it already shows, as
        // it does when the conversion fails.
        if (value.GetTime() != 0 && value.GetAsSystemTime(st))
            ::SendMessageA(control, kDateTimeSetSystemTime, 0, reinterpret_cast<LPARAM>(&st));
    }
}

// Exchanges the displayed text, so the string follows the control's display format. As the control
// is not prepared as an edit, a later Fail focuses it without selecting text.
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(control);
    else
        SetTextIfChanged(control, value.GetString());
}

// Attaches the window object to the control on the first pass, in whichever direction that runs.
// Later passes return before PrepareCtrl, so they leave the record of the last control alone.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd)
        return;  // bound already
    HWND control = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(control))
        throw CNotSupportedException();
}

// ---------------------------------------------------------------------------
// Validation

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    // On a save this checks the string just read: two Chinese characters take 4 bytes and fail a
    // limit of 3. On a fill it passes the limit to the edit prepared last, so that typing stops
    // there; after a control not prepared as an edit it does nothing.
    if (pDX->m_bSaveAndValidate) {
        // Counted in GBK bytes, as the edit's limit is.
        if (GbkByteLength(value.str()) > static_cast<size_t>(std::max(nChars, 0)))
            FailWith(pDX, "请输入不超过 " + std::to_string(nChars) + " 个字符。");
    } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
        ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) { CheckRange(pDX, value, minVal, maxVal, true); }
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, true);
}
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, true);
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, true);
}
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal)
{
    // Widening to int keeps the value and both limits exact, so the comparison gives the same
    // answer as in the narrow type.
    CheckRange<int>(pDX, value, minVal, maxVal, true);
}
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal)
{
    CheckRange<int>(pDX, value, minVal, maxVal, true);
}
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal)
{
    // Floats convert to double exactly, so a value equal to one of its limits still passes.
    CheckRange<double>(pDX, value, minVal, maxVal, false);
}
void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, false);
}
void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, true);
}
