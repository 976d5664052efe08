/*
 * Compares the scheme names of the current style with a previous name, hands both to the installed
 * applier and refreshes the open pages. The font zoom steps first and then takes the same path, so
 * the applier runs with the new factor already set.
 */
#include "frames/StyleTemplate.h"

#include <utility>

#include "draw/base/PublicData.h"
#include "frames/QKChildFrame.h"
#include "platform/window/WinUser.h"

namespace {

ColorSchemeApplier& Applier()
{
    // Built on first use, so it exists whenever the setter runs.
    static ColorSchemeApplier applier;
    return applier;
}

// Colours and fonts both.
constexpr int kLoadColorsAndFonts = 3;

}  // namespace

void SetColorSchemeApplier(ColorSchemeApplier applier) { Applier() = std::move(applier); }

BOOL ApplyStyleTemplate(const CString& previous, BOOL refreshAll, BOOL font)
{
    CString colors;
    CString fonts;
    CString hotKeys;
    // Names that cannot be read stay empty and are compared as such.
    GetPublicData()->LoadStyleTemplates(&colors, &fonts, &hotKeys);
    const CString& current = font ? fonts : colors;
    if (previous.CompareNoCase(current) == 0)
        return FALSE;
    if (Applier())
        Applier()(colors, fonts, kLoadColorsAndFonts, 0);
    if (refreshAll) {
        for (CQKChildFrame* frame : CQKChildFrame::RegisteredPageFrames())
            if (frame && ::IsWindow(frame->m_hWnd))
                frame->UpdateAllViews();
    }
    return TRUE;
}

BOOL ApplyFontZoomStep(int steps)
{
    if (!GetPublicData()->StepFontZoom(steps))
        return FALSE;
    const HWND focus = ::GetFocus();
    ApplyStyleTemplate("", TRUE, TRUE);
    // The window may have gone during the refresh, so the handle is tested again.
    if (focus && ::IsWindow(focus))
        ::SetFocus(focus);
    return TRUE;
}
