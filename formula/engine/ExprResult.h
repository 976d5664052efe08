#pragma once
// The result and operand record of one evaluation, and the argument list of a
// built-in call.

#include <cstdint>
#include <memory>
#include <vector>

#include "formula/engine/CalcValue.h"

class CQKDataSource;
struct ExprNode;
struct StockRecord;

// Flags of ExprResult.
enum : uint32_t {
    kResultReport = 0x1,           // run-time errors are posted
    kResultCompiling = 0x2,        // set by the compiler's statement pass
    kResultSingleBar = 0x4,        // answer the value at barIndex
    kResultDrawing = 0x100,        // elements carry drawing attachments
    kResultBorrowed = 0x10000,     // series belongs to someone else
    kResultVertLine = 0x40000000,  // passed into the output line with the drawing flag
};

class ExprResult {
public:
    explicit ExprResult(uint32_t flags = 0);
    // An operand record: source and stock of the parent, nothing else.
    explicit ExprResult(const ExprResult* parent);
    ~ExprResult();
    ExprResult(const ExprResult&) = delete;
    ExprResult& operator=(const ExprResult&) = delete;

    uint32_t TestFlags(uint32_t mask) const { return flags & mask; }
    void SetFlags(uint32_t mask) { flags |= mask; }

    // Sizes the series to n elements (keeping an array of the same size) and
    // sets every value to fill.value; releases fill's own attachment.
    void SetSize(int32_t n, CalcValue fill);
    // Sizes the series to n elements whose values the caller then writes,
    // every one of them, with WriteValue or WriteValues (an array of the
    // same size is kept); false when there is no series.
    bool SetSizeToWrite(int32_t n);
    void FreeSeries();
    // Takes someone else's series without owning it.
    void Borrow(CalcValue* data, int32_t n);
    bool HasSeries() const { return series != nullptr; }

    int32_t barIndex = 0;
    CalcValue scalar{0.0};
    uint32_t flags = 0;
    CalcValue* series = nullptr;
    int32_t count = 0;
    int32_t reserved[2] = {0, 0};
    CQKDataSource* source = nullptr;
    StockRecord* stock = nullptr;
};

// Argument nodes of a built-in call; the list owns its array, the parse tree
// owns the nodes.
class CalcArgList {
public:
    CalcArgList() = default;
    ~CalcArgList() = default;
    CalcArgList(const CalcArgList&) = delete;
    CalcArgList& operator=(const CalcArgList&) = delete;

    ExprNode* GetAt(int32_t i) const;
    int32_t GetSize() const;
    std::vector<ExprNode*>* EnsureArray();
    void Add(ExprNode* node);
    void InsertAt(int32_t index, ExprNode* node);
    void Release() { m_nodes.reset(); }

private:
    std::unique_ptr<std::vector<ExprNode*>> m_nodes;
};
