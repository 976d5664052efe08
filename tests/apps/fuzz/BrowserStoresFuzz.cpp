// Fuzz entry of the browser's own stores as a user's folder may hold them:
// whatever the history file or a shortcut file holds, reading gives whole
// entries (every history entry has an address, newest first) that write
// back to a history reading the same, and never anything outside the
// favourites folder.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/support/FuzzCheck.h"
#include "web/FavoritesStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // In memory where the system has it: every save is synced to its disk.
    static const std::filesystem::path folder =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        ("browser-stores-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "sub");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(folder / "history.txt", std::ios::binary) << bytes;
    std::ofstream(folder / "sub" / "page.url", std::ios::binary) << bytes;

    const std::vector<HistoryEntry> history = ReadHistory((folder / "history.txt").string().c_str());
    for (size_t i = 0; i < history.size(); ++i) {
        FUZZ_CHECK(!history[i].strUrl.IsEmpty());
        FUZZ_CHECK(i == 0 || history[i - 1].dLastUpdated >= history[i].dLastUpdated);
    }
    // Written and read again, the history is the same entries.
    FUZZ_CHECK(WriteHistory(history, (folder / "again.txt").string().c_str()));
    const std::vector<HistoryEntry> again = ReadHistory((folder / "again.txt").string().c_str());
    FUZZ_CHECK(again.size() == history.size());
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (size_t i = 0; i < history.size() && i < again.size(); ++i) {
        FUZZ_CHECK(again[i].strUrl == history[i].strUrl && again[i].strTitle == history[i].strTitle);
        FUZZ_CHECK(same(again[i].dLastVisited, history[i].dLastVisited) &&
                   same(again[i].dLastUpdated, history[i].dLastUpdated) && same(again[i].dExpires, history[i].dExpires));
    }
    const std::vector<FavoriteEntry> favourites = ReadFavorites((folder.string() + "/").c_str());
    FUZZ_CHECK(favourites.size() <= 1);
    for (const FavoriteEntry& entry : favourites) {
        FUZZ_CHECK(entry.IsFolder());
        for (const FavoriteEntry& child : entry.children)
            FUZZ_CHECK(!child.url.IsEmpty() && child.name == "page");
    }
    // A title taken from a page never names a file outside the folder.
    AddFavorite((folder.string() + "/").c_str(), bytes.substr(0, 200).c_str(), "http://h/");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        FUZZ_CHECK(entry.path().parent_path() == folder || entry.path().parent_path() == folder / "sub");
    std::filesystem::remove_all(folder);
    return 0;
}
