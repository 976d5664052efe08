// Fuzz entry of the information answers: a service-list or left-page answer
// as the server may send it (text-table reply with the length it announces)
// is forwarded, decoded and turned into the information menu page in a
// settings folder of this run's own; the same bytes also go through the
// downloader's item builders as a request packet.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "comm/TextTableCodec.h"
#include "core/FolderTable.h"
#include "frames/InfoAnswers.h"
#include "frames/InfoDownload.h"
#include "frames/InfoMenuPage.h"

namespace {

void Prepare()
{
    static const bool done = [] {
        if (!std::getenv("TIDEMARK_ROOT")) {
            static std::string root = "/tmp/tidemark-fuzz-info-" + std::to_string(::getpid());
            ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
        }
        const CString folder = GetFolderPath(FOLDER_SETTING);
        WriteTextFile(folder + "Main.txt", "<@@@Body@@@>");
        WriteTextFile(folder + "Body.txt", "[@@@Item@@@@@@Key@@@@@@SubItem@@@]");
        WriteTextFile(folder + "Item.txt", "@@@Item@@@");
        WriteTextFile(folder + "SubItem.txt", "@@@SubItem@@@@@@LinkURL@@@@@@HEX_Herf_Config@@@");
        SetInfoGradeText("金穗");
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    Prepare();
    std::vector<uint8_t> answer(data, data + size);
    const int length = static_cast<int>(answer.size());
    ForwardTextTable(answer.data(), length);
    if (length >= 20) {
        int32_t announced = 0;
        std::memcpy(&announced, answer.data() + 16, 4);
        if (announced >= 0 && announced <= length - 20) {
            CMapStringToPtr columns;
            CString error;
            if (ParseTextTableReply(columns, answer.data() + 20, announced, error) >= 0)
                BuildInfoMenuPage(columns, answer.data());
            FreeTextTableMap(columns);
        }
    }
    CInfoDownloadTask task;
    AddStockListItems(&task, "http://127.0.0.1/", answer.data(), length);
    AddStockItem(&task, "http://127.0.0.1/", answer.data(), length, 1);
    AddNamedRequestItem(&task, "http://127.0.0.1/", answer.data(), length);
    AddTitledRequestItem(&task, "http://127.0.0.1/", answer.data(), length);
    return 0;
}
