#pragma once
// How a page shows the big-order window (28408, "大单..."): the settings
// install the opener; the page passes itself as the window's parent.

#include <functional>

class CWnd;

using MassDataWindowFn = std::function<void(CWnd* page)>;
MassDataWindowFn& MassDataWindowOpener();
