#include "draw/figures/LinePropertySheet.h"

#include "draw/base/QKView.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/MinuteFigure.h"
#include "ui/controls/QKPropertySheetBase.h"

INT_PTR ShowLinePropertySheet(CWnd* parent, const LinePropertyItems& items)
{
    if (!items.pen)
        return -1;
    CQKPropertySheetBase sheet("属性", parent);
    CLineStylePage page;
    page.m_style = *items.pen;
    page.m_bExtensionAllowed = FALSE;
    sheet.AddPage(&page);
    if (sheet.DoModal() != IDOK)
        return IDCANCEL;
    *items.pen = page.m_style;
    if (items.line) {
        items.line->SetPen(*items.pen);
        if (items.section && *items.section)
            items.line->SaveStyle(items.section);
    }
    if (items.figure && items.figure->GetView())
        items.figure->GetView()->InvalidateObject(items.figure);
    return IDOK;
}
