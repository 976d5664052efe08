#include "formgate/entry/FormulaManExports.h"

#include <exception>

#include "core/FormgateAbi.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/FormulaManApp.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/keyboard/StockTextMatch.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SymbolMap.h"
#include "platform/window/WinUser.h"

namespace {

constexpr WPARAM kRefreshFormulaItem = 0x100A;

template <class Result, class Body>
Result Guarded(const char* file, int line, Body&& body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        LogFormgateError(file, line, error.what());
    } catch (...) {
        LogFormgateError(file, line, "unknown exception");
    }
    return Result{};
}

void* ManagerAnswer(CDlgFormulaMan* manager)
{
    if (!manager)
        return nullptr;
    return GetOpenMode() != 0 ? static_cast<void*>(manager) : static_cast<void*>(manager->m_hWnd);
}

// The manager as PymOpenCompile makes it; null when its window cannot be made.
CDlgFormulaMan* CreateManager(HWND host)
{
    if (host)
        SetFormgateHostWindow(host);
    // A host that has gone leaves its handle behind; the manager is never
    // made the child of a window that no longer exists.
    if (HWND kept = GetFormgateHostWindow(); kept && !::IsWindow(kept)) {
        SetFormgateHostWindow(nullptr);
        LogFormgateError(__FILE__, __LINE__, "the host window no longer exists");
        return nullptr;
    }
    auto* manager = new CDlgFormulaMan(&FormulaManSlot());
    FormulaManSlot() = manager;
    // Mode 2 makes the hidden popup of the host's start; any other first
    // open makes the manager a child of the window that asks for it.
    HWND parent = GetFormgateHostWindow();
    const bool child = GetOpenMode() != 2 && parent && ::IsWindow(parent);
    if (!manager->CreateManager(parent, child)) {
        FormulaManSlot() = nullptr;
        delete manager;
        LogFormgateError(__FILE__, __LINE__, "the formula manager's window could not be created");
        return nullptr;
    }
    FormulaManApp().m_pMainWnd = manager;
    return manager;
}

CValue* EntryHolding(const CSymbolMap* table, const CExpression* formula)
{
    CValue* found = nullptr;
    if (table && formula)
        table->ForEach([&](const CString&, CValue* value) {
            if (!found && value && value->TestFlags(kValueIsExpValue) && value->GetFormula() == formula)
                found = value;
        });
    return found;
}

int DeliverToFocus(CDlgFormulaMan& manager, WindowDataExchange* record)
{
    if (!record || manager.IsWindowVisible())
        return 0;
    HWND focus = ::GetFocus();
    if (!focus || !::IsWindow(focus))
        return 0;
    if (focus != manager.m_hWnd && !::IsChild(manager.m_hWnd, focus))
        manager.SetFocus();
    record->target = focus;
    ::SendMessageA(focus, record->message, record->wParam, record->lParam);
    return 1;
}

}  // namespace

CFormulaManExports& FormulaManExports()
{
    static CFormulaManExports exports;
    return exports;
}

// At unload the manager goes unless it is the calling program's main window.
CFormulaManExports::~CFormulaManExports()
{
    if (CDlgFormulaMan* manager = GetFormulaManDlg(); manager && GetOpenMode() != 1) {
        FormulaManSlot() = nullptr;
        manager->MarkUnloading();
        delete manager;
    }
}

void* CFormulaManExports::OpenCompile(HWND host, int** showFlag, int reserved)
{
    return Guarded<void*>(__FILE__, __LINE__, [&]() -> void* {
        if (CDlgFormulaMan* manager = GetFormulaManDlg()) {
            // A manager made while no host window lived (a request after the
            // host closed) takes the live host that comes to it.
            if (host && ::IsWindow(host) && !::IsWindow(GetFormgateHostWindow()))
                manager->SetupHostLinks(host);
            manager->ShowWindow(SW_SHOW);
            manager->SetFocus();
            return ManagerAnswer(manager);
        }
        CDlgFormulaMan* manager = CreateManager(host);
        if (!manager)
            return nullptr;
        if (GetOpenMode() == 2)
            SetOpenMode(0);
        if (showFlag && *showFlag && **showFlag != 0) {
            manager->ShowWindow(SW_SHOW);
            manager->SetFocus();
        }
        return ManagerAnswer(manager);
    });
}

int CFormulaManExports::CloseCompile(int)
{
    return Guarded<int>(__FILE__, __LINE__, [&] {
        CDlgFormulaMan* manager = GetFormulaManDlg();
        if (!manager)
            return 0;
        FormulaManApp().m_pMainWnd = nullptr;
        manager->DestroyWindow();  // saves the trees, deletes itself and clears its slot
        return 0;
    });
}

LRESULT CFormulaManExports::OpenExpress(int command, ExpressRequest* request)
{
    return Guarded<LRESULT>(__FILE__, __LINE__, [&]() -> LRESULT {
        if (!request)
            return 0;
        CDlgFormulaMan* manager = GetFormulaManDlg();
        if (!manager)
            manager = CreateManager(nullptr);
        if (!manager)
            return 0;
        // The keyboard wizard belongs to the manager's thread: a host
        // dialog on a thread of its own (the data download) opens it and
        // hands it the stock lists from there.
        const int area = request->type & 0xF00;
        if (area == 0x500 || area == 0x600)
            return manager->RunOnOwnThread([&] {
                return Guarded<LRESULT>(__FILE__, __LINE__, [&] { return DispatchExpress(*manager, command, *request); });
            });
        return DispatchExpress(*manager, command, *request);
    });
}

int CFormulaManExports::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return Guarded<int>(__FILE__, __LINE__, [&] {
        CDlgFormulaMan* manager = GetFormulaManDlg();
        if (!manager)
            return 0;
        const FormulaMessages& messages = GetFormulaMessages();
        if (message == messages.compileDragData) {
            if (wParam == 0 || lParam == 0)
                return 0;
            if (wParam == kRefreshFormulaItem) {
                manager->SendMessage(message, wParam, lParam);
                return 0;
            }
            const auto* text = reinterpret_cast<const CString*>(wParam);
            return ReplaceFormulaText(reinterpret_cast<CExpression*>(lParam), *text) ? 1 : 0;
        }
        if (message == messages.windowDataExchange)
            return DeliverToFocus(*manager, reinterpret_cast<WindowDataExchange*>(lParam));
        manager->SendMessage(message, wParam, lParam);
        return 0;
    });
}

CExpression* CFormulaManExports::FindExpression(const CString& name)
{
    return Guarded<CExpression*>(__FILE__, __LINE__, [&] { return FindFormulaByNamePart(name); });
}

// The formula is selected in the manager's tree of its type, whose tab
// becomes current; the manager is not shown.
CExpression* CFormulaManExports::ShowExpression(const CString& name)
{
    return Guarded<CExpression*>(__FILE__, __LINE__, [&]() -> CExpression* {
        CDlgFormulaMan* manager = GetFormulaManDlg();
        if (!manager)
            return nullptr;
        CExpression* formula = FindFormulaByNamePart(name);
        if (formula)
            manager->SelectFormula(formula);
        return formula;
    });
}

CExpression* FindFormulaByNamePart(const CString& text)
{
    const std::string wanted = UpperAscii(text.GetString());
    CExpression* found = nullptr;
    if (const CSymbolMap* table = GetFormulaTable())
        table->ForEach([&](const CString&, CValue* value) {
            if (found || !value || !value->TestFlags(kValueIsExpValue))
                return;
            CExpression* formula = value->GetFormula();
            if (formula && UpperAscii(formula->GetName().GetString()).find(wanted) != std::string::npos)
                found = formula;
        });
    return found;
}

bool ReplaceFormulaText(CExpression* formula, const CString& text)
{
    // The formula is found by identity, so a pointer the table does not hold
    // is never read.
    CValue* entry = EntryHolding(GetFormulaTable(), formula);
    if (!entry)
        return false;
    auto fresh = std::make_unique<CExpression>(GetFormulaTable(), GetSharedTable(), GetBuiltinTable());
    fresh->SetType(formula->GetType());
    if (fresh->ParseFormula(text) != 0)
        return false;
    const CString name = formula->GetName();
    CExpression* replacement = fresh.release();
    entry->SetData(replacement);  // the old formula is deleted
    replacement->SetName(name);
    replacement->SetFlags(kFormulaOwnPane);
    return true;
}
