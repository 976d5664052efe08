/*
 * Builds the shared scheme on first use and refills the same object on each Refresh, so pointers
 * held by controls stay valid.
 */
#include "controls/ControlScheme.h"

#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"

void ControlScheme::Refresh()
{
    buttonFace = ::GetSysColor(COLOR_BTNFACE);
    buttonText = ::GetSysColor(COLOR_BTNTEXT);
    LOGFONT font{};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfCharSet = DEFAULT_CHARSET;
    // The old font goes first, because the CFont object holds one handle at a time.
    interfaceFont.DeleteObject();
    interfaceFont.CreateFontIndirect(&font);
}

ControlScheme& GetControlScheme()
{
    static ControlScheme* scheme = [] {
        auto* made = new ControlScheme;  // lives to exit: controls point into it
        made->Refresh();
        return made;
    }();
    return *scheme;
}
