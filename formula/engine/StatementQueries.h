#pragma once
// The finance-statement queries of a data source: the reader of a stock's
// statement file ("FinancialData\<code>.dat", 486-byte records), the mean
// of one item over the members of a user block, and the two queries behind
// the statement functions - one item of one stock or of a block, for a
// range of report dates or aligned to the dates a date series carries.
//
// Item ids: 50000 + n for statement item n (0 .. 117); 50118 the report
// date itself; anything else has no value (kNoValue).

#include <cstdint>

#include "formula/engine/CalcValue.h"
#include "platform/base/CString.h"

class CQKDataSource;
class ExprResult;
class StatementBuffer;

inline constexpr int32_t kStatementItemBase = 50000;
inline constexpr int32_t kStatementDateItem = 50118;

// The value of an item in a record, without attachment; kNoValue for a null
// record or an id that names no item.
CalcValue GetStatementItem(const uint8_t* record, int32_t id);

// The id of an item text (blanks trimmed): its decimal number + 50000 when
// the text starts with a digit and the id lies in 50000 .. 50999; else -1.
int32_t FinanceItemId(const CString& item);

// Path of a stock's statement file: the finance folder + code + ".dat".
CString StatementFilePath(const CString& code);

// Reads the file of the code into the buffer, sorted by report date; a code
// "003xyz" reads "600xyz.dat". 1 when records were read; 0 for no code or
// buffer, a missing file, or one whose length is not a positive multiple of
// 486 (the buffer is then empty). File and memory errors are logged.
int ReadStatementFile(const CString& code, StatementBuffer* buffer);

// ReadStatementFile for the source: an empty code is the source's own
// stock, a null buffer the source's own buffer.
int LoadStatements(CQKDataSource& source, const CString& code, StatementBuffer* buffer);

// Fills the buffer with the per-date mean of every item over the members of
// the user block that have a record of that date, for the dates from .. to
// (as StatementBuffer::FindRange takes them). A buffer already filled for
// the same block and dates is kept. The number of records; option unused.
int32_t LoadBlockStatements(const CString& block, int32_t from, int32_t to, StatementBuffer* buffer,
                            int32_t option);

// One item of a stock (empty code: the source's own) into result's series:
// aligned to the dates that the elements of `dates` carry in their
// attachments (shifted by `years`) when dates holds a series, else one
// element per record of the date range. Elements found carry their report
// date in an attachment. Always answers the series marker.
double QueryStatementItem(CQKDataSource& source, const CString& item, const CString& code, int32_t from,
                          int32_t to, const ExprResult* dates, int32_t years, ExprResult* result);

// The same for the mean of a user block.
double QueryBlockStatementItem(CQKDataSource& source, const CString& item, const CString& block, int32_t from,
                               int32_t to, const ExprResult* dates, int32_t years, ExprResult* result,
                               int32_t option);
