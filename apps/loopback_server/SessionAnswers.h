#pragma once
// What the loopback server answers to a client's initial transfer and to its
// status-bar ticker when it serves a data root, as a quote server does:
// - finance records (0x0801) and ex-rights records (0x0803) from the root's
//   finance and ex-rights files, only when the client's stamp is not the
//   trading date of the Shanghai market (a client that is up to date gets
//   nothing);
// - the ticker's index quotes (0x0A02: a 32-byte item per code), at once for
//   the registration and again with every replayed minute;
// - no answer at all for the files a quote server keeps for its clients
//   (0x0505 configuration files, 0x0806 system blocks unless the server
//   is given a folder of them (SystemBlocks.h), 0x0808 the user's
//   archives, 0x0708 express files): the root holds none of them, and a
//   server that has nothing to send sends nothing rather than the request's
//   bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/StockCode.h"

namespace loopback {

constexpr uint16_t PKT_TICKER = 0x0A02;
// The quote alarm's registration of its watched stocks, and its pushes.
constexpr uint16_t PKT_PUSH_WATCHED = 0x0A03;
constexpr int TICKER_ITEM_SIZE = 32;

// Requests of the initial transfer and the ticker that this unit answers
// (its answer may be none).
bool IsSessionRequest(uint16_t type);

// The answers to one such request (none for a file the root does not hold or
// a client that is up to date).
std::vector<std::vector<uint8_t>> AnswerSessionRequest(const uint8_t* request, int length);

// The settings text of the login answer for the root: a section
// "资讯路径-<provider>" per provider of the root's "infopath.ini" with its
// entries (the client rebuilds its information paths from the login
// answer); empty when the root has none.
std::string InfoPathSettingsText();

// The login answer's section "资讯用户": the demo broker's information-service
// user, who may apply for a grade by assets or by membership and whose
// opened items are reported as read; with a research server (UTF-8) its
// base address.
std::string InfoUserSettingsText(const std::string& researchServer = {});

// The ticker answer for codes: type 0x0A02, count at 16, from 20 one 32-byte
// item per code with a quote in the root's intraday files (the code, then
// price, volume and amount, the breadth words of the market block).
std::vector<uint8_t> BuildTickerAnswer(const std::vector<StockCode>& codes);

}  // namespace loopback
