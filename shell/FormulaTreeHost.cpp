/*
 * Asks the installed maker for a tree inside a live host window, and passes on only a result whose
 * window exists.
 */
#include "shell/FormulaTreeHost.h"

#include "platform/window/Wnd.h"

namespace {
FormulaTreeMaker g_maker = nullptr;
}

void SetFormulaTreeMaker(FormulaTreeMaker maker) { g_maker = maker; }

CWnd* MakeFormulaTree(CWnd* host)
{
    if (!g_maker || !host || !::IsWindow(host->m_hWnd))
        return nullptr;
    CWnd* tree = g_maker(host);
    return tree && ::IsWindow(tree->m_hWnd) ? tree : nullptr;
}
