// The main of the benchmarks that draw through windows of the platform layer:
// headless, with the widget application and the layer's start-up.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include "platform/base/LargePageHeap.h"
#include "platform/window/WinApp.h"

int main(int argc, char** argv)
{
    // The heap as the program sets it up: its charts reuse freed memory.
    tidemark::ReserveLargePageHeap();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    AfxWinInit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
