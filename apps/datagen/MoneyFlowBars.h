#pragma once
// The bar pictures of the money-flow page ("positive.bmp" and "negative.bmp"
// in the images folder of face 10): a red bar for money coming in, a green
// one for money going out, each shaded from its edges to its middle.

#include <cstdint>
#include <vector>

// The bytes of a 24-bit bitmap file of a bar of the colour (red, green, blue).
std::vector<uint8_t> BarBitmap(int width, int height, uint8_t red, uint8_t green, uint8_t blue);
// Writes both pictures where the root has none (a user's own are kept);
// false when one cannot be written.
bool WriteMoneyFlowBars();
