#pragma once
// The formula library as the program binds it: loaded by its name, once,
// from the program's own folder, its eight functions bound by name. A
// library named by a server is never loaded (only this one name is).

#include <cstdint>

#include "core/FormgateAbi.h"
#include "platform/base/WinTypes.h"

class CFormulaLibrary {
public:
    // The program-wide binding; loads the library on first use.
    static CFormulaLibrary& Get();
    // The binding when the library is loaded and bound already; NULL
    // otherwise (nothing is loaded for asking).
    static CFormulaLibrary* IfLoaded();

    // TRUE when the library loaded and every function was found.
    BOOL IsBound() const { return m_bBound; }
    // The load (and its failure) is tried once; a test may try again.
    BOOL Load();
    // A loaded library closes its windows and is unloaded; one never loaded
    // is not loaded for this. The next Get loads it again.
    static void Release();

    PymOpenCompileFn openCompile = nullptr;
    PymCloseCompileFn closeCompile = nullptr;
    PymOpenExpressFn openExpress = nullptr;
    PymOnMessageFn onMessage = nullptr;
    PymcedifExpressFn identity = nullptr;
    QKFindExpressionFn findExpression = nullptr;
    QKShowExpressionFn showExpression = nullptr;
    SetControlColorFn setControlColor = nullptr;

private:
    static CFormulaLibrary& Instance();

    HMODULE m_hModule = nullptr;
    BOOL m_bBound = FALSE;
    BOOL m_bTried = FALSE;
};

class CExpression;
class CWnd;

// The library's formula picker over the owner: the chosen formula comes back
// in the request's data; null when the library cannot be bound.
CExpression* PickFormulaThroughLibrary(CWnd* owner, ExpressRequest& request);

// Hands a formula file to the library's import (request 0x910: the file
// and the import flags); nothing when the library cannot be bound.
void ImportFormulaFile(const char* path, int16_t flags);

// The name the program loads the library by.
constexpr const char* FORMULA_LIBRARY_NAME = "Formgate.dll";
