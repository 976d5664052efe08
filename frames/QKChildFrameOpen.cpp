// Opening pages by name through the page settings and their templates, and
// starting the formula library's keyboard wizard from a key typed in a page.

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/RunLog.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FormulaHost.h"
#include "frames/FormulaLibrary.h"
#include "frames/KeyboardOrder.h"
#include "draw/base/HostLinks.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "frames/FunctionCommands.h"
#include "frames/FrameUtilities.h"
#include "frames/QKChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "pages/PageSettings.h"
#include "pages/PymDlgNewPage.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/TabManagerWnd.h"

namespace {

bool KeyHeld(int virtualKey) { return (::GetKeyState(virtualKey) & 0x8000) != 0; }

// Keys that never start the keyboard wizard: controls, navigation and the
// function keys.
bool IsWizardKey(UINT key)
{
    if ((key >= 12 && key <= 20) || (key >= 33 && key <= 47) || (key >= 112 && key <= 135))
        return false;
    switch (key) {
    case 8:
    case 9:
    case 13:
    case 27:
    case 91:
    case 92:
        return false;
    default:
        return true;
    }
}

// The stocks the wizard matches typed text against: the sub-markets in the
// keyboard order. The library makes its wizard on this item request only (a
// show request alone finds none), and the list goes again each time the
// wizard opens, since a market reload replaces the stock records it indexes.
void SendPageHotKey(const CString& hotKey, const CString& pageName, BOOL withdraw);

int SendWizardStocks(CFormulaLibrary& library)
{
    // The library copies the items but keeps reading the markets' arrays.
    static std::vector<KeyboardItem> items;
    static CPtrArray ranges;
    const CString section = GetPublicData()->GetCurrentStyleName();
    items = BuildKeyboardOrder(GetKeyboardOrderFile(), section);
    ranges.RemoveAll();
    for (KeyboardItem& item : items)
        ranges.Add(&item);
    KeyboardItemsRecord record;
    record.items = &ranges;
    ExpressRequest request(EXPRESS_KEYBOARD_ITEMS);
    request.data = &record;
    library.openExpress(EXPRESS_KEYBOARD_ITEMS, &request);
    // The pages' hot keys go with the stocks, so typing a page's key opens it.
    SetPageHotKeySender(&SendPageHotKey);
    GetPageSettings().RegisterPageHotKeys(nullptr);
    return static_cast<int>(items.size());
}

void SendPageHotKey(const CString& hotKey, const CString& pageName, BOOL withdraw)
{
    CFormulaLibrary* library = CFormulaLibrary::IfLoaded();
    if (!library || !library->IsBound() || !library->openExpress)
        return;
    KeyboardHotKeyItem item{hotKey, pageName};
    int32_t flag = withdraw ? 1 : 0;
    ExpressRequest request(EXPRESS_KEYBOARD_ITEMS);
    request.data = &item;
    request.text = &flag;
    // Without a parent window the request is one item, not the stock list.
    library->openExpress(0, &request);
}

bool WizardShowing(HWND wizard) { return wizard && ::IsWindow(wizard) && ::IsWindowVisible(wizard); }

void LogPage(const char* what, const CString& name)
{
    CString text;
    text.Format("%s:%s", what, name.GetString());
    WriteErrorLog(MODULE_PROGRAM, "QKChildFrame", __LINE__, text);
}

}  // namespace

int SendKeyboardOrder()
{
    CFormulaLibrary* library = CFormulaLibrary::IfLoaded();
    if (!library || !library->IsBound() || !library->openExpress)
        return 0;
    return SendWizardStocks(*library);
}

int CQKChildFrame::LoadKeyboardOrder() { return SendKeyboardOrder(); }

CQKChildFrame* CQKChildFrame::OpenPage(const CString& name, BOOL request)
{
    LogPage("打开页面", name);
    PageInfo record;
    if (name.IsEmpty() || GetPageSettings().ReadPage(name, &record) == 0)
        return nullptr;
    CQKMultiDocTemplate* pageTemplate = FindTemplateById(record.m_nTemplateId);
    if (!pageTemplate)
        return nullptr;
    // The new views' requests wait for the page's record.
    SetSendEnabled(FALSE);
    auto* frame = DYNAMIC_DOWNCAST(CQKChildFrame, pageTemplate->OpenPageByName(&record));
    SetSendEnabled(TRUE);
    if (!frame) {
        // A page the user made stays: a page that fails to open today may
        // open tomorrow, and its layout is the user's work.
        LogPage("页面打开失败", name);
        return nullptr;
    }
    frame->SetPageRecord(&record, TRUE);
    if (request)
        frame->RequestAllCells();
    return frame;
}

namespace {

// The page's tab, kept once when a tab of that name is there already.
void AddTabFor(const CString& name, CQKChildFrame* frame)
{
    CTabManagerWnd* tabs = GetTabManager();
    if (tabs && ::IsWindow(tabs->m_hWnd))
        tabs->AddPageTab(name, name, frame, 1);
}

HWND MainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

}  // namespace

CQKChildFrame* CQKChildFrame::OpenPageDialog(const CString& name, BOOL request)
{
    TabManagerBusyScope busy;
    CString chosen = name;
    if (chosen.IsEmpty()) {
        CPymDlgNewPage dialog(AfxGetMainWnd());
        dialog.m_nMode = CPymDlgNewPage::kOpen;
        dialog.m_strTitle = "打开页面";
        if (dialog.DoModal() != IDOK)
            return nullptr;
        chosen = dialog.m_page.m_strName;
    }
    PageInfo record;
    if (chosen.IsEmpty() || GetPageSettings().ReadPage(chosen, &record) == 0)
        return nullptr;
    CQKMultiDocTemplate* pageTemplate = FindTemplateById(record.m_nTemplateId);
    if (!pageTemplate)
        return nullptr;
    auto* frame = DYNAMIC_DOWNCAST(CQKChildFrame, pageTemplate->OpenPageByName(&record));
    if (!frame)
        return nullptr;
    frame->SetPageRecord(&record, TRUE);
    if (request)
        frame->RequestAllCells();
    AddTabFor(record.m_strName, frame);
    return frame;
}

CQKChildFrame* CQKChildFrame::SavePageAs(const CString& proposed, CString* finalName)
{
    TabManagerBusyScope busy;
    CPymDlgNewPage dialog(AfxGetMainWnd());
    dialog.m_nMode = CPymDlgNewPage::kNewPage;
    dialog.m_page.m_strName = proposed;
    if (dialog.DoModal() != IDOK)
        return nullptr;
    PageInfo record;
    record.CopyFrom(&dialog.m_page);
    if (record.m_strName.IsEmpty())
        return nullptr;
    CQKMultiDocTemplate* pageTemplate = FindTemplateById(record.m_nTemplateId);
    if (!pageTemplate)
        return nullptr;
    PageInfo existing;
    if (GetPageSettings().ReadPage(record.m_strName, &existing) != 0) {
        CString question;
        question.Format("页面\" %s \"已经存在，是否覆盖？", record.m_strName.GetString());
        if (ShowFrameMessageBox(MainWindow(), question, "提示", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return nullptr;
    }
    auto* frame = DYNAMIC_DOWNCAST(CQKChildFrame, pageTemplate->NewPage(nullptr));
    if (!frame)
        return nullptr;
    frame->SetPageRecord(&record, TRUE);
    SaveWorkAreaPage(&record);
    AddTabFor(record.m_strName, frame);
    if (finalName)
        *finalName = record.m_strName;
    return frame;
}

CWnd* CQKChildFrame::OpenWizardWithText(CWnd* window, UINT character)
{
    if (!window)
        return nullptr;
    KeyboardPlacement placement{};
    window->GetWindowRect(&placement.anchor);
    placement.anchor.top = placement.anchor.bottom;
    placement.anchorFlags |= 0xC;
    MSG message{};
    message.hwnd = window->m_hWnd;
    message.message = WM_CHAR;
    message.wParam = character;
    return OpenKeyboardWizardAt(window, &message, &placement);
}

CWnd* OpenKeyboardWizardAt(CWnd* window, MSG* message, KeyboardPlacement* placement)
{
    if (!window || !message || !placement || !IsFormulaLibraryStarted())
        return nullptr;
    CFormulaLibrary& library = CFormulaLibrary::Get();
    static HWND wizardWindow = nullptr;
    if (!WizardShowing(wizardWindow))
        SendWizardStocks(library);
    placement->owner = window->m_hWnd;
    const auto character = static_cast<UINT>(message->wParam);
    CString text;
    if (character)
        text.Format("%c", static_cast<char>(character));
    ExpressRequest wizard(EXPRESS_KEYBOARD_SHOW);
    wizard.text = &text;
    wizard.data = placement;
    wizardWindow = reinterpret_cast<HWND>(library.openExpress(SW_SHOW, &wizard));
    return CWnd::FromHandle(wizardWindow);
}

CWnd* CQKChildFrame::OnKeyToWizard(CWnd* window, MSG* message)
{
    if (!window || !message || (message->message != WM_KEYDOWN && message->message != WM_CHAR))
        return nullptr;
    if (KeyHeld(VK_MENU) || KeyHeld(VK_SHIFT) || KeyHeld(VK_CONTROL))
        return nullptr;
    const UINT key = static_cast<UINT>(message->wParam);
    if (!IsWizardKey(key))
        return nullptr;
    // A keypad digit is typed as its digit.
    if (key >= 96 && key <= 105)
        message->wParam = key - 48;
    return OpenWizardWithText(window, static_cast<UINT>(message->wParam));
}

namespace {

constexpr int kQuoteBoardTemplate = 26201;
constexpr int kStartPageCommand = 26203;
constexpr const char* kQuoteBoardName = "动态显示牌";
// A page of this group shows one market's board: it takes the board command
// of the stock's sub-market, moved up by 10000.
constexpr int kBoardPageGroup = 2;
constexpr UINT kBoardPageCommandOffset = 10000;

// The board command of the stock's exact sub-market; 0 when its market is
// not loaded or has no such sub-market.
UINT SubMarketCommand(const StockCode* stock)
{
    if (!stock)
        return 0;
    const uint16_t market = static_cast<uint16_t>(stock->m_wMarket & ~0xF);
    if (!GetMarketInfo(market))
        return 0;
    const int id = FindSubMarketId(market, stock->m_wMarket & 0xF);
    return id > 0 ? static_cast<UINT>(id) : 0;
}

}  // namespace

CQKChildFrame* CQKChildFrame::OpenPageByName(const CString& name, const StockCode* stock)
{
    if (name.IsEmpty())
        return this;
    CQKChildFrame* frame = nullptr;
    PageInfo record;
    if (const int templateId = FindTemplateIdByName(name)) {
        frame = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(templateId, TRUE));
        GetPageSettings().ReadPage(name, &record);
        record.m_strName = name;
        if (frame == this)
            return this;
        if (frame && templateId == kQuoteBoardTemplate) {
            if (const UINT command = SubMarketCommand(stock))
                frame->SendMessage(WM_COMMAND, command, 0);
        } else if (frame) {
            frame->OnFormulaCommand(kStartPageCommand, 0);
        }
    } else {
        if (GetPageSettings().ReadPage(name, &record) == 0) {
            CString text;
            text.Format(" 抱歉！ \"%s\" 页面不存在或已经损坏,请重新建立。", name.GetString());
            ShowFrameMessageBox(MainWindow(), text, "提示", MB_OK | MB_ICONWARNING);
            return nullptr;
        }
        CQKMultiDocTemplate* pageTemplate = FindTemplateById(record.m_nTemplateId);
        if (!pageTemplate)
            return nullptr;
        SetSendEnabled(FALSE);
        frame = DYNAMIC_DOWNCAST(CQKChildFrame, pageTemplate->OpenPageByName(&record));
        SetSendEnabled(TRUE);
        if (!frame) {
            // As with OpenPage, the user's page stays in the settings.
            LogPage("页面打开失败", name);
            return nullptr;
        }
        if (frame == this)
            return this;
        if (record.m_nGroup == kBoardPageGroup && stock) {
            if (const UINT command = SubMarketCommand(stock))
                frame->SendMessage(WM_COMMAND, command + kBoardPageCommandOffset, 0);
        } else {
            int command = 0;
            frame->RunFormulaCommand(&command, 0, 0, nullptr);
        }
    }
    // The user is never left without a page: the quote board stands in.
    if (!frame) {
        frame = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(kQuoteBoardTemplate, TRUE));
        if (!frame)
            return nullptr;
        record = PageInfo{};
        record.m_strName = kQuoteBoardName;
        record.m_nTemplateId = kQuoteBoardTemplate;
        frame->OnFormulaCommand(kStartPageCommand, 0);
    }
    frame->SetPageRecord(&record, TRUE);
    CWnd* first = frame->GetWindow(GW_CHILD);
    auto* page = dynamic_cast<CQKView*>(first);
    if (!stock || !page || !IsKindOfClassName(first, "CViewCutPage")) {
        frame->RequestAllCells();
        return frame;
    }
    if (CStockInfo* found = FindStockOrDefault(stock, TRUE)) {
        // The page shows the stock in the kind of page it is.
        PageStockRecord shown = *page->GetContextBlock();
        shown.m_code = found->m_code;
        page->ChangeStock(&shown, 1, 1, 0, 0);
    }
    return frame;
}

CString* CQKChildFrame::ResolvePageForStock(CString* out, const CString& name, const StockCode* stock)
{
    if (!out)
        return out;
    *out = name;
    if (!stock)
        return out;
    PageInfo named;
    if (GetPageSettings().ReadPage(name, &named) == 0 || named.m_nGroup == kBoardPageGroup)
        return out;
    PageInfo found;
    const DWORD styleFlags = GetPublicData()->TestSystemFlag(0xFFFFFFFFu);
    if (GetPageSettings().FindPageForStock(stock->GetCode(), stock->m_wMarket, styleFlags, &found, &named))
        *out = found.m_strName;
    return out;
}
