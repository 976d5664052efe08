#pragma once
// The flag word of the main quote server's last login answer: the page
// frame stores it, the report tables read it (bit 0x4000: a quote item's
// reference price stands for the stock's own).

#include <cstdint>

constexpr uint16_t QUOTE_SERVER_ITEM_REFERENCE = 0x4000;

uint16_t GetQuoteServerFlags();
void SetQuoteServerFlags(uint16_t flags);
