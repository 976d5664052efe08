#pragma once
// The studies that are not lines: a text box typed into on the chart (30308)
// and small filled arrows up (30309) and down (30310), each anchored at its
// first anchor and moved as a whole.

#include <memory>

#include "draw/base/DrawLEdit.h"
#include "draw/figures/LineToolBase.h"

constexpr const char* STUDY_DEFAULT_TEXT = "请输入文本";
constexpr size_t STUDY_TEXT_BYTES = 256;

// The eight handles and the four edges of a box-shaped study.
class CBoxStudyBase : public CLineToolBase {
public:
    using CLineToolBase::CLineToolBase;
    int GetHandleCount() const override { return 8; }
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int index) const override;
    // Every handle moves the whole box.
    BOOL MoveHandleTo(int handle, int x, int y, CQKView* view) override;
    // Inside the box (right and bottom edges out) is the body.
    int HitTestBox(int x, int y);
    int HitTestHandle(int x, int y) override { return HitTestBox(x, y); }
};

class CTextTool : public CBoxStudyBase, public CTextEditOwner {
public:
    CTextTool(const RECT* rect, CQKMinuteFigure* figure);
    ~CTextTool() override;

    void Draw(CDC* dc, const RECT* area) override;
    void DrawShape(CDC* dc) override;
    void SerializeOwn(CArchive& ar) override;
    // Arrow keys move the box; any other key starts editing.
    BOOL OnKey(UINT key, CQKView* view);
    BOOL OnStudyKey(UINT key, CQKView* view) override { return OnKey(key, view); }
    // Opens the edit box over the study in the view's window.
    void BeginEdit(UINT key, CQKView* view);
    void OnTextEdited(const CString& text, CWnd* parent) override;

    CString Text() const { return m_strText; }
    // The text as drawn: trimmed, one space in front.
    CString ShownText() const;
    // The edit box's width: the text's bytes or 18 spaces, or the box if wider.
    static int EditWidth(int textBytes, int spaceWidth, int boxWidth);
    CDrawLEdit* EditControl() const { return m_edit.get(); }

private:
    std::unique_ptr<CDrawLEdit> m_edit;
    CString m_strText = STUDY_DEFAULT_TEXT;
    CQKView* m_pView = nullptr;
};

class CArrowTool : public CBoxStudyBase {
public:
    CArrowTool(UINT command, const RECT* rect, CQKMinuteFigure* figure);
    void Draw(CDC* dc, const RECT* area) override;
    void DrawShape(CDC*) override {}
};
