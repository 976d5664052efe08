#pragma once
// The program-wide look and display options: every colour, font and option
// item with its default, the display option word, the font zoom factor, the
// current page style, and the settings-file operations every part of the
// program shares. One object per process (GetPublicData); drawing code reads
// its members on every paint, so a change shows at the next paint.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CFont;
class CBrush;
class CDC;
class CImageList;
class CBitmap;
class CPalette;
class CObject;
class CSymbolMap;
class CExpression;
class CQKDataSource;
class CListCtrl;
class CMarketData;
struct StockCode;

// One colour setting; lines are drawn with a pen of (pen style, width, colour).
class CColorItem {
public:
    // Each of red, green and blue replaced by 255 minus its value.
    COLORREF GetInverseColor() const { return m_crColor ^ 0x00FFFFFFu; }

    int16_t m_nId = -1;
    COLORREF m_crColor = 0xFFFFFF;
    int32_t m_nPenStyle = 0;  // 0 solid, 1 dash, 2 dot; -1 never drawn as a line
    int32_t m_nPenWidth = 0;
    CString m_strName;
};

// One font setting; the item owns its font (none when creation failed).
class CFontItem {
public:
    CFontItem();
    ~CFontItem();
    CFontItem(const CFontItem&) = delete;
    CFontItem& operator=(const CFontItem&) = delete;

    CFont* GetFont() const { return m_font.get(); }
    // Takes ownership of the font (NULL clears it).
    void SetFont(CFont* font);

    int16_t m_nId = -1;  // -1 and 0 mark items without an id
    std::unique_ptr<CFont> m_font;
    CString m_strName;
};

// One option: a bit of the display option word (type 1) or a value text
// edited by the system-parameter page (type 2, key = its control id).
class COptionItem {
public:
    CString m_strName;
    int16_t m_nId = -1;
    uint8_t m_byType = 0;
    uint32_t m_dwKey = 0;
    CString m_strValue;
};

// The defaults snapshot keeps a copy of a listed font item: id, a font built
// from the item's font description, name.
struct FontItemCopy {
    int16_t m_nId = -1;
    std::unique_ptr<CFont> m_font;
    CString m_strName;
};

// Indexes of the font members that have no id of their own, in the order
// InitDefaults builds them.
enum PublicFontIndex : int {
    FONT_INDEX_F10_TAB = 9,         // "F10资讯Tab标签文本"
    FONT_INDEX_PAGE_TAB = 10,       // "页面Tab标签文本"
    FONT_INDEX_QUOTE_PAGE_TAB = 11, // "报价页面Tab标签文本"
    FONT_INDEX_PLAIN_BOLD16 = 24,   // 宋体 16 bold, no name
    FONT_INDEX_PLAIN14 = 25,        // 宋体 14 normal, no name
};

constexpr int PUBLIC_COLOR_MAX_ID = 140;
constexpr int PUBLIC_FONT_COUNT = 33;
constexpr int PUBLIC_CURSOR_COUNT = 12;
constexpr uint32_t DEFAULT_OPTION_WORD = 0x615710FA;
// The font zoom factor stays within these bounds.
constexpr float FONT_ZOOM_MIN = 0.7f;
constexpr float FONT_ZOOM_MAX = 1.3f;

// Where the font zoom factor is kept (HKEY_CURRENT_USER).
inline constexpr const char* FONT_SETTINGS_KEY = "Software\\Brightfen Corp\\Client Software\\vbq股票分析软件\\Font Settings";
inline constexpr const char* FONT_ZOOM_VALUE = "Font Zoom";

// Page-style file and its keys.
inline constexpr const char* WINDOW_STYLE_FILE = "windowstyle.ini";
inline constexpr const char* STYLE_SECTION = "页面风格";
inline constexpr const char* STYLE_KEY_CURRENT = "当前风格";
inline constexpr const char* STYLE_KEY_COLORS = "配色模板";
inline constexpr const char* STYLE_KEY_FONTS = "字体模板";
inline constexpr const char* STYLE_KEY_ID = "风格ID";
inline constexpr const char* STYLE_KEY_SHOW_TAB = "是否显示窗口tab";
inline constexpr const char* STYLE_KEY_HOTKEYS = "快键模板";

// Module name of the drawing library's run-log lines.
inline constexpr const char* MODULE_DRAW_BASE = "DrawBaseLib";

class CPublicData {
public:
    // Reads the font zoom factor from the registry; items stay default until
    // InitDefaults.
    CPublicData();
    virtual ~CPublicData();
    CPublicData(const CPublicData&) = delete;
    CPublicData& operator=(const CPublicData&) = delete;

    // The empty hook of the object.
    virtual void OnPublicDataHook(int) {}

    // --- items ------------------------------------------------------------

    // Builds every default colour, font and option item, loads the cursors,
    // sets the display option word and hands the tip look to the data tip.
    // Once per object; later calls return 1 and change nothing.
    BOOL InitDefaults();

    // Listed items only; NULL for unknown ids.
    CColorItem* GetColorItem(int id);
    CFontItem* GetFontItem(int id);
    COptionItem* GetOptionItem(int id);
    COptionItem* FindOptionItem(uint32_t key);
    // Item index of the indicator-line list (index 0 is colour id 97).
    CColorItem* GetIndicatorLineColor(int index);
    std::vector<CColorItem*>& GetColorList() { return m_colorList; }
    std::vector<CFontItem*>& GetFontList() { return m_fontList; }
    const std::vector<std::unique_ptr<COptionItem>>& GetOptionList() const { return m_options; }

    // The member of a colour id, listed or not (what drawing code reads);
    // NULL for ids that have no item.
    CColorItem* ColorMember(int id);
    // Its colour, black for ids without an item.
    COLORREF ColorOf(int id);
    // The first font member with the id, listed or not; NULL when none.
    CFontItem* FontMember(int id);
    // The font member at a build-order index (0-32), for items without an id.
    CFontItem& FontAt(int index) { return m_fonts[static_cast<size_t>(index)]; }
    // The font of a font member, NULL when none.
    CFont* FontOf(int id);

    // Fill an item and, with a list, append it and snapshot it.
    void AddColorItem(CColorItem& item, int id, COLORREF color, const char* name, std::vector<CColorItem*>* list,
                      int penStyle, int penWidth);
    void AddFontItem(CFontItem& item, int id, CFont* font, const char* name, std::vector<CFontItem*>* list);
    // Builds a heap option item, owned by the option list; with a map it is
    // registered under its key unless the key is taken. Always snapshot.
    COptionItem* AddOptionItem(int id, const char* name, uint32_t key, BOOL toList, uint8_t type, const char* value,
                               BOOL toMap);

    // Restores colours, fonts, options and the option word from the defaults.
    void RestoreDefaults();

    // --- display option word ---------------------------------------------

    void SetStyleFlags(uint32_t low, uint32_t high);
    void ClearStyleFlags(uint32_t low, uint32_t high);
    BOOL TestOption(uint32_t mask) const { return (m_dwOptionLow & mask) != 0; }
    uint32_t TestSystemFlag(uint32_t mask) const { return m_dwStyleId & mask; }

    // --- font zoom ---------------------------------------------------------

    BOOL IsFontZoomAtLimit(int direction) const;
    // Steps the factor by steps x 0.1 (0 resets to 1.0); nonzero when it
    // changed. A changed factor is saved at once.
    BOOL StepFontZoom(int steps);
    float GetFontZoom() const { return m_fFontZoom; }
    // Reads the factor from the registry: 1.0 when missing, zero or not a
    // number; a value outside the range is brought to its nearer bound.
    void LoadFontZoom();
    // Writes the factor, creating the key when it is missing.
    BOOL SaveFontZoom() const;

    CString GetFavoriteBlockName() const { return m_strFavoriteBlock; }
    CString GetSelfBlockName() const { return m_strFavoriteBlock; }
    COLORREF GetBackgroundColor() { return ColorOf(4); }
    CString GetProgramTitle() const { return GetFavoriteBlockName(); }

    // --- page style (settings files) ---------------------------------------

    CString GetCurrentStyleName() const { return m_strStyleName; }
    BOOL LoadWindowStyle();
    void SetShowWindowTab(int value);
    BOOL SaveStyleTemplates(const char* colors, const char* fonts, const char* hotKeys);
    BOOL LoadStyleTemplates(CString* colors, CString* fonts, CString* hotKeys);
    CStringArray& GetStyleNames();
    CString GetHelpId(const char* key);

    // --- settings-file operations ------------------------------------------

    static BOOL GetProfileInt(const char* section, const char* key, int* out, const char* file);
    static BOOL ReadIniKeys(const char* section, CStringArray& out, const char* file, const char* second = nullptr);
    static BOOL ReadSetting(const char* section, const char* key, CString* out, const char* file,
                            const char* second = nullptr);
    static BOOL WriteSetting(const char* section, const char* key, const char* value, const char* file,
                             const char* second = nullptr);
    static BOOL ReadIntList(const char* section, const char* key, std::vector<int>* out);
    static int GetFontAddSize(UINT) { return 0; }

    // --- block definitions and block files ---------------------------------

    // Block names by kind (mode & 0xF: 1 user, 2 system, 0 hot, other the
    // block files of the block folder) appended to names and inserted into
    // list (emptied first); the count. With findName the file listing
    // answers 1 as soon as that block file exists.
    int LoadBlockDefinitions(UINT mode, CStringArray* names, CListCtrl* list, const char* findName = nullptr);
    // The stocks of a block file (converted from the old form on first
    // read); in find mode 1 when the block holds find. The count.
    int LoadUserBlockFile(CPtrArray* stocks, const char* blockName, BOOL findMode, const StockCode* find,
                          CListCtrl* list, CStringArray* names);
    int GetBlockNameCount();
    CString GetBlockNameAt(int index);
    BOOL IsBlockName(const CString& name);
    // The stocks of every block of a category of "UsrDefblock.def"; without
    // a category, the block files holding the stock (names appended).
    int LoadCategoryStocks(const char* category, CPtrArray* stocks, const StockCode* find, CStringArray* names);
    // Writes a block file: 888 and the codes without duplicates.
    BOOL SaveBlockFile(const char* blockName, const std::vector<StockCode>& codes);
    // Mode 1 writes the stocks (CStockInfo pointers) as the block, mode 2
    // empties it.
    BOOL SaveBlockFile(const char* blockName, int mode, const CPtrArray* stocks);
    // Adds the codes the block does not hold yet (see AppendBlockCodes); the
    // number offered, 0 when nothing could be written.
    int AddBlockCodes(const char* blockName, const std::vector<StockCode>& codes, bool create);
    // Set when a block file changed (the page frames set it when told).
    BOOL m_bBlockChanged = FALSE;
    // Catalogue actions: BLOCK_ADD puts the block under the category,
    // BLOCK_DELETE takes its name out of every section of "UsrDefblock.def"
    // and deletes its file. FALSE for an unknown action or empty name.
    BOOL ModifyBlockEntry(int action, const char* blockName, const char* category);
    // Start-up: brings "block.def" and its shadow in step.
    void SyncBlockDef();
    BOOL InitBlockIndexMarket(BOOL flag);
    BOOL BuildBlockIndexStocks(CMarketData* market);

    // --- indicator registry and formula lookup ------------------------------

    // '+' registers a technical indicator (a value holder of a type-1
    // formula), '-' takes one out, '&' moves a formula to the end of the
    // bottom-indicator list of "AdvanceFile.cfg", '!' writes an empty entry
    // there, 'd' empties the registry. 1 (0 for '&' without a formula).
    BOOL UpdateIndicatorList(CObject* object, int, int, char command);
    BOOL LoadAdvanceFile(CObject* object, int a, int b, char command) { return UpdateIndicatorList(object, a, b, command); }
    CString GetRegisteredName(int index);
    // The registered indicator before (direction 0) or after a name.
    CString GetAdjacentRegisteredName(const char* name, int direction);
    CExpression* FindFormula(const char* name, uint8_t type);
    // The compiled lines (the locals table) of the formula, whose output lines
    // callers read; NULL when there is no such formula.
    CSymbolMap* FindFormulaByName(const char* name, uint8_t type);
    static int SplitTokens(const CString& text, const char* delimiters, CStringArray& out);
    static int LookupMarketType(uint16_t marketType, int subCode);
    static int LookupMarketOf(int value);

    // --- host links -------------------------------------------------------------

    // The shared formula tables (made by the host links, deleted with the
    // object) and the program's default formula data source.
    CSymbolMap* m_pFormulaTable = nullptr;
    CSymbolMap* m_pSecondTable = nullptr;
    CSymbolMap* m_pBuiltinTable = nullptr;
    CQKDataSource* GetDefaultSource() { return m_defaultSource.get(); }
    // The links the formula library receives with "Compile Data" code 0.
    CPtrArray& GetHostLinks() { return m_hostLinks; }

    // --- drawing and number helpers ----------------------------------------

    static CFont* MakeFont(const char* face, int size, int style);
    CBrush* GetSolidBrush(COLORREF color);
    CFont* GetUnderlineFont(HFONT font);
    static void GetTextExtent(SIZE* out, CDC* dc, const char* text, int count);
    static void DrawGradientRect(CDC* dc, const RECT* rect, int direction, double farColor, COLORREF nearColor);
    static void DrawShadedBar(CDC* dc, const RECT* rect, COLORREF first, COLORREF last, BOOL columns);
    static void DrawShadedFrame(CDC* dc, int left, int top, int right, int bottom, int style, double color,
                                COLORREF second);
    static void DrawSymbol(CDC* dc, int x, int y, COLORREF color, DWORD kind);
    int DrawTextInRect(CDC* dc, const char* text, int x, int y, COLORREF color, BOOL marker, BOOL draw,
                       BOOL keepSign, BOOL rightAlign, int rightLimit, int bottom, UINT format, COLORREF background);
    static int DrawTextInBox(CDC* dc, const char* text, int length, const RECT* rect, UINT format, CFont* decimals,
                             BOOL textOut);

    // --- members read directly by drawing code ------------------------------

    uint32_t m_dwOptionLow = DEFAULT_OPTION_WORD;
    uint32_t m_dwOptionHigh = 0;
    // The defaults of the option word; InitDefaults ORs the default in.
    static uint32_t s_defaultOptionLow;
    static uint32_t s_defaultOptionHigh;

    // The public cursors (0 the arrow); loaded at the first ask, since no
    // window shows one of its own before the user points at a chart.
    HCURSOR GetCursor(int index);
    // The look of the report grids' dynamic tips (colour 139, 140, font 2018).
    CColorItem* m_pTipBackground = nullptr;
    CColorItem* m_pTipText = nullptr;
    CFontItem* m_pTipFont = nullptr;
    uint8_t m_byByteSetting = 0;        // 20 after InitDefaults
    uint8_t m_byMaxPriceDecimals = 0;   // 3 after InitDefaults; caps a count in the chart panes

    // Current page style.
    uint32_t m_dwStyleId = 0;
    CString m_strStyleName;
    uint8_t m_byShowWindowTab = 1;

    // Host links, chart image list and formula tables (set by the host-link code).
    CImageList* m_pImageList = nullptr;

private:
    void BuildColorItems();
    void BuildFontItems();
    void BuildOptionItems();
    void LoadCursors();
    std::array<HCURSOR, PUBLIC_CURSOR_COUNT> m_cursors{};
    bool m_cursorsLoaded = false;
    // Tells the current page frame a block is about to change, so pages
    // watching a block ask for their data again.
    static void AnnounceBlockChange();

    std::array<CColorItem, PUBLIC_COLOR_MAX_ID + 1> m_colors;  // by id; 97-119 live in the indicator list
    std::array<CFontItem, PUBLIC_FONT_COUNT> m_fonts;
    std::vector<std::unique_ptr<CColorItem>> m_indicatorLines;  // ids 97-119
    std::vector<CColorItem*> m_colorList;
    std::vector<CFontItem*> m_fontList;
    std::vector<std::unique_ptr<COptionItem>> m_options;
    std::vector<std::unique_ptr<COptionItem>> m_unlistedOptions;
    std::map<uint32_t, COptionItem*> m_optionMap;
    std::vector<CColorItem> m_colorCopies;
    std::vector<FontItemCopy> m_fontCopies;
    std::vector<COptionItem> m_optionCopies;
    CString m_strFavoriteBlock;
    float m_fFontZoom = 1.0f;
    BOOL m_bDefaultsBuilt = FALSE;
    CStringArray m_styleNames;
    CStringArray m_blockNames;  // system blocks, filled on first use
    std::unique_ptr<CBrush> m_solidBrush;
    std::unique_ptr<CFont> m_underlineFont;
    std::unique_ptr<CQKDataSource> m_defaultSource;
    int m_nSecondValue = 0;  // the object after the source in the host links
    CPtrArray m_hostLinks;
    std::unique_ptr<CImageList> m_imageList;

    friend int LoadChartImages(CPublicData*, void*, void*, void*, void*, void*);
};

// The program's public data; never NULL.
CPublicData* GetPublicData();

// Start-up: the defaults of every item, then the page style named in
// "windowstyle.ini". The program's start-up calls it once.
void LoadPublicDataAtStartUp();
// The value text of the option registered under a key (the control id of
// the system-parameter page, e.g. 26211); FALSE when there is none.
BOOL ReadPublicOptionValue(int key, CString* value);

// The program profile: the full path of "LumoStar.ini", which start-up sets;
// every settings operation given no file uses it. The application shell
// defines the getter when it is linked in; the drawing base's own answers
// SetProgramProfilePath's path, else "LumoStar.ini" in the program folder.
const char* GetProgramProfilePath();
void SetProgramProfilePath(const char* path);
// Full path of "windowstyle.ini" in the settings folder.
CString GetWindowStylePath();
// The six code characters of a code record; empty for NULL.
CString GetCodeText(const StockCode* code);
// Appends "***DDhhmmss***" + text + CR LF to "error.dat" in the program
// folder; nothing for a length below 1.
void WriteErrorLog(const char* text, int length);

// Program profile values under the texts of string resources.
int GetProfileIntByIds(UINT sectionId, UINT keyId, int defaultValue);
BOOL WriteProfileIntByIds(UINT sectionId, UINT keyId, int value);
inline int GetProfileIntByResIds(UINT sectionId, UINT keyId, int defaultValue)
{
    return GetProfileIntByIds(sectionId, keyId, defaultValue);
}
CString GetProfileStringByIds(UINT sectionId, UINT keyId, const char* defaultValue);
CString GetProfileStringById(UINT sectionId, const char* key, const char* defaultValue);
inline CString LoadResourceString(UINT sectionId, const char* key, const char* defaultValue)
{
    return GetProfileStringById(sectionId, key, defaultValue);
}
BOOL WriteProfileStringByIds(UINT sectionId, const char* key, const char* value);

// Block catalogue actions of ModifyBlockEntry.
constexpr int BLOCK_ADD = 1;
constexpr int BLOCK_DELETE = 2;
inline constexpr const char* FAVORITE_BLOCK = "自选板块";
inline constexpr const char* USER_BLOCK_SECTION = "自定义板块";

// The name of a sub-market: the first of the market's entries in use whose
// sub-market number is subMarket, trimmed; empty when none.
CString GetMarketItemName(WORD marketKey, int subMarket);
// The category text of a market type ("所有A股" for 0x1141 ...).
CString GetMarketCategoryName(uint16_t marketType);
