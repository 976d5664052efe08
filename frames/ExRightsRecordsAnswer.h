#pragma once
// The ex-rights records a server sends (answer 0x0803): the events join the
// stocks' lists in the ex-rights table, which is saved to its file.

#include <cstdint>

// Answer layout from offset 20, as the body of an ex-rights file: per stock
// a 16-byte block (code at 2), its 20-byte events, and the end mark -1.
constexpr int EXRIGHTS_ANSWER_BODY = 20;

// The number of events taken; -1 (with a run-log line, nothing changed)
// when a list runs past the bytes received without its end mark. An event
// whose date the stock already has replaces that one, so an answer sent
// again does not count its events twice.
int ApplyExRightsRecordsAnswer(const uint8_t* answer, int length);
