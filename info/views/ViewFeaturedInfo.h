#pragma once
// CViewSpecial: the featured information page (特色资料浏览, template 26040).
// The class keeps the name that page files store to make it.
// Its content belongs to the outside news library: the page only relays the
// keys and information requests that windows inside it hand it, and tells
// the library to close when the page goes.

#include <cstdint>

#include "views/ViewCutPage.h"

inline constexpr const char* kNewsLibraryName = "PymNewsDll.dll";

// What a window inside the page hands it with "PYM Comm Data": a message
// and its two parameters, at bytes 6, 10 and 14.
#pragma pack(push, 1)
struct SpecialPageRelay {
    uint8_t reserved[6] = {};
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
};
#pragma pack(pop)
static_assert(sizeof(SpecialPageRelay) == 18);

class CViewSpecial : public CViewCutPage {
    DECLARE_DYNCREATE(CViewSpecial)
public:
    CViewSpecial() = default;

    // Escape and characters reach the page itself (1); the information
    // requests go on to the main window (0); anything else is dropped (0).
    // Other events are the page's.
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam) override;
    void LayoutContent(RECT, int) override {}
    CString GetPageTitleText() override { return CString(); }
    void GetPageTitle(CString& title) override { title.Empty(); }

protected:
    // Tells the news library to close (nothing when it is missing).
    void CleanUp() override;
};
