#pragma once
// The "属性" sheet of a drawn line or line study: the line-style page over
// the line's pen and, given levels, the level page. Accepted, the pen and
// the levels (the positive ones first) are copied back, the line takes them
// and, with a profile section, keeps them as the defaults of its kind; the
// figure is repainted.

#include "draw/figures/LineStylePage.h"

class CLineToolBase;
class CQKMinuteFigure;
class CWnd;

struct LinePropertyItems {
    CQKMinuteFigure* figure = nullptr;  // repainted after OK
    LineStyleRecord* pen = nullptr;     // shown and copied back
    const char* section = nullptr;      // the kind's profile section
    CLineToolBase* line = nullptr;      // takes the pen, saves its style
    double* levels = nullptr;           // twelve levels: the 直线状态 page shows them
};

// IDOK when accepted, IDCANCEL when not (nothing changes), -1 without a pen.
INT_PTR ShowLinePropertySheet(CWnd* parent, const LinePropertyItems& items);
