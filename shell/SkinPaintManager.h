#pragma once
// The docking kit's paint manager as the program uses it: the Office style,
// with two places drawn from skin bitmaps when the files are there: kit
// push buttons ("<caption stem>.bmp", or "<stem>2.bmp" for an opaque
// button, of face 2) and the dock bars' background ("menu_back.bmp" of
// face 2). Without the files the kit's own drawing stays.

#include "platform/frame/ExtPaintManager.h"

class CSkinPaintManager : public CExtPaintManagerOffice2003 {
    DECLARE_DYNCREATE(CSkinPaintManager)
public:
    void PaintPushButton(CDC& dc, PAINTPUSHBUTTONDATA& data) override;
    void PaintDockBarClientArea(CDC& dc, const CRect& rcClient, CWnd* pWnd) override;

    // The skin file of a push button's caption (empty caption: none).
    static CString ButtonSkinFile(const CString& caption, bool transparentBackground);
};

// Face 2 holds the kit's skin files.
constexpr int KIT_SKIN_FACE = 2;
