// Fuzz entry of the information service's answers: the first byte picks the
// business request that reads the rest as an answer body (the bytes after
// the frame head), so one body reaches every kind, with its columns looked
// up by name; the same bytes are also read as a whole answer frame (wrapper,
// transport head, check word, body head) as a requester gets it. The bytes
// are also the publisher's kept titles as the profile gives them back, and
// a login answer's settings text naming the information-service user.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "info/InfoPublishing.h"
#include "info/InfoServiceAnswer.h"
#include "info/InfoServiceRequest.h"
#include "info/InfoServiceUser.h"

namespace {

constexpr int kFunctions[] = {20003, 20012, 20018, 20020, 20027, 20030, 20037, 20054,
                              20056, 20061, 20096, 20098, 20100, 20105, 20111};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const int function = kFunctions[data[0] % std::size(kFunctions)];
    // Exactly the bytes received, so reading past them shows.
    std::vector<uint8_t> body(data + 1, data + size);
    auto request = MakeInfoServiceRequest(function);
    request->ParseAnswer(body.data(), static_cast<int>(body.size()));
    CStringArray values;
    std::vector<int> rows;
    for (int r = -1; r <= request->GetRowCount(); ++r)
        request->GetRowValues(r, values);
    for (int c = -1; c <= request->GetColumnCount(); ++c)
        request->GetColumnValues(c, values);
    for (int n = 0; n < 16; ++n)
        request->GetCell(0, static_cast<int>(request->GetColumnPos(n)));
    request->FindRowsByKeyLength(1, rows);
    request->FindChildRows("A", rows);
    ServiceAnswer answer;
    if (ReadServiceAnswerData(body.data(), static_cast<int>(body.size()), answer))
        request->ParseAnswer(answer.body, answer.bodyLength);
    const CString kept(reinterpret_cast<const char*>(data), static_cast<int>(size));
    std::vector<CString> titles = ParseTitleHistory(kept);
    AddTitleToHistory(titles, "t");
    InfoServiceUser user;
    TakeInfoLoginSettings(reinterpret_cast<const char*>(body.data()), body.size(), user);
    return 0;
}
