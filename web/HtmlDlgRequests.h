#pragma once
// What the web dialog's pages send to the server and what it keeps of the
// files the server sends back: the add-user request (0x0B30) of the account
// form, the express batch (type 9), the download-index request (type 8),
// and the stored items of a file packet.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/CString.h"

inline constexpr size_t kAddUserRequestSize = 190;
inline constexpr size_t kDownIndexRequestSize = 276;
inline constexpr size_t kExpressSlotSize = 260;
inline constexpr uint16_t kAddUserRequestType = 0x0B30;

// The rolling serial all of the dialog's requests share: incremented first,
// wrapping after 255.
uint8_t NextHtmlDlgSerial();

// The form's keys ("PymAddUsrCommand=2&user=u&..."). Empty, with the reason,
// when a number does not fit its byte.
std::vector<uint8_t> BuildAddUserRequest(const CString& keys, uint8_t serial, CString* error = nullptr);
// The pieces of an express link, each decoded from letter pairs into its slot.
std::vector<uint8_t> BuildExpressRequest(const CString& text, uint8_t serial);
std::vector<uint8_t> BuildDownIndexRequest(const CString& page, uint8_t serial);

// Files of a server packet (type 8 or 9 in its low four bits; items of a
// 260-byte name and a 32-bit length, then the data). Each item is written
// into `folder` under a safe, unique name; the paths written, in order. A
// packet whose items run past its end keeps the items before that.
std::vector<CString> StoreServerFiles(const uint8_t* packet, size_t length, const CString& folder);
// The same for the record of "PYM_DOWNLOADDATA_Other_MSG" (a CommEvent of
// the server-files event that carries the packet); nothing for any other
// record. `type` gets the packet's low four type bits when it was read.
struct CommEvent;
std::vector<CString> StoreServerFilesOf(const CommEvent* event, const CString& folder, unsigned* type = nullptr);
