// tidemark_resources: reports where this installation's resources are found
// and whether they load: the program's string table and one picture. Exit
// status 0 when both do, 1 otherwise. Support for installs and packaging.

#include <cstdio>

#include "platform/base/ResourceFolder.h"
#include "platform/base/ResourceHandle.h"
#include "platform/base/StringTable.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"

int main()
{
    const std::string folder = tidemark::ResourceFolder();
    std::printf("resources: %s\n", folder.empty() ? "(none found)" : folder.c_str());
    if (folder.empty())
        return 1;
    // The application title (57344) is in every build of the program's table.
    const bool strings = tidemark::LoadStringTable(AfxGetInstanceHandle(), "tidemark") &&
                         tidemark::FindModuleString(AfxGetInstanceHandle(), 57344).has_value();
    std::printf("string table: %s\n", strings ? "loaded" : "missing or without the application title");
    // The push buttons' glyph strip, a picture every build has.
    HBITMAP bitmap = ::LoadBitmapA(nullptr, MAKEINTRESOURCEA(16129));
    std::printf("bitmaps: %s\n", bitmap ? "loaded" : "missing");
    if (bitmap)
        ::DeleteObject(bitmap);
    return strings && bitmap ? 0 : 1;
}
