#pragma once

// Installs the analysis report grids where the page frame looks for them.
void InstallAnalysisReports();
