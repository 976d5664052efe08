#pragma once
// Where the program's bitmaps, icons and cursors are found by resource id.
//
// The resource folder holds one file per resource, named by its id:
//   bitmaps/<id>.bmp or bitmaps/<id>.png   (LoadBitmap, LoadImage IMAGE_BITMAP)
//   icons/<id>.png                          (LoadIcon, LoadImage IMAGE_ICON)
//   cursors/<id>.png, hot spot in cursors/<id>.hotspot ("x y")
// Resources named by a string instead of an id use the name as the file name
// (with or without the extension). How the folder is found:
// platform/base/ResourceFolder.h.

#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

namespace tidemark::gdi {

std::string ResourceFolder();

// The file of a resource of a kind ("bitmaps", "icons", "cursors"); empty
// when there is none.
std::string FindResourceFile(std::string_view kind, UINT id);
std::string FindResourceFile(std::string_view kind, std::string_view name);

}  // namespace tidemark::gdi
