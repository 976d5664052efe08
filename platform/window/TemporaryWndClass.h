#pragma once
// The class of the temporary object CWnd::FromHandle makes for a window that
// has no object of its own. A layer that wraps a window class in a CWnd
// class (an edit box in CEdit) registers it, so that the object handed out
// for such a window, and cast by its caller to the wrapper's class, is one.

#include <memory>

class CWnd;

namespace tidemark::window {

using MakeTemporaryWnd = std::unique_ptr<CWnd> (*)();

// Window class names compare without regard to case; a later registration
// of a name replaces the earlier one.
void RegisterTemporaryWndClass(const char* windowClass, MakeTemporaryWnd make);

template <class T>
void RegisterTemporaryWndClass(const char* windowClass)
{
    RegisterTemporaryWndClass(windowClass, [] { return std::unique_ptr<CWnd>(std::make_unique<T>()); });
}

}  // namespace tidemark::window
