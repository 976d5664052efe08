#pragma once
// For the web library only: how the linked side of the library reaches the
// engine's objects. The engine is a library of its own (engine/), loaded the
// first time a browser control is made; the functions of WebBrowser.h and
// HtmlEditing.h ask the objects they are given for these interfaces, so an
// object of another kind answers them as it answers any unknown interface,
// and nothing loads the engine before a control exists.

#include "platform/base/Com.h"
#include "platform/window/WinUser.h"

struct IHTMLDocument2;

namespace tidemark::web::detail {

// The file of the engine library, beside the platform layer and the linked
// one (base/CompanionLibrary.h), and its one export: makes a browser
// control's window as a control factory does (ControlSite.h).
inline constexpr char kEngineFile[] = "libtmwebengine.so";
inline constexpr char kEngineEntry[] = "TidemarkCreateBrowserWindow";
using EngineEntry = HWND (*)(const CREATESTRUCTA* cs, IUnknown** control);

// Interfaces the document answers only to the functions of HtmlEditing.h.
// {6C1E3A01-2F4B-4C8E-9A51-7D2B30C4E101}
inline constexpr IID IID_SelectionOfDocument = {0x6C1E3A01, 0x2F4B, 0x4C8E, {0x9A, 0x51, 0x7D, 0x2B, 0x30, 0xC4, 0xE1, 0x01}};
// {6C1E3A01-2F4B-4C8E-9A51-7D2B30C4E102}
inline constexpr IID IID_SheetsOfDocument = {0x6C1E3A01, 0x2F4B, 0x4C8E, {0x9A, 0x51, 0x7D, 0x2B, 0x30, 0xC4, 0xE1, 0x02}};
// {6C1E3A01-2F4B-4C8E-9A51-7D2B30C4E103}
inline constexpr IID IID_BodyRangeOfDocument = {0x6C1E3A01, 0x2F4B, 0x4C8E, {0x9A, 0x51, 0x7D, 0x2B, 0x30, 0xC4, 0xE1, 0x03}};

// What a browser control of this library does besides IWebBrowser2: the
// functions of WebBrowser.h and SetPageScripts.
// {6C1E3A01-2F4B-4C8E-9A51-7D2B30C4E110}
inline constexpr IID IID_IBrowserControlOwn = {0x6C1E3A01, 0x2F4B, 0x4C8E, {0x9A, 0x51, 0x7D, 0x2B, 0x30, 0xC4, 0xE1, 0x10}};
struct IBrowserControlOwn : IUnknown {
    virtual HRESULT LoadHtml(const char* html, const char* baseUrl) = 0;
    virtual bool IsTextFieldFocused() = 0;
    virtual HRESULT SetPageScripts(bool enabled) = 0;

protected:
    ~IBrowserControlOwn() = default;
};

}  // namespace tidemark::web::detail
