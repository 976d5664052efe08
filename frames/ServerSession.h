#pragma once
// What a login answer leaves behind for the whole program, the settings
// file a server sends, and the small channel services of the login and the
// initial transfer.

#include <cstdint>
#include <functional>

#include "draw/base/QuoteServerFlags.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

// Login answer: type 0, server id 4, kind 8, flag word 10, result 16 (s16),
// text length 20, text 24.
constexpr int LOGIN_SERVER_ID = 4;
constexpr int LOGIN_SERVER_KIND = 8;
constexpr int LOGIN_FLAGS = 10;
constexpr int LOGIN_RESULT = 16;
constexpr int LOGIN_TEXT_LENGTH = 20;
constexpr int LOGIN_TEXT = 24;
constexpr uint16_t SERVER_KIND_MAIN_QUOTES = 0x0102;
// Flag word: the market classes whose initial transfer starts, the answer
// to ignore, the delayed Hong Kong quotes.
constexpr uint16_t LOGIN_FLAG_QUOTES = 0x0001;
constexpr uint16_t LOGIN_FLAG_HONGKONG = 0x0002;
constexpr uint16_t LOGIN_FLAG_FOREIGN = 0x0004;
constexpr uint16_t LOGIN_FLAG_FUTURES = 0x0008;
constexpr uint16_t LOGIN_FLAG_FOREX = 0x0010;
constexpr uint16_t LOGIN_FLAG_IGNORE = 0x0020;
constexpr uint16_t LOGIN_FLAG_HK_DELAY = 0x0080;

// Settings file answer 0x0405: file name at 20, data length at 276, data at 280.
constexpr int SETTINGS_FILE_NAME = 20;
constexpr int SETTINGS_FILE_LENGTH = 276;
constexpr int SETTINGS_FILE_DATA = 280;

// The program-wide values of the login answers (the quote server's flag
// word: draw/base/QuoteServerFlags.h).
int GetHkQuoteDelay();
void SetHkQuoteDelay(int delay);

// The express names the server offers (file names, each optionally followed
// by ":" and a comment).
CStringArray& GetExpressNames();

// Merges (or, when the data says so, replaces) the settings file the answer
// names. The name must be a plain name or a relative path inside the
// settings folder; anything else is refused with a run-log line and -1. 1
// when replaced, 0 when merged. A replacement never leaves the file
// missing: the new text is written beside it and moved over it in one step,
// the old file kept as name + "Bak".
int ApplyServerSettingsFile(const uint8_t* answer, int length);

// Whether the channel is the last of the switched-on ones ("站点公共信息"
// of "Communication.ini"): by its number when one is given, else by kind.
// True when the site record cannot be read.
bool IsLastEnabledChannel(int kind, int channelNumber);
// The number of the last switched-on channel (the information channel left
// out when asked); -1 when the site record cannot be read, 0 when none is on.
int LastEnabledChannelNumber(bool skipInformation);
// The site name of the channel of a kind, as the program's text (the site
// record holds it in GBK); "未知" when there is none.
CString GetChannelSiteName(int kind);

// Where prompt texts go (the shell's please-wait prompt); without a handler
// they go to the run log. The handler takes an empty text as the end of the
// wait: the prompt goes.
void SetFramePromptHandler(std::function<void(const CString&)> handler);
void ShowFramePrompt(const CString& text);
void HideFramePrompt();
