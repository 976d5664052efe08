// tidemark: the program.
//   tidemark [--root DIR]

#include "draw/panes/CutTechAnalysis.h"
#include "draw/tables/RightTableCreators.h"
#include "frames/ServerSession.h"
#include "platform/base/DataRoot.h"
#include "platform/window/WinApp.h"
#include "ui/shell/OpenPromptThread.h"
#include "ui/shell/TidemarkApp.h"

int main(int argc, char** argv)
{
    SetDataRootFromArgs(argc, argv);
    // Pages make their panes and tables by class name: enter them first.
    RegisterChartPanes();
    RegisterRightTables();
    // The page frames' notices show in the shell's please-wait prompt.
    SetFramePromptHandler(&ShowPromptText);
    CTidemarkApp app;
    return AfxWinMain(argc, argv);
}
