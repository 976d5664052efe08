// The selected figure of a pane: its title row is highlighted, and only one
// figure of a pane shows the highlight at a time.
#include <map>

#include "draw/figures/TechKLine.h"

namespace {

// The figure of each pane that shows the highlight. A figure leaves the
// map when it is destroyed, so no entry outlives its figure.
std::map<const IFigurePane*, CDrawTechKLine*>& HighlightedFigures()
{
    static std::map<const IFigurePane*, CDrawTechKLine*> figures;
    return figures;
}

}  // namespace

CDrawTechKLine::~CDrawTechKLine()
{
    auto& figures = HighlightedFigures();
    for (auto it = figures.begin(); it != figures.end();) {
        if (it->second == this)
            it = figures.erase(it);
        else
            ++it;
    }
}

void CDrawTechKLine::TakeHighlight(const RECT& row)
{
    m_pEngine->SetSelectRect(row.left, row.top, row.right, row.bottom, 0);
    if (!m_pPane)
        return;
    CDrawTechKLine*& shown = HighlightedFigures()[m_pPane];
    if (shown && shown != this) {
        shown->m_pEngine->ClearHighlight();
        m_pPane->InvalidateFigure(shown);
    }
    shown = this;
}
