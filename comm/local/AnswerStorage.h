#pragma once
// The answer storage: answers received from a quote server are also written
// to the local files (the intraday data file, the day databases, the
// mass-data files, the history files), so that the local data server can
// answer the same requests later without a connection; file answers are
// installed. Also the after-close save of a run of bars into a stock's
// history file, which the charts and the data installation call directly.
//
// Every read of an answer is bounded by its length: a count that claims
// more than the answer holds stores nothing of that answer and writes one
// run-log line.

#include <cstdint>

#include "comm/local/KLineRequest.h"
#include "comm/local/LocalSendDescriptor.h"
#include "core/KLineRecord.h"

// Stores the answer of a LOCAL_SAVE_ANSWER descriptor whose data is set and
// whose length is positive and equal to its extra field; anything else, and
// any failure while storing, is dropped. The local data server's storage
// function (SetAnswerStorage); the result is always 0.
int SaveAnswer(const LocalSendDescriptor& descriptor);
// The dispatcher by packet type; the owner value is not used.
void WriteAnswer(const uint8_t* answer, int length, uint32_t owner);
// The minute-record merge of the types 0x0301 to 0x0303, 0x0603, 0x060B and
// 0x0702 to 0x0706.
void WriteMinuteAnswer(const uint8_t* answer, int length);
// Writes count bars as the history file of the period's stock (period:
// multiplier, base period and code of a K-line request body); the old file
// is replaced only once the new one is complete. 1 when written.
int SaveAfterClose(const KLineRequestBody* period, const KLineRecord* records, int count);

// Source name of the storage's run-log lines.
inline constexpr const char* kAnswerStorageSource = ".\\QKDiskWriteData";
