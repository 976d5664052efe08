/*
 * Builds the path of a face's image, loads the file and stretches it onto a device context,
 * reporting 0 at the first step that fails.
 */
#include "shell/SkinBitmaps.h"

#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "controls/MaskBitmapCache.h"

CString GetFaceImagePath(const char* name, int face)
{
    CString path;
    path.Format("%simages\\%s", GetFaceFolder(face).GetString(), name ? name : "");
    return path;
}

bool LoadSkinBitmap(CBitmap& bitmap, const CString& path)
{
    // The file reader takes the file system's own names.
    return LoadBitmapFile(bitmap, ToNativePath(path.GetString()));
}

int DrawFaceBitmap(CDC* pDC, int x, int y, int width, int height, const char* name, int face)
{
    if (!pDC || !name || !*name)
        return 0;
    CBitmap bitmap;
    if (!LoadSkinBitmap(bitmap, GetFaceImagePath(name, face)))
        return 0;
    CDC memory;
    if (!memory.CreateCompatibleDC(pDC))
        return 0;
    BITMAP info{};
    // The bitmap's own size is the source area, so the whole image is scaled to the target.
    bitmap.GetBitmap(&info);
    CBitmap* old = memory.SelectObject(&bitmap);
    pDC->StretchBlt(x, y, width, height, &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The bitmap must be out of the memory context before the two objects are destroyed.
    memory.SelectObject(old);
    return 1;
}
