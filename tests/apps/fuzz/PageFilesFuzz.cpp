// Fuzz entry of the page files (".qte"): an input is a page template row and
// the bytes of a saved page, opened as the program opens a saved page (its
// document, views and page frame each reading their own part), then closed.
// A file that cannot be read opens the page with its defaults.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tests/apps/fuzz/PageWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    page_fuzz::InstallWorld();
    std::FILE* file = std::fopen(page_fuzz::FuzzPageNativePath(), "wb");
    if (!file)
        return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    page_fuzz::OpenPage(page_fuzz::TemplateId(data[0]), page_fuzz::FuzzPagePath());
    page_fuzz::CloseAllPages();
    return 0;
}
