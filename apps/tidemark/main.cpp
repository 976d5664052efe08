// tidemark: the program.
//   tidemark [--root DIR]

#include "platform/base/DataRoot.h"
#include "platform/window/WinApp.h"
#include "ui/shell/TidemarkApp.h"

int main(int argc, char** argv)
{
    SetDataRootFromArgs(argc, argv);
    CTidemarkApp app;
    return AfxWinMain(argc, argv);
}
