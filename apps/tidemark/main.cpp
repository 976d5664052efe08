// tidemark: the program.
//   tidemark [--root DIR]

#include "draw/panes/CutTechAnalysis.h"
#include "draw/tables/RightTableCreators.h"
#include "platform/base/DataRoot.h"
#include "platform/window/WinApp.h"
#include "ui/shell/TidemarkApp.h"

int main(int argc, char** argv)
{
    SetDataRootFromArgs(argc, argv);
    // Pages make their panes and tables by class name: enter them first.
    RegisterChartPanes();
    RegisterRightTables();
    CTidemarkApp app;
    return AfxWinMain(argc, argv);
}
