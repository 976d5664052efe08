#include "ui/shell_web/TopPageBrowser.h"

#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "ui/shell/MainDialogBar.h"

namespace {

constexpr UINT kPageId = 10275;

CWnd* MakeTopPageBrowser(CWnd* bar, CWnd** ownerSlot, const char* page)
{
    if (!bar || !bar->m_hWnd)
        return nullptr;
    // A page of the face folder that is not there would show an empty browser.
    const std::string address = CTopPageBrowser::PageAddress(page);
    if (address.find("://") == std::string::npos &&
        ::GetFileAttributesA(CTopPageBrowser::PagePath(page).GetString()) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    auto* view = new CTopPageBrowser(ownerSlot);
    CRect client;
    bar->GetClientRect(&client);
    client.bottom = client.top + MAIN_DIALOG_BAR_HEIGHT;
    if (!view->Create(nullptr, page, WS_CHILD | WS_VISIBLE, client, bar, kPageId)) {
        // A browser that cannot start destroys the window it made; the
        // object stays the maker's until the window is made for good.
        delete view;
        return nullptr;
    }
    view->DeleteWithWindow();
    view->Navigate(address.c_str());
    return view;
}

}  // namespace

CString CTopPageBrowser::PagePath(const char* page) { return GetFaceFolder(1) + (page ? page : ""); }

std::string CTopPageBrowser::PageAddress(const char* page)
{
    CString lower = page ? page : "";
    lower.MakeLower();
    if (lower.Find("http://") == 0 || lower.Find("https://") == 0)
        return page;
    // A web address may come without its scheme.
    if (lower.Find("www.") == 0)
        return std::string("http://") + page;
    return ToNativePath(PagePath(page).GetString());
}

void CTopPageBrowser::PostNcDestroy()
{
    if (m_ownerSlot && *m_ownerSlot == this)
        *m_ownerSlot = nullptr;
    if (m_deleteWithWindow)
        CHtmlView::PostNcDestroy();
}

void InstallTopPageBrowser() { SetTopPageMaker(&MakeTopPageBrowser); }
