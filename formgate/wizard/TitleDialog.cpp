/*
 * Gives a page its starting id and builds its bold title font.
 */
#include "formgate/wizard/TitleDialog.h"

IMPLEMENT_DYNAMIC(CTitleDialog, CPymBaseDialog)

CTitleDialog::CTitleDialog(UINT templateId, CWnd* parent)
    : CPymBaseDialog(templateId, parent), m_pageId(static_cast<int>(templateId))
{
}

BOOL CTitleDialog::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The old font is deleted first so that CreateFont can attach a new one to the same object.
    m_titleFont.DeleteObject();
    m_titleFont.CreateFont(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    return TRUE;
}
