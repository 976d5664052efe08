#pragma once
// The bodies of the library's exports. Each export is a stub that calls the
// method of the one static object of this class, whose destructor runs when
// the library is unloaded. No method lets an exception out: failures are 0
// or null, with a run-log line.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CExpression;
struct ExpressRequest;

class CFormulaManExports {
public:
    virtual ~CFormulaManExports();

    void* OpenCompile(HWND host, int** showFlag, int reserved);
    int CloseCompile(int reserved);
    LRESULT OpenExpress(int command, ExpressRequest* request);
    int OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    CExpression* FindExpression(const CString& name);
    CExpression* ShowExpression(const CString& name);
};

CFormulaManExports& FormulaManExports();

// The first formula of the formula table whose upper-cased name holds the
// upper-cased text (table order), or null.
CExpression* FindFormulaByNamePart(const CString& text);

// Replaces the compiled form of a formula of the table by a new text; false
// when the formula is not in the table or the text does not compile.
bool ReplaceFormulaText(CExpression* formula, const CString& text);
