/*
 * Turns the bytes of a DXF file or memory block into group codes and typed values, in ASCII or
 * binary form. Opening resets the state, then probeBinary settles the form before anything else is
 * read, and the public readers branch on it. Bytes come through getByte, which drains those put
 * back before it goes on in the buffer and lets refill load the next block. Callers alternate
 * nextGroupCode with the reader that suits the code, since binary data does not mark a value's
 * type. A successful ASCII number read takes its line end along.
 */
#include "dxf/dxfrInput.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "dxf/dxfrModel.h"
#include "dxf/parseDoubleC.h"

namespace {

const char binarySentinel[] = "AutoCAD Binary DXF";
constexpr size_t sentinelLength = 18;
// The text and the four bytes after it, which probeBinary skips without comparing them.
constexpr size_t sentinelTotal = 22;

// The C locale's white space without the line ends, whatever the process
// locale says.
bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool isDecimal(int c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(int c)
{
    return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

dxfrInput::dxfrInput()
{
    unread_.reserve(4);
    line_[0] = 0;
}

dxfrInput::~dxfrInput()
{
    close();
}

// Closes only a stream this object opened; a caller's memory block is merely let go. With no file
// and an empty buffer, getByte has nothing more to load. Line count and file size stay readable
// until the next open.
void dxfrInput::close()
{
    if (file_ && ownsStream_)
        std::fclose(file_);
    file_ = nullptr;
    ownsStream_ = false;
    buf_ = nullptr;
    bufPos_ = bufLen_ = 0;
    fromMemory_ = false;
}

// Clears all that belongs to one input. The model, the progress callback and the allocated buffer
// stay, so the object can be opened again without setting them anew.
void dxfrInput::reset()
{
    close();
    lines_ = 0;
    binary_ = false;
    wideGroupCodes_ = false;
    fileSize_ = 0;
    consumedBefore_ = 0;
    atEnd_ = false;
    unread_.clear();
    hasPushedCode_ = false;
    pushedCode_ = 0;
    lastFraction_ = 0;
    progressCounter_ = 0;
    lastCodeWasHandle_ = false;
    outOfRange_ = false;
    nesting_ = 0;
    line_[0] = 0;
}

bool dxfrInput::open(const char *path)
{
    reset();
    if (!path)
        return false;
    if (!storage_) {
        storage_.reset(new (std::nothrow) unsigned char[bufferSize]);
        if (!storage_)
            return false;
    }
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    // Our own 64 KB buffer is the only one: no second copy through stdio.
    std::setvbuf(f, nullptr, _IONBF, 0);
    file_ = f;
    ownsStream_ = true;
    buf_ = storage_.get();
    // The size is taken by seeking to the end and back; progressFraction divides by it.
    if (fseeko(f, 0, SEEK_END) != 0) {
        close();
        return false;
    }
    off_t size = ftello(f);
    if (size <= 0 || fseeko(f, 0, SEEK_SET) != 0) {
        close();
        return false;
    }
    fileSize_ = static_cast<int64_t>(size);
    probeBinary();
    return true;
}

bool dxfrInput::openMemory(const void *data, size_t size)
{
    reset();
    if (!data || size == 0)
        return false;
    fromMemory_ = true;
    buf_ = static_cast<const unsigned char *>(data);
    bufLen_ = size;
    fileSize_ = static_cast<int64_t>(size);
    probeBinary();
    return true;
}

// Called when the buffer is used up. Memory input has no next block, so its single buffer is the
// whole data.
bool dxfrInput::refill()
{
    if (fromMemory_ || !file_ || atEnd_)
        return false;
    // A read that gives nothing stores nothing: the last buffer stays, so
    // that bytes can still be put back at the end of the file.
    size_t n = std::fread(storage_.get(), 1, bufferSize, file_);
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    // bufLen_ still holds the old block's length here, so it must be added before the new length
    // replaces it. On the first call it is 0.
    consumedBefore_ += static_cast<int64_t>(bufLen_);
    bufPos_ = 0;
    bufLen_ = n;
    return true;
}

// Must run on a fresh input, since the ASCII case rewinds to the buffer's start. In the binary
// case the input is left at the first group code.
void dxfrInput::probeBinary()
{
    size_t matched = 0;
    while (matched < sentinelLength) {
        int c = getByte();
        if (c == EOF || c != static_cast<unsigned char>(binarySentinel[matched]))
            break;
        ++matched;
    }
    if (matched < sentinelLength) {
        // ASCII: start again from the first byte, which is still in the
        // first buffer (the sentinel is far shorter than a buffer).
        unread_.clear();
        bufPos_ = 0;
        binary_ = false;
        return;
    }
    binary_ = true;
    for (size_t i = sentinelLength; i < sentinelTotal; ++i)
        if (getByte() == EOF)
            return;
    int b0 = getByte();
    if (b0 == EOF)
        return;
    // In a 1-byte file that starts with code 0, the second byte is already the first letter of the
    // text, as in 00 53 for "SECTION", so it is not 0.
    int b1 = getByte();
    // 2-byte codes: the first code is 0 (00 00), or a 999 comment (E7 03),
    // which 1-byte files would write as the escape 255 and a 16-bit code.
    wideGroupCodes_ = b1 == 0 || (b0 == 0xE7 && b1 == 0x03);
    // Put back in reverse, so that b0 comes out first again. A missing b1 is EOF, which unget
    // ignores.
    unget(b1);
    unget(b0);
}

int64_t dxfrInput::position() const
{
    // Bytes put back were already counted through bufPos_, so they are subtracted.
    if (binary_)
        return consumedBefore_ + static_cast<int64_t>(bufPos_) - static_cast<int64_t>(unread_.size());
    return lines_;
}

double dxfrInput::progressFraction() const
{
    if (fileSize_ <= 0)
        return 0;
    return static_cast<double>(consumedBefore_ + static_cast<int64_t>(bufPos_)) / static_cast<double>(fileSize_);
}

void dxfrInput::setProgressCallback(ProgressCallback callback, void *data)
{
    progress_ = callback;
    progressData_ = data;
}

dxfrMemoryPool *dxfrInput::pool() const
{
    return model_ ? model_->pool() : nullptr;
}

// A refused call does not raise the depth, so leaveNesting belongs only to a call that returned
// true.
bool dxfrInput::enterNesting()
{
    if (nesting_ >= maxNesting)
        return false;
    ++nesting_;
    return true;
}

void dxfrInput::leaveNesting()
{
    if (nesting_ > 0)
        --nesting_;
}

void dxfrInput::skipBlanks()
{
    int c = getByte();
    while (isBlank(c))
        c = getByte();
    unget(c);
}

// Drops whatever is left of the line, then its end. CR CR LF counts once: the loop passes both CRs
// and takes the LF. After a lone CR the next character is put back. A last line without a line end
// is counted too.
void dxfrInput::consumeLineEnd()
{
    int c = getByte();
    while (c != EOF && c != '\n' && c != '\r')
        c = getByte();
    if (c == '\r') {
        do
            c = getByte();
        while (c == '\r');
        if (c != '\n')
            unget(c);
    }
    ++lines_;
}

bool dxfrInput::readBytes(unsigned char *out, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        int c = getByte();
        if (c == EOF)
            return false;
        out[i] = static_cast<unsigned char>(c);
    }
    return true;
}

// Assembles the low byte first, whatever the byte order of the machine. The width may be 1 to 8
// bytes.
bool dxfrInput::readBinaryInteger(size_t bytes, int64_t &value)
{
    unsigned char b[8];
    if (!readBytes(b, bytes))
        return false;
    uint64_t u = 0;
    for (size_t i = 0; i < bytes; ++i)
        u |= static_cast<uint64_t>(b[i]) << (8 * i);
    // Sign-extend from the value's width.
    if (bytes < 8 && (u >> (8 * bytes - 1)) & 1)
        u |= ~uint64_t(0) << (8 * bytes);
    value = static_cast<int64_t>(u);
    return true;
}

bool dxfrInput::readBinaryDouble(double &value)
{
    int64_t bits = 0;
    if (!readBinaryInteger(8, bits))
        return false;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // All eight bytes are taken: the next group code follows them.
    if (!std::isfinite(d))
        return wholeButOutOfRange();
    value = d;
    return true;
}

bool dxfrInput::wholeButOutOfRange()
{
    outOfRange_ = true;
    return false;
}

// Takes an optional sign, then decimal digits, or hexadecimal ones after "0x". Text behind the
// digits is dropped with the line: "12 abc" gives 12. With no digit at all it fails and leaves the
// line end unread.
bool dxfrInput::readAsciiInteger(int64_t &value)
{
    skipBlanks();
    char text[numberLimit];
    size_t n = 0;
    bool negative = false;
    int c = getByte();
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = getByte();
    }
    int base = 10;
    if (c == '0') {
        int next = getByte();
        if (next == 'x') {
            base = 16;
            c = getByte();
        } else {
            // An ordinary leading zero: c is still '0' and becomes the first digit below.
            unget(next);
        }
    }
    while (base == 16 ? isHexDigit(c) : isDecimal(c)) {
        if (n + 1 >= numberLimit)
            return false;
        text[n++] = static_cast<char>(c);
        c = getByte();
    }
    unget(c);
    if (n == 0)
        return false;
    uint64_t magnitude = 0;
    auto result = std::from_chars(text, text + n, magnitude, base);
    // This is 2^63, the magnitude of the smallest int64_t. A negative number may reach it, a
    // positive one must stay one below.
    const uint64_t negativeLimit = uint64_t(std::numeric_limits<int64_t>::max()) + 1;
    const bool tooLarge =
        result.ec == std::errc::result_out_of_range || magnitude > (negative ? negativeLimit : negativeLimit - 1);
    if (!tooLarge && (result.ec != std::errc() || result.ptr != text + n))
        return false;
    // The whole number was read; the rest of its line goes with it, also
    // when the number is too large, so that the next read finds the next
    // group code.
    consumeLineEnd();
    if (tooLarge)
        return wholeButOutOfRange();
    if (negative)
        value = magnitude == negativeLimit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    else
        value = static_cast<int64_t>(magnitude);
    return true;
}

// Checks the form while copying it, so that a failed conversion can only mean range. At least one
// digit is needed on either side of the point: ".5" and "5." pass, "." and "1e" fail.
bool dxfrInput::readAsciiReal(double &value)
{
    skipBlanks();
    char text[numberLimit];
    size_t n = 0;
    auto put = [&](int ch) {
        if (n + 1 >= numberLimit)
            return false;
        text[n++] = static_cast<char>(ch);
        return true;
    };
    int c = getByte();
    if (c == '-' || c == '+') {
        // The result can be ignored: the first character always fits.
        put(c);
        c = getByte();
    }
    size_t digits = 0;
    while (isDecimal(c)) {
        if (!put(c))
            return false;
        ++digits;
        c = getByte();
    }
    if (c == '.') {
        if (!put(c))
            return false;
        c = getByte();
        while (isDecimal(c)) {
            if (!put(c))
                return false;
            ++digits;
            c = getByte();
        }
    }
    if (digits == 0) {
        unget(c);
        return false;
    }
    if (c == 'e' || c == 'E') {
        if (!put(c))
            return false;
        c = getByte();
        if (c == '-' || c == '+') {
            if (!put(c))
                return false;
            c = getByte();
        }
        size_t expDigits = 0;
        while (isDecimal(c)) {
            if (!put(c))
                return false;
            ++expDigits;
            c = getByte();
        }
        if (expDigits == 0) {
            unget(c);
            return false;
        }
    }
    unget(c);
    // The text has the form of a number: a failed conversion is a value
    // beyond the double's range, read whole with its line.
    const bool converted = parseFiniteDoubleC(text, text + n, value);
    consumeLineEnd();
    return converted || wholeButOutOfRange();
}

// The typed readers share one pattern: clear the range flag, read at full width, then narrow. In
// binary form the width read equals the type's, so the range check matters for ASCII, where 200 is
// read whole and then refused here.
bool dxfrInput::readInt8(int8_t &value)
{
    outOfRange_ = false;
    int64_t v = 0;
    if (binary_ ? !readBinaryInteger(1, v) : !readAsciiInteger(v))
        return false;
    if (v < -128 || v > 127)
        return wholeButOutOfRange();
    value = static_cast<int8_t>(v);
    return true;
}

bool dxfrInput::readInt16(int16_t &value)
{
    outOfRange_ = false;
    int64_t v = 0;
    if (binary_ ? !readBinaryInteger(2, v) : !readAsciiInteger(v))
        return false;
    if (v < -32768 || v > 32767)
        return wholeButOutOfRange();
    value = static_cast<int16_t>(v);
    return true;
}

bool dxfrInput::readInt32(int32_t &value)
{
    outOfRange_ = false;
    int64_t v = 0;
    if (binary_ ? !readBinaryInteger(4, v) : !readAsciiInteger(v))
        return false;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return wholeButOutOfRange();
    value = static_cast<int32_t>(v);
    return true;
}

bool dxfrInput::readInt64(int64_t &value)
{
    outOfRange_ = false;
    return binary_ ? readBinaryInteger(8, value) : readAsciiInteger(value);
}

bool dxfrInput::readDouble(double &value)
{
    outOfRange_ = false;
    return binary_ ? readBinaryDouble(value) : readAsciiReal(value);
}

bool dxfrInput::readFloat(float &value)
{
    double d = 0;
    if (!readDouble(d))
        return false;
    // A finite double such as 1e39 is beyond float, and converting it would be undefined.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        return wholeButOutOfRange();
    value = static_cast<float>(d);
    return true;
}

// Hands the text to the model when the group code before it was 5. The flag is cleared so that one
// code reports one string at most.
void dxfrInput::noteString()
{
    if (lastCodeWasHandle_) {
        lastCodeWasHandle_ = false;
        if (model_)
            model_->noteHandle(line_);
    }
}

const char *dxfrInput::readAsciiString(bool skipLeadingBlanks)
{
    int c = getByte();
    if (skipLeadingBlanks) {
        while (isBlank(c))
            c = getByte();
        // Blanks alone at the end of the file hold no value either.
        if (c == EOF)
            return nullptr;
    } else if (c == EOF) {
        // No line is counted here and no handle is noted, as nothing was read.
        line_[0] = 0;
        return line_;
    }
    size_t n = 0;
    // A NUL or the length limit ends the kept text early; consumeLineEnd then discards the rest of
    // the line.
    while (c != EOF && c != '\n' && c != '\r' && c != 0 && n < lineLimit) {
        line_[n++] = static_cast<char>(c);
        c = getByte();
    }
    // Put back so that consumeLineEnd finds this line's end and not that of the next line.
    if (c == '\n' || c == '\r')
        unget(c);
    line_[n] = 0;
    consumeLineEnd();
    noteString();
    return line_;
}

const char *dxfrInput::readBinaryString()
{
    // Only the NUL ends a binary string: CR and LF are ordinary characters
    // there, and stopping at them would lose the place in the file.
    size_t n = 0;
    for (;;) {
        int c = getByte();
        if (c == EOF)
            return nullptr;
        if (c == 0)
            break;
        // Characters past the limit are dropped but still read, so the next group code is found
        // behind the NUL.
        if (n < lineLimit)
            line_[n++] = static_cast<char>(c);
    }
    line_[n] = 0;
    noteString();
    return line_;
}

const char *dxfrInput::readString()
{
    outOfRange_ = false;
    return binary_ ? readBinaryString() : readAsciiString(true);
}

const char *dxfrInput::readStringKeepBlanks()
{
    outOfRange_ = false;
    return binary_ ? readBinaryString() : readAsciiString(false);
}

const char *dxfrInput::readBinaryChunk()
{
    outOfRange_ = false;
    if (!binary_)
        return readString();
    static const char hex[] = "0123456789ABCDEF";
    int length = getByte();
    if (length == EOF)
        return nullptr;
    size_t n = 0;
    // The length is one byte, so at most 255 bytes become 510 digits, which fits line_. Byte 0x4F
    // gives "4F".
    for (int i = 0; i < length; ++i) {
        int c = getByte();
        if (c == EOF)
            return nullptr;
        line_[n++] = hex[(c >> 4) & 15];
        line_[n++] = hex[c & 15];
    }
    line_[n] = 0;
    lastCodeWasHandle_ = false;
    return line_;
}

void dxfrInput::pushBackGroupCode(int32_t code)
{
    pushedCode_ = code;
    hasPushedCode_ = true;
}

bool dxfrInput::nextGroupCode(int32_t &code)
{
    outOfRange_ = false;
    if (hasPushedCode_) {
        hasPushedCode_ = false;
        code = pushedCode_;
        // Set again for a code handed out a second time, so that the string read after it is still
        // noted as a handle.
        lastCodeWasHandle_ = code == 5;
        return true;
    }
    if (progress_) {
        // Looks at the progress on every 102nd code read, and calls back only when it has grown by
        // more than 0.01 since the last call. A false answer from the callback ends the reading
        // like the end of the file.
        if (progressCounter_++ > 100) {
            progressCounter_ = 0;
            float fraction = static_cast<float>(progressFraction());
            if (fraction - lastFraction_ > 0.01f) {
                lastFraction_ = fraction;
                if (!progress_(fraction, progressData_))
                    return false;
            }
        }
    }
    if (binary_) {
        int b0 = getByte();
        if (b0 == EOF)
            return false;
        int32_t c = b0;
        if (wideGroupCodes_) {
            int b1 = getByte();
            if (b1 == EOF)
                return false;
            c = b0 | (b1 << 8);
        }
        // 255 in either width escapes to the signed 16-bit code after it.
        if (c == 255) {
            int64_t wide = 0;
            if (!readBinaryInteger(2, wide))
                return false;
            c = static_cast<int32_t>(wide);
        }
        code = c;
    } else {
        for (;;) {
            int64_t v = 0;
            if (!readAsciiInteger(v) || v < std::numeric_limits<int32_t>::min() ||
                v > std::numeric_limits<int32_t>::max())
                return false;
            if (v != 999) {
                code = static_cast<int32_t>(v);
                break;
            }
            // The comment line itself.
            int c = getByte();
            if (c == EOF)
                return false;
            // Put back first, since an empty comment line starts with its own line end, which
            // consumeLineEnd must see.
            unget(c);
            consumeLineEnd();
        }
    }
    lastCodeWasHandle_ = code == 5;
    return true;
}
