#pragma once
// The drawing layer in one include: the GDI functions and records, the
// window system's drawing functions, the class library's drawing objects,
// device contexts and image lists.

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
