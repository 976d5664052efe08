// Fuzz entry of BMP reading: the input is decoded from memory and loaded as
// a bitmap file. What decodes must write back at every depth, and writing
// is settled after one round: decoding what was written and writing it again
// at the same depth gives the same bytes; at 24 and 32 bits no pixel changes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gdi/BmpCodec.h"
#include "platform/gdi/Gdi.h"
#include "tests/platform/fuzz/FuzzScratch.h"

namespace {

using tidemark::gdi::DecodeBmp;
using tidemark::gdi::EncodeBmp;

// Owns a bitmap handle for one input.
struct Bitmap {
    explicit Bitmap(HBITMAP h) : handle(h) {}
    ~Bitmap()
    {
        if (handle)
            DeleteObject(handle);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    HBITMAP handle;
};

Bitmap Decode(const std::vector<uint8_t>& bytes) { return Bitmap(DecodeBmp(bytes.data(), bytes.size())); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const Bitmap bitmap(DecodeBmp(data, size));
    if (!bitmap.handle)
        return 0;
    BITMAP info{};
    FUZZ_CHECK(GetObjectA(bitmap.handle, sizeof(info), &info) == sizeof(info));
    FUZZ_CHECK(info.bmWidth > 0 && info.bmHeight > 0);

    const std::vector<uint8_t> pixels = EncodeBmp(bitmap.handle, 32);
    for (int depth : {1, 4, 8, 24, 32}) {
        const std::vector<uint8_t> first = EncodeBmp(bitmap.handle, depth);
        FUZZ_CHECK(!first.empty());
        const Bitmap back = Decode(first);
        FUZZ_CHECK(back.handle != nullptr);
        FUZZ_CHECK(EncodeBmp(back.handle, depth) == first);
        if (depth >= 24)
            FUZZ_CHECK(EncodeBmp(back.handle, 32) == pixels);
    }

    // The same bytes as a file through the bitmap loader.
    const auto path = fuzz_support::ScratchFolder() / "fuzz.bmp";
    fuzz_support::WriteBytes(path, data, size);
    const Bitmap loaded(static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
    FUZZ_CHECK(loaded.handle != nullptr);
    FUZZ_CHECK(EncodeBmp(loaded.handle, 32) == pixels);
    const Bitmap mapped(static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT)));
    FUZZ_CHECK(mapped.handle != nullptr);
    return 0;
}
