// Fuzz entry of what the news ticker reads from the server: the quote
// answers it walks (0x0A03 and 0x0201), the announcement lists (0x0502)
// it keeps in its favourites file, and the "dynnews.ini" a server sends.
// The first byte picks the reader; the rest is the packet or the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "comm/Packet.h"
#include "info/views/DynNewsItem.h"

namespace {

std::filesystem::path Scratch(const char* name)
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path made = std::filesystem::temp_directory_path() / "ticker_answers_fuzz";
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder / name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> packet(data + 1, data + size);
    const int length = static_cast<int>(packet.size());
    switch (data[0] % 3) {
    case 0: {
        int sum = 0;
        ForEachTickerQuote(packet.data(), length, [&](const StockCode&, const uint8_t* record) {
            QuoteInputs in;
            in.record = record;
            in.prevClose = 1000;
            for (int id = 10047; id <= 10074; ++id)
                sum += DynNewsColumnValue(id, in).GetLength();
        });
        (void)sum;
        break;
    }
    case 1: {
        CommEvent event;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_pData = packet.data();
        event.m_nTotal = event.m_nReceived = length;
        const std::string path = Scratch("announcements.fav").string();
        std::filesystem::remove(path);
        PendingAnnouncements pending;
        if (TakeAnnouncementList(&event, path.c_str(), pending)) {
            DynNewsItems items;
            AppendAnnouncementItems(pending, items);
            LoadPendingAnnouncements(path.c_str(), DYNNEWS_NEWEST_ANNOUNCEMENTS, pending);
        }
        break;
    }
    default: {
        const std::string path = Scratch("dynnews.ini").string();
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(packet.data(), 1, packet.size(), file);
            std::fclose(file);
        }
        DynNewsItems items;
        AppendNewsItems(path.c_str(), items);
        break;
    }
    }
    return 0;
}
