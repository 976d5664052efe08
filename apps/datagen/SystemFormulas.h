#pragma once
// The system formulas of a new data root: the technical indicators', the
// screening conditions' and the trading systems' packages in the settings folder, which the formula
// library's trees read at start.

#include <vector>

#include "formula/engine/FormulaPackage.h"

// The package's records: the tree's root, one per formula (each owning its
// entry), the recycle bin.
std::vector<FormulaPackageRecord> SystemFormulaRecords();
// The screening package: its root and its conditions, the first one every
// traded stock meets.
std::vector<FormulaPackageRecord> ScreeningFormulaRecords();
// The trading-system package: its root and its systems.
std::vector<FormulaPackageRecord> TradingSystemRecords();
// False when a file cannot be written.
bool WriteSystemFormulas();
