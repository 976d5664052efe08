#pragma once
// The words of an embedded page's links: what a link address asks the
// program to do instead of loading it. The view decides here and acts after
// the browser has returned.

#include "draw/base/PageStockRecord.h"
#include "platform/base/CString.h"

struct HtmlLinkCommand {
    enum Kind {
        Navigate,      // not a command: the browser loads the address
        Chart,         // "Fenshi"/"Tech": the record on the technical-analysis page
        Report,        // "report": the record on the dynamic report page
        Page,          // "page": the page named by text
        OpenFile,      // "file" and the window-kind words: drag code and text to the page frame
        LocalPage,     // "local:": the page dialog on text
        Express,       // the host dialog's express command, text the rest
        AddUser,       // the host dialog's add-user command, text the keys
        HttpConnect,   // command 30244 to the page frame
        Ignored,       // cancelled, nothing else
    };
    Kind kind = Navigate;
    PageStockRecord record{};  // Chart, Report
    int frameKind = 0;         // OpenFile: the window kind (1 for "file")
    CString text;              // page name, file or address, command text
    // Reported to the host dialog first, whose nonzero answer cancels it.
    bool reportToHost = false;

    bool Cancels() const { return kind != Navigate; }
};

// Link words compared without case; `startUrl` is the view's own start page
// (never reported to a host), `hasHost` whether a web dialog hosts the view.
HtmlLinkCommand ClassifyHtmlLink(const CString& address, const CString& startUrl, bool hasHost);

// The text after the last `separator` ('-' looks for the last "?", else the
// last "/"); with a key, what follows the key when the tail starts with it.
CString ExtractUrlArgument(const CString& address, const CString& key, char separator);
// "a?Word&b" gives "Wor": the part after the first "?" of the first "&"
// piece, without its last character, when a further "&" piece follows.
CString ExtractPageCommand(const CString& address);
