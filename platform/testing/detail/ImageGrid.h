#pragma once
// For use inside the test helpers: an image's pixels as a grid.

#include "platform/testing/Pixels.h"

class QImage;

namespace tidemark::testing::detail {

// The pixels as they stand in the image (no format conversion); empty for a null image.
PixelGrid GridOfImage(const QImage& image);

}  // namespace tidemark::testing::detail
