/*
 * Builds the library's application object on first request, with its profile path set before a
 * caller receives it.
 */
#include "formgate/entry/FormulaManApp.h"

#include "formgate/entry/FormgateGlobals.h"

BOOL CFormulaManApp::InitInstance()
{
    m_profile = FormgateProfilePath();
    return TRUE;
}

CFormulaManApp& FormulaManApp()
{
    static CFormulaManApp app = [] {
        CFormulaManApp made;
        made.InitInstance();
        return made;
    }();
    return app;
}
