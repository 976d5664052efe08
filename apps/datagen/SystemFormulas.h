#pragma once
// The system formulas of a new data root: the technical indicators' package
// in the settings folder, which the formula library's tree reads at start.

#include <vector>

#include "formula/engine/FormulaPackage.h"

// The package's records: the tree's root, one per formula (each owning its
// entry), the recycle bin.
std::vector<FormulaPackageRecord> SystemFormulaRecords();
// False when the file cannot be written.
bool WriteSystemFormulas();
