// The date and time picker ("SysDateTimePick32"): a date (and time) shown
// in a format of fields ("yyyy年MM月dd日 dddd", "HH:mm:ss", 'quoted'
// literals), edited field by field with the arrow keys and digits, with a
// month calendar that drops down (or an up-down pair with DTS_UPDOWN) and
// a check box with DTS_SHOWNONE. Dates are plain calendar fields, so any
// year from 1601 to 9999 works; DTM_SETRANGE limits what may be chosen.
// Each change the user makes is reported with DTN_DATETIMECHANGE.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/Time.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

constexpr const char* kCalendarClass = "tm.DropCalendar";
// Window property on the calendar that holds the picker's HWND; CalendarProc finds its way back to
// the picker's object through it.
constexpr const char* kCalendarOwnerProp = "tm.calendar.owner";
constexpr UINT_PTR kUpDownTimer = 1;

// Sunday comes first, to match the numbering of DayOfWeek and the columns of the calendar.
constexpr std::array<const char*, 7> kWeekdayShort = {"日", "一", "二", "三", "四", "五", "六"};
constexpr std::array<const char*, 12> kMonthLong = {"一月", "二月", "三月", "四月",   "五月",   "六月",
                                                    "七月", "八月", "九月", "十月", "十一月", "十二月"};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month out of range gets 31 rather than an index outside the table.
    if (month < 1 || month > 12)
        return 31;
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// 0 = Sunday.
int DayOfWeek(int year, int month, int day)
{
    // One offset per month, from January. January and February count as part of the year before,
    // so a leap day falls at the end of the counted year. For 1 March 2024: 2024 + 506 - 20 + 5 +
    // 2 + 1 = 2518, and 2518 % 7 = 5, a Friday.
    static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[(month + 11) % 12] + day) % 7;
}

// To be called after any change of year, month or day, since the "ddd" and "dddd" fields show
// wDayOfWeek as it is stored.
void FixWeekday(SYSTEMTIME& st) { st.wDayOfWeek = static_cast<WORD>(DayOfWeek(st.wYear, st.wMonth, st.wDay)); }

// The weekday is not looked at, because the callers work it out again with FixWeekday.
bool IsValid(const SYSTEMTIME& st)
{
    return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= DaysIn(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60;
}

// Tuples compare from left to right, so the order is by year, then month, down to seconds. Weekday
// and milliseconds are left out, so two values that differ just there count as equal.
auto Key(const SYSTEMTIME& st) { return std::make_tuple(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond); }

// One piece of a display format.
struct Field {
    char letter = 0;  // 0 for literal text
    int count = 0;    // how many times the letter repeats
    std::string text; // the literal
};

std::vector<Field> ParseFormat(const std::string& format)
{
    std::vector<Field> fields;
    // Neighbouring literal pieces are joined into one field. Unquoted text arrives here byte by
    // byte, so a UTF-8 character such as "年" would otherwise be split over three fields and be
    // measured and drawn in broken parts.
    const auto literal = [&fields](const std::string& text) {
        if (text.empty())
            return;
        if (!fields.empty() && fields.back().letter == 0)
            fields.back().text += text;
        else
            fields.push_back(Field{0, 0, text});
    };
    for (size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            std::string text;
            size_t j = i + 1;
            for (; j < format.size(); ++j) {
                // Inside quotes a doubled quote stands for one quote character, and a single one
                // ends the literal.
                if (format[j] == '\'') {
                    if (j + 1 < format.size() && format[j + 1] == '\'') {
                        text += '\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                text += format[j];
            }
            // An empty pair '' gives a quote character. The test on j tells it from a lone quote
            // at the very end, which adds nothing. An unclosed literal runs to the end of the
            // format, and i then lies past the end and stops the loop.
            literal(j == i + 1 && j < format.size() ? std::string("'") : text);
            i = j + 1;
            continue;
        }
        if (c == 'd' || c == 'M' || c == 'y' || c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't' || c == 'g') {
            // A run of the same letter becomes one field whose length picks the form, so "yyyy" is
            // one field with count 4 and "MMdd" is two fields.
            size_t j = i;
            while (j < format.size() && format[j] == c)
                ++j;
            fields.push_back(Field{c, static_cast<int>(j - i), {}});
            i = j;
            continue;
        }
        literal(std::string(1, c));
        ++i;
    }
    return fields;
}

std::string Number(int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

std::string FieldText(const Field& field, const SYSTEMTIME& st)
{
    const int n = field.count;
    switch (field.letter) {
    case 0: return field.text;
    case 'd':
        // One or two letters show the day number, padded to that width; three or more show the
        // weekday, so "d" gives "5", "dd" gives "05" and "dddd" gives "星期五" on a Friday.
        if (n <= 2)
            return Number(st.wDay, n);
        return std::string(n == 3 ? "周" : "星期") + kWeekdayShort[st.wDayOfWeek % 7];
    case 'M':
        if (n <= 2)
            return Number(st.wMonth, n);
        return n == 3 ? std::to_string(st.wMonth) + "月" : kMonthLong[(st.wMonth + 11) % 12];
    case 'y':
        // "y" shows the last digit of the year, "yy" two digits and longer runs the full year:
        // 2024 gives "4", "24" and "2024".
        if (n == 1)
            return std::to_string(st.wYear % 10);
        if (n == 2)
            return Number(st.wYear % 100, 2);
        return std::to_string(st.wYear);
    // On the 12-hour clock both 0 and 12 show as 12, and 15 shows as 3.
    case 'h': return Number(st.wHour % 12 == 0 ? 12 : st.wHour % 12, std::min(n, 2));
    case 'H': return Number(st.wHour, std::min(n, 2));
    case 'm': return Number(st.wMinute, std::min(n, 2));
    case 's': return Number(st.wSecond, std::min(n, 2));
    case 't': return n == 1 ? (st.wHour < 12 ? "上" : "下") : (st.wHour < 12 ? "上午" : "下午");
    case 'g': return "公元";
    default: return {};
    }
}

// Literals and the era text cannot become the active field; the keyboard and the mouse pass over
// them.
bool Editable(const Field& field) { return field.letter != 0 && field.letter != 'g'; }

// The calendar that drops down.
class DateTimeWindow;
LRESULT CalendarProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class DateTimeWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        // A new control shows the current local time, checked. Reformat runs here because it reads
        // the window style to choose the default format, and it also picks the first active field.
        case WM_CREATE: {
            ::GetLocalTime(&m_time);
            m_time.wMilliseconds = 0;
            FixWeekday(m_time);
            m_checked = true;
            Reformat();
            return Default(message, wParam, lParam);
        }
        case WM_DESTROY:
            // The calendar is closed while the picker's window and object still exist, since
            // closing it sends DTN_CLOSEUP.
            CloseUp(false);
            return Default(message, wParam, lParam);
        case WM_STYLECHANGED:
            // Without a custom format the fields depend on the style bits, so they are built
            // again.
            Reformat();
            Redraw();
            return Default(message, wParam, lParam);
        case DTM_GETSYSTEMTIME: {
            auto* st = reinterpret_cast<SYSTEMTIME*>(lParam);
            if (!st)
                return GDT_ERROR;
            // An unchecked control answers GDT_NONE and leaves the caller's structure untouched.
            if ((Style() & DTS_SHOWNONE) && !m_checked)
                return GDT_NONE;
            *st = m_time;
            return GDT_VALID;
        }
        case DTM_SETSYSTEMTIME: {
            if (wParam == GDT_NONE) {
                // "No date" can be set just where the check box exists to show it. The stored date
                // is kept, so checking the box again brings it back.
                if (!(Style() & DTS_SHOWNONE))
                    return FALSE;
                m_checked = false;
                Redraw();
                return TRUE;
            }
            const auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
            if (!st || !IsValid(*st))
                return FALSE;
            SYSTEMTIME value = *st;
            value.wMilliseconds = 0;
            FixWeekday(value);
            // A value outside the range is refused rather than moved to the nearest limit, and the
            // old date stays. Setting a date by message sends no DTN_DATETIMECHANGE.
            if (!InRange(value))
                return FALSE;
            m_time = value;
            m_checked = true;
            Redraw();
            return TRUE;
        }
        case DTM_GETRANGE: {
            auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
            if (range) {
                // Element 0 is the minimum and element 1 the maximum. A missing limit comes back
                // as all zeros, and the returned flags tell which ones count.
                range[0] = m_hasMin ? m_min : SYSTEMTIME{};
                range[1] = m_hasMax ? m_max : SYSTEMTIME{};
            }
            return (m_hasMin ? GDTR_MIN : 0) | (m_hasMax ? GDTR_MAX : 0);
        }
        case DTM_SETRANGE: {
            const auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
            // A limit whose flag is missing or whose date is invalid is removed, so each call
            // replaces the whole range.
            m_hasMin = (wParam & GDTR_MIN) && range && IsValid(range[0]);
            m_hasMax = (wParam & GDTR_MAX) && range && IsValid(range[1]);
            if (m_hasMin) {
                m_min = range[0];
                FixWeekday(m_min);
            }
            if (m_hasMax) {
                m_max = range[1];
                FixWeekday(m_max);
            }
            // The shown date moves inside the new range.
            if (m_hasMin && Key(m_time) < Key(m_min))
                m_time = m_min;
            // Tested after the minimum, so the maximum wins if the two limits are crossed. The
            // move is made without a notification.
            if (m_hasMax && Key(m_time) > Key(m_max))
                m_time = m_max;
            Redraw();
            return TRUE;
        }
        case DTM_SETFORMATA: {
            const char* format = reinterpret_cast<const char*>(lParam);
            // A value below 0x10000 is not taken as a string pointer; like null or an empty
            // string, it brings back the default format. The text is copied, so the caller's
            // buffer may go afterwards.
            m_customFormat = format && (reinterpret_cast<uintptr_t>(format) >> 16) ? std::string(format) : std::string();
            Reformat();
            Redraw();
            return TRUE;
        }
        case DTM_GETMONTHCAL:
            return reinterpret_cast<LRESULT>(m_drop);
        case DTM_SETMCCOLOR: {
            if (wParam >= m_colors.size())
                return static_cast<LRESULT>(CLR_INVALID);
            const COLORREF old = m_colors[wParam];
            m_colors[wParam] = static_cast<COLORREF>(lParam);
            return old;
        }
        case DTM_GETMCCOLOR:
            return wParam < m_colors.size() ? static_cast<LRESULT>(m_colors[wParam]) : static_cast<LRESULT>(CLR_INVALID);
        case DTM_SETMCFONT:
            m_calendarFont = reinterpret_cast<HFONT>(wParam);
            return 0;
        case DTM_GETMCFONT:
            return reinterpret_cast<LRESULT>(m_calendarFont);
        case WM_GETTEXT: {
            const std::string text = DisplayText();
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (!buffer || wParam == 0)
                return 0;
            // One byte of the buffer is kept for the null. If the cut would fall inside a UTF-8
            // character, the loop backs up to its start: "日" with room for two bytes gives an
            // empty string instead of half a character.
            size_t count = std::min(text.size(), static_cast<size_t>(wParam - 1));
            while (count > 0 && count < text.size() && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
                --count;
            std::copy_n(text.data(), count, buffer);
            buffer[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(DisplayText().size());
        case WM_GETDLGCODE:
            // In a dialog the arrow keys would otherwise move the focus to another control instead
            // of reaching OnKey.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // A half-typed number does not survive a change of focus, so digits typed later start
            // a new one.
            m_typed.clear();
            if (message == WM_KILLFOCUS)
                CloseUp(false);
            Redraw();
            return Default(message, wParam, lParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_LBUTTONUP:
            // Ends a held up-down button. The spin is cleared before the repaint, so the button is
            // drawn released.
            if (m_spin != 0) {
                ::KillTimer(hwnd, kUpDownTimer);
                m_spin = 0;
                if (::GetCapture() == hwnd)
                    ::ReleaseCapture();
                Redraw();
            }
            return 0;
        case WM_TIMER:
            if (wParam == kUpDownTimer && m_spin != 0) {
                // Setting a timer with the same id replaces the running one, so the first repeat
                // comes after the 400 ms set in OnButtonDown and later ones follow every 80 ms.
                Spin(m_spin);
                ::SetTimer(hwnd, kUpDownTimer, 80, nullptr);
            }
            return 0;
        case WM_KEYDOWN:
            OnKey(static_cast<UINT>(wParam));
            return 0;
        case WM_CHAR:
            OnChar(static_cast<UINT>(wParam));
            return 0;
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        const RECT client = Client();
        const bool enabled = Enabled();
        HBRUSH back = enabled ? ::GetSysColorBrush(COLOR_WINDOW) : ::GetSysColorBrush(COLOR_BTNFACE);
        ::FillRect(hdc, &client, back);
        HGDIOBJ oldFont = ::SelectObject(hdc, Font());
        ::SetBkMode(hdc, TRANSPARENT);
        int x = client.left + 2;
        if (Style() & DTS_SHOWNONE) {
            RECT box = CheckRect();
            ::DrawFrameControl(hdc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (m_checked ? DFCS_CHECKED : 0) | (enabled ? 0 : DFCS_INACTIVE));
            x = box.right + 3;
        }
        // An unchecked control keeps showing its date, but in grey and without a highlighted
        // field.
        const bool active = enabled && (!(Style() & DTS_SHOWNONE) || m_checked);
        const RECT button = ButtonRect();
        // The field rectangles are a by-product of painting, because their widths depend on the
        // font and the text. OnButtonDown uses them to find the field that was clicked.
        m_fieldRects.assign(m_fields.size(), RECT{});
        for (size_t i = 0; i < m_fields.size(); ++i) {
            const std::string text = FieldText(m_fields[i], m_time);
            const SIZE size = MeasureText(hdc, text);
            RECT r{x, client.top, x + size.cx, client.bottom};
            m_fieldRects[i] = r;
            // While the calendar is down the keys go to it, so no field is highlighted.
            const bool selected = Focused() && active && static_cast<int>(i) == m_active && !m_drop;
            if (selected) {
                RECT mark{r.left, (client.top + client.bottom - size.cy) / 2, r.right, (client.top + client.bottom + size.cy) / 2};
                ::FillRect(hdc, &mark, ::GetSysColorBrush(COLOR_HIGHLIGHT));
                ::SetTextColor(hdc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                ::SetTextColor(hdc, ::GetSysColor(active ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            }
            RECT drawn = r;
            drawn.right = std::min(drawn.right, static_cast<LONG>(button.left));
            ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &drawn, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
            // Fields follow one another without a gap; spaces and separators are literal fields of
            // their own.
            x = r.right;
        }
        ::SelectObject(hdc, oldFont);
        // The button is drawn after the fields, so it covers any text that runs under it.
        if (Style() & DTS_UPDOWN) {
            const int mid = (button.top + button.bottom) / 2;
            RECT up{button.left, button.top, button.right, mid};
            RECT down{button.left, mid, button.right, button.bottom};
            ::DrawFrameControl(hdc, &up, DFC_SCROLL, DFCS_SCROLLUP | (m_spin > 0 ? DFCS_PUSHED : 0) | (active ? 0 : DFCS_INACTIVE));
            ::DrawFrameControl(hdc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | (m_spin < 0 ? DFCS_PUSHED : 0) | (active ? 0 : DFCS_INACTIVE));
        } else {
            RECT drop = button;
            ::DrawFrameControl(hdc, &drop, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (m_drop ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
        }
    }

    // --- The calendar

    void PaintCalendar(HDC hdc, const RECT& client)
    {
        const COLORREF background = m_colors[MCSC_MONTHBK];
        HBRUSH back = ::CreateSolidBrush(background);
        ::FillRect(hdc, &client, back);
        ::DeleteObject(back);
        // DTM_SETMCFONT may leave this font null, and the calendar then uses the picker's own.
        HGDIOBJ oldFont = ::SelectObject(hdc, m_calendarFont ? m_calendarFont : Font());
        ::SetBkMode(hdc, TRANSPARENT);
        // Title: arrows and "yyyy年M月".
        RECT title{client.left, client.top, client.right, client.top + kTitleHeight};
        HBRUSH titleBack = ::CreateSolidBrush(m_colors[MCSC_TITLEBK]);
        ::FillRect(hdc, &title, titleBack);
        ::DeleteObject(titleBack);
        ::SetTextColor(hdc, m_colors[MCSC_TITLETEXT]);
        const std::string heading = std::to_string(m_view.first) + "年" + std::to_string(m_view.second) + "月";
        ::DrawTextA(hdc, heading.c_str(), -1, &title, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        RECT previous = CalendarArrow(client, false);
        RECT next = CalendarArrow(client, true);
        ::DrawFrameControl(hdc, &previous, DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_FLAT);
        ::DrawFrameControl(hdc, &next, DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_FLAT);
        // Weekday heads.
        ::SetTextColor(hdc, m_colors[MCSC_TITLEBK]);
        for (int column = 0; column < 7; ++column) {
            // Row -1 is the line of weekday heads above the days.
            RECT cell = CalendarCell(client, -1, column);
            ::DrawTextA(hdc, kWeekdayShort[column], -1, &cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        }
        const int firstColumn = DayOfWeek(m_view.first, m_view.second, 1);
        const int days = DaysIn(m_view.first, m_view.second);
        SYSTEMTIME today{};
        ::GetLocalTime(&today);
        for (int day = 1; day <= days; ++day) {
            // Days are numbered through from the first Sunday column. March 2024 starts on a
            // Friday, so firstColumn is 5, and day 3 has index 7, which is row 1, column 0.
            const int index = firstColumn + day - 1;
            RECT cell = CalendarCell(client, index / 7, index % 7);
            SYSTEMTIME date = m_time;
            date.wYear = static_cast<WORD>(m_view.first);
            date.wMonth = static_cast<WORD>(m_view.second);
            date.wDay = static_cast<WORD>(day);
            // Just the dates are compared, so the day of a limit is shown as allowed even if the
            // picker's time of day lies outside it.
            const bool allowed = InRange(date, true);
            // The mark follows the day the keyboard is on, which becomes the picker's date when
            // the calendar is closed with acceptance.
            const bool chosen = day == m_hotDay;
            if (chosen) {
                HBRUSH mark = ::CreateSolidBrush(m_colors[MCSC_TITLEBK]);
                ::FillRect(hdc, &cell, mark);
                ::DeleteObject(mark);
                ::SetTextColor(hdc, m_colors[MCSC_TITLETEXT]);
            } else {
                ::SetTextColor(hdc, allowed ? m_colors[MCSC_TEXT] : m_colors[MCSC_TRAILINGTEXT]);
            }
            const std::string text = std::to_string(day);
            ::DrawTextA(hdc, text.c_str(), -1, &cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
            if (today.wYear == m_view.first && today.wMonth == m_view.second && today.wDay == day) {
                HBRUSH ring = ::CreateSolidBrush(RGB(255, 0, 0));
                ::FrameRect(hdc, &cell, ring);
                ::DeleteObject(ring);
            }
        }
        RECT footer{client.left, client.bottom - kFooterHeight, client.right, client.bottom};
        ::SetTextColor(hdc, m_colors[MCSC_TEXT]);
        const std::string todayText = "今天: " + std::to_string(today.wYear) + "/" + std::to_string(today.wMonth) + "/" +
                                      std::to_string(today.wDay);
        ::DrawTextA(hdc, todayText.c_str(), -1, &footer, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        ::SelectObject(hdc, oldFont);
    }

    void CalendarMouse(UINT message, POINT pt, const RECT& client)
    {
        if (message != WM_LBUTTONDOWN)
            return;
        // The calendar holds the mouse capture, so clicks elsewhere on the screen arrive here too,
        // with points outside the client area. They close it without a choice.
        if (!::PtInRect(&client, pt)) {
            CloseUp(false);
            return;
        }
        const RECT previous = CalendarArrow(client, false);
        const RECT next = CalendarArrow(client, true);
        if (::PtInRect(&previous, pt) || ::PtInRect(&next, pt)) {
            MoveView(::PtInRect(&next, pt) ? +1 : -1);
            return;
        }
        const RECT footer{client.left, client.bottom - kFooterHeight, client.right, client.bottom};
        if (::PtInRect(&footer, pt)) {
            SYSTEMTIME today{};
            ::GetLocalTime(&today);
            // CloseUp builds the date from m_view and m_hotDay, so choosing today means setting
            // both before it is called.
            m_view = {today.wYear, today.wMonth};
            m_hotDay = today.wDay;
            CloseUp(true);
            return;
        }
        const int firstColumn = DayOfWeek(m_view.first, m_view.second, 1);
        for (int day = 1; day <= DaysIn(m_view.first, m_view.second); ++day) {
            // The same index sum as in PaintCalendar; the two must stay alike, or a click would
            // pick another day than the one drawn.
            const int index = firstColumn + day - 1;
            const RECT cell = CalendarCell(client, index / 7, index % 7);
            if (::PtInRect(&cell, pt)) {
                m_hotDay = day;
                // A day outside the range still closes the calendar, but CloseUp then leaves the
                // date as it was.
                CloseUp(true);
                return;
            }
        }
    }

    void CloseUp(bool accept)
    {
        if (!m_drop)
            return;
        // m_drop is cleared first because releasing the capture sends WM_CAPTURECHANGED to the
        // calendar, whose procedure calls CloseUp again. That inner call finds null and returns,
        // so the window is destroyed once and DTN_CLOSEUP is sent once.
        HWND drop = std::exchange(m_drop, nullptr);
        if (::GetCapture() == drop)
            ::ReleaseCapture();
        ::DestroyWindow(drop);
        if (accept && m_hotDay > 0) {
            // Starts from the present value, so choosing a day keeps the time of day.
            SYSTEMTIME picked = m_time;
            picked.wYear = static_cast<WORD>(m_view.first);
            picked.wMonth = static_cast<WORD>(m_view.second);
            picked.wDay = static_cast<WORD>(std::min(m_hotDay, DaysIn(m_view.first, m_view.second)));
            FixWeekday(picked);
            // The day is tested alone, and the time is corrected afterwards. With a minimum of 10
            // May 12:00 and a time of 09:00, picking 10 May is accepted and becomes 12:00. The
            // change is reported before DTN_CLOSEUP.
            if (InRange(picked, true))
                Change(ClampToRange(picked));
        }
        NMHDR nm{};
        Notify(nm, DTN_CLOSEUP);
        Redraw();
    }

private:
    // Calendar layout in pixels. DropDown sizes the window from these, and painting and hit
    // testing place the parts with them, so a change here reaches all three.
    static constexpr int kTitleHeight = 22;
    static constexpr int kHeadHeight = 18;
    static constexpr int kFooterHeight = 18;
    static constexpr int kCellWidth = 26;
    static constexpr int kCellHeight = 18;

    SYSTEMTIME m_time{};
    bool m_checked = true;
    bool m_hasMin = false;
    bool m_hasMax = false;
    SYSTEMTIME m_min{};
    SYSTEMTIME m_max{};
    std::string m_customFormat;
    // The parsed format; built anew by Reformat, which may replace it while a notification is
    // being handled.
    std::vector<Field> m_fields;
    std::vector<RECT> m_fieldRects;
    // Index into m_fields, or -1 when the format has no editable field.
    int m_active = -1;
    std::string m_typed;  // digits typed into the active field
    // +1 while the up button is held, -1 for the down button, 0 when neither is.
    int m_spin = 0;
    HWND m_drop = nullptr;
    std::pair<int, int> m_view{2000, 1};  // the calendar's year and month
    // The marked day in the month of m_view; MoveView keeps it within the length of that month.
    int m_hotDay = 0;
    HFONT m_calendarFont = nullptr;
    // Indexed by the MCSC_ constants, so the order of the entries must follow their values.
    std::array<COLORREF, 6> m_colors = {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 84, 166),
                                        RGB(255, 255, 255), RGB(255, 255, 255), RGB(160, 160, 160)};

    std::string DefaultFormat() const
    {
        const DWORD style = Style();
        // DTS_TIMEFORMAT has more than one bit and shares one with DTS_UPDOWN, so all of its bits
        // are compared. A plain test would take a date picker with up-down buttons for a time
        // picker.
        if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
            return "H:mm:ss";
        if (style & DTS_LONGDATEFORMAT)
            return "yyyy'年'M'月'd'日'";
        return "yyyy/M/d";
    }

    void Reformat()
    {
        m_fields = ParseFormat(m_customFormat.empty() ? DefaultFormat() : m_customFormat);
        m_typed.clear();
        // The active field keeps its index if that is still editable in the new format; otherwise
        // the first editable field takes over.
        if (m_active < 0 || m_active >= static_cast<int>(m_fields.size()) || !Editable(m_fields[static_cast<size_t>(m_active)]))
            m_active = NextField(-1, +1);
    }

    std::string DisplayText() const
    {
        std::string text;
        for (const Field& field : m_fields)
            text += FieldText(field, m_time);
        return text;
    }

    int NextField(int from, int direction) const
    {
        const int n = static_cast<int>(m_fields.size());
        // Literals are skipped on the way. In "yyyy/M/d" the editable fields are 0, 2 and 4, so a
        // step right from 0 gives 2, and from -1 the first one is found.
        for (int i = from + direction; i >= 0 && i < n; i += direction)
            if (Editable(m_fields[static_cast<size_t>(i)]))
                return i;
        // With nothing further in that direction the present field stays, so the arrow keys stop
        // at the ends instead of wrapping.
        return from >= 0 && from < n && Editable(m_fields[static_cast<size_t>(from)]) ? from : -1;
    }

    bool InRange(const SYSTEMTIME& st, bool dateOnly = false) const
    {
        if (dateOnly) {
            const auto day = [](const SYSTEMTIME& t) { return std::make_tuple(t.wYear, t.wMonth, t.wDay); };
            return (!m_hasMin || day(st) >= day(m_min)) && (!m_hasMax || day(st) <= day(m_max));
        }
        return (!m_hasMin || Key(st) >= Key(m_min)) && (!m_hasMax || Key(st) <= Key(m_max));
    }

    SYSTEMTIME ClampToRange(SYSTEMTIME st) const
    {
        if (m_hasMin && Key(st) < Key(m_min))
            st = m_min;
        if (m_hasMax && Key(st) > Key(m_max))
            st = m_max;
        return st;
    }

    // A user change: the value, a repaint and DTN_DATETIMECHANGE.
    void Change(SYSTEMTIME value)
    {
        FixWeekday(value);
        // Compared before the assignment. A step that the range limit cancels leaves the value
        // equal and so sends no notification.
        const bool same = Key(value) == Key(m_time);
        m_time = value;
        Redraw();
        if (same)
            return;
        NMDATETIMECHANGE nm{};
        nm.dwFlags = GDT_VALID;
        // m_time already holds the new value here, so a handler that asks with DTM_GETSYSTEMTIME
        // gets the same date as in the record.
        nm.st = m_time;
        Notify(nm.nmhdr, DTN_DATETIMECHANGE);
    }

    RECT CheckRect() const
    {
        const RECT c = Client();
        // At most 13 pixels, less in a low control so that a margin remains. In a client area 21
        // high the box is 13 tall and starts at 4.
        const int size = std::min<int>(13, c.bottom - c.top - 2);
        const int top = (c.top + c.bottom - size) / 2;
        return RECT{c.left + 2, top, c.left + 2 + size, top + size};
    }

    RECT ButtonRect() const
    {
        const RECT c = Client();
        const int width = std::min<int>(16, c.right - c.left);
        return RECT{c.right - width, c.top, c.right, c.bottom};
    }

    // Steps the active field by delta, wrapping inside the field's own range
    // (the year runs on), then keeps the date inside the control's range.
    void StepField(int delta)
    {
        if (m_active < 0 || !Enabled() || ((Style() & DTS_SHOWNONE) && !m_checked))
            return;
        SYSTEMTIME st = m_time;
        const auto wrap = [](int value, int low, int high) {
            const int span = high - low + 1;
            // The second addition is needed because % gives a negative result for a negative
            // value. For months, 13 becomes 1; 0 gives -1 % 12 = -1, then 11, and so month 12.
            return low + ((value - low) % span + span) % span;
        };
        switch (m_fields[static_cast<size_t>(m_active)].letter) {
        case 'y': st.wYear = static_cast<WORD>(std::clamp(st.wYear + delta, 1601, 9999)); break;
        // The year does not follow: a step up from December gives January of the same year.
        case 'M': st.wMonth = static_cast<WORD>(wrap(st.wMonth + delta, 1, 12)); break;
        // A weekday field has the letter d too, so stepping it also moves the day of the month.
        case 'd': st.wDay = static_cast<WORD>(wrap(st.wDay + delta, 1, DaysIn(st.wYear, st.wMonth))); break;
        case 'h':
        case 'H': st.wHour = static_cast<WORD>(wrap(st.wHour + delta, 0, 23)); break;
        case 'm': st.wMinute = static_cast<WORD>(wrap(st.wMinute + delta, 0, 59)); break;
        case 's': st.wSecond = static_cast<WORD>(wrap(st.wSecond + delta, 0, 59)); break;
        // There are just two halves of the day, so up and down do the same: 14 becomes 2, and 2
        // becomes 14.
        case 't': st.wHour = static_cast<WORD>((st.wHour + 12) % 24); break;
        default: return;
        }
        // A new year or month may be shorter than the old day allows: 31 January 2024 stepped by a
        // month becomes 29 February.
        st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysIn(st.wYear, st.wMonth)));
        Change(ClampToRange(st));
    }

    // Sets the active field to a typed number.
    void TypeDigit(char digit)
    {
        if (m_active < 0 || ((Style() & DTS_SHOWNONE) && !m_checked))
            return;
        const Field& field = m_fields[static_cast<size_t>(m_active)];
        // The number of digits after which typing moves on to the next field: four for a long
        // year, two for anything else.
        const int width = field.letter == 'y' ? (field.count <= 2 ? 2 : 4) : 2;
        if (field.letter == 'd' && field.count > 2)
            return;  // the weekday is not typed
        if (field.letter == 'M' && field.count > 2)
            return;
        if (field.letter == 't')
            return;
        m_typed += digit;
        // m_typed is emptied once it reaches the width, so it holds four digits at most and the
        // conversion cannot overflow.
        const int value = std::stoi(m_typed);
        SYSTEMTIME st = m_time;
        switch (field.letter) {
        case 'y': {
            int year = value;
            // A two-digit year stays in the century of the present one: typing 31 in 2024 gives
            // 2031.
            if (width == 2)
                year = (st.wYear / 100) * 100 + value % 100;
            // The year waits for its last digit, since the 2, 20 and 202 on the way to 2024 are no
            // usable years. The other fields take each digit as it comes.
            if (static_cast<int>(m_typed.size()) >= width && year >= 1601)
                st.wYear = static_cast<WORD>(year);
            break;
        }
        case 'M':
            // Typing 1 and then 2 sets January first and December next. A leading 0 changes
            // nothing but stays in m_typed, so 05 gives May.
            if (value >= 1 && value <= 12)
                st.wMonth = static_cast<WORD>(value);
            break;
        case 'd':
            if (value >= 1 && value <= DaysIn(st.wYear, st.wMonth))
                st.wDay = static_cast<WORD>(value);
            break;
        case 'h':
            if (value >= 1 && value <= 12)
                st.wHour = static_cast<WORD>(value % 12 + (st.wHour >= 12 ? 12 : 0));
            break;
        case 'H':
            if (value <= 23)
                st.wHour = static_cast<WORD>(value);
            break;
        case 'm':
            if (value <= 59)
                st.wMinute = static_cast<WORD>(value);
            break;
        case 's':
            if (value <= 59)
                st.wSecond = static_cast<WORD>(value);
            break;
        default: break;
        }
        st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysIn(st.wYear, st.wMonth)));
        // A value outside the range is dropped without clamping, though its digits still count
        // towards the width. Change notifies the parent, which may set a new format and so replace
        // m_fields; field must not be used after it.
        if (InRange(st))
            Change(st);
        if (static_cast<int>(m_typed.size()) >= width) {
            m_typed.clear();
            // Once the number is complete the next field becomes active, so a date can be typed
            // straight through. On the last field this gives the same field again.
            const int next = NextField(m_active, +1);
            if (next >= 0)
                m_active = next;
            Redraw();
        }
    }

    void Spin(int direction) { StepField(direction); }

    void OnKey(UINT key)
    {
        // The calendar never takes the focus, so its keys arrive here. While it is down it gets
        // them all, and unknown ones are dropped instead of editing a field underneath.
        if (m_drop) {
            switch (key) {
            case VK_ESCAPE: CloseUp(false); return;
            case VK_RETURN: CloseUp(true); return;
            case VK_LEFT: MoveHot(-1); return;
            case VK_RIGHT: MoveHot(+1); return;
            // A step of seven days is one row up or down in the calendar.
            case VK_UP: MoveHot(-7); return;
            case VK_DOWN: MoveHot(+7); return;
            case VK_PRIOR: MoveView(-1); return;
            case VK_NEXT: MoveView(+1); return;
            default: return;
            }
        }
        if (key == VK_F4 || (key == VK_DOWN && ::GetKeyState(VK_MENU) < 0)) {
            DropDown();
            return;
        }
        if (key == VK_SPACE && (Style() & DTS_SHOWNONE)) {
            ToggleCheck();
            return;
        }
        switch (key) {
        case VK_LEFT:
        case VK_RIGHT: {
            m_typed.clear();
            const int next = NextField(m_active, key == VK_LEFT ? -1 : +1);
            if (next >= 0)
                m_active = next;
            Redraw();
            return;
        }
        case VK_UP: m_typed.clear(); StepField(+1); return;
        case VK_DOWN: m_typed.clear(); StepField(-1); return;
        case VK_HOME:
        case VK_END: {
            if (m_active < 0)
                return;
            const char letter = m_fields[static_cast<size_t>(m_active)].letter;
            SYSTEMTIME st = m_time;
            // Home and End go to the ends of the field's own range, and ClampToRange then pulls
            // the result inside the control's limits. Years and the half of the day have no such
            // ends, so they stay unchanged and nothing is reported.
            const bool home = key == VK_HOME;
            if (letter == 'd')
                st.wDay = static_cast<WORD>(home ? 1 : DaysIn(st.wYear, st.wMonth));
            else if (letter == 'M')
                st.wMonth = static_cast<WORD>(home ? 1 : 12);
            else if (letter == 'h' || letter == 'H')
                st.wHour = static_cast<WORD>(home ? 0 : 23);
            else if (letter == 'm')
                st.wMinute = static_cast<WORD>(home ? 0 : 59);
            else if (letter == 's')
                st.wSecond = static_cast<WORD>(home ? 0 : 59);
            st.wDay = static_cast<WORD>(std::min<int>(st.wDay, DaysIn(st.wYear, st.wMonth)));
            Change(ClampToRange(st));
            return;
        }
        default: return;
        }
    }

    void OnChar(UINT ch)
    {
        if (ch >= '0' && ch <= '9')
            TypeDigit(static_cast<char>(ch));
    }

    void ToggleCheck()
    {
        m_checked = !m_checked;
        Redraw();
        NMDATETIMECHANGE nm{};
        // Sent for both directions of the toggle; the flag tells the parent whether the date
        // counts. The record carries the stored date even when it is GDT_NONE.
        nm.dwFlags = m_checked ? GDT_VALID : GDT_NONE;
        nm.st = m_time;
        Notify(nm.nmhdr, DTN_DATETIMECHANGE);
    }

    void OnButtonDown(POINT pt)
    {
        if (!Enabled())
            return;
        if (::GetFocus() != hwnd)
            ::SetFocus(hwnd);
        if (Style() & DTS_SHOWNONE) {
            // The check box is tested before the rest because it must answer while the control is
            // unchecked, when StepField and TypeDigit refuse to work.
            const RECT box = CheckRect();
            if (::PtInRect(&box, pt)) {
                ToggleCheck();
                return;
            }
        }
        const RECT button = ButtonRect();
        if (::PtInRect(&button, pt)) {
            if (Style() & DTS_UPDOWN) {
                // The upper half of the button counts up and the lower half down. The capture
                // makes sure that the button release, which stops the repeat, arrives even if the
                // mouse has left the control.
                m_spin = pt.y < (button.top + button.bottom) / 2 ? +1 : -1;
                ::SetCapture(hwnd);
                // The first step is made at once, so a short click changes the value by one; the
                // timer covers just the repeats.
                Spin(m_spin);
                ::SetTimer(hwnd, kUpDownTimer, 400, nullptr);
            } else {
                m_drop ? CloseUp(false) : DropDown();
            }
            return;
        }
        // Both sizes are checked because the rectangles date from the last painting, and the
        // format may have changed since. Just the horizontal position matters, as a field takes
        // the full height.
        for (size_t i = 0; i < m_fieldRects.size() && i < m_fields.size(); ++i) {
            if (Editable(m_fields[i]) && pt.x >= m_fieldRects[i].left && pt.x < m_fieldRects[i].right) {
                m_active = static_cast<int>(i);
                m_typed.clear();
                Redraw();
                return;
            }
        }
    }

    RECT CalendarArrow(const RECT& client, bool next) const
    {
        const int top = client.top + 3;
        // A square of 22 - 6 = 16 pixels, with 3 above and below it in the title.
        const int size = kTitleHeight - 6;
        return next ? RECT{client.right - 4 - size, top, client.right - 4, top + size}
                    : RECT{client.left + 4, top, client.left + 4 + size, top + size};
    }

    RECT CalendarCell(const RECT& client, int row, int column) const
    {
        const int left = client.left + 4 + column * kCellWidth;
        // Row -1 lies right under the title, and day rows begin below the heads: row 1 starts at
        // 22 + 18 + 18 = 58 pixels from the top.
        const int top = client.top + kTitleHeight + (row < 0 ? 0 : kHeadHeight + row * kCellHeight);
        return RECT{left, top, left + kCellWidth, top + (row < 0 ? kHeadHeight : kCellHeight)};
    }

    void MoveView(int months)
    {
        // Counted from 0 to make the division work. December plus one is 12, which adds a year and
        // gives January. January minus one is -1, where (-1 - 11) / 12 = -1 takes a year off and
        // the month becomes 12.
        int month = m_view.second - 1 + months;
        int year = m_view.first + (month >= 0 ? month / 12 : (month - 11) / 12);
        month = ((month % 12) + 12) % 12 + 1;
        year = std::clamp(year, 1601, 9999);
        m_view = {year, month};
        // The marked day is fitted to the new month, so 31 January 2024 moves to 29 February.
        m_hotDay = std::min(std::max(1, m_hotDay), DaysIn(year, month));
        if (m_drop)
            ::InvalidateRect(m_drop, nullptr, FALSE);
    }

    void MoveHot(int days)
    {
        // Worked out in a local variable, because MoveView changes m_hotDay itself.
        int day = m_hotDay + days;
        while (day < 1) {
            // Going back, the month is changed first, since the days to add are those of the
            // earlier month. From 3 March 2024, a week back is -4, and -4 + 29 gives 25 February.
            MoveView(-1);
            day += DaysIn(m_view.first, m_view.second);
        }
        while (day > DaysIn(m_view.first, m_view.second)) {
            // Going forward, the length of the present month is taken off before moving on. From
            // 30 January, a week on is 37, and 37 - 31 gives 6 February.
            day -= DaysIn(m_view.first, m_view.second);
            MoveView(+1);
        }
        m_hotDay = day;
        if (m_drop)
            ::InvalidateRect(m_drop, nullptr, FALSE);
    }

    void DropDown()
    {
        if (m_drop || !Enabled() || (Style() & DTS_UPDOWN))
            return;
        NMHDR nm{};
        // Sent before the date is read, so a parent that sets a new date or range in answer to it
        // sees the calendar open on that.
        Notify(nm, DTN_DROPDOWN);
        m_view = {m_time.wYear, m_time.wMonth};
        m_hotDay = m_time.wDay;
        RECT r{};
        ::GetWindowRect(hwnd, &r);
        // Seven columns with 4 pixels on each side: 8 + 7 * 26 = 190.
        const int width = 8 + 7 * kCellWidth;
        // Six rows of days are always provided, as a month of 31 days that starts on a Saturday
        // reaches index 36, which is row 5. The size so stays the same for every month.
        const int height = kTitleHeight + kHeadHeight + 6 * kCellHeight + kFooterHeight + 4;
        const int left = (Style() & DTS_RIGHTALIGN) ? r.right - width : r.left;
        // WS_EX_NOACTIVATE and the later SW_SHOWNA leave the focus with the picker; otherwise its
        // WM_KILLFOCUS would close the calendar at once. The owner property is set before the
        // window is shown, because painting needs it.
        m_drop = ::CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kCalendarClass, "", WS_POPUP | WS_BORDER, left,
                                   r.bottom, width, height, hwnd, nullptr, nullptr, nullptr);
        if (!m_drop)
            return;
        ::SetPropA(m_drop, kCalendarOwnerProp, hwnd);
        ::ShowWindow(m_drop, SW_SHOWNA);
        ::SetCapture(m_drop);
        Redraw();
    }
};

// Relies on ControlProc, which keeps the object's pointer at offset 0 of the window's extra bytes,
// so the handle must be that of a date picker.
DateTimeWindow* PickerOf(HWND picker) { return reinterpret_cast<DateTimeWindow*>(::GetWindowLongPtrA(picker, 0)); }

LRESULT CalendarProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto picker = static_cast<HWND>(::GetPropA(hWnd, kCalendarOwnerProp));
    // Null during creation, when the property is not set yet, and after the picker is gone; the
    // messages that need the picker then do nothing.
    DateTimeWindow* self = picker && ::IsWindow(picker) ? PickerOf(picker) : nullptr;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // BeginPaint and EndPaint belong together, so EndPaint below runs just when no DC was
        // handed in.
        HDC hdc = wParam ? reinterpret_cast<HDC>(wParam) : ::BeginPaint(hWnd, &ps);  // a DC given: paint into it
        if (self && hdc) {
            RECT client{};
            ::GetClientRect(hWnd, &client);
            self->PaintCalendar(hdc, client);
        }
        if (!wParam)
            ::EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        // A click must not activate the calendar, for the same reason that it is shown without
        // activation.
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
        if (self) {
            RECT client{};
            ::GetClientRect(hWnd, &client);
            // This call may destroy hWnd through CloseUp, so nothing after it uses the window.
            self->CalendarMouse(message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, client);
        }
        return 0;
    case WM_KEYDOWN:
        if (picker)
            ::SendMessageA(picker, message, wParam, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        // lParam names the window that gains the capture. Losing it to another one means that
        // outside clicks would no longer be seen, so the calendar closes without a choice.
        if (self && reinterpret_cast<HWND>(lParam) != hWnd)
            self->CloseUp(false);
        return 0;
    case WM_NCDESTROY:
        ::RemovePropA(hWnd, kCalendarOwnerProp);
        // The property has been removed by now; a window has to take its properties off before it
        // is gone.
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    default:
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

}  // namespace

void RegisterDateTimeClass()
{
    // The picker needs no extra bytes beyond the object pointer. The calendar class is registered
    // along with it, since DropDown creates its window by that name.
    RegisterControlClass(DATETIMEPICK_CLASSA, &ControlProc<DateTimeWindow>, CS_DBLCLKS | CS_PARENTDC);
    WNDCLASSA wc{};
    // CS_SAVEBITS lets the system restore what was under the calendar when it closes, without
    // asking the windows below to repaint.
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &CalendarProc;
    wc.lpszClassName = kCalendarClass;
    ::RegisterClassA(&wc);
}

}  // namespace tidemark::controls::detail
