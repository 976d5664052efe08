// Fuzz entry for the framing of the transport stand-in: whatever arrives on
// a connection is cut into frames. Every frame taken, written out again,
// gives back exactly the bytes it was cut from; the same bytes arriving in
// other pieces give the same frames and the same end (more wanted or error).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "outside/relaywire/RelaywireFrame.h"
#include "tests/support/FuzzCheck.h"

using relaywire::Frame;
using relaywire::FrameReader;

namespace {

struct Cut {
    std::vector<Frame> frames;
    FrameReader::Result end = FrameReader::Result::NeedMore;
    size_t buffered = 0;
};

// Feeds the bytes in pieces of the given sizes (cycled; 0 means the rest),
// taking every frame that is complete after each piece.
Cut CutInPieces(const uint8_t* data, size_t size, const std::vector<size_t>& pieces)
{
    Cut cut;
    FrameReader reader;
    size_t at = 0;
    size_t next = 0;
    do {
        size_t piece = pieces.empty() ? 0 : pieces[next++ % pieces.size()];
        if (piece == 0 || piece > size - at)
            piece = size - at;
        reader.Feed(data + at, piece);
        at += piece;
        Frame frame;
        while ((cut.end = reader.Next(frame)) == FrameReader::Result::Frame)
            cut.frames.push_back(std::move(frame));
    } while (at < size);
    cut.buffered = reader.Buffered();
    return cut;
}

bool SameFrames(const std::vector<Frame>& a, const std::vector<Frame>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].payload != b[i].payload)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const Cut whole = CutInPieces(data, size, {});

    // Re-serialised, the frames are the bytes they came from.
    std::vector<uint8_t> written;
    for (const Frame& frame : whole.frames) {
        FUZZ_CHECK(relaywire::IsKnownFrameKind(static_cast<uint8_t>(frame.kind)));
        FUZZ_CHECK(frame.payload.size() <= relaywire::MAX_FRAME_PAYLOAD);
        relaywire::AppendFrame(written, frame.kind, frame.payload.data(), frame.payload.size());
    }
    FUZZ_CHECK(written.size() <= size && std::equal(written.begin(), written.end(), data));
    // What is not taken stays buffered: a partial frame, or the bad one.
    FUZZ_CHECK(whole.buffered == size - written.size());
    if (whole.end == FrameReader::Result::NeedMore && whole.buffered >= sizeof(relaywire::FrameHead)) {
        relaywire::FrameHead head;
        std::memcpy(&head, data + written.size(), sizeof(head));
        FUZZ_CHECK(sizeof(head) + head.length > whole.buffered);
    }

    // Byte by byte and in pieces the input's last bytes choose.
    std::vector<size_t> pieces;
    for (size_t i = size >= 4 ? size - 4 : 0; i < size; ++i)
        pieces.push_back(data[i] % 64);
    for (const auto& split : {std::vector<size_t>{1}, pieces}) {
        const Cut other = CutInPieces(data, size, split);
        FUZZ_CHECK(other.end == whole.end && other.buffered == whole.buffered && SameFrames(other.frames, whole.frames));
    }
    return 0;
}
