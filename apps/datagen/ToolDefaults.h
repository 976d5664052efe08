#pragma once
// What the formula and calculator tools of a new data root start from: the
// groups of the intelligent screening and the futures calculator's contract
// table, each written only where the root has none (or an empty one), so a
// user's own lists are kept.

// "IntelligentGroup.ini": groups of the demo's screening formulas.
bool WriteIntelligentGroups();
// "FuturesCalc.ini": the demo's futures contract and common commodity kinds.
bool WriteFuturesContracts();
// Both of the above; false when a file cannot be written.
bool WriteToolDefaults();
