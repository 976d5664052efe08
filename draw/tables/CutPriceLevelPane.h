#pragma once
// The small chart pane of the right-bottom area that hosts the cost
// distribution (mode 0, page 40008) and two related pages (modes 1 and 2):
// one K-line or indicator figure, and a column of small pictures that the
// figure's formula lines ask for by value and picture descriptor.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "draw/panes/CutBase.h"

class CDrawTechKLine;

// One value a formula line reports: its value and the descriptor of its
// picture ("file", or "file|x,caption|y|ext").
struct PicturePoint {
    double value = 2147483647.0;
    CString info;
};

// What a figure tells its pane about a line's picture value.
struct PictureNotifyRecord {
    const int* lineIndex = nullptr;
    int item = 0;
    int flag = 0;
    const PicturePoint* items = nullptr;
    int count = 0;
    const char* lineName = nullptr;
};

constexpr int PANE_NOTIFY_PICTURE = 1;

class CCutPriceLevelPane : public CCutBase {
public:
    CCutPriceLevelPane(const RECT* rect, const CStockInfo* stock, CQKView* view, int mode);
    ~CCutPriceLevelPane() override;

    void AddFigure(int pageId, CPtrArray* list, CQKBase* owner);
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    int LayoutPane(const RECT& rect, CQKView* view, int);
    // 1 when the record was taken.
    int OnChildNotify(int kind, const PictureNotifyRecord* record);
    void Draw(CDC* dc, const RECT* clip) override;
    // The pane's figure (wantFigure) or the pane itself.
    CQKBase* GetFigure(BOOL wantFigure);

    int GetMode() const { return m_nMode; }
    CDrawTechKLine* Figure() const { return m_pFigure.get(); }
    int GetValueCount() const { return static_cast<int>(m_values.size()); }
    // The tops of the pictures drawn last, in order.
    const std::vector<int>& PictureTops() const { return m_pictureTops; }

private:
    std::unique_ptr<CDrawTechKLine> CreateFigure(int pageId);

    int m_nMode;
    std::vector<std::unique_ptr<PicturePoint>> m_values;
    std::map<std::string, PicturePoint*> m_valueMap;
    std::unique_ptr<CDrawTechKLine> m_pFigure;
    std::vector<int> m_pictureTops;
};
