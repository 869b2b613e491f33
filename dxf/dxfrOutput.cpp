/*
 * Turns group codes and values into lines of text, gathers them in one buffer and hands that to a
 * stdio stream a block at a time. A call such as writeReal runs writeGroupCode, then a format
 * function, putLine and, when the buffer is full, drain. Failures go through fail, which sets one
 * sticky flag that later writes run into. A stream must be set by open or attach before the first
 * write; a counting output needs none and only advances groupCodes_.
 */
#include "dxf/dxfrOutput.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

dxfrOutput::dxfrOutput(Mode mode) : mode_(mode) {}

dxfrOutput::~dxfrOutput()
{
    if (ownsStream_ && stream_)
        std::fclose(stream_);
}

bool dxfrOutput::open(const char *path)
{
    if (mode_ != toStream || stream_ || !path)
        return false;
    std::FILE *file = std::fopen(path, "wb");
    if (!file) {
        fail(errno);
        return false;
    }
    // The output buffers on its own: every block then reaches the system at
    // once, and a failure is seen at the write that caused it.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // attach clears ownsStream_, so the flag can be set only after it. Until then the destructor
    // would not close the file, so a failure closes it here.
    if (!attach(file)) {
        std::fclose(file);
        return false;
    }
    ownsStream_ = true;
    return true;
}

bool dxfrOutput::attach(std::FILE *stream)
{
    if (mode_ != toStream || stream_ || !stream)
        return false;
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) char[bufferSize]);
        if (!buffer_)
            return fail(ENOMEM);
    }
    stream_ = stream;
    ownsStream_ = false;
    used_ = 0;
    return true;
}

bool dxfrOutput::fail(int error)
{
    if (!failed_)
        errorNumber_ = error;
    failed_ = true;
    return false;
}

bool dxfrOutput::drain()
{
    if (used_ == 0)
        return true;
    size_t n = used_;
    used_ = 0;
    // fwrite need not set errno. Clearing it keeps a stale number out, and EIO stands in when none
    // was given.
    errno = 0;
    if (std::fwrite(buffer_.get(), 1, n, stream_) != n)
        return fail(errno ? errno : EIO);
    return true;
}

bool dxfrOutput::ready()
{
    if (failed_)
        return false;
    return stream_ || mode_ == countOnly || fail(EBADF);
}

bool dxfrOutput::put(const char *text, size_t n)
{
    if (!ready())
        return false;
    if (mode_ == countOnly)
        return true;
    bytes_ += static_cast<int64_t>(n);
    while (n > 0) {
        // Drains only when more text is waiting. With 65530 bytes used and 10 to add, 6 fill the
        // block, it is written, and the other 4 start the next.
        if (used_ == bufferSize && !drain())
            return false;
        size_t chunk = std::min(n, bufferSize - used_);
        std::memcpy(buffer_.get() + used_, text, chunk);
        used_ += chunk;
        text += chunk;
        n -= chunk;
    }
    return true;
}

// The strict comparison keeps a byte for the line end: with 6 bytes free, a text of 5 fits and one
// of 6 goes through put. A counting output has no stream_, so it ends up in put too, which stores
// nothing.
bool dxfrOutput::putLine(const char *text, size_t n)
{
    // Most lines fit in the room left: one copy, no checks beyond this one.
    if (!failed_ && stream_ && n < bufferSize - used_) {
        char *end = buffer_.get() + used_;
        std::memcpy(end, text, n);
        end[n] = '\n';
        used_ += n + 1;
        bytes_ += static_cast<int64_t>(n + 1);
        return true;
    }
    return put(text, n) && put("\n", 1);
}

bool dxfrOutput::putNumber(const char *text, size_t n)
{
    // A number without a text form (NaN, infinity) fails the write.
    return n == 0 ? fail(EDOM) : putLine(text, n);
}

bool dxfrOutput::flush()
{
    if (!ready())
        return false;
    if (mode_ == countOnly)
        return true;
    if (!drain())
        return false;
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_))
        return fail(errno ? errno : EIO);
    return true;
}

// The file is closed even when the flush failed, so its handle is not leaked. An attached stream
// is flushed and let go, still open. A second call on a stream output fails with EBADF.
bool dxfrOutput::close()
{
    bool ok = mode_ == countOnly ? !failed_ : flush();
    if (stream_ && ownsStream_) {
        errno = 0;
        if (std::fclose(stream_) != 0)
            ok = fail(errno ? errno : EIO);
    }
    stream_ = nullptr;
    ownsStream_ = false;
    return ok && !failed_;
}

void dxfrOutput::setProgressCallback(ProgressCallback callback, void *data)
{
    progress_ = callback;
    progressData_ = data;
}

size_t dxfrOutput::formatInteger(int64_t value, int width, char *buffer)
{
    char digits[numberTextSize];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    size_t n = static_cast<size_t>(result.ptr - digits);
    size_t pad = width > 0 && n < static_cast<size_t>(width) ? static_cast<size_t>(width) - n : 0;
    std::memset(buffer, ' ', pad);
    std::memcpy(buffer + pad, digits, n);
    return pad + n;
}

namespace {

// Works in T's own precision: 0.1f gives 0.1, not the longer text of its value as a double.
// 1000000.0 is past the whole-number branch and gives 1e+06. An answer of 0 is what putNumber
// turns into a failure.
template <typename T> size_t formatNumber(T value, char *buffer, size_t size)
{
    if (!std::isfinite(value))
        return 0;
    std::to_chars_result result;
    // Whole numbers of ordinary size keep the one-decimal form that DXF
    // files have always shown ("5.0"); it is exact for them.
    if (std::fabs(value) < T(1e6) && value == std::trunc(value))
        result = std::to_chars(buffer, buffer + size, value, std::chars_format::fixed, 1);
    else
        result = std::to_chars(buffer, buffer + size, value);
    return result.ec == std::errc() ? static_cast<size_t>(result.ptr - buffer) : 0;
}

} // namespace

size_t dxfrOutput::formatReal(double value, char *buffer)
{
    return formatNumber(value, buffer, numberTextSize);
}

size_t dxfrOutput::formatFloat(float value, char *buffer)
{
    return formatNumber(value, buffer, numberTextSize);
}

bool dxfrOutput::writeGroupCode(int32_t code)
{
    if (failed_)
        return false;
    ++groupCodes_;
    if (mode_ != countOnly) {
        char text[numberTextSize];
        if (!putLine(text, formatInteger(code, 3, text)))
            return false;
    }
    // Runs between a code and its value, so a stop leaves the text ending in a code alone. With a
    // total of 1000, the first call, at code 256, is told 0.256.
    if (progress_ && mode_ != countOnly && groupCodes_ % progressInterval == 0) {
        double ratio = total_ > 0 ? std::min(1.0, static_cast<double>(groupCodes_) / static_cast<double>(total_)) : 0.0;
        if (!progress_(static_cast<float>(ratio), progressData_)) {
            stopped_ = true;
            return fail(0);
        }
    }
    return true;
}

bool dxfrOutput::writeIntegerValue(int64_t value)
{
    char text[numberTextSize];
    return putLine(text, formatInteger(value, 6, text));
}

bool dxfrOutput::writeRealValue(double value)
{
    if (mode_ == countOnly)
        return !failed_;
    char text[numberTextSize];
    return putNumber(text, formatReal(value, text));
}

bool dxfrOutput::writeFloatValue(float value)
{
    if (mode_ == countOnly)
        return !failed_;
    char text[numberTextSize];
    return putNumber(text, formatFloat(value, text));
}

bool dxfrOutput::writeTextValue(const char *text)
{
    if (mode_ == countOnly)
        return !failed_;
    if (!text)
        text = "";
    // The scan ends at a line end or at the terminator, and only the terminator lets the text
    // through. A null becomes an empty line, so the code still has its value line.
    size_t n = std::strcspn(text, "\r\n");
    if (text[n] != 0)
        return fail(EINVAL);
    return putLine(text, n);
}

bool dxfrOutput::writeValue(const dxfrValue &value)
{
    switch (value.type) {
    case dxfrTypeString:
    case dxfrTypeHex:
        return writeTextValue(value.text);
    case dxfrTypeDouble:
        return writeRealValue(value.real);
    case dxfrTypeFloat:
        return writeFloatValue(static_cast<float>(value.real));
    default:
        return writeIntegerValue(value.integer);
    }
}
