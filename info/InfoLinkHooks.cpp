/*
 * Keeps one function pointer per hook and forwards to it; until its setter has run, a hook answers
 * nullptr, FALSE or false.
 */
#include "info/InfoLinkHooks.h"

namespace {

// Only this pointer is atomic; the other two have no protection between threads.
std::atomic<InfoHttpFetcher> g_fetcher{nullptr};
InfoFileLinkOpener g_opener = nullptr;
InfoBrowserTest g_browserTest = nullptr;

}  // namespace

void SetInfoHttpFetcher(InfoHttpFetcher fetcher) { g_fetcher = fetcher; }
InfoHttpFetcher GetInfoHttpFetcher() { return g_fetcher; }

void SetInfoFileLinkOpener(InfoFileLinkOpener opener) { g_opener = opener; }
BOOL OpenInfoFileLink(const CString& address) { return g_opener ? g_opener(address) : FALSE; }

void SetInfoBrowserTest(InfoBrowserTest test) { g_browserTest = test; }
bool IsInfoBrowser(CWnd* window) { return window && g_browserTest && g_browserTest(window); }
