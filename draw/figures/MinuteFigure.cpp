/*
 * Converts between bars, values and pixels for a chart figure, and owns the line studies laid over
 * it. The outer rectangle less the margins gives the drawing rectangle; setters that change the
 * layout call RecalAxisScalePos, and the conversions need slot positions and a value range that is
 * not flat. Studies come from a replaceable factory, which must be set before they can be created
 * or loaded. The selected study is a plain pointer into the owned list, shared by mouse, key and
 * command handling, so it has to be cleared when its study goes.
 */
#include "draw/figures/MinuteFigure.h"

#include <algorithm>
#include <cmath>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/base/Archive.h"
#include "platform/base/Geometry.h"
#include "platform/window/WinUser.h"

IMPLEMENT_DYNCREATE(CQKMinuteFigure, CQKDrawObj)

namespace {

// The view command that lists a figure's line studies.
constexpr UINT kStudyListCommand = 30311;

int Trunc(double v) { return static_cast<int>(v); }

// Built on first use, so a factory can be set even while other static objects are still being
// initialised.
LineStudyFactory& Factory()
{
    static LineStudyFactory factory;
    return factory;
}

}  // namespace

void SetLineStudyFactory(LineStudyFactory factory) { Factory() = std::move(factory); }
const LineStudyFactory& GetLineStudyFactory() { return Factory(); }

// Leaves the figure without an engine, so Draw does nothing. Both range ends are equal, which
// makes DataToPixel answer (-1, -1) until a real range is set.
CQKMinuteFigure::CQKMinuteFigure()
{
    m_valueMax = CalcValue(2147483647.0);
    m_valueMin = CalcValue(2147483647.0);
    m_nBarSlots = 0;
    m_nRowHeight = 0;
    m_nAxisLayout = 0;
    m_nPriceDivisor = 0;
    m_nPriceDecimals = 0;
    m_nCursorBar = 0;
    m_nPrevCursorBar = 0;
    m_nZoomLevel = 0;
}

// The rectangle is read without a test and must not be null.
CQKMinuteFigure::CQKMinuteFigure(const RECT* rect, int marginLeft, int marginTop, int marginRight,
                                 int marginBottom)
    : CQKDrawObj(rect), m_pEngine(std::make_unique<CStdChartDrawer>(this))
{
    m_valueMax = CalcValue(0.0);
    m_valueMin = CalcValue(0.0);
    m_dwStyle |= QKSTYLE_NO_INTERSECT;
    m_margins = RECT{marginLeft, marginTop, marginRight, marginBottom};
    SetDrawingRect(RECT{rect->left + marginLeft, rect->top + marginTop, rect->right - marginRight,
                        rect->bottom - marginBottom});
    // The figure's own line: the background's item in the inverse colour.
    if (CColorItem* background = GetPublicData()->GetColorItem(4)) {
        // The item goes in first and the colour after it, so the inverse colour is the one that
        // stays.
        m_line.SetColorItem(*background);
        m_line.m_crColor = background->GetInverseColor();
    }
}

CQKMinuteFigure::~CQKMinuteFigure() = default;

BOOL CQKMinuteFigure::IsOwnKind() const { return IsKindOf(RUNTIME_CLASS(CQKMinuteFigure)); }

// A rectangle wholly left of or above the origin collapses to zero size at 0 instead of keeping
// negative coordinates.
void CQKMinuteFigure::SetDrawingRect(const RECT& rect)
{
    m_drawRect = rect;
    if (m_drawRect.right < 0)
        m_drawRect.left = m_drawRect.right = 0;
    if (m_drawRect.bottom < 0)
        m_drawRect.top = m_drawRect.bottom = 0;
}

BOOL CQKMinuteFigure::SetRect(const RECT* rect, CQKView* view)
{
    // When the base refuses the rectangle, the drawing area and slot layout stay as they were.
    if (!CQKDrawObj::SetRect(rect, view))
        return FALSE;
    // The margins stay: a K-line figure keeps its title row when moved.
    SetDrawingRect(RECT{rect->left + m_margins.left, rect->top + m_margins.top, rect->right - m_margins.right,
                        rect->bottom - m_margins.bottom});
    RecalAxisScalePos();
    return TRUE;
}

void CQKMinuteFigure::SetMargins(int left, int top, int right, int bottom)
{
    m_margins = RECT{left, top, right, bottom};
    SetDrawingRect(RECT{m_rect.left + left, m_rect.top + top, m_rect.right - right, m_rect.bottom - bottom});
    RecalAxisScalePos();
}

BOOL CQKMinuteFigure::CanDraw() const
{
    return m_pView != nullptr && !m_line.m_strName.IsEmpty();
}

void CQKMinuteFigure::Draw(CDC* dc, const RECT*)
{
    if (!CanDraw() || !m_pEngine)
        return;
    m_pEngine->BeginDraw(dc);
    m_pEngine->EndDraw();
}

void CQKMinuteFigure::SetBarCount(int n)
{
    m_nBarSlots = n;
    RecalAxisScalePos();
}

void CQKMinuteFigure::SetRowHeight(int px)
{
    m_nRowHeight = px;
    RecalAxisScalePos();
}

void CQKMinuteFigure::SetAxisRows(int rows, BOOL fixed)
{
    m_nRowCount = rows;
    m_bFixedRows = fixed;
    // Zero rows keep the former row height and avoid a division by zero. The height is a whole
    // number: 205 pixels in 6 rows give 34, with one pixel left over.
    if (rows != 0)
        m_nRowHeight = (m_drawRect.bottom - m_drawRect.top) / rows;
    RecalAxisScalePos();
}

float CQKMinuteFigure::GetBarX(int bar) const
{
    // The slot count can change before the positions are laid out again, so both limits are
    // tested.
    if (bar < 0 || bar >= m_nBarSlots || static_cast<size_t>(bar) >= m_barPositions.size())
        return -1.0f;
    return m_barPositions[static_cast<size_t>(bar)].x;
}

int CQKMinuteFigure::GetColumnX(int index) const
{
    // The index may equal the column count, since n columns have n + 1 edges.
    if (index < 0 || index > m_nColumnCount || static_cast<size_t>(index) >= m_columnPositions.size())
        return -1;
    return Trunc(m_columnPositions[static_cast<size_t>(index)]);
}

// The exact search needs the point inside the drawing rectangle and gives a slot or -1. The other
// way only divides by the pitch and ignores y, so it may return bars before the first or beyond
// the last.
int CQKMinuteFigure::BarFromX(int x, int y, BOOL exact) const
{
    const int slots = std::min<int>(m_nBarSlots, static_cast<int>(m_barPositions.size()));
    if (exact) {
        RECT r{m_drawRect.left, m_drawRect.top, 0, m_drawRect.bottom};
        for (int i = 0; i < slots; ++i) {
            const float slotX = m_barPositions[static_cast<size_t>(i)].x;
            // A slot takes the pixels after the previous slot's x up to and including its own.
            // With slots at 50 and 60, x 50 belongs to the first and 51 to 60 to the second.
            r.right = Trunc(slotX + 1.0);
            if (PtInRect(&r, POINT{x, y}))
                return i;
            r.left = Trunc(slotX);
        }
        return -1;
    }
    if (m_barPositions.empty() || m_nBarSlots <= 1)
        return -1;
    // There is one gap fewer than slots: a drawing width of 242 with 241 slots gives a pitch of 1.
    const double pitch = static_cast<double>(m_drawRect.right - m_drawRect.left - 2) / (m_nBarSlots - 1);
    if (pitch <= 0)
        return -1;
    const double d = x - m_barPositions[0].x;
    // Truncation goes towards zero, so left of the first slot one more is taken off. At -3 pixels
    // and a pitch of 10 this gives -1, not bar 0.
    return d < 0 ? Trunc(d / pitch - 1.0) : Trunc(d / pitch);
}

POINT* CQKMinuteFigure::DataToPixel(POINT* out, double bar, double value) const
{
    const double hi = m_valueMax.value;
    const double lo = m_valueMin.value;
    if (hi == lo) {
        *out = POINT{-1, -1};
        return out;
    }
    int dy = 0;
    // A range below one whole unit puts each value on the bottom edge.
    if (Trunc(hi - lo) != 0)
        dy = Trunc((value - lo) * (m_drawRect.bottom - m_drawRect.top) / (hi - lo));
    int x = -1;
    if (!m_barPositions.empty() && m_nBarSlots > 1) {
        const double pitch = static_cast<double>(m_drawRect.right - m_drawRect.left - 2) / (m_nBarSlots - 1);
        // The half bar puts the point in the middle of its bar, so that BarFromX finds the same
        // bar again. With a pitch of 10 and the first slot at 50, bar 2 goes to x 75, and 25 / 10
        // leads back to 2.
        x = Trunc(m_barPositions[0].x + Trunc(pitch * (bar + 0.5)));
    }
    *out = POINT{x, m_drawRect.bottom - dy};
    return out;
}

DataPoint CQKMinuteFigure::PixelToData(int x, int y) const
{
    DataPoint p;
    p.bar = BarFromX(x, y, FALSE);
    if (!m_pEngine)
        return p;
    const int h = m_pEngine->PlotBottom() - m_pEngine->PlotTop();
    // The plot bottom stands for the minimum. With a plot 300 high and a range of 100 to 200, a
    // point 150 above the bottom is 150. Points outside the plot are not clamped and give values
    // outside the range.
    p.value = h < 1 ? 0.0
                    : static_cast<double>(m_pEngine->PlotBottom() - y) / h * (m_valueMax.value - m_valueMin.value) +
                          m_valueMin.value;
    return p;
}

// The end of the span is exclusive: 2 to 5 covers slots 2, 3 and 4, with one pixel added on each
// side. Without positions the whole drawing rectangle is returned.
RECT* CQKMinuteFigure::GetBarSpanRect(int first, int last, RECT* out) const
{
    *out = m_drawRect;
    if (last > 0)
        --last;
    if (m_barPositions.empty())
        return out;
    // Bars past either end take the nearest slot, so a span never reads
    // outside the positions.
    auto slotX = [this](int i) -> double {
        const int last = static_cast<int>(m_barPositions.size()) - 1;
        return m_barPositions[static_cast<size_t>(std::clamp(i, 0, last))].x;
    };
    out->left = std::max<LONG>(Trunc(slotX(std::min(first, last)) - 1.0), m_drawRect.left);
    out->right = std::min<LONG>(Trunc(slotX(std::max(first, last)) + 1.0), m_drawRect.right);
    return out;
}

// Returns the value stored with the point, not its index. The array must hold at least
// m_nVisibleBars entries.
int CQKMinuteFigure::FindPointAt(const BarSlot* points, float pitch, const int* x) const
{
    if (!points || pitch == 0.0f || m_nVisibleBars <= 0)
        return -1;
    // The search starts shortly before the expected point. With the first at 50 and a pitch of 10,
    // x 73 starts at index 1 and matches the point at 70, which lies within 5 pixels.
    int i = std::max(0, Trunc((*x - points[0].x - 1) / pitch - 1));
    const float half = pitch * 0.5f;
    for (; i < m_nVisibleBars; ++i) {
        const float px = points[i].x;
        if (static_cast<float>(*x) - half <= px && px <= static_cast<float>(*x) + half)
            return points[i].value;
    }
    return -1;
}

void CQKMinuteFigure::SetPriceScale(int divisor, int decimals, BOOL limit)
{
    m_nPriceDivisor = divisor;
    m_nPriceDecimals = limit ? std::min(decimals, MAX_PRICE_DECIMALS) : decimals;
}

BOOL CQKMinuteFigure::HasIndicatorName(const CString& name) const
{
    if (name.IsEmpty())
        return FALSE;
    // Part of a name is enough, so "MA" is also found in "MACD1".
    return m_strIndicatorNames.Find(name) >= 0;
}

void CQKMinuteFigure::SetNameWithIndex(const CString& name)
{
    m_strIndicatorNames.Format("%s%i", name.GetString(), static_cast<int>(m_byKind));
}

std::unique_ptr<CLineStudy> CQKMinuteFigure::CreateLineStudy(UINT command, const RECT* rect)
{
    if (command < 30292 || command > 30310 || !GetLineStudyFactory())
        return nullptr;
    std::unique_ptr<CLineStudy> study = GetLineStudyFactory()(command);
    if (!study)
        return nullptr;
    study->m_nCommand = command;
    // The owner must be set before the rectangle, because CLineToolBase::SetRect refuses to work
    // without a figure to convert with.
    study->m_pOwner = this;
    study->SetRect(rect, nullptr);
    return study;
}

BOOL CQKMinuteFigure::CopyLineStudy(CLineStudy* study, CQKView* view)
{
    if (!study)
        return FALSE;
    RECT r{};
    study->GetRect(&r);
    OffsetRect(&r, 10, 10);
    std::unique_ptr<CLineStudy> copy = CreateLineStudy(study->m_nCommand, &r);
    if (!copy)
        return FALSE;
    // A member-wise copy: owned parts are duplicated, so the source and the
    // copy never free the same memory.
    copy->CopyFrom(*study);
    copy->m_pOwner = this;
    // The list holds pointers, so this address stays valid when the vector grows or moves its
    // entries.
    CLineStudy* raw = copy.get();
    m_studies.push_back(std::move(copy));
    m_pSelected = raw;
    if (view)
        view->InvalidateObject(this);
    raw->SetRect(&r, view);
    return TRUE;
}

int CQKMinuteFigure::OnViewNotify(CQKView* view, int command, int any)
{
    // A nonzero last argument lets commands for the whole list run with nothing selected. With 0
    // and no selection even the count of command 6 comes back as 0.
    if (!view || (any == 0 && !m_pSelected))
        return 0;
    switch (command) {
    case 0:
        if (!m_pSelected)
            return 0;
        m_oldRect = m_rect;
        if (m_pSelected->EditProperties(view->GetWnd()))
            view->InvalidateObject(this);
        return 1;
    case 1:
        return CopyLineStudy(m_pSelected, view);
    case 2: {
        auto it = std::find_if(m_studies.begin(), m_studies.end(),
                               [this](const auto& s) { return s.get() == m_pSelected; });
        if (it != m_studies.end()) {
            m_oldRect = m_rect;
            m_studies.erase(it);
            // The erased study was the selected one, so the pointer would dangle otherwise.
            m_pSelected = nullptr;
            view->InvalidateObject(this);
        }
        return 1;
    }
    case 3:
        if (m_studies.empty())
            return 0;
        m_studies.clear();
        m_pSelected = nullptr;
        view->InvalidateObject(this);
        return 1;
    case 4:
        // The study list: the view opens it for this figure.
        if (m_studies.empty())
            return 0;
        view->ExecutePageCommand(kStudyListCommand, 0, reinterpret_cast<LPARAM>(this));
        return 1;
    case 5:
        return 1;
    case 6:
        return static_cast<int>(m_studies.size());
    default:
        return 0;
    }
}

void CQKMinuteFigure::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<int>(m_studies.size());
        for (const auto& study : m_studies) {
            // Written ahead of the study's own record, because the reader must know the kind
            // before it can create the object that reads the rest.
            ar << static_cast<int>(study->m_nCommand);
            study->Serialize(ar);
        }
        return;
    }
    int count = 0;
    ar >> count;
    // Loaded studies are added to those already in the figure. If a later one fails, the ones read
    // before it stay.
    for (int k = 0; k < count; ++k) {
        int command = 0;
        ar >> command;
        const RECT empty{};
        std::unique_ptr<CLineStudy> study = CreateLineStudy(static_cast<UINT>(command), &empty);
        // The size of an unknown study's settings is unknown too: nothing
        // after it can be read, and the reader is told so.
        if (!study)
            AfxThrowArchiveException(CArchiveException::badClass);
        study->Serialize(ar);
        study->m_pOwner = this;
        // Set again after reading, since a line tool's record carries a command of its own and
        // overwrites this one.
        study->m_nCommand = static_cast<UINT>(command);
        CLineStudy* added = study.get();
        m_studies.push_back(std::move(study));
        if (m_pView)
            m_pView->InvalidateObject(this);
        // Its pixel geometry follows from what it just read.
        RECT r{};
        added->GetRect(&r);
        added->SetRect(&r, m_pView);
    }
}

namespace {

// The creation rectangle's size, first handle and name of each study kind.
struct StudyKind {
    // The same id that CreateLineStudy takes and that the low word of the line state carries.
    UINT command;
    int width, height;
    // The handle held straight after creation; for a line, 2 makes the rest of the drag pull its
    // second corner.
    int firstHandle;
    const char* name;
};
constexpr StudyKind kStudyKinds[] = {
    {30292, 100, 100, 2, "阻速线"},   {30293, 100, 100, 2, "上下甘线"},   {30294, 100, 100, 2, "线段"},
    {30295, 100, 100, 2, "直线"},     {30296, 100, 100, 2, "平行线"},     {30297, 100, 100, 2, "黄金分割线"},
    {30298, 100, 100, 2, "波段线"},   {30299, 100, 100, 2, "百分比线"},   {30300, 100, 100, 2, "线性回归"},
    {30301, 100, 100, 2, "线性回归带"}, {30302, 100, 100, 2, "回归通道"}, {30303, 100, 100, 2, "周期线"},
    {30304, 100, 100, 2, "费波拉契线"}, {30305, 100, 100, 5, "矩形"},     {30306, 100, 100, 2, "圆弧"},
    {30307, 100, 100, 2, "圆弧"},     {30308, 100, 20, 5, "文本"},        {30309, 12, 18, 5, "向上箭头"},
    {30310, 12, 18, 5, "向下箭头"},
};

// Far from the other results, which are 0, a bar number plus one, or -1, so the caller can tell
// them apart.
constexpr int kStudyHasMouse = -32000;

}  // namespace

// State 0 means no tool is waiting: the call then hovers over, drags or picks an existing study,
// or reports the bar. Any other state with the button down tries to create the study named by its
// low word.
int CQKMinuteFigure::HitTestStudies(int x, int y, BOOL down, BOOL mouseMove, UINT* lineState, CQKView* view)
{
    const UINT state = lineState ? *lineState : 0;
    auto repaint = [this, view] {
        if (view)
            view->InvalidateObject(this);
    };
    if (state == 0) {
        if (!down) {
            if (!m_pSelected) {
                m_nSelectedHandle = 0;
                return 0;
            }
            // With the button up only the selected study is tested, so hovering does not change
            // the selection.
            m_nSelectedHandle = m_pSelected->HitTestHandle(x, y);
            if (m_nSelectedHandle == 0)
                return 0;
            repaint();
            return kStudyHasMouse;
        }
        if (mouseMove && m_pSelected)
            return kStudyHasMouse;
        if (!mouseMove) {
            if (m_pSelected)
                repaint();
            // A fresh press drops the old selection first; the earliest study in the list that is
            // hit becomes the new one.
            m_pSelected = nullptr;
            for (const auto& study : m_studies) {
                const int hit = study->HitTestHandle(x, y);
                if (hit != 0) {
                    m_pSelected = study.get();
                    m_nSelectedHandle = hit;
                    repaint();
                    return kStudyHasMouse;
                }
            }
        }
        // Shifted by one so that 0 means outside the slots and 1 the first bar.
        return BarFromX(x, y, TRUE) + 1;
    }
    if (!down) {
        m_nSelectedHandle = 0;
        return 0;
    }
    const UINT command = state & 0xFFFF;
    if (command == 3)
        return -1;
    const auto kind = std::find_if(std::begin(kStudyKinds), std::end(kStudyKinds),
                                   [command](const StudyKind& k) { return k.command == command; });
    if (kind == std::end(kStudyKinds)) {
        m_nSelectedHandle = 0;
        return 0;
    }
    const RECT r{x, y, x + kind->width, y + kind->height};
    std::unique_ptr<CLineStudy> study = CreateLineStudy(command, &r);
    if (!study)
        return 0;
    study->SetStudyText(kind->name);
    if (m_pSelected)
        repaint();
    // Taken before the move below, after which the local pointer is empty.
    m_pSelected = study.get();
    m_studies.push_back(std::move(study));
    m_nSelectedHandle = kind->firstHandle;
    if (lineState)
        *lineState = 0x76670000;
    return kStudyHasMouse;
}

BOOL CQKMinuteFigure::OnObjectKey(UINT key, UINT, UINT, CQKView* view)
{
    if (!m_pSelected || !view)
        return FALSE;
    // Delete takes the same path as the delete command, which also clears the selection and
    // repaints.
    if (key == VK_DELETE)
        return OnViewNotify(view, 2, 0);
    // The figure is repainted only if the study used the key; otherwise FALSE lets the caller deal
    // with it.
    const BOOL acted = m_pSelected->OnStudyKey(key, view);
    if (acted)
        view->InvalidateObject(this);
    return acted;
}
