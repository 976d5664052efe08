/*
 * Binds the dispatcher's screening services to modal dialogs. A handler finds the owner window,
 * builds its dialog on the stack and returns 0 once the dialog has closed, so the dispatching call
 * waits for the whole run. The screening runs also publish the dialog in the request's window slot
 * and clear it afterwards, while the picker leaves that slot alone. The result never travels in
 * the return value.
 */
#include "formgate/tools/ScreeningTools.h"

#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/DlgConditionSelStock.h"
#include "formgate/tools/DlgIndicatorSelStock.h"
#include "formgate/tools/DlgIntelligentSelStock.h"
#include "formgate/tools/DlgSelCondition.h"
#include "formgate/tools/ScreeningHost.h"
#include "formula/engine/SharedRecords.h"

namespace {

// Without a host window the dialog gets a null parent; FromHandle is asked only about a real
// handle.
CWnd* ParentOf(HWND owner)
{
    HWND window = ScreeningHostWindow(owner);
    return window ? CWnd::FromHandle(window) : nullptr;
}

LRESULT RunConditionScreening(ExpressRequest& request, uint8_t variant, HWND owner,
                              UINT templateId = CDlgConditionSelStock::IDD)
{
    CDlgConditionSelStock dialog(ParentOf(owner), &request, variant, owner, templateId);
    CWnd** slot = request.data.WindowSlot();
    if (slot)
        *slot = &dialog;
    dialog.DoModal();
    // The dialog is a local, so its address must leave the slot before the function returns, or
    // the request would keep a pointer to a dead object. A request without a slot runs the same
    // way, only unpublished.
    if (slot)
        *slot = nullptr;
    return 0;
}

// The picker answers through the request (0x8xx) or by messages to the
// host or the request's owner (0x7xx); the request itself answers 0.
LRESULT RunConditionPicker(ExpressRequest& request, HWND owner)
{
    CDlgSelCondition dialog(ParentOf(owner), &request);
    dialog.SetOwnerWindow(owner);
    dialog.DoModal();
    return 0;
}

// The dialog stands in the request's out slot while it runs: the host
// sends its notices there.
template <typename Dialog>
LRESULT RunScreeningDialog(ExpressRequest& request)
{
    // The owner is looked up once and used twice: to find the parent window and as the window
    // handed to the dialog.
    const HWND owner = RequestOwnerWindow(request.owner);
    Dialog dialog(ParentOf(owner), &request, owner);
    CWnd** slot = request.data.WindowSlot();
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
    RegisterExpressHandler(ExpressService::SelectCondition, [](int, ExpressRequest& request) {
        return RunConditionPicker(request, RequestOwnerWindow(request.owner));
    });
    RegisterExpressHandler(ExpressService::ConditionScreen, [](int, ExpressRequest& request) {
        return RunConditionScreening(request, 0, RequestOwnerWindow(request.owner));
    });
    RegisterExpressHandler(ExpressService::UnattendedScreen, [](int, ExpressRequest& request) {
        return RunConditionScreening(request, 0, RequestOwnerWindow(request.owner),
                                     CDlgConditionSelStock::IDD_AUTOMATIC);
    });
    // The ranking variant is not handed the owner.
    RegisterExpressHandler(ExpressService::ConditionScreenAlt,
                           [](int, ExpressRequest& request) { return RunConditionScreening(request, 1, nullptr); });
    RegisterExpressHandler(ExpressService::IndicatorScreen, [](int, ExpressRequest& request) {
        return RunScreeningDialog<CDlgIndicatorSelStock>(request);
    });
    RegisterExpressHandler(ExpressService::IntelligentScreen, [](int, ExpressRequest& request) {
        return RunScreeningDialog<CDlgIntelligentSelStock>(request);
    });
}

void UnregisterScreeningTools()
{
    // Puts an empty handler in place of each one set above. A service added to the registration
    // must be added to this list too, or its handler stays behind.
    for (ExpressService service : {ExpressService::SelectCondition, ExpressService::ConditionScreen,
                                   ExpressService::ConditionScreenAlt, ExpressService::UnattendedScreen, ExpressService::IndicatorScreen,
                                   ExpressService::IntelligentScreen})
        RegisterExpressHandler(service, {});
}
