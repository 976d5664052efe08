/*
 * Answers system setting queries from fixed values, apart from the work area and the keyboard
 * cues, which the program can change. Those two live in one shared Settings object behind a mutex,
 * held for each read and write. Most single-value queries go through Answer, which rejects a
 * missing destination and sets the last error. Changes stay in memory until ResetSystemParameters
 * restores the defaults.
 */
#include "platform/window/SystemParameters.h"

#include <mutex>
#include <optional>

#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

namespace {

struct Settings {
    std::mutex lock;
    bool keyboardCues = false;
    // Empty means the default area, worked out anew for each query.
    std::optional<RECT> workArea;  // set by SPI_SETWORKAREA
};

Settings& Current()
{
    // Allocated once and never deleted, so it can still be used while other static objects are
    // destroyed at exit.
    static auto* settings = new Settings;
    return *settings;
}

RECT DefaultWorkArea() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYMAXIMIZED)}; }

// T decides how many bytes are written, so it must match the type the caller's pointer really has;
// several cases name it explicitly for that reason.
template <class T>
BOOL Answer(PVOID place, T value)
{
    if (!place) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *static_cast<T*>(place) = value;
    return TRUE;
}

}  // namespace

BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT)
{
    Settings& settings = Current();
    switch (uiAction) {
    case SPI_GETWORKAREA: {
        std::lock_guard guard(settings.lock);
        return Answer(pvParam, settings.workArea.value_or(DefaultWorkArea()));
    }
    case SPI_SETWORKAREA: {
        std::lock_guard guard(settings.lock);
        if (pvParam) {
            const RECT area = *static_cast<const RECT*>(pvParam);
            // An empty or reversed rectangle is refused and the previous area stays.
            if (area.right <= area.left || area.bottom <= area.top) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            settings.workArea = area;
        } else {
            settings.workArea.reset();  // back to the screen's own
        }
        return TRUE;
    }
    case SPI_GETKEYBOARDCUES: {
        std::lock_guard guard(settings.lock);
        return Answer<BOOL>(pvParam, settings.keyboardCues ? TRUE : FALSE);
    }
    case SPI_SETKEYBOARDCUES: {
        // The new value travels in pvParam itself, as on Windows.
        std::lock_guard guard(settings.lock);
        // The pointer is only compared with null, never read, so any non-null value turns the cues
        // on.
        settings.keyboardCues = pvParam != nullptr;
        return TRUE;
    }
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETMENUDROPALIGNMENT:
    case SPI_GETSCREENSAVEACTIVE:
    case SPI_GETSHOWSOUNDS:
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETMENUFADE:
    case SPI_GETSELECTIONFADE:
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETDROPSHADOW:
    case SPI_GETFLATMENU:
        // Plain, unanimated and left-aligned; full-window dragging.
        return Answer<BOOL>(pvParam, uiAction == SPI_GETDRAGFULLWINDOWS ? TRUE : FALSE);
    case SPI_GETBEEP:
    case SPI_GETICONTITLEWRAP:
    case SPI_GETGRADIENTCAPTIONS:
    case SPI_GETHOTTRACKING:
        return Answer<BOOL>(pvParam, TRUE);
    case SPI_GETWHEELSCROLLLINES: return Answer<UINT>(pvParam, 3);
    case SPI_GETMENUSHOWDELAY: return Answer<DWORD>(pvParam, 400);
    case SPI_GETMOUSEHOVERTIME: return Answer<UINT>(pvParam, 400);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: return Answer<UINT>(pvParam, 4);
    case SPI_GETKEYBOARDDELAY: return Answer<int>(pvParam, 1);
    case SPI_GETKEYBOARDSPEED: return Answer<DWORD>(pvParam, 31);
    case SPI_GETSCREENSAVETIMEOUT: return Answer<int>(pvParam, 600);
    case SPI_GETBORDER: return Answer<int>(pvParam, 1);
    case SPI_GETFOCUSBORDERWIDTH:
    case SPI_GETFOCUSBORDERHEIGHT: return Answer<UINT>(pvParam, 1);
    case SPI_ICONHORIZONTALSPACING:
    case SPI_ICONVERTICALSPACING:
        // With a place for it, a query; the change (uiParam) is not kept.
        return pvParam ? Answer<int>(pvParam, 75) : TRUE;
    case SPI_GETMOUSE: {
        if (!pvParam) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The caller must provide room for three ints; this case writes them itself because Answer
        // stores a single value.
        int* values = static_cast<int*>(pvParam);
        values[0] = 6;
        values[1] = 10;
        values[2] = 1;
        return TRUE;
    }
    default:
        (void)uiParam;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

namespace tidemark::window {

void ResetSystemParameters()
{
    // Both settings are reset under one lock, so no query sees only one of them restored.
    Settings& settings = Current();
    std::lock_guard guard(settings.lock);
    settings.keyboardCues = false;
    settings.workArea.reset();
}

}  // namespace tidemark::window
