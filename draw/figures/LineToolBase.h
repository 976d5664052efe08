#pragma once
// What every user line study shares: two anchors in the figure's data
// coordinates (bar position, value) so it stays on its bars and prices when
// the chart scrolls or zooms, the pen and open ends, the pixel segments with
// open ends reaching the plot border, handles, hit tests, arrow-key moves and
// its record in the line-study file.

#include <cstdint>

#include "draw/figures/LineEquation.h"
#include "draw/figures/LineStylePage.h"
#include "draw/figures/LineStudy.h"
#include "platform/base/CString.h"

class CQKMinuteFigure;

// Style bits of a study.
constexpr UINT STUDY_MARKS = 0x4;
constexpr UINT STUDY_HIDDEN = 0x8;
constexpr UINT STUDY_LEFT_OPEN = 0x1000;
constexpr UINT STUDY_RIGHT_OPEN = 0x2000;

struct StudyAnchors {
    double bar1 = 0.0;
    double value1 = 0.0;
    double bar2 = 0.0;
    double value2 = 0.0;
};

class CLineToolBase : public CLineStudy {
public:
    // The anchors come from the creation rectangle's corners on the figure.
    CLineToolBase(const RECT* rect, CQKMinuteFigure* figure);

    // --- the study interface --------------------------------------------------
    void Draw(CDC* dc, const RECT* area) override;
    RECT* GetRect(RECT* out) const override;
    // New pixel corners: the anchors follow. Unchanged corners do nothing.
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    void CopyFrom(const CLineStudy& other) override;
    // The 153-byte common record, then the kind's own part.
    void Serialize(CArchive& ar) override;

    // --- what each kind supplies ------------------------------------------------
    virtual int GetHandleCount() const = 0;
    // (-1, -1) for a handle that is not there.
    virtual POINT GetHandle(int handle) const = 0;
    virtual LineSegment GetSegment(int index) const = 0;
    // The lines of the study in the pen already selected.
    virtual void DrawShape(CDC* dc) = 0;
    BOOL MoveHandleTo(int handle, int x, int y, CQKView* view) override;
    virtual void SerializeOwn(CArchive&) {}

    // --- shared -----------------------------------------------------------------
    // Handle number, minus the segment number, or 0.
    int HitTestHandle(int x, int y) override;
    // The marks of the selected study: 5 x 5 inverted squares on the handles.
    void DrawTracker(CDC* dc);
    BOOL Intersects(const RECT* rect) const;
    // The pixel segment between two data points, open ends taken to the plot
    // border; empty when neither end is in the plot.
    LineSegment MakeSegment(double bar1, double value1, double bar2, double value2, UINT openFlags) const;
    RECT GetExtendedRect() const;
    // Arrow keys move the study (with Ctrl only its second anchor); plus and
    // minus change the step within 4..30.
    BOOL OnEditKey(UINT key, bool control);
    void SetStudyText(const CString& text) override;
    // The kind's default pen and open ends from its section of the program
    // profile (or of the file given); keys that are missing leave them.
    void LoadStyle(const char* section, const char* file = nullptr);
    void SaveStyle(const char* section, const char* file = nullptr) const;
    // The pen as the property sheet edits it, and back.
    LineStyleRecord Pen() const;
    void SetPen(const LineStyleRecord& pen);
    // The "属性" sheet over the pen, as the parent window's child; the new
    // pen becomes the default of the kind. TRUE when accepted.
    BOOL EditProperties(CWnd* parent) override;
    // Keys while the study is selected: arrows move it (Ctrl the second
    // anchor), plus and minus change the step.
    BOOL OnStudyKey(UINT key, CQKView* view) override;
    // The profile section of the kind's defaults (as LoadStyle read them).
    const CString& StyleSection() const { return m_strSection; }
    // The corners of the anchors in pixels, recomputed from the anchors.
    RECT AnchorPixels() const;

    const StudyAnchors& Anchors() const { return m_anchors; }
    UINT Style() const { return m_dwStyle; }
    void SetStyle(UINT style) { m_dwStyle = style; }
    int KeyStep() const { return m_nKeyStep; }
    CString Name() const { return m_strName; }
    COLORREF PenColor() const { return m_penColor; }

    int32_t m_nObjectId = 0;
    RECT m_oldRect{};
    uint32_t m_userData[2] = {0, 0};
    uint8_t m_byVisible = 1;
    int32_t m_nPenStyle = 0;
    POINT m_penWidth{1, 0};
    COLORREF m_penColor = 0x0000FF;

protected:
    // Anchors from pixel corners (and the figure's range at the time).
    void AnchorsFromPixels(const RECT& r);
    POINT ToPixel(double bar, double value) const;

    RECT m_rect{};
    UINT m_dwStyle = 0x7;
    POINT m_last{-1, -1};
    StudyAnchors m_anchors;
    int m_nKeyStep = 4;
    CString m_strName;
    CString m_strSection;
    int32_t m_nValueMax = 0;
    int32_t m_nValueMin = 0;
};

// The trend line (30294) and, open at both ends, the straight line (30295).
class CTrendLineTool : public CLineToolBase {
public:
    CTrendLineTool(const RECT* rect, CQKMinuteFigure* figure, bool openEnds = false);
    int GetHandleCount() const override { return 2; }
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int) const override;
    void DrawShape(CDC* dc) override;
};

// The studies this library draws, by command id; nullptr for the others.
std::unique_ptr<CLineStudy> CreateBuiltinLineStudy(UINT command);
