#include "shell/ProgramHooks.h"

#include "frames/ProgramData.h"
#include "comm/tools/ServerNoticeWnd.h"
#include "info/views/DlgAutoInfoPrompt.h"
#include "info/views/DlgRealTimeInfoSetting.h"
#include "settings/sheet/SystemSetProSheet.h"
#include "settings/tools/DlgBrokerList.h"
#include "info/views/DlgInfoSearch.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/ZiXunUserGrade.h"
#include "settings/tools/PromptDialogs.h"
#include "platform/controls/MessageBox.h"
#include "info/views/DynNewsWnd.h"
#include "info/views/QKFloatWnd.h"
#include "pages/QKStatusBarWnd.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "comm/CommSiteConfig.h"
#include "comm/Packet.h"
#include "core/IEProxySettings.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/CostDistribution.h"
#include "draw/figures/TechKLine.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/panes/OutsideData.h"
#include "draw/tables/DrawRHKOrderBook.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "core/OutsideLibraries.h"
#include "frames/BlockMenuCommands.h"
#include "frames/CalcHost.h"
#include "frames/ChatCommand.h"
#include "frames/FormulaLibrary.h"
#include "frames/FunctionCommandUpdate.h"
#include "frames/FunctionCommands.h"
#include "frames/HisMainWnd.h"
#include "frames/InfoMenuPage.h"
#include "frames/DataJobs.h"
#include "frames/InfoAnswers.h"
#include "frames/InfoTreeCommands.h"
#include "frames/PageStyleCommands.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/ProgramRelease.h"
#include "frames/SelectionHooks.h"
#include "frames/BlockImport.h"
#include "frames/FrameTools.h"
#include "frames/ServerSession.h"
#include "frames/SharedWindows.h"
#include "frames/StyleTemplate.h"
#include "frames/UserMenuLinks.h"
#include "info/InfoPaths.h"
#include "info/InfoRequests.h"
#include "info/views/InfoViewHooks.h"
#include "platform/base/TextEncoding.h"
#include "platform/frame/Shell.h"
#include "blocks/BlockCalDlg.h"
#include "blocks/BlockIncludeDlg.h"
#include "blocks/TukDlgSrvCondition.h"
#include "blocks/TukTabManageSet.h"
#include "settings/ColorScheme.h"
#include "settings/DlgChangeIcon.h"
#include "settings/DlgStageSort.h"
#include "views/AreaStatisticsDlg.h"
#include "settings/MoveCostDlg.h"
#include "settings/tools/DlgUniteAnalysis.h"
#include "settings/tools/ToolCommands.h"
#include "controls/CatchScreenDlg.h"
#include "pages/CoolTabButton.h"
#include "pages/PageFrameBase.h"
#include "pages/PymCoolTab.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/QKStatusBarWnd.h"
#include "shell/DlgToolBarInfoTree.h"
#include "shell/DlgToolBarInfoXiaDan.h"
#include "shell/FrameBars.h"
#include "pages/HotKeys.h"
#include "shell/SchemeMenu.h"
#include "shell/SettingsCommands.h"
#include "shell/MainFrame.h"
#include "shell/ChartMaintenanceTarget.h"
#include "shell/InfoPageLink.h"
#include "shell/MainDialogBar.h"
#include "shell/NoticeRelay.h"
#include "frames/IndicatorMenus.h"
#include "grid/table/QKGridTable.h"
#include "settings/SettingsPickers.h"
#include "formula/engine/DragCodes.h"

namespace {

constexpr UINT kCopyData = 28719;
constexpr const char* kUndefinedMark = "-公式未定义";
// Technical indicators first: that is what a figure's title names.
constexpr std::array<uint8_t, 4> kFormulaTypes{1, 2, 4, 8};

CExpression* LookupIn(CSymbolMap* table, const CString& upper, uint8_t type)
{
    CValue* entry = nullptr;
    if (!table || !LookupFormula(table, upper, type, entry) || !entry)
        return nullptr;
    return entry->GetFormula();
}

CExpression* FindByName(const CString& name)
{
    CString upper = name;
    upper.MakeUpper();
    for (const uint8_t type : kFormulaTypes) {
        if (CExpression* e = GetPublicData()->FindFormula(name.GetString(), type))
            return e;
        if (CExpression* e = LookupIn(GetFormulaTable(), upper, type))
            return e;
    }
    return nullptr;
}

constexpr int kBrowserPageTemplate = 28691;

// The main frame's order-entry bar while its window lives and shows.
CDlgToolBarInfoXiaDan* VisibleOrderEntryBar()
{
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!main)
        return nullptr;
    auto* bar = dynamic_cast<CDlgToolBarInfoXiaDan*>(FindFrameBar(&main->BarMap(), BAR_ORDER_ENTRY));
    if (!bar || !::IsWindow(bar->m_hWnd) || !bar->IsWindowVisible())
        return nullptr;
    return bar;
}

void Append(uint8_t* packet, int length, CPtrArray* requests, CWordArray* lengths)
{
    if (!packet)
        return;
    if (length <= 0) {
        FreeRequestPacket(packet);
        return;
    }
    requests->Add(packet);
    lengths->Add(static_cast<WORD>(length));
}

LRESULT OpenThroughLibrary(ExpressRequest& request)
{
    CFormulaLibrary& library = CFormulaLibrary::Get();
    if (!library.IsBound() || !library.openExpress) {
        WriteRunLog("指标命令: 公式库未装入");
        return 0;
    }
    return library.openExpress(0, &request);
}

}  // namespace

int HongKongQuoteRestriction() { return GetHkQuoteDelay(); }

CString CommonIndicatorName(int index) { return GetPublicData()->GetRegisteredName(index); }

CExpression* FindIndicatorFormula(const CString& name)
{
    if (name.IsEmpty())
        return nullptr;
    if (CExpression* e = FindByName(name))
        return e;
    const int mark = name.Find(kUndefinedMark);
    return mark > 0 ? FindByName(name.Left(mark)) : nullptr;
}

int IndicatorCommandRequestType(UINT id)
{
    switch (id) {
    case 28720: return 0x200;
    case 28721: return 0x300;
    case 28723: return 0x100;
    case 28735: return 0xF00;
    default: return 0;
    }
}

BOOL RunIndicatorCommand(UINT id, const CString& name, const ExpressOpener& open)
{
    const int type = IndicatorCommandRequestType(id);
    if (type == 0 && id != kCopyData)
        return FALSE;
    CExpression* formula = FindIndicatorFormula(name);
    if (!formula)
        return FALSE;
    if (type == 0 || !open)
        return TRUE;
    ExpressRequest request(type);
    request.data = formula;
    // The editor shows the name it was asked for beside the formula.
    const CString text = formula->GetName();
    if (type == 0x100)
        request.text = &text;
    open(request);
    return TRUE;
}

BOOL OpenFigureLink(const CString& link)
{
    if (link.IsEmpty())
        return FALSE;
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteA(nullptr, "open", link.GetString(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32 ? TRUE : FALSE;
}

int GatherOrderEntryRequests(BYTE serial, CPtrArray* requests, CWordArray* lengths)
{
    CDlgToolBarInfoXiaDan* bar = VisibleOrderEntryBar();
    if (!bar || !requests || !lengths)
        return 0;
    const INT_PTR before = requests->GetSize();
    int length = 0;
    uint8_t* quote = bar->BuildSingleQuoteRequest(nullptr, serial, &length);
    Append(quote, length, requests, lengths);
    for (const auto* list : {&bar->FirstList(), &bar->SecondList()}) {
        length = 0;
        uint8_t* codes = bar->BuildListRequest(*list, serial, &length);
        Append(codes, length, requests, lengths);
    }
    // An empty list stands for both of the bar's lists.
    bar->AddExtraRequest({}, serial, requests, lengths);
    return static_cast<int>(requests->GetSize() - before);
}

BOOL OpenTabButtonPage(int action, const CString& command)
{
    if (action == 1)
        return OpenFileByType(command.GetString(), nullptr, nullptr, nullptr) > 32 ? TRUE : FALSE;
    if (action != 0)
        return FALSE;
    auto* frame = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(kBrowserPageTemplate, TRUE));
    CQKBaseView* view = frame ? frame->GetActiveBaseView() : nullptr;
    if (!view)
        return FALSE;
    CQKChildFrame::ShowInfoText(view, command, 1);
    return TRUE;
}

BOOL OpenPickedStock(CStockInfo* stock)
{
    CFrameWnd* page = GetActiveChildFrame();
    if (!stock || !page)
        return FALSE;
    DragDataRecord record{};
    record.Clear();
    record.SetStock(&stock->m_code);
    tidemark::window::SendPayload<drag::SelectStock>(page->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
    return TRUE;
}

std::vector<StockCode> TickerIndexCodes()
{
    std::vector<StockCode> codes;
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CQKStatusBarWnd* status = main ? main->StatusWindow() : nullptr;
    if (!status || !::IsWindow(status->m_hWnd))
        return codes;
    // The status bar fills an empty first page with the default indices.
    for (const StockCode& code : status->TickerRequestCodes())
        if (std::ranges::find(codes, code) == codes.end())
            codes.push_back(code);
    return codes;
}

void OpenUserInfoLink(CQKChildFrame& frame, const CString& link) { OpenInfoTreeItem(frame, link, "", ""); }

BOOL RunServiceTreeExpress(CQKChildFrame& frame, const CString& name, const CString& kind)
{
    CQKBaseView* view = frame.GetActiveBaseView();
    if (!view || !::IsWindow(view->m_hWnd) || !IsKindOfClassName(view, "CViewCutPage"))
        return FALSE;
    CStockInfo* stock = view->GetCurStockInfo(0);
    // The placeholder stock of a page that shows none.
    if (!stock || (stock->GetCode() == "000001" && stock->GetName().IsEmpty()))
        return FALSE;
    constexpr UINT kTechnicalAnalysis = 30222;
    if (!view->IsPaneKind(4) && !view->IsPaneKind(5))
        view->SendMessage(WM_COMMAND, kTechnicalAnalysis, 0);
    CFormulaLibrary& library = CFormulaLibrary::Get();
    if (!library.IsBound())
        return FALSE;
    if (kind.IsEmpty())
        return library.openCompile && library.openCompile(frame.m_hWnd, nullptr, 0, 0) != nullptr;
    if (kind.CompareNoCase("Tech") == 0) {
        CExpression* indicator = library.findExpression ? library.findExpression(name) : nullptr;
        if (!indicator)
            return FALSE;
        tidemark::window::SendPayload<drag::ChartFormula>(frame.m_hWnd, RWM_COMPILE_DRAG_DATA, indicator);
        return TRUE;
    }
    if (kind.CompareNoCase("Select") == 0)
        return OpenFormulaRequest(0x900, name.GetString(), &ScreeningWindow(), 0, frame.m_hWnd) != nullptr;
    return FALSE;
}

std::array<uint8_t, 64> BuildBlockFileRequest(const char* blockName, uint32_t owner, uint8_t serial)
{
    std::array<uint8_t, 64> packet{};
    constexpr uint16_t kType = 0x0408;
    constexpr uint16_t kLength = 64;
    std::memcpy(packet.data(), &kType, 2);
    packet[2] = serial;
    std::memcpy(packet.data() + 4, &owner, 4);
    std::memcpy(packet.data() + 16, &kLength, 2);
    CopyToGbkField(reinterpret_cast<char*>(packet.data() + 24), 32, blockName ? blockName : "", false);
    return packet;
}

void RequestBlockFile(const char* blockName, UINT owner)
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    if (!frame || !::IsWindow(frame->m_hWnd))
        return;
    std::array<uint8_t, 64> packet = BuildBlockFileRequest(blockName, owner, NextRequestSerial(1));
    frame->Send(packet.data(), static_cast<int>(packet.size()), 1, 1);
}

std::vector<uint8_t> BuildExchangeInfoRequest(const StockCode* stock, uint8_t serial, uint32_t owner,
                                              const CString& section, const CString& key)
{
    return BuildInfoFileRequest(stock, serial, 0x0502, "%s特色资讯路径", owner, nullptr, section.GetString(),
                                key.GetString(), "InfoTree.ini");
}

void SaveFigureUserLines(CQKBase* figure, const StockCode* stock, BOOL store)
{
    if (auto* chart = dynamic_cast<CQKMinuteFigure*>(figure); chart && stock)
        chart->SaveUserLines(stock, store);
}

HWND MainDialogBarWindow()
{
    CWnd* main = AfxGetMainWnd();
    HWND bar = main && ::IsWindow(main->m_hWnd) ? ::GetDlgItem(main->m_hWnd, IDD_MAIN_DIALOG_BAR) : nullptr;
    return bar && ::IsWindow(bar) ? bar : nullptr;
}

void InstallProgramHooks()
{
    SetMainBarWindowFinder(&MainDialogBarWindow);
    // The K-line maintenance window works on the page's chart pane.
    SetKLineTargetSource(&ChartMaintenanceTargetOf);
    // The selection codes reach the exchange information's builder and the
    // broker seat window.
    SelectionHooks selection;
    selection.exchangeInfoRequest = &BuildExchangeInfoRequest;
    selection.showBrokerList = &ShowBrokerListForSeat;
    SetSelectionCodeHooks(std::move(selection));
    // The drawing tools' store and reload of the main chart's line studies.
    CQKBaseView::SetUserLineSaver(&SaveFigureUserLines);
    SetImportTargetFinder(&ReportTabImportBlock);
    RegisterFunctionCommandUpdate(27332, &UpdateLargeFontCheck);
    // 联动分析 (30019): one window, which deletes itself when its window goes
    // and is then made anew on the next command. Owned by the frame's
    // top-level window, as a popup's owner always is.
    SharedWindowMakers windows;
    windows.makeUniteAnalysis = [](CWnd* frame) -> CPymBaseDialog* {
        CWnd* owner = frame ? frame->GetTopLevelParent() : nullptr;
        auto* window = new CDlgUniteAnalysis(owner, [](CDlgUniteAnalysis* gone) { ForgetUniteAnalysisWnd(gone); });
        if (::IsWindow(window->m_hWnd))
            return window;
        delete window;
        return nullptr;
    };
    SetSharedWindowMakers(std::move(windows));
    // The stage sort with its defaults, over the page frame.
    RegisterFunctionCommand(30105, [](CQKChildFrame& frame, UINT) { CDlgStageSort(&frame).DoModal(); });
    // 阶段排名 of the bars' interval statistics: the stage sort over their dates.
    CAreaStatisticsDlg::SetStageSortOpener([](int32_t start, int32_t end) {
        CDlgStageSort dialog(AfxGetMainWnd());
        if (start > 0 && end >= start) {
            dialog.m_timeStart = CTime(start / 10000, start / 100 % 100, start % 100, 0, 0, 0);
            dialog.m_timeEnd = CTime(end / 10000, end / 100 % 100, end % 100, 0, 0, 0);
        }
        dialog.DoModal();
    });
    // The calculators and tool windows of the 工具 menu.
    InstallToolCommands();
    // The grade wizard's agreement is read in the tools' agreement dialog.
    SetGradeAgreementPrompt([](CWnd* parent, const CString& caption, const CString& text) {
        return CDlgAgreement(parent).RunAgreement(caption.GetString(), text.GetString());
    });
    // 所属板块 (Ctrl+R) and 板块组合计算 of the page frames.
    InstallBlockIncludeWindow();
    InstallBlockCalculator();
    // The system settings sheet and the quote alarm from the menus.
    InstallSettingsCommands();

    CQKChildFrame::SetOrderEntryRequestSource(&GatherOrderEntryRequests);
    CQKChildFrame::SetIndexCodeSource(&TickerIndexCodes);
    CCoolTabButton::SetPageOpener(&OpenTabButtonPage);
    SetInfoLinkOpener(&OpenUserInfoLink);
    InstallStockMenuLinkOpener();
    // A link's text shows in the information page it was opened for.
    CQKChildFrame::SetSelectionHooks(&ShowInfoLinkText, [](CStockInfo* stock) { OpenPickedStock(stock); });
    // The chart panes' information-file requests are the information views'.
    SetInfoFileRequestBuilder(&BuildPaneInfoRequest);
    // ... and their answers are read as the information views read lists.
    InstallPaneInformationReaders();
    // The news and quote ticker of the start-up, in the status bar, painted
    // as the status bar paints.
    TickerHooks ticker;
    ticker.create = [](CWnd* parent, CWnd* mainWindow) -> CWnd* {
        return CreateDynNewsWnd(parent, mainWindow, &CQKStatusBarWnd::PaintCaptionStrip);
    };
    ticker.refresh = [](CWnd* window) {
        if (auto* news = dynamic_cast<DynNewsWnd*>(window))
            news->Refresh(0, 0);
    };
    ticker.destroyAll = [] { DestroyDynNewsWnds(nullptr); };
    SetTickerHooks(std::move(ticker));
    // 资讯检索 of the information menu: the search dialog, modeless.
    RegisterFunctionCommand(ID_INFO_SEARCH, [](CQKChildFrame& frame, UINT) { OpenInfoSearch(&frame); });
    // 资讯收藏夹 of the information menu: the favourites file listed in the
    // page when the page is an information page (its title list), else in
    // the stand-alone browser.
    RegisterFunctionCommand(28510, [](CQKChildFrame& frame, UINT) {
        const CString path = GetFavoritesFolder() + "最近收藏.fav";
        const std::vector<InfoRecord> records = LoadInfoRecordFile(path);
        if (records.empty()) {
            AfxMessageBox("资讯收藏夹是空的,不能打开。");
            return;
        }
        InfoMineSource source;
        source.texts = {"最近收藏", path, "", ""};
        source.favourites = records.data();
        source.count = static_cast<int>(records.size());
        OpenInfoItem(&frame, source, 45, 1);
    });
    // ... and the information channel's packets as the information feed
    // library decodes them.
    SetOutsideDataReaders(OutsideLibraryReaders(GetOutsideDataReaders(), &CallInfoFeed));
    // 实时解盘设置 in the system settings, also opened by the floating
    // commentary's 设 button.
    SetSystemSettingsPageMaker(SETTINGS_PAGE_INFO, []() -> CPropertyPage* { return new CDlgRealTimeInfoSetting; });
    CQKFloatWnd::SetSettingsOpener([](CWnd* frame) { ShowSystemSettings(frame, SETTINGS_PAGE_INFO); });
    // A server's notice to a tool dialog shows in the notice window, centred
    // on the dialog, made on the GUI thread whatever thread the dialog runs on.
    InstallNoticeRelay();
    SetServerNoticeShower(&ShowNoticeWindow);
    // A page switching stock hides the history-day window.
    SetHistoryDayWindowHider(&HideHisMainWnd);
    InstallHistoryWindowHooks();
    // A downloaded update ends the program without the exit question.
    SetExitConfirmationSwitch([](bool ask) { CMainFrame::SetExitQuestion(ask); });
    // The service's new tree file reaches the main frame's information tree bar.
    SetInfoTreeReload([] { ReloadInfoTreeBar(); });
    // The information bar lists the service's favourites and searches.
    CDlgToolBarInfoTree::SetMyInfoFolders([] { return GetFavoritesFolder(); }, [] { return GetInfoSearchFolder(); });
    // Connection settings that take the proxy from the browser's settings.
    SetIEProxyReaders([]() -> BOOL { return UseIEProxySettings(); },
                      [](ProxySettings& out, int kind) {
                          const IEProxyTarget target{&out.m_strAddress, &out.m_nPort, &out.m_nType};
                          return ReadIEProxy(target, static_cast<int16_t>(kind));
                      });
    // The caption band follows the page in front and what it shows.
    CPageFrameBase::SetMainTitleRefresher([] { UpdateMainTitle("", FALSE); });
    // The status bar's connection menu in the program's owner-drawn popup.
    CQKStatusBarWnd::SetMenuTracker(&TrackOwnerDrawPopupMenu);
    CQKGridTable::SetMenuTracker(&TrackOwnerDrawPopupMenu);
    // 新建 of the tab strip's page button, without a page frame to ask.
    CPymCoolTab::SetNewPageHook([] { CQKChildFrame::SavePageAs("", nullptr); });
    BlockMenuHooks blockMenu;
    blockMenu.screenCapture = [] {
        CCatchScreenDlg capture;
        capture.DoModal();
    };
    blockMenu.requestBlockFile = &RequestBlockFile;
    blockMenu.displayFields = &RunRankingFields;
    SetBlockMenuHooks(std::move(blockMenu));
    // The colour, font and outside program pages of the settings sheet, and
    // the display fields of the report grids, the ranking menu and the star field.
    InstallSettingsPickers();
    // 系统选股 (27189): the server's screening conditions.
    InstallServerScreening();
    // 设置 of the report tab strip's class menu.
    InstallTabManager();
    // The information links' "%%USER" and "%%PASSWORD" are the quote site's
    // stored login (the password only when the user keeps it saved).
    InfoTreeHooks infoTree;
    infoTree.login = [](CString& user, CString& password) {
        const ChatLogin login = ReadChatLogin();
        user = login.user;
        password = login.password;
    };
    // The information server's requests for tree-file entries and the
    // per-stock online data page are the information views'.
    infoTree.infoRequest = &SendInfoTreeRequest;
    infoTree.stockInfoPage = &OpenStockInfoPage;
    infoTree.express = [](CQKChildFrame& frame, const CString& name, const CString& kind) {
        RunServiceTreeExpress(frame, name, kind);
    };
    SetInfoTreeHooks(std::move(infoTree));
    // The order-entry bar's business container takes the text tables the
    // page frames receive for it; the left information page is asked with
    // the quote site's login user.
    InfoAnswerHooks answers;
    answers.businessContainer = []() -> CWnd* {
        HWND container = GetDealboxWindow();
        return container && ::IsWindow(container) ? CWnd::FromHandle(container) : nullptr;
    };
    answers.userNumber = [] { return ReadChatLogin().user; };
    // Every pushed notice comes in a fresh pop-up at the window's lower right.
    answers.notice = &ShowPushedNotice;
    // Real-time commentary goes to its one floating window.
    answers.commentary = &ShowCommentary;
    SetInfoAnswerHooks(std::move(answers));
    // The scheme menus: the page frames leave their lists, checks and choices
    // to the shell (which reads the templates even on a root without a page
    // style), and their own re-applying (the font zoom) loads through the
    // settings' scheme loader.
    for (UINT id : {ID_FONT_SCHEME_PLACEHOLDER, ID_COLOR_SCHEME_PLACEHOLDER})
        RegisterFunctionCommandUpdate(id, [](CQKChildFrame&, CCmdUI* ui) { BuildSchemeMenu(ui, ui->m_nID); });
    for (UINT id = ID_COLOR_SCHEME_FIRST; id <= ID_FONT_SCHEME_LAST; ++id)
        RegisterFunctionCommandUpdate(id, [](CQKChildFrame&, CCmdUI* ui) { UpdateSchemeEntry(ui); });
    RegisterFunctionCommandRange(ID_COLOR_SCHEME_FIRST, ID_FONT_SCHEME_LAST,
                                 [](CQKChildFrame&, UINT id) { ChooseMenuScheme(id); });
    // 更改图标: modal, with no parent.
    RegisterFunctionCommand(CDlgChangeIcon::kPageCommand, [](CQKChildFrame&, UINT) { CDlgChangeIcon().DoModal(); });
    // 成本分布设置: its changes repaint the active page (the display option
    // with no value) and the day lists are kept in the profile.
    CQKChildFrame::SetCostSettingsDialog([] {
        CCostDistribution& cost = CDrawTechKLine::CostDistribution();
        const auto repaint = [] {
            if (auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame()))
                frame->OpenFormulaExpress(30068, nullptr);
        };
        CMoveCostDlg dialog(cost.Settings(), [&cost] { cost.SaveSettings(*AfxGetApp()); }, repaint,
                            GetActivePageFrame());
        dialog.DoModal();
    });
    SetColorSchemeApplier([](const CString& colors, const CString& fonts, int what, int) {
        ApplyColorScheme(colors.GetString(), fonts.GetString(), what, nullptr);
    });
    // The main frame's part of a page-style switch: the new style's keys.
    PageStyleHooks styles;
    styles.applyStyle = [](CQKChildFrame&, const CString&) { LoadHotKeyTemplate(); };
    SetPageStyleHooks(std::move(styles));
    SetHongKongRestrictionSource(&HongKongQuoteRestriction);
    SetCommonIndicatorSource(&CommonIndicatorName);
    CTechAnalysisObj::SetCommandRunner(
        [](UINT id, const CString& name) { return RunIndicatorCommand(id, name, &OpenThroughLibrary); });
    CDrawTechKLine::SetLinkOpener(&OpenFigureLink);
}
