#pragma once
// CDrawRTable: the base of every right-side quote table. A grid of cell
// texts described by column and row items, laid out inside the object
// rectangle (optionally in several side-by-side groups) and painted by the
// table itself into the pane's DC. Every cell text starts with a one-char
// sign marker that chooses its colour and is stripped before drawing.
// Answers reach a table with their length through OnUpdate (the view's
// road) or OnAnswer, so every read stays inside them. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/QKBase.h"

class CFontItem;
struct CommEvent;

// Style bits of the table (in the CQKBase style word).
constexpr UINT RT_SEPARATOR = 0x10;      // bars under the caption row and beside the name column
constexpr UINT RT_GROUP_BAR = 0x20;      // bars between column groups
constexpr UINT RT_FILL = 0x40;           // background fill
constexpr UINT RT_FRAME_LEFT = 0x100;
constexpr UINT RT_FRAME_RIGHT = 0x200;
constexpr UINT RT_FRAME_TOP = 0x400;
constexpr UINT RT_FRAME_BOTTOM = 0x800;
constexpr UINT RT_FRAMES = 0xF00;
constexpr UINT RT_FIXED_ROWS = 0x1000;
constexpr UINT RT_SELECTABLE = 0x2000;
constexpr UINT RT_CAPTION = 0x4000;
constexpr UINT RT_ROW_NAMES = 0x8000;
constexpr UINT RT_HISTORY = 0x800000;
constexpr UINT RT_ALT_ARROWS = 0x08000000;
constexpr UINT RT_HIGHLIGHT = 0x4000000;  // set from system flag 0x4; not read by the base

// Item flags.
constexpr uint8_t RTI_STRETCH = 0x01;
constexpr uint8_t RTI_VALUES = 0x02;
constexpr uint8_t RTI_PERCENT = 0x04;
constexpr uint8_t RTI_EQUAL = 0x08;
constexpr uint8_t RTI_ARROW = 0x10;
constexpr uint8_t RTI_MARKER = 0x20;
constexpr uint8_t RTI_KEEP_MINUS = 0x80;

// Packet types the tables read.
constexpr uint16_t PKT_QUOTES = 0x0201;
constexpr uint16_t PKT_PUSH_QUOTES = 0x0A01;
constexpr int RTABLE_QUOTE_REQUEST_SIZE = 28;
// The security block of a quote record starts this far into the record.
constexpr int QUOTE_RECORD_BLOCK = 192;

// One column or row item.
struct RTableItem {
    uint8_t percent = 0;
    uint8_t flags = 0;
    uint8_t reserved = 0;
    int size = 0;
    int minSize = 0;
    char name[64] = {};
    int penStyle = 5;  // PS_NULL: no grid line
    int penWidthX = 1;
    int penWidthY = 1;
    const COLORREF* rowLineColor = nullptr;
    const COLORREF* colLineColor = nullptr;
    const COLORREF* captionColor = nullptr;  // null keeps the text colour
    const COLORREF* valueColor = nullptr;    // null colours by sign marker
    uint16_t format = 0;

    // flagsWord: percent in the low byte, flags in the high byte.
    void Init(int itemSize, const char* caption, uint16_t flagsWord, uint16_t textFormat, const COLORREF* caption_,
              const COLORREF* value, uint8_t reserved_ = 0);
    // A grid line under (row) or after (column) the item.
    void SetLine(int style, int width, const COLORREF* rowColor, const COLORREF* colColor);
};

// An item with flags (not percent) given directly: the usual case.
RTableItem MakeItem(const char* caption, uint8_t flags, uint16_t format, const COLORREF* captionColor,
                    const COLORREF* valueColor, int size = 0);

struct RTableLayout {
    uint16_t addStyle = 0xFFFF;  // 0xFFFF adds none
    int colCount = 1;
    int rowsPerGroup = 1;
    int groupCount = 1;
    CFontItem* font = nullptr;
    int framePenStyle = 0;
    int frameWidthX = 1;
    int frameWidthY = 1;
    const COLORREF* hLineColor = nullptr;
    const COLORREF* vLineColor = nullptr;
    std::vector<RTableItem> columns;
    std::vector<RTableItem> rows;
    CQKView* view = nullptr;
};

// The colour of a public-data colour item, as a stable pointer.
const COLORREF* TableColor(int id);

// What a double click on a cell asks the page to open: the kind code and
// the cell's value.
struct CellActivation {
    int kindCode = 0;
    double value = 0.0;
    bool valid = false;
};

// Where a double click on a cell goes: the page context's formula entry
// (`CMainContext::OpenFormulaExpress`) with code 3344 and this request
// record. An opener installed here takes the click instead (tests).
constexpr int RTABLE_OPEN_FORMULA_CODE = 3344;
struct CellFormulaRequest {
    int32_t kindCode = 0;
    CStockInfo stock;  // a copy of the table's stock
    double value = 0.0;
};
using CellFormulaOpener = std::function<void(int code, const CellActivation&, const CStockInfo* stock)>;
void SetCellFormulaOpener(CellFormulaOpener opener);

class CDrawRTable : public CQKDrawObj {
    DECLARE_DYNCREATE(CDrawRTable)
public:
    CDrawRTable();
    explicit CDrawRTable(const RECT* rect);
    ~CDrawRTable() override;

    void Serialize(CArchive&) override {}
    BOOL IsOwnKind() const override;
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    RECT* GetClientRect(RECT* out) const override;
    BOOL OnLButtonDown(UINT, int, int, void*) override { return FALSE; }
    BOOL OnLButtonDblClk(UINT kind, int x, int y, void* view) override;
    BOOL OnMouseMove(UINT flags, int x, int y, void* view) override;
    BOOL OnRButtonUp(UINT flags, int x, int y, void* view, void*) override;
    BOOL OnMouseWheel(UINT flags, short delta, int x, int y) override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    HCURSOR GetHandleCursor(int handle) override;
    void Draw(CDC* dc, const RECT* clip) override;
    int HitTestHandle(int x, int y, CQKView* view, int select = 0, int flags = 0) override;
    virtual int EndTrack(BOOL done, CQKView* view);
    // An answer whose length is known.
    void OnAnswer(const uint8_t* packet, int length);
    virtual int OnNavigateKey(UINT vk, UINT repeat, UINT flags, CQKView* view);

    // --- the table's own virtual operations --------------------------------
    virtual int CalcLayout(const RTableLayout& layout);
    virtual void UpdateCells(const CStockInfo* stocks, int count, CQKView* view);
    virtual int DrawCellText(CDC* dc, const char* text, int length, RECT* rect, UINT format);
    // The cell under the point counted from 1 (index + 1), -1 for none; the
    // cell's text and index go to the out-parameters when given.
    virtual int HitTestCell(int x, int y, CQKView* view, CString* text, int* index);
    virtual BOOL IsCurStock(const StockCode* code);

    // --- cells --------------------------------------------------------------
    void SetCellText(int col, int row, const char* text, CDC* dc = nullptr);
    BOOL GetCellText(int index, CString* out) const;
    CString CellText(int col, int row) const;
    BOOL GetCellRect(int col, int row, RECT* out) const;
    void GetCellTextRect(RECT* inOut, int index, CDC* dc) const;
    POINT IndexToCell(int index) const;
    void SetFirstVisible(CQKView* view, int col, int row);
    int SelectCellByIndex(int index, CQKView* view);
    void GrowRows(int rows);
    static void FreeItems(std::vector<std::unique_ptr<RTableItem>>& items) { items.clear(); }

    // The table's stock (the first record given to UpdateCells), or NULL.
    CStockInfo* TableStock() const { return m_stocks.empty() ? nullptr : m_stocks.front().get(); }
    int GetColCount() const { return m_nColCount; }
    int GetRowCount() const { return m_nRowCount; }
    int GetRowsPerGroup() const { return m_nRowsPerGroup; }
    int GetGroupCount() const { return m_nGroupCount; }
    int GetFirstRow() const { return m_nFirstRow; }
    int GetCurRow() const { return m_nCurRow; }
    int GetCurCol() const { return m_nCurCol; }
    int GetHotCell() const { return m_nHotCell; }
    int GetCellCount() const { return static_cast<int>(m_cellTexts.size()); }
    const RTableItem* ColumnItem(int i) const;
    const RTableItem* RowItem(int i) const;
    const CellActivation& LastActivation() const { return m_lastActivation; }
    const CStockInfo* StockBuffer() const { return m_stocks.empty() ? nullptr : m_stocks.front().get(); }

protected:
    // The packet for a table with a stock when it answers the current
    // request (pushed lists always do) and its length is known; NULL
    // otherwise.
    const uint8_t* AcceptAnswer(const void* pNewData, int length) const;
    // The table stock's record in a pushed quote list, or NULL.
    const uint8_t* FindPushedRecord(const uint8_t* packet, int length);
    // Whether the answer names the table's stock.
    bool NamesTableStock(const uint8_t* packet, int length);
    bool InHistoryMode() const { return TestStyle(RT_HISTORY) != 0; }
    // A past day's trend answer belongs to the day the page's trend pane
    // shows (any day when the current pane is no trend pane).
    bool IsShownHistoryDay(const uint8_t* packet) const;
    // The content rectangle of an object rectangle, and back.
    RECT ContentRect(const RECT& outer) const;
    RECT OuterRect(const RECT& content) const;
    // The item that describes a cell's flags, format and value colour.
    const RTableItem* CellItem(int col, int row) const;
    COLORREF MarkerColor(char marker) const;
    // The visible text of a cell after its marker is stripped.
    static const char* StripMarker(const char* text, const RTableItem* item);
    // Invalidate the whole table through the view.
    void RepaintAll(CQKView* view);
    void RepaintCell(int index, CQKView* view);
    CQKView* ViewOr(CQKView* view) const { return view ? view : m_pView; }
    // The quote request of the given type for the table's stock.
    uint8_t* BuildQuoteRequest(uint16_t type, BYTE serial) const;
    // Notes the serial of the table's own latest request: its answers are
    // taken even when another page started a request cycle after it.
    void NoteOwnRequest(BYTE serial) const
    {
        m_ownSerial = serial;
        m_ownSerialSent = true;
    }

    std::vector<CString> m_cellTexts;
    int m_nColCount = 0;
    int m_nRowsPerGroup = 0;
    int m_nRowCount = 0;
    int m_nGroupCount = 1;
    int m_nHeaderHeight = 0;
    int m_nNameColumnWidth = 0;
    int m_nCurCol = 0;
    int m_nCurRow = 0;
    int m_nFirstCol = 0;
    int m_nFirstRow = 0;
    std::vector<std::unique_ptr<RTableItem>> m_columns;
    std::vector<std::unique_ptr<RTableItem>> m_rows;
    CFontItem* m_pFont = nullptr;
    int m_nFramePenStyle = 0;
    int m_nFrameWidthX = 0;
    int m_nFrameWidthY = 0;
    const COLORREF* m_pHLineColor;
    const COLORREF* m_pVLineColor;
    int m_nStockCount = 0;
    int m_nHotCell = -1;
    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    CellActivation m_lastActivation;
    mutable BYTE m_ownSerial = 0;
    mutable bool m_ownSerialSent = false;

private:
    void DrawFrame(CDC* dc, RECT& area);
    void DrawCaptions(CDC* dc, RECT& area);
    void DrawRowNames(CDC* dc, const RECT& area);
    void DrawCells(CDC* dc, const RECT* clip);
    void DrawArrow(CDC* dc, int x, int y, int kind, COLORREF color);
    int RowHeight(int rowItem) const;
    int TextHeight() const;
};
