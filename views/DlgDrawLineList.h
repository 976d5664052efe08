#pragma once
// CDlgDrawLineList: the line studies drawn on a chart figure, by name; the
// user opens the properties of one, deletes one, or deletes them all. The
// figure does the work, for the chart view that opened the list.

#include "platform/controls/ListBox.h"
#include "controls/PymBaseDialog.h"

class CQKMinuteFigure;
class CQKView;

class CDlgDrawLineList : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 241;
    static constexpr int kList = 1201;
    static constexpr int kProperties = 1200;
    static constexpr int kDelete = 106;
    static constexpr int kDeleteAll = 3;

    // The figure that holds the studies; the parent is the chart page,
    // whose view the figure's operations are given.
    CDlgDrawLineList(CQKMinuteFigure* owner, CQKView* view, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnProperties();
    afx_msg void OnDelete();
    afx_msg void OnDeleteAll();
    DECLARE_MESSAGE_MAP()

private:
    // The figure's study at the list's selected position, made its selected
    // study; NULL when there is none.
    bool SelectStudyAtSelection();

    CQKMinuteFigure* m_pOwner;
    CQKView* m_pView;
    CListBox m_list;
};
