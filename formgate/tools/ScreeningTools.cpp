#include "formgate/tools/ScreeningTools.h"

#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/DlgConditionSelStock.h"
#include "formgate/tools/ScreeningHost.h"
#include "formula/engine/SharedRecords.h"

namespace {

CWnd* ParentOf(HWND owner)
{
    HWND window = ScreeningHostWindow(owner);
    return window ? CWnd::FromHandle(window) : nullptr;
}

LRESULT RunConditionScreening(ExpressRequest& request, uint8_t variant, HWND owner)
{
    CDlgConditionSelStock dialog(ParentOf(owner), &request, variant, owner);
    auto** slot = static_cast<CWnd**>(request.data);
    if (slot)
        *slot = &dialog;
    dialog.DoModal();
    if (slot)
        *slot = nullptr;
    return 0;
}

}  // namespace

void RegisterScreeningTools()
{
    RegisterExpressHandler(ExpressService::ConditionScreen, [](int, ExpressRequest& request) {
        return RunConditionScreening(request, 0, RequestOwnerWindow(request.owner));
    });
    // The ranking variant is not handed the owner.
    RegisterExpressHandler(ExpressService::ConditionScreenAlt,
                           [](int, ExpressRequest& request) { return RunConditionScreening(request, 1, nullptr); });
}

void UnregisterScreeningTools()
{
    for (ExpressService service : {ExpressService::ConditionScreen, ExpressService::ConditionScreenAlt})
        RegisterExpressHandler(service, {});
}
