// Overflows a signed integer at its end: gcc's runtime reports that on the
// error stream only, never in the report files the leak check writes.
#include <climits>
#include <cstdio>

namespace {
[[gnu::noinline]] int PlantedOverflow(int step)
{
    int total = INT_MAX;
    total += step;
    return total;
}
}

int main(int argc, char**)
{
    std::printf("%d\n", PlantedOverflow(argc));
    return 0;
}
