// The laser edition's project file form: "QUOR", the 608-byte project
// record and the 360-byte laser pens. The tool edition compiles its own
// form (edition/projectForm.cpp) instead.

#include "model/projectForm.h"

#if !QV_EDITION_TOOL

#include "model/chunkReader.h"
#include "model/penData.h"
#include "model/projectData.h"

#include <cstring>

namespace {

constexpr uint32_t PROJECT_RECORD_VERSION = 2;
constexpr size_t PEN_RECORD_SIZE = sizeof(penData);
constexpr uint32_t PEN_RECORD_VERSION = 1;

// The 32-bit words of the record; the rest are the custom-dot style (16
// bits), its reserved half word, the three device paths (UTF-16BE, copied
// as they are) and two reserved bytes.
bool isRecordWord(size_t offset)
{
    return offset < 0x048 || (offset >= 0x04C && offset < 0x060) || (offset >= 0x224 && offset < 0x260);
}

bool isPenWord(size_t offset)
{
    return offset <= 0x028 || (offset >= 0x130 && offset < PEN_RECORD_SIZE);
}

} // namespace

namespace projectForm {

const char *formType()
{
    return "QUOR";
}

std::string annotation(const projectData &)
{
    return "Quorvex";
}

const char *wrongFormMessage()
{
    return "No valid ZIZER project file!";
}

const char *penChunkId()
{
    return "LPEN";
}

uint32_t flagsClearedOnMerge()
{
    return PEN_FLAG_DEFAULT | PEN_FLAG_PILOT;
}

void encodeProjectRecord(const projectRecord &record, uint8_t *out)
{
    uint8_t host[PROJECT_RECORD_SIZE];
    std::memcpy(host, &record, sizeof(host));
    std::memset(out, 0, PROJECT_RECORD_SIZE);
    storeWords(out, host, PROJECT_RECORD_SIZE, isRecordWord);
    storeU16(out + 0x048, record.customDot.dotStyle);
    std::memcpy(out + 0x060, host + 0x060, 3 * DEVICE_PATH_FIELD_SIZE);
    storeU32(out + 0x000, PROJECT_RECORD_VERSION);
    for (size_t reserved : {0x004, 0x010, 0x01C, 0x028})
        storeU32(out + reserved, 0);
}

bool decodeProjectRecord(const uint8_t *in, size_t size, projectRecord &record)
{
    uint8_t host[PROJECT_RECORD_SIZE];
    std::memcpy(host, &record, sizeof(host));
    loadWords(host, in, size, PROJECT_RECORD_SIZE, isRecordWord);
    if (size >= 0x04A) {
        const uint16_t style = loadU16(in + 0x048);
        std::memcpy(host + 0x048, &style, 2);
        std::memset(host + 0x04A, 0, 2);
    }
    for (size_t field = 0; field < 3; ++field) {
        const size_t offset = 0x060 + field * DEVICE_PATH_FIELD_SIZE;
        if (offset + DEVICE_PATH_FIELD_SIZE <= size)
            std::memcpy(host + offset, in + offset, DEVICE_PATH_FIELD_SIZE);
    }
    std::memset(host + 0x222, 0, 2);
    std::memcpy(&record, host, sizeof(host));
    // Records before version 2 had no limits of their own.
    if (record.version < 2)
        setDefaultPenLimits(record);
    // The laser edition takes every value as stored.
    return true;
}

void encodePen(const penData &pen, uint8_t *out)
{
    std::memcpy(out, &pen, PEN_RECORD_SIZE);
    storeWords(out, &pen, PEN_RECORD_SIZE, isPenWord);
    storeU32(out + 0x02C, 0);
    storeU32(out + 0x130, PEN_RECORD_VERSION);
}

bool decodePen(const uint8_t *in, penData &pen)
{
    uint8_t host[PEN_RECORD_SIZE];
    std::memcpy(host, in, PEN_RECORD_SIZE);
    loadWords(host, in, PEN_RECORD_SIZE, PEN_RECORD_SIZE, isPenWord);
    std::memset(host + 0x02C, 0, 4);
    std::memcpy(&pen, host, PEN_RECORD_SIZE);
    return true;
}

bool bringPenIntoRange(penData &)
{
    return true; // the laser edition's pens keep what they hold
}

} // namespace projectForm

#endif // !QV_EDITION_TOOL
