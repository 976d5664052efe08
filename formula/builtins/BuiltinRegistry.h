#pragma once
// The built-in function table: the 266 names formulas call, each a
// CFunExpresion with its id, argument count, category and routine.

class CSymbolMap;

// Fills the built-in table (given the address of the variable holding it)
// once, in the library's registration order. A later entry under a name
// already present replaces it. Does nothing without a table.
void RegisterBuiltinFunctions(CSymbolMap** table);
