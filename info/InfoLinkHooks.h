#pragma once
// Hooks between the information views and the browser library. The
// browser links the views, never the other way round (a program may be
// built without a browser), so each side installs here, below both, what
// the other calls; without an installed side a call does nothing.

#include <atomic>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CWnd;

// The HTTP transfer a file download runs on its worker thread (the browser
// installs it): 1 when the whole body was written to the path; progress
// goes to the window as "PYM Comm Data" 144; a raised stop flag ends it.
using InfoHttpFetcher = int (*)(const CString& url, const CString& path, HWND progress,
                                const std::atomic<bool>* stop);
void SetInfoHttpFetcher(InfoHttpFetcher fetcher);
InfoHttpFetcher GetInfoHttpFetcher();

// A web page's file link handed to the program's download dialog (the
// information views install it): TRUE when the link names a file and was
// taken.
using InfoFileLinkOpener = BOOL (*)(const CString& address);
void SetInfoFileLinkOpener(InfoFileLinkOpener opener);
BOOL OpenInfoFileLink(const CString& address);

// Whether a window is an information browser, which takes the information
// command links of the pages it holds (the information views install it).
using InfoBrowserTest = bool (*)(CWnd* window);
void SetInfoBrowserTest(InfoBrowserTest test);
bool IsInfoBrowser(CWnd* window);
