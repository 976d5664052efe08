#pragma once
// The page frames' commands that open the calculators and tool windows of
// this folder.

class CDlgInvestCalc;

void InstallToolCommands();

// The program's one stock calculator, NULL while none is open.
CDlgInvestCalc* GetInvestCalculator();
