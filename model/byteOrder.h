#pragma once

// Big-endian byte order, the order of every multi-byte number in the
// project file and in the device blocks: loads and stores of 16- and 32-bit
// words at any (unaligned) address. The one place that spells it out.

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint32_t loadU32(const uint8_t *at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

inline uint16_t loadU16(const uint8_t *at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

inline void storeU32(uint8_t *at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

inline void storeU16(uint8_t *at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

// The 32-bit words of a record kept in host order, to and from their
// big-endian file form: every word at a multiple of 4 below `end` for which
// isWord(offset) holds. The other bytes of either side stay as they are.
template <class WordTest> void storeWords(uint8_t *out, const void *record, size_t end, WordTest isWord)
{
    const auto *host = static_cast<const uint8_t *>(record);
    for (size_t offset = 0; offset + 4 <= end; offset += 4) {
        if (!isWord(offset))
            continue;
        uint32_t value;
        std::memcpy(&value, host + offset, 4);
        storeU32(out + offset, value);
    }
}

// The same words back, from the first `available` bytes of the file form
// only: a word that they do not hold completely keeps its value.
template <class WordTest> void loadWords(void *record, const uint8_t *in, size_t available, size_t end, WordTest isWord)
{
    auto *host = static_cast<uint8_t *>(record);
    for (size_t offset = 0; offset + 4 <= end && offset + 4 <= available; offset += 4) {
        if (!isWord(offset))
            continue;
        const uint32_t value = loadU32(in + offset);
        std::memcpy(host + offset, &value, 4);
    }
}
