#pragma once
// The star-field pane: every stock of a list as a star placed by two data
// items (one per axis, chosen from lists kept in the program profile), the
// quotes and finance data of all of them asked for in one request, a cross
// cursor moved by mouse and keys, one selected star and a text export.

#include <cstdint>
#include <memory>
#include <vector>

#include "draw/figures/TStarField.h"
#include "draw/panes/CutBase.h"

class CStockInfo;
struct StockCode;

// Commands of the axis choice.
constexpr UINT kStarXFirst = 29400;
constexpr UINT kStarXLast = 29419;
constexpr UINT kStarYFirst = 29421;
constexpr UINT kStarYLast = 29440;
constexpr UINT kStarPriceField = 29389;   // "价盘星空图"
constexpr UINT kStarChangeField = 29390;  // "涨盘星空图"

class CCutStarField : public CCutBase {
public:
    static constexpr uint16_t kListAnswer = 0x0202;
    static constexpr int kDefaultX = 11157;  // 流通A股
    static constexpr int kDefaultY = 10049;  // 现价

    CCutStarField(const RECT* rect, CQKView* view, const CStockInfo* stock);

    BOOL SetRect(const RECT* rect, CQKView* view) override;
    void Draw(CDC* dc, const RECT* area) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    int OnKeyDown(UINT key, UINT low, UINT high) override;
    BOOL OnMouseMove(UINT flags, int x, int y, void* extra) override;
    int OnMenuCommand(UINT command, LPARAM param) override;
    int GetContextMenuId(UINT, int x, int y) override;
    // One 0x0202 request with the codes of the list; none for an empty list
    // or items that need no quotes (the stars are then built at once).
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    void RequestData() override;
    // Text export for formats other than 2 (the picture).
    int SaveAs(CString path, int format, CWnd* owner) override;
    // The text export: the header with the list's title, count and axis
    // items, then code, name and both values of each star.
    CString ExportText() const;

    // The stocks shown, in list order; the stars are built again.
    void SetStockList(std::vector<CStockInfo*> stocks, const CString& title);
    // Pushed quotes fill the stars of their stocks again.
    void OnPush(const uint8_t* push, int length);
    // An answer of the list request with its length (-1: trust its count).
    void OnAnswer(const uint8_t* answer, int length);
    // Stars from masked records (a StockCode and one 32-bit value per mask
    // bit each); without records from the stock list without quotes.
    void BuildPoints(const uint8_t* records, int length, uint32_t mask1, uint32_t mask2);
    // Marks the stock's star as the one selected; FALSE when it has none.
    BOOL SelectStock(const CStockInfo* stock);
    void SetAxisItems(int x, int y);

    // The cross cursor: (-1, -1) when none.
    POINT Cursor() const { return m_cursor; }
    void MoveCursorTo(POINT p);
    const std::vector<StarPoint>& Points() const { return m_points; }
    const std::vector<CStockInfo*>& Stocks() const { return m_stocks; }
    int XItem() const { return m_nXItem; }
    int YItem() const { return m_nYItem; }
    CDrawTStarField& Figure() { return *m_figure; }
    // The menu commands checked for the current items.
    std::vector<UINT> CheckedCommands() const;
    // The star-field menu (an HMENU) as the pane stands: the current
    // field and items checked. No text for 返回.
    std::unique_ptr<CString> GetMenuItemText(void* menu) override;

private:
    void FillStar(StarPoint* star, const int32_t* quote, const int32_t* extension, const CStockInfo* stock) const;
    void SortAndShow();
    CStockInfo* ListedStock(const StockCode& code) const;
    void DrawCross(CDC* dc) const;
    RECT PlotRect() const;

    std::unique_ptr<CDrawTStarField> m_figure;
    std::vector<StarPoint> m_points;     // ascending x after every build
    std::vector<CStockInfo*> m_stocks;   // the star of the same place; not owned
    std::vector<CStockInfo*> m_list;     // the stocks asked for
    CString m_strTitle;
    int m_nXItem = kDefaultX;
    int m_nYItem = kDefaultY;
    POINT m_cursor{-1, -1};
};

void RegisterStarFieldPane();
