// Writes the seed corpus of the page-file fuzz entry with the program's own
// page writer: every template's page opened with its defaults and saved.
//
//   page_file_seeds <corpus folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/frame/Frame.h"
#include "tests/apps/fuzz/PageWorld.h"
#include "pages/PageFrameBase.h"

namespace fs = std::filesystem;

// Ends with 2 on a wrong argument count, 1 when no page was saved and 0 once at least one was, so
// a template that fails to open or save lowers the printed count without failing the run.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);
    page_fuzz::InstallWorld();
    int written = 0;
    for (int row = 0; row < page_fuzz::kTemplateCount; ++row) {
        CPageFrameBase* frame = page_fuzz::OpenPage(page_fuzz::TemplateId(row), nullptr);
        CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
        if (doc && doc->OnSaveDocument(page_fuzz::FuzzPagePath())) {
            std::ifstream in(page_fuzz::FuzzPageNativePath(), std::ios::binary);
            std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // The fuzz entry takes byte 0 as the template row and writes the rest out as the page
            // file, so the row goes in front: row 3 gives 03 and then the saved bytes, under the
            // name page-03.
            bytes.insert(bytes.begin(), static_cast<char>(row));
            char name[32];
            std::snprintf(name, sizeof name, "page-%02d", row);
            std::ofstream(out / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            ++written;
        }
        page_fuzz::CloseAllPages();
    }
    std::printf("%d page files\n", written);
    return written > 0 ? 0 : 1;
}
