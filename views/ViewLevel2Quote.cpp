/*
 * Catches F5 and posts a command to the view itself, to run after the key handler returns; other
 * keys go to the base.
 */
#include "views/ViewLevel2Quote.h"

#include "platform/window/WinUser.h"

namespace {

constexpr UINT kTechnicalAnalysis = 30222;

}  // namespace

IMPLEMENT_DYNCREATE(CViewLevel2Quote, CViewQuote)

int CViewLevel2Quote::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_F5) {
        PostMessage(WM_COMMAND, kTechnicalAnalysis, 0);
        return 0;
    }
    return CViewQuote::HandleKeyDown(key, repeat, flags);
}
