// Fuzz entry of the web pages' file links ("<address>&QUENLORQKURL&<name>&
// <kind>"): each input is a link's text. A link that is taken must give an
// address that the link begins with, a name without "&" and one of the five
// extensions, so that the file it names always lands in a file the program
// chooses.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "info/views/DlgDownloadAttachFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CString link(text.c_str());
    CString address, name, extension;
    if (!CDlgDownloadAttachFile::ParseFileLink(link, &address, &name, &extension))
        return 0;
    if (link.Find(address) != 0 || name.IsEmpty() || name.Find('&') >= 0)
        std::abort();
    for (const char* allowed : {".TXT", ".HTM", ".PDF", ".DOC", ".XLS"})
        if (extension == allowed)
            return 0;
    std::abort();
}
