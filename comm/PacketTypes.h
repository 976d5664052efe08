#pragma once
// Packet type numbers of the request and answer packets, by family (high
// byte), and the connection kinds of the six channels.

#include <cstdint>

// 0x01 connection and market set-up
constexpr uint16_t PKT_MARKET_INIT = 0x0101;
constexpr uint16_t PKT_CHANNEL_LOGIN = 0x0102;  // also the quote channel's connection kind
constexpr uint16_t PKT_INIT_DONE = 0x0103;
constexpr uint16_t PKT_SERVER_NOTICE = 0x0104;
constexpr uint16_t PKT_0105 = 0x0105;
constexpr uint16_t PKT_LOGIN_HONGKONG = 0x0107;
constexpr uint16_t PKT_LOGIN_FUTURES = 0x0108;
constexpr uint16_t PKT_LOGIN_FOREX = 0x0109;
constexpr uint16_t PKT_LOGIN_FOREIGN = 0x010A;
constexpr uint16_t PKT_LOGIN_INFO = 0x010B;
constexpr uint16_t PKT_010C = 0x010C;
constexpr uint16_t PKT_SERVER_MESSAGE = 0x010E;
constexpr uint16_t PKT_010F = 0x010F;
constexpr uint16_t PKT_0110 = 0x0110;
constexpr uint16_t PKT_011C = 0x011C;
// 0x02 quote reports
constexpr uint16_t PKT_0201 = 0x0201;
constexpr uint16_t PKT_BLOCK_QUOTES = 0x0202;
constexpr uint16_t PKT_SORTED_PAGE = 0x0203;
constexpr uint16_t PKT_0205 = 0x0205;
constexpr uint16_t PKT_KEEPALIVE_KIND = 0x0206;
constexpr uint16_t PKT_0207 = 0x0207;
constexpr uint16_t PKT_0209 = 0x0209;
constexpr uint16_t PKT_020A = 0x020A;
// 0x03 intraday
constexpr uint16_t PKT_0301 = 0x0301;
constexpr uint16_t PKT_0302 = 0x0302;
constexpr uint16_t PKT_0303 = 0x0303;
constexpr uint16_t PKT_TREND = 0x0304;
constexpr uint16_t PKT_TICKS = 0x0305;
constexpr uint16_t PKT_0309 = 0x0309;
// 0x04 files
constexpr uint16_t PKT_UPDATE_FILE = 0x0401;
constexpr uint16_t PKT_HISTORY_KLINE = 0x0402;
constexpr uint16_t PKT_DOWNLOAD_LIST = 0x0403;
constexpr uint16_t PKT_0405 = 0x0405;
constexpr uint16_t PKT_0406 = 0x0406;
constexpr uint16_t PKT_0408 = 0x0408;
// 0x05 information files
constexpr uint16_t PKT_0501 = 0x0501;
constexpr uint16_t PKT_0505 = 0x0505;
constexpr uint16_t PKT_0509 = 0x0509;
// 0x08 finance
constexpr uint16_t PKT_FINANCE = 0x0802;
// 0x09 news
constexpr uint16_t PKT_0901 = 0x0901;
constexpr uint16_t PKT_0902 = 0x0902;
constexpr uint16_t PKT_BATCH_TIMING = 0x0904;  // kind word of the timing prefix, never a packet
constexpr uint16_t PKT_INFO_PROMPT = 0x0906;
// 0x0A charts
constexpr uint16_t PKT_KLINE = 0x0A01;
constexpr uint16_t PKT_0A08 = 0x0A08;
constexpr uint16_t PKT_0AAA = 0x0AAA;
// 0x0B lists
constexpr uint16_t PACKET_ADD_USER = 0x0B30;
// 0x0C services
constexpr uint16_t PKT_UPLOAD_BARS = 0x0C01;
constexpr uint16_t PKT_TEXT_TABLE = 0x0C0A;
constexpr uint16_t LOCAL_SAVE_ANSWER = 0x0C11;  // kinds of the local server's descriptor,
constexpr uint16_t LOCAL_ASK = 0x0C12;          // never sent to a server
constexpr uint16_t LOCAL_IGNORE = 0x0C13;
constexpr uint16_t PKT_FEEDBACK = 0x0C14;
// 0x0D
constexpr uint16_t PKT_TEXT_TABLE_ROWS = 0x0D04;
constexpr uint16_t PKT_0D06 = 0x0D06;
// 0x80 envelope
constexpr uint16_t PKT_L2_BATCH = 0x8000;
constexpr uint16_t PKT_COMPRESSED = 0x8001;
constexpr uint16_t PKT_BATCH = 0x8FFE;

// Connection kinds (= login packet types) of channels 1 to 6.
constexpr int CONNECT_KIND_QUOTES = 258;    // channel 1
constexpr int CONNECT_KIND_FUTURES = 264;   // channel 2
constexpr int CONNECT_KIND_INFO = 267;      // channel 3
constexpr int CONNECT_KIND_FOREX = 265;     // channel 4
constexpr int CONNECT_KIND_HONGKONG = 263;  // channel 5
constexpr int CONNECT_KIND_FOREIGN = 266;   // channel 6

constexpr int MAX_CHANNEL = 6;

// Channel number of a connection kind, 0 for any other kind.
constexpr int ChannelOfConnectKind(int kind) noexcept
{
    switch (kind) {
    case CONNECT_KIND_QUOTES: return 1;
    case CONNECT_KIND_FUTURES: return 2;
    case CONNECT_KIND_INFO: return 3;
    case CONNECT_KIND_FOREX: return 4;
    case CONNECT_KIND_HONGKONG: return 5;
    case CONNECT_KIND_FOREIGN: return 6;
    default: return 0;
    }
}

// Connection kind of a channel number 1 to 6, 0 for any other number.
constexpr int ConnectKindOfChannel(int channel) noexcept
{
    switch (channel) {
    case 1: return CONNECT_KIND_QUOTES;
    case 2: return CONNECT_KIND_FUTURES;
    case 3: return CONNECT_KIND_INFO;
    case 4: return CONNECT_KIND_FOREX;
    case 5: return CONNECT_KIND_HONGKONG;
    case 6: return CONNECT_KIND_FOREIGN;
    default: return 0;
    }
}
