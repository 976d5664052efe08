/*
 * Passes keys and information requests from windows inside the page to the page itself or the main
 * window, and closes the news library when the page is cleaned up. The library object lives only
 * within CleanUp: it is made, called with the close code, freed and dropped before the base class
 * cleans up.
 */
#include "info/views/ViewFeaturedInfo.h"

#include <memory>

#include "core/OutDataLib.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/window/WinApp.h"

namespace {

constexpr int32_t kCloseCode = 2;

// Loaded only to be told to close, and let go at once.
std::unique_ptr<COutDataLib>& NewsLibrary()
{
    static std::unique_ptr<COutDataLib> library;
    return library;
}

}  // namespace

IMPLEMENT_DYNCREATE(CViewSpecial, CViewCutPage)

LRESULT CViewSpecial::OnCommData(WPARAM wParam, LPARAM lParam)
{
    // RegisterWindowMessage yields 0 on failure, so a zero wParam must not count as a match.
    if (wParam == 0 || wParam != RWM_PYM_COMM_DATA)
        return CViewCutPage::OnCommData(wParam, lParam);
    const auto* relay = reinterpret_cast<const SpecialPageRelay*>(lParam);
    if (!relay)
        return 0;
    if (relay->message == WM_KEYDOWN && relay->wParam == VK_ESCAPE) {
        SendMessage(WM_KEYDOWN, relay->wParam, relay->lParam);
        return 1;
    }
    if (relay->message == WM_CHAR) {
        SendMessage(WM_CHAR, relay->wParam, relay->lParam);
        return 1;
    }
    if (RWM_PYM_ZIXUN_DATA_REQUEST != 0 && relay->message == RWM_PYM_ZIXUN_DATA_REQUEST)
        if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd))
            main->SendMessage(RWM_PYM_ZIXUN_DATA_REQUEST, relay->wParam, relay->lParam);
    return 0;
}

void CViewSpecial::CleanUp()
{
    auto& library = NewsLibrary();
    if (!library)
        library = std::make_unique<COutDataLib>(kNewsLibraryName);
    OutDataRequest request;
    library->Call(&request, nullptr, kCloseCode);
    // The request is cleared while the library is still held, before Free lets it go.
    request.Clear();
    library->Free();
    library.reset();
    CViewCutPage::CleanUp();
}
