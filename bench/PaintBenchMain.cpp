// The main of the benchmarks that only paint into images: headless, with the
// plain GUI application Qt's painting needs.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>

#include "platform/base/LargePageHeap.h"

int main(int argc, char** argv)
{
    // The heap as the program sets it up: its charts reuse freed memory.
    tidemark::ReserveLargePageHeap();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
