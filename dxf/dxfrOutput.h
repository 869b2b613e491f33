// Writes ASCII DXF: group codes and typed values, one per line, through a
// 64 KB buffer. Every write is checked; the first failure (a full disk, a
// file-size limit, a stop asked by the progress callback, a value that has
// no DXF text form) sticks, so that every later write fails too and close()
// reports it. Nothing is ever reported written that was not.
//
// Numbers are written with '.' whatever the locale. Reals that are whole
// numbers below 1e6 in magnitude keep the one-decimal form ("5.0"); all
// other reals are written in the shortest form that reads back to exactly
// the same value, so coordinates survive a write and a read unchanged.
#ifndef DXFR_OUTPUT_H
#define DXFR_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "dxf/dxfrValue.h"
#include "dxf/dxfrVec3.h"

class dxfrOutput {
public:
    using ProgressCallback = bool (*)(float ratio, void *data);

    static constexpr size_t bufferSize = 65536;
    // The progress callback is called after every this many group codes.
    static constexpr int64_t progressInterval = 256;
    // Room for any value formatReal and formatInteger make.
    static constexpr size_t numberTextSize = 40;

    enum Mode { toStream, countOnly };

    // A stream output writes nowhere until it is opened or attached. A
    // counting output writes nothing at all and only counts group codes, so
    // that the pairs a write would make can be known beforehand.
    explicit dxfrOutput(Mode mode = toStream);
    // Closes a stream opened here; a failure then goes unreported, so
    // callers that care call close() themselves.
    ~dxfrOutput();
    dxfrOutput(const dxfrOutput &) = delete;
    dxfrOutput &operator=(const dxfrOutput &) = delete;

    // Creates or truncates the file. False when it cannot be created.
    bool open(const char *path);
    // Writes into a stream the caller keeps open and closes.
    bool attach(std::FILE *stream);
    // Hands the buffered text to the stream and flushes it.
    bool flush();
    // Flushes and, for a file opened here, closes it. False when any write
    // since the open failed, or the stream could not be flushed or closed.
    bool close();

    bool writeGroupCode(int32_t code); // "%3d"
    bool writeIntegerValue(int64_t value); // "%6d"
    bool writeRealValue(double value);
    bool writeFloatValue(float value);
    // A text that holds a line end cannot be written: it would end the
    // value early and turn the rest into pairs of its own.
    bool writeTextValue(const char *text);
    bool writeValue(const dxfrValue &value);

    // A group code and its value.
    bool writeText(int32_t code, const char *text) { return writeGroupCode(code) && writeTextValue(text); }
    bool writeReal(int32_t code, double value) { return writeGroupCode(code) && writeRealValue(value); }
    bool writeInteger(int32_t code, int64_t value) { return writeGroupCode(code) && writeIntegerValue(value); }
    // x, y and z with the codes code, code + 10 and code + 20.
    bool writePoint(int32_t code, const dxfrVec3 &p)
    {
        return writeReal(code, p.x) && writeReal(code + 10, p.y) && writeReal(code + 20, p.z);
    }

    // Called with the group codes written so far divided by the total (at
    // most 1; 0 while no total is set) after every progressInterval group
    // codes. Once it answers false that write and every later one fail.
    void setProgressCallback(ProgressCallback callback, void *data);
    void setTotal(int64_t groupCodes) { total_ = groupCodes; }

    int64_t groupCodesWritten() const { return groupCodes_; }
    // Bytes handed to the stream or waiting in the buffer.
    int64_t bytesWritten() const { return bytes_; }
    bool failed() const { return failed_; }
    bool stopped() const { return stopped_; }
    // errno of the write or close that failed, 0 when none did or the
    // failure was not the system's.
    int errorNumber() const { return errorNumber_; }

    // The text of a value as this output writes it, not terminated; 0 for a
    // real that is not finite (DXF has no text for it). buffer holds at
    // least numberTextSize characters.
    static size_t formatReal(double value, char *buffer);
    static size_t formatFloat(float value, char *buffer);
    static size_t formatInteger(int64_t value, int width, char *buffer);

private:
    // Not failed, and with somewhere to write (a stream, or counting).
    bool ready();
    bool put(const char *text, size_t n);
    bool putLine(const char *text, size_t n);
    bool putNumber(const char *text, size_t n);
    bool drain();
    bool fail(int error);

    Mode mode_;
    std::FILE *stream_ = nullptr;
    bool ownsStream_ = false;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    int64_t groupCodes_ = 0;
    int64_t bytes_ = 0;
    int64_t total_ = 0;
    ProgressCallback progress_ = nullptr;
    void *progressData_ = nullptr;
    bool failed_ = false;
    bool stopped_ = false;
    int errorNumber_ = 0;
};

#endif
