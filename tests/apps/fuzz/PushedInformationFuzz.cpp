// Fuzz entry of what the information pushes bring: the real-time
// commentary packet (0x0A08) the floating window reads, and the ring of
// pushed notices ("PrompList.dat") the pop-up writes and the notice list
// reads back. The first byte picks the reader; the rest is the packet or
// the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "info/views/QKFloatWnd.h"
#include "info/views/TukPrompList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> rest(data + 1, data + size);
    if (data[0] % 2 == 0) {
        uint16_t provider = 0;
        std::vector<CommentaryItem> items;
        if (ParseCommentaryPacket(rest.data(), static_cast<int>(rest.size()), provider, items))
            for (const CommentaryItem& item : items)
                (void)(CommentaryHeader(item.date, item.time) + CommentaryBody(item));
        return 0;
    }
    static const std::filesystem::path file = [] {
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "pushed_information_fuzz";
        std::filesystem::create_directories(folder);
        return folder / "PrompList.dat";
    }();
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(rest.data(), 1, rest.size(), out);
        std::fclose(out);
    }
    for (const NoticeRecord& notice : ReadPromptRing(file.c_str()))
        (void)NoticeLine(notice);
    return 0;
}
