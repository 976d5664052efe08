/*
 * Runs a modal sheet over copies of a line's pen and levels and hands the results back only on
 * IDOK. The pen is written to the caller's record first, because SetPen and the copy the caller
 * keeps both come from it; the levels follow, and the repaint comes last so that it shows the new
 * settings.
 */
#include "draw/figures/LinePropertySheet.h"

#include <algorithm>

#include "draw/base/QKView.h"
#include "draw/figures/LevelLineTools.h"
#include "draw/figures/LineStatPage.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/MinuteFigure.h"
#include "controls/QKPropertySheetBase.h"

INT_PTR ShowLinePropertySheet(CWnd* parent, const LinePropertyItems& items)
{
    if (!items.pen)
        return -1;
    CQKPropertySheetBase sheet("属性", parent);
    CLineStylePage page;
    page.m_style = *items.pen;
    page.m_bExtensionAllowed = FALSE;
    sheet.AddPage(&page);
    CLineStatPage levels;
    if (items.levels) {
        std::copy_n(items.levels, CLineStatPage::kRows, levels.m_levels.begin());
        sheet.AddPage(&levels);
    }
    if (sheet.DoModal() != IDOK)
        return IDCANCEL;
    *items.pen = page.m_style;
    const auto packed = levels.PackedLevels();
    if (items.levels)
        std::copy(packed.begin(), packed.end(), items.levels);
    // A null and an empty section both mean that no defaults are saved.
    const bool section = items.section && *items.section;
    if (items.line) {
        items.line->SetPen(*items.pen);
        if (section)
            items.line->SaveStyle(items.section);
        // Other kinds of line fail the cast and take the pen alone.
        if (auto* levelLine = dynamic_cast<CLevelLineTool*>(items.line); levelLine && items.levels) {
            levelLine->AssignLevels(packed);
            if (section)
                levelLine->SaveLevels(items.section);
        }
    }
    if (items.figure && items.figure->GetView())
        items.figure->GetView()->InvalidateObject(items.figure);
    return IDOK;
}
