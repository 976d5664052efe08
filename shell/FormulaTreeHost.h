#pragma once
// The formula library's tree of formulas embedded in a shell window: the
// program installs how it asks the library for one (a request of type
// 0x400 naming the host); without it, or when the library is not bound,
// no tree is made and the bars go without it.

class CWnd;

using FormulaTreeMaker = CWnd* (*)(CWnd* host);
void SetFormulaTreeMaker(FormulaTreeMaker maker);
// The library's tree made inside the host, NULL when there is none.
CWnd* MakeFormulaTree(CWnd* host);
