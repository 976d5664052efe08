#pragma once
// The analysis windows of the library's request dispatch: block analysis
// (0xBxx) and linked analysis (0xCxx).

void RegisterAnalysisTools();
// Removes the requests and closes the block analysis window.
void UnregisterAnalysisTools();
