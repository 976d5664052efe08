#pragma once
// The constant arguments of the analysis reports' computed columns (a day
// count, or 1 standing in for the window), and the built-in functions the
// columns call. The arguments are kept program-wide until the program ends:
// a column's definition points at them while a calculation thread copies
// them, so they must outlive every grid that made them.

#include <cstdint>

#include "formula/engine/FunExpresion.h"

class CalcArgList;

// A one-argument list holding the number; owned by the program-wide list.
CalcArgList* MakeReportArgument(double value);

// The built-in function of that name (upper-cased), or nullptr.
BuiltinRoutine FindReportFunction(const char* name);

// The column catalogue's style word of a column, or the fallback when it has none.
int32_t CatalogueMask(int id, int32_t fallback);

// The column catalogue's colour entry of a column, or -1.
int CatalogueColour(int id);
