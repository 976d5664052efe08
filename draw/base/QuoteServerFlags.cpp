/*
 * Keeps one flag word for the whole process, 0 until first set.
 */
#include "draw/base/QuoteServerFlags.h"

namespace {

uint16_t g_quoteServerFlags = 0;

}  // namespace

uint16_t GetQuoteServerFlags() { return g_quoteServerFlags; }
void SetQuoteServerFlags(uint16_t flags) { g_quoteServerFlags = flags; }
