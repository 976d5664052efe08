/*
 * Writes bytes as letter pairs, reads them back, and builds the password scramble on top. The
 * decoder works modulo 256, which absorbs the difference between the two encoders. Scrambling
 * prepends a seed byte, chains the bytes by XOR and encodes them signed; unscrambling decodes,
 * undoes the chain and drops the seed.
 */
#include "comm/LetterEncoding.h"

#include <chrono>
#include <random>

std::string EncodeLettersUnsigned(const void* data, size_t length)
{
    std::string text;
    text.reserve(length * 2);
    auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) {
        text += static_cast<char>('A' + (bytes[i] & 15));
        text += static_cast<char>('A' + (bytes[i] >> 4));
    }
    return text;
}

std::string EncodeLettersSigned(const void* data, size_t length)
{
    std::string text;
    text.reserve(length * 2);
    auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) {
        // The cast turns 0xFF into -1, which gives '@' and 'A'.
        int v = static_cast<int8_t>(bytes[i]);
        text += static_cast<char>('A' + v % 16);
        text += static_cast<char>('A' + v / 16);
    }
    return text;
}

size_t DecodeLetters(std::string_view letters, void* out, size_t outSize)
{
    auto* bytes = static_cast<uint8_t*>(out);
    size_t n = 0;
    while (n < outSize && 2 * n + 1 < letters.size()) {
        auto lo = static_cast<uint8_t>(letters[2 * n]);
        auto hi = static_cast<uint8_t>(letters[2 * n + 1]);
        if (lo == 0 || hi == 0)
            break;
        // 81 is 17 * 'A' mod 256, so both letter offsets go at once: '@' and 'A' give 64 + 1040 -
        // 81 = 1023, masked to 0xFF.
        bytes[n++] = static_cast<uint8_t>((lo + 16 * hi - 81) & 0xFF);
    }
    return n;
}

std::vector<uint8_t> DecodeLetters(std::string_view letters)
{
    std::vector<uint8_t> out(letters.size() / 2);
    out.resize(DecodeLetters(letters, out.data(), out.size()));
    return out;
}

std::string ScramblePassword(std::string_view text, uint8_t seed)
{
    if (seed == 0) {
        static std::mt19937 generator(
            static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
        seed = static_cast<uint8_t>(1 + generator() % 255);
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() + 1);
    bytes.push_back(seed);
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Runs from the end so that a byte is mixed with its neighbour's original value: seed 1 and
    // text "A" give 01 40.
    for (size_t i = bytes.size() - 1; i >= 1; --i)
        bytes[i] ^= bytes[i - 1];
    return EncodeLettersSigned(bytes.data(), bytes.size());
}

std::string UnscramblePassword(std::string_view letters)
{
    std::vector<uint8_t> bytes = DecodeLetters(letters);
    if (bytes.empty())
        return {};
    // Runs forward, because the previous byte must be restored first: 01 40 becomes 01 41.
    for (size_t i = 1; i < bytes.size(); ++i)
        bytes[i] ^= bytes[i - 1];
    return std::string(bytes.begin() + 1, bytes.end());
}

// A round turns n characters into 2 * (n + 1) letters, so 3 characters become 8, then 18.
std::string ScrambleStoredPassword(std::string_view text) { return ScramblePassword(ScramblePassword(text)); }

std::string UnscrambleStoredPassword(std::string_view letters)
{
    return UnscramblePassword(UnscramblePassword(letters));
}
