// The technical-analysis pane's side of the user's line studies: drawing,
// selecting, dragging and deleting them with the mouse and keys on its
// figures, keeping them while the figures are made again, and the stock's
// line-study file.

#include <algorithm>
#include <utility>

#include "core/StockInfo.h"
#include "draw/base/QKView.h"
#include "draw/figures/LineToolBase.h"
#include "draw/panes/CutTechAnalysis.h"
#include "platform/base/Archive.h"
#include "platform/base/Geometry.h"
#include "platform/base/Exception.h"
#include "platform/base/MemFile.h"
#include "platform/controls/Menu.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"

namespace {

constexpr int kStudyHasMouse = -32000;
constexpr UINT kFirstStudyKind = 30292;
constexpr UINT kLastStudyKind = 30310;
constexpr UINT kCmdStudyList = 30311;
constexpr UINT kCmdDeleteAllStudies = 30312;
constexpr UINT kCmdStudyProperties = 30313;
constexpr UINT kCmdCopyStudy = 30314;
constexpr UINT kCmdDeleteStudy = 30315;
constexpr UINT kCmdStoreStudies = 30316;
constexpr UINT kCmdReloadStudies = 30317;
// The view's right-button release that ends a figure's interval drag.
constexpr UINT kIntervalRelease = 38;
// Notification codes of the figures' study list.
constexpr int kNotifyDeleteSelected = 2;
constexpr int kNotifyDeleteAll = 3;

int IndexOf(const CQKMinuteFigure& figure, const CLineStudy* study)
{
    const auto& studies = figure.LineStudies();
    const auto it = std::find_if(studies.begin(), studies.end(), [study](const auto& s) { return s.get() == study; });
    return it == studies.end() ? -1 : static_cast<int>(it - studies.begin());
}

}  // namespace

int CCutTechAnalysis::OnViewNotify(CQKView* view, int code, int any)
{
    if (code == 0)
        return 0;
    for (const auto& f : m_figures)
        if (f->IsVisible() && f->OnViewNotify(view != nullptr ? view : m_pView, code, any) != 0)
            return 1;
    return 0;
}

CDrawTechKLine* CCutTechAnalysis::FigureWithSelectedStudy() const
{
    for (const auto& f : m_figures)
        if (f->SelectedStudy() != nullptr)
            return f.get();
    return nullptr;
}

void CCutTechAnalysis::DeselectStudiesBesides(const CDrawTechKLine* figure)
{
    bool deselected = false;
    for (const auto& f : m_figures)
        if (f.get() != figure && f->SelectedStudy() != nullptr) {
            f->SelectLineStudy(nullptr);
            deselected = true;
        }
    if (deselected)
        Repaint();
}

BOOL CCutTechAnalysis::PressLineStudy(int x, int y)
{
    m_studyDrag.reset();
    CDrawTechKLine* figure = FindFigureAt(x, y);
    // A press anywhere else lets the other figures' selected study go.
    DeselectStudiesBesides(figure);
    if (figure == nullptr)
        return FALSE;
    UINT noTool = 0;
    UINT* state = m_pView != nullptr ? &m_pView->m_nDrawingTool : &noTool;
    const CLineStudy* before = figure->SelectedStudy();
    if (figure->HitTestStudies(x, y, TRUE, FALSE, state, m_pView) != kStudyHasMouse) {
        if (before != nullptr)
            Repaint();
        return FALSE;
    }
    m_studyDrag = StudyDrag{figure->GetObjectId(), figure->SelectedHandle()};
    Repaint();
    return TRUE;
}

BOOL CCutTechAnalysis::DragLineStudy(int x, int y)
{
    if (!m_studyDrag)
        return FALSE;
    CDrawTechKLine* figure = FindFigure(m_studyDrag->figure);
    CLineStudy* study = figure != nullptr ? figure->SelectedStudy() : nullptr;
    if (study == nullptr) {
        m_studyDrag.reset();
        return FALSE;
    }
    // The study stays within its figure's plot while it is dragged.
    RECT plot{};
    figure->GetEngine()->GetPlotRect(&plot);
    x = std::clamp<int>(x, plot.left, std::max(plot.left, plot.right));
    y = std::clamp<int>(y, plot.top, std::max(plot.top, plot.bottom));
    study->MoveHandleTo(m_studyDrag->handle, x, y, m_pView);
    Repaint();
    return TRUE;
}

BOOL CCutTechAnalysis::OnRButtonDown(UINT, int x, int y, void* view, void*)
{
    m_nStudyMenuFigure = 0;
    m_nRightPressFigure = 0;
    m_bRightPressTitleRow = false;
    m_studyDrag.reset();
    CDrawTechKLine* figure = FindFigureAt(x, y);
    m_nContextFigure = figure != nullptr ? figure->GetObjectId() : 0;
    // The studies first, then the figure's regions; the figure's right drag
    // (its interval band) is not offered.
    DeselectStudiesBesides(figure);
    if (figure == nullptr)
        return FALSE;
    CLineStudy* hit = nullptr;
    for (const auto& study : figure->LineStudies())
        if (study->HitTestHandle(x, y) != 0) {
            hit = study.get();
            break;
        }
    if (hit == nullptr) {
        if (figure->SelectedStudy() != nullptr) {
            figure->SelectLineStudy(nullptr);
            Repaint();
        }
        // The figure's own regions: the value axis's menu, the title row's
        // highlight, the chart-type or indicator menu of the title strip;
        // on the plot, a drag over bars (its interval band, whose end
        // brings the interval menu).
        const UINT id = figure->GetObjectId();
        uint8_t action = CDrawTechKLine::kActionPlainClick;
        const BOOL taken = RunFigureHandler([&] { return figure->OnRButtonDown(2, x, y, view, &action); });
        // The drag took the press and its release.
        if (taken && action == CDrawTechKLine::kActionStudyRightClick)
            return TRUE;
        // A plain press on the plot (or a line the figure would drag) stays the page's.
        const bool region = action == CDrawTechKLine::kActionAxisOrTitleRow ||
                            action == CDrawTechKLine::kActionTitleArea || action == CDrawTechKLine::kActionTitleItem;
        if (!taken || !region)
            return FALSE;
        // Its release is the figure's too: the page shows no menu of its own.
        m_nRightPressFigure = id;
        RECT row{};
        figure->GetTitleRect(&row);
        m_bRightPressTitleRow = action == CDrawTechKLine::kActionAxisOrTitleRow && row.right > row.left &&
                                x >= row.left && x < row.right && y >= row.top && y < row.bottom;
        Repaint();
        return TRUE;
    }
    figure->SelectLineStudy(hit);
    m_nStudyMenuFigure = figure->GetObjectId();
    Repaint();
    return TRUE;
}

BOOL CCutTechAnalysis::OnRButtonUp(UINT flags, int x, int y, void* view, void*)
{
    // The end of an interval drag: the pressed figure shows the interval menu.
    if (flags == kIntervalRelease) {
        CDrawTechKLine* figure = m_nContextFigure != 0 ? FindFigure(m_nContextFigure) : nullptr;
        return figure != nullptr && RunFigureHandler([&] {
                   uint8_t action = 0;
                   return figure->OnRButtonUp(flags, x, y, view, &action);
               });
    }
    if (m_nRightPressFigure != 0) {
        const UINT pressed = std::exchange(m_nRightPressFigure, 0);
        // The axis and the title strip showed their menus at the press; the
        // title row only took the highlight, and its release brings the
        // figure's menu, whose commands then act on the highlighted figure.
        CDrawTechKLine* figure = std::exchange(m_bRightPressTitleRow, false) ? FindFigure(pressed) : nullptr;
        if (figure != nullptr)
            RunFigureHandler([&] {
                uint8_t action = 0;
                return figure->OnRButtonUp(2, x, y, view, &action);
            });
        return TRUE;
    }
    const UINT id = m_nStudyMenuFigure;
    m_nStudyMenuFigure = 0;
    CDrawTechKLine* figure = id != 0 ? FindFigure(id) : nullptr;
    if (figure == nullptr || figure->SelectedStudy() == nullptr)
        return FALSE;
    // The figure shows the study's menu through the pane's popup.
    return RunFigureHandler([&] {
        uint8_t action = 0;
        return figure->OnRButtonUp(2, x, y, view, &action);
    });
}

BOOL CCutTechAnalysis::PopupObjectMenu(CMenu* popup, int x, int y, bool)
{
    const HWND window = ViewWindow();
    CWnd* owner = window != nullptr ? CWnd::FromHandle(window) : nullptr;
    if (popup == nullptr || owner == nullptr)
        return FALSE;
    POINT at{x, y};
    if (m_pView != nullptr)
        m_pView->LogicalToDevicePoint(&at);
    ::ClientToScreen(window, &at);
    const UINT command = static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, owner));
    if (command == 0)
        return TRUE;  // dismissed
    if (OnLineStudyCommand(command) >= 0) {
        Repaint();
        return TRUE;
    }
    if (OnMenuCommand(command, 0) == 0)
        ::PostMessageA(window, WM_COMMAND, command, 0);
    return TRUE;
}

BOOL CCutTechAnalysis::PostViewCommand(UINT id, intptr_t arg)
{
    constexpr UINT kMenuIndicator = 26006;
    constexpr UINT kMenuChartType = 26009;
    constexpr UINT kMenuOverlay = 26080;
    constexpr UINT kTitleItem = 28741;
    constexpr UINT kExRights = 30229;
    constexpr UINT kHistoryDay = 40003;
    if (m_pView == nullptr)
        return FALSE;
    switch (id) {
    case kMenuIndicator:
    case kMenuChartType:
    case kMenuOverlay: {
        // The figures' context menus with the click point packed as x and
        // y: the page shows them.
        POINT at{GET_X_LPARAM(static_cast<LPARAM>(arg)), GET_Y_LPARAM(static_cast<LPARAM>(arg))};
        return m_pView->ExecutePageCommand(id, 0, reinterpret_cast<LPARAM>(&at)) != 0;
    }
    case kTitleItem:
        // The title item's code is the record itself; the page answers 2
        // whatever the code, so the click is always taken.
        return m_pView->ExecutePageCommand(id, 0, static_cast<LPARAM>(arg)) != 0;
    case kExRights:
        return m_pView->ExecutePageCommand(id, 0, 0) != 0;
    case kHistoryDay:
        // The record of the cursor's day: the page opens the history window on it.
        m_pView->ExecutePageCommand(id, 0, static_cast<LPARAM>(arg));
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CCutTechAnalysis::OnLineStudyKey(UINT key)
{
    CDrawTechKLine* figure = FigureWithSelectedStudy();
    if (figure == nullptr)
        return FALSE;
    if (key == VK_DELETE) {
        if (m_pView == nullptr || figure->OnViewNotify(m_pView, kNotifyDeleteSelected, 0) == 0)
            return FALSE;
        m_studyDrag.reset();
        Repaint();
        return TRUE;
    }
    auto* tool = dynamic_cast<CLineToolBase*>(figure->SelectedStudy());
    if (tool == nullptr || !tool->OnEditKey(key, ::GetKeyState(VK_CONTROL) < 0))
        return FALSE;
    Repaint();
    return TRUE;
}

int CCutTechAnalysis::OnLineStudyCommand(UINT id)
{
    if (id >= kFirstStudyKind && id <= kLastStudyKind) {
        // The next press on a figure draws a study of this kind.
        if (m_pView == nullptr)
            return 0;
        m_pView->m_nDrawingTool = id;
        return 1;
    }
    switch (id) {
    case kCmdStudyList:
        return OnViewNotify(m_pView, 4, 1);
    case kCmdDeleteAllStudies:
        m_studyDrag.reset();
        return OnViewNotify(m_pView, kNotifyDeleteAll, 1);
    case kCmdStudyProperties:
        if (CDrawTechKLine* figure = FigureWithSelectedStudy())
            return figure->EditStudyProperties();
        return 0;
    case kCmdCopyStudy:
        return OnViewNotify(m_pView, 1, 0);
    case kCmdDeleteStudy:
        m_studyDrag.reset();
        return OnViewNotify(m_pView, kNotifyDeleteSelected, 0);
    case kCmdStoreStudies:
        return StoreLineStudies();
    case kCmdReloadStudies:
        ReloadLineStudies();
        return 1;
    default:
        return -1;
    }
}

BOOL CCutTechAnalysis::StoreLineStudies()
{
    CDrawTechKLine* main = MainFigure();
    if (main == nullptr || !m_pStock)
        return FALSE;
    return main->SaveUserLines(&m_pStock->m_code, TRUE);
}

int CCutTechAnalysis::ReloadLineStudies()
{
    CDrawTechKLine* main = MainFigure();
    if (main == nullptr || !m_pStock)
        return 0;
    m_studyDrag.reset();
    if (m_pView != nullptr)
        main->OnViewNotify(m_pView, kNotifyDeleteAll, 1);
    main->SaveUserLines(&m_pStock->m_code, FALSE);
    Repaint();
    return static_cast<int>(main->LineStudies().size());
}

void CCutTechAnalysis::LoadLineStudiesOnce()
{
    CDrawTechKLine* main = MainFigure();
    if (m_bStudiesLoaded || main == nullptr || !m_pStock || MainData() == nullptr || MainData()->BarCount() == 0)
        return;
    m_bStudiesLoaded = true;
    main->SaveUserLines(&m_pStock->m_code, FALSE);
}

std::vector<CCutTechAnalysis::CarriedStudies> CCutTechAnalysis::TakeLineStudies() const
{
    std::vector<CarriedStudies> carried;
    for (const auto& f : m_figures) {
        if (f->LineStudies().empty())
            continue;
        // The file form keeps every setting of every kind, the pixel corners too.
        CMemFile file;
        try {
            CArchive ar(&file, CArchive::store);
            f->Serialize(ar);
            ar.Close();
        } catch (CException&) {
            continue;
        }
        const BYTE* data = file.GetData();
        carried.push_back(CarriedStudies{f->GetObjectId(),
                                         std::vector<uint8_t>(data, data + file.GetLength()),
                                         IndexOf(*f, f->SelectedStudy())});
    }
    return carried;
}

void CCutTechAnalysis::RestoreLineStudies(const std::vector<CarriedStudies>& carried)
{
    for (const CarriedStudies& c : carried) {
        CDrawTechKLine* figure = FindFigure(c.figure);
        if (figure == nullptr)
            continue;  // the figure went, and its studies with it
        const size_t first = figure->LineStudies().size();
        std::vector<uint8_t> bytes = c.bytes;
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        try {
            CArchive ar(&file, CArchive::load);
            figure->Serialize(ar);
        } catch (CException&) {
            // What was read stays; the rest cannot be.
        }
        const size_t selected = first + static_cast<size_t>(c.selected);
        if (c.selected >= 0 && selected < figure->LineStudies().size())
            figure->SelectLineStudy(figure->LineStudies()[selected].get());
    }
}
