#pragma once
// The parameter records the Gann tools share with their dialogs.

#include <cstdint>

constexpr int GANN_SQUARE_PARAMS = 112;
constexpr int GANN_HEXAGON_PARAMS = 113;

struct GannSquareParams {
    double startPrice = 0.0;
    double step = 0.0;
    int32_t cells = 9;
    int32_t arrangement = 0;  // 0 counterclockwise, 1 normal
    int32_t algorithm = 0;    // 0 resistance, 1 support
    int32_t showNumbers = 0;
};
static_assert(sizeof(GannSquareParams) == 32);

struct GannHexagonParams {
    double startPrice = 0.0;
    double coefficient = 0.0;
    int32_t startDate = 0;  // yyyymmdd
};
static_assert(sizeof(GannHexagonParams) == 24);
