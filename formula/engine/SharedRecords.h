#pragma once
// Plain records the formula library and the main program exchange: message
// payloads, the arguments of PymOpenExpress, and the output line of a formula.
// Both deliverables compile the same definitions. Text in fixed-size byte
// fields is GBK; the accessors take and give UTF-8.

#include <cstddef>
#include <cstdint>

#include "core/DragDataRecord.h"
#include "core/StockCode.h"
#include "formula/engine/CalcValue.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/Object.h"
#include "platform/base/WinTypes.h"

class CExpression;
class CQKDataSource;
class CWnd;

#pragma pack(push, 1)

// Placement of the keyboard wizard. The owner window is a real handle here,
// so the record is 48 bytes in this build (it never leaves the process).
struct KeyboardPlacement {
    RECT anchor;
    HWND owner;
    uint32_t anchorFlags;  // 1, 2, 4, 8: edges that follow the wizard's size
    int32_t words[4];
    int16_t first;
    int16_t second;

    void Clear();
    uint32_t TestAnchor(uint32_t mask) const { return anchorFlags & mask; }
};

// What a request's text field points at. Most services read a caption (a
// CString); the keyboard wizard's one-item request reads a register (0) or
// withdraw (1) word. The pointer keeps its kind, so a reader that asks for a
// caption never gets the bytes of a plain char string or of the word, and a
// plain char* does not compile.
class ExpressText {
public:
    ExpressText() = default;
    ExpressText(std::nullptr_t) {}
    ExpressText(const CString* caption) : m_caption(caption) {}
    ExpressText(const int32_t* withdraw) : m_withdraw(withdraw) {}
    ExpressText(const char*) = delete;
    ExpressText(char*) = delete;
    ExpressText(const void*) = delete;

    const CString* Caption() const { return m_caption; }
    // The caption's text, empty without one.
    CString CaptionText() const { return m_caption ? *m_caption : CString(); }
    const int32_t* WithdrawFlag() const { return m_withdraw; }
    explicit operator bool() const { return m_caption || m_withdraw; }

private:
    const CString* m_caption = nullptr;
    const int32_t* m_withdraw = nullptr;
};

// The records a request's data field points at, besides formulas and
// windows. The keyboard wizard's market list from a page frame (0x500 with
// the frame): the host's list of KeyboardItem* is the third word.
struct KeyboardItemsRecord {
    const void* unused[2] = {nullptr, nullptr};
    const CPtrArray* items = nullptr;
};

// One item of the keyboard wizard from the host (0x5xx without a frame): a
// page's hot key and its name.
struct KeyboardHotKeyItem {
    CString code;
    CString name;
    int32_t value = 0;
    void* owned = nullptr;
};

// A formula file for the library to import (0x910).
struct ImportFileRecord {
    const char* file = nullptr;
    int16_t options = 0;
};

// What a request's data field points at: the type code decides which the
// service reads, and the pointer keeps its kind, so a service asking for one
// record gets null for a request that carries another (the program sends the
// screening window's slot with codes whose service reads an import record).
// A formula written back by a picker stays a formula.
class ExpressData {
public:
    enum class Kind : uint8_t { None, Formula, Window, WindowSlot, KeyboardItems, HotKey, Placement, ImportFile, StockRange };

    ExpressData() = default;
    ExpressData(std::nullptr_t) {}
    ExpressData(const CExpression* formula) : ExpressData(Kind::Formula, formula) {}
    ExpressData(CWnd* window) : ExpressData(Kind::Window, window) {}
    ExpressData(CWnd** slot) : ExpressData(Kind::WindowSlot, slot) {}
    ExpressData(const KeyboardItemsRecord* items) : ExpressData(Kind::KeyboardItems, items) {}
    ExpressData(const KeyboardHotKeyItem* item) : ExpressData(Kind::HotKey, item) {}
    ExpressData(const KeyboardPlacement* placement) : ExpressData(Kind::Placement, placement) {}
    ExpressData(const ImportFileRecord* file) : ExpressData(Kind::ImportFile, file) {}
    ExpressData(const CPtrArray* stocks) : ExpressData(Kind::StockRange, stocks) {}
    ExpressData(const void*) = delete;
    ExpressData(const char*) = delete;

    Kind GetKind() const { return m_kind; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // The formula given or chosen; null when the request carries something else.
    CExpression* Formula() const { return As<CExpression>(Kind::Formula); }
    CWnd* Window() const { return As<CWnd>(Kind::Window); }
    CWnd** WindowSlot() const { return As<CWnd*>(Kind::WindowSlot); }
    const KeyboardItemsRecord* KeyboardItems() const { return As<const KeyboardItemsRecord>(Kind::KeyboardItems); }
    const KeyboardHotKeyItem* HotKey() const { return As<const KeyboardHotKeyItem>(Kind::HotKey); }
    const KeyboardPlacement* Placement() const { return As<const KeyboardPlacement>(Kind::Placement); }
    const ImportFileRecord* ImportFile() const { return As<const ImportFileRecord>(Kind::ImportFile); }
    const CPtrArray* StockRange() const { return As<const CPtrArray>(Kind::StockRange); }

private:
    ExpressData(Kind kind, const void* pointer) : m_kind(pointer ? kind : Kind::None), m_pointer(pointer) {}
    template <class T>
    T* As(Kind kind) const
    {
        return m_kind == kind ? static_cast<T*>(const_cast<void*>(m_pointer)) : nullptr;
    }

    Kind m_kind = Kind::None;
    const void* m_pointer = nullptr;
};

// The request of PymOpenExpress.
struct ExpressRequest {
    ExpressText text;
    ExpressData data;
    int32_t type = 0;      // a 16-bit code
    int32_t argument = 0;
    int32_t owner = 0;

    ExpressRequest() = default;
    explicit ExpressRequest(int32_t requestType) : type(static_cast<uint16_t>(requestType)) {}
};

// The 32-byte screening request the screening dialogs keep.
struct HostRecord32 {
    uint8_t bytes[32];
    void Clear();
};
static_assert(sizeof(HostRecord32) == 32);

// The stock a result record may carry, and the page record of the views.
struct StockRecord {
    int32_t first;
    int32_t second;
    StockCode stock;
    char text[32];       // GBK

    CString GetName() const;
};
static_assert(sizeof(StockRecord) == 48);

#pragma pack(pop)

// Service codes of ExpressRequest::type.
enum : int32_t {
    EXPRESS_OPEN_FORMULA = 0x100,
    EXPRESS_FORMULA_USAGE = 0x200,
    EXPRESS_PARAM_EDIT = 0x300,
    EXPRESS_EMBED_TREE = 0x400,
    EXPRESS_KEYBOARD_ITEMS = 0x500,
    EXPRESS_KEYBOARD_SHOW = 0x600,
    EXPRESS_SELECT_CONDITION = 0x700,
    EXPRESS_CONDITION_SCREEN = 0x900,
    EXPRESS_IMPORT_FILE = 0x910,
    EXPRESS_INDICATOR_SCREEN = 0x920,
    EXPRESS_INTELLIGENT_SCREEN = 0x930,
    EXPRESS_TRADE_TEST = 0x950,
    EXPRESS_TRADE_OPTIMIZE = 0x960,
    EXPRESS_BLOCK_ANALYSIS = 0xB00,
    EXPRESS_UNITE_ANALYSIS = 0xC00,
    EXPRESS_FIND_FORMULA = 0xD00,
    EXPRESS_ALARM_MANAGER = 0xE00,
    EXPRESS_NEW_FORMULA = 0xF00,
    EXPRESS_REFRESH_TREES = 0x2000,
    EXPRESS_ADD_TO_ALARM = 0x1000,
};

// One range of stocks the keyboard wizard searches; the stock array belongs
// to the host's stock tables and is shared by every copy of the item.
struct KeyboardItem {
    int32_t first = 0;
    int32_t count = 0;
    CString text;
    uint16_t marketType = 0;
    const CPtrArray* stocks = nullptr;

    // Copies everything but the text.
    void CopyFrom(const KeyboardItem& other);
};

struct StockRangeItem {
    CString name;
    int32_t code = 0;
};

struct NamedObject {
    NamedObject() = default;
    ~NamedObject();
    NamedObject(const NamedObject&) = delete;
    NamedObject& operator=(const NamedObject&) = delete;

    int16_t id = -1;
    CObject* object = nullptr;  // owned
    CString name;
};

struct NamedCodeList {
    CString name;
    CDWordArray entries;
};

// One output line of a formula: created by the engine, drawn by the charts.
struct IndicatorLine {
    IndicatorLine() = default;
    ~IndicatorLine();
    IndicatorLine(const IndicatorLine&) = delete;
    IndicatorLine& operator=(const IndicatorLine&) = delete;

    // n <= 0 releases the series; a different n (or no series) takes a new
    // array through the host; then every value becomes invalid (the
    // attachments of a kept array stay).
    void ResizeSeries(int32_t n, int32_t currentCount);

    StockRecord* stock = nullptr;
    CString name;
    CalcValue* series = nullptr;  // host kind 4
    int32_t count = 0;
    uint32_t notInitialised = 0;
    uint16_t word = 0;
    uint32_t flags = 0;           // kResultDrawing: the line holds drawing records
    int16_t shortValue = -1;
    uint32_t colour = 0xFFFFFF;
    int32_t words[2] = {0, 0};
    CString text;
    CalcValue firstValue;
    CalcValue secondValue;
    void* pointer = nullptr;
    CQKDataSource* source = nullptr;  // not owned
    int32_t lastWord = -1;
    CString* textRecord = nullptr;    // host kind 5
};
