/*
 * Lays skin images over the Office style's drawing. Each override lets the base class paint first
 * and then asks DrawFaceBitmap for the image, so a missing file leaves a finished drawing.
 */
#include "shell/SkinPaintManager.h"

#include "platform/gdi/DC.h"
#include "shell/SkinBitmaps.h"

IMPLEMENT_DYNCREATE(CSkinPaintManager, CExtPaintManagerOffice2003)

namespace {
constexpr int kDropDownPart = 12;
}

CString CSkinPaintManager::ButtonSkinFile(const CString& caption, bool transparentBackground)
{
    if (caption.IsEmpty())
        return CString();
    // A mnemonic in parentheses is not part of the file's name.
    const int paren = caption.Find('(');
    // "Open(O)" gives "Open.bmp" on a transparent background and "Open2.bmp" otherwise.
    const CString stem = paren >= 0 ? caption.Left(paren) : caption;
    return stem + (transparentBackground ? ".bmp" : "2.bmp");
}

void CSkinPaintManager::PaintPushButton(CDC& dc, PAINTPUSHBUTTONDATA& data)
{
    const CString file = ButtonSkinFile(data.sText, data.bTransparentBackground);
    if (file.IsEmpty()) {
        CExtPaintManagerOffice2003::PaintPushButton(dc, data);
        return;
    }
    // Background and border first, as the kit paints them, without the caption.
    PAINTPUSHBUTTONDATA frameOnly = data;
    // The caption and focus mark are taken from a copy, as the full data is needed again if the
    // image fails to load.
    frameOnly.sText.Empty();
    frameOnly.bDrawFocusRect = false;
    CExtPaintManagerOffice2003::PaintPushButton(dc, frameOnly);
    CRect face = data.rcClient;
    // The image stops short of the drop-down part, which keeps the base drawing.
    if (data.bDropDown)
        face.right -= kDropDownPart;
    if (!DrawFaceBitmap(&dc, face.left, face.top, face.Width(), face.Height(), file.GetString(), KIT_SKIN_FACE)) {
        CExtPaintManagerOffice2003::PaintPushButton(dc, data);
        return;
    }
    // Drawn last, since the image would cover it.
    if (data.bDrawFocusRect) {
        CRect focus = data.rcClient;
        focus.DeflateRect(3, 3);
        dc.DrawFocusRect(&focus);
    }
}

void CSkinPaintManager::PaintDockBarClientArea(CDC& dc, const CRect& rcClient, CWnd* pWnd)
{
    CExtPaintManagerOffice2003::PaintDockBarClientArea(dc, rcClient, pWnd);
    DrawFaceBitmap(&dc, rcClient.left, rcClient.top, rcClient.Width(), rcClient.Height(), "menu_back.bmp",
                   KIT_SKIN_FACE);
}
