// Byte source of the DXF reader. Opens one ASCII or binary DXF file, tells
// the two apart, and hands out group codes and typed values so that the
// records, sections and entities above it never see the encoding.
//
// ASCII: LF, CR LF, CR CR LF and a lone CR each end one line; position()
// counts the line ends consumed. Binary: 1- or 2-byte group codes (255 in
// either width escapes to a signed 16-bit code), little-endian values;
// position() is the byte
// offset reached. Numbers are converted with '.' as the decimal point
// whatever the locale; integers are decimal (a "0x" prefix makes them
// hexadecimal).
#ifndef DXFR_INPUT_H
#define DXFR_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class dxfrModel;
class dxfrMemoryPool;

class dxfrInput {
public:
    using ProgressCallback = bool (*)(float fraction, void *data);

    static constexpr size_t bufferSize = 65536;
    static constexpr size_t lineLimit = 4096; // characters kept of a string line
    static constexpr size_t numberLimit = 512; // characters of one number, terminator included
    static constexpr int maxNesting = 64; // entity lists inside entity lists

    dxfrInput();
    ~dxfrInput();
    dxfrInput(const dxfrInput &) = delete;
    dxfrInput &operator=(const dxfrInput &) = delete;

    // Opens the file read-only. False when it cannot be opened, cannot be
    // sized, or is empty.
    bool open(const char *path);
    // Reads from memory that the caller keeps alive while the stream is used.
    // False when the size is 0.
    bool openMemory(const void *data, size_t size);
    void close();

    // False at the end of the file, on a malformed code, or when the
    // progress callback asked to stop. ASCII comment pairs (999) are skipped.
    bool nextGroupCode(int32_t &code);
    // The next nextGroupCode returns this code without reading; one is held.
    void pushBackGroupCode(int32_t code);

    // One number value. False when it cannot be read or does not fit its
    // type; valueOutOfRange then tells the two apart.
    bool readInt8(int8_t &value);
    bool readInt16(int16_t &value);
    bool readInt32(int32_t &value);
    bool readInt64(int64_t &value);
    bool readFloat(float &value);
    bool readDouble(double &value);
    // Whether the last read (of a value or a group code) failed on a
    // number that was read whole (its line, its bytes) and only lies
    // outside its type: the next read then starts behind it, at the next
    // group code. False after a number cut short or malformed, whose rest
    // may still stand in the input, and after every read that succeeded.
    bool valueOutOfRange() const { return outOfRange_; }
    // One string value. ASCII: leading blanks skipped; null when the file
    // ends before the value. Binary: the NUL-terminated bytes; null when the
    // file ends before the NUL. The text lives in the line buffer until the
    // next string read.
    const char *readString();
    // The same without skipping leading blanks; an ASCII file that has ended
    // gives an empty text.
    const char *readStringKeepBlanks();
    // A binary chunk (group codes 310-319 and 1004 of a binary file: a
    // length byte and that many bytes) as upper-case hexadecimal text, the
    // way an ASCII file writes it. In an ASCII file the same as readString.
    const char *readBinaryChunk();

    int64_t position() const;
    bool isBinary() const { return binary_; }
    bool wideGroupCodes() const { return wideGroupCodes_; }
    int64_t fileSize() const { return fileSize_; }
    double progressFraction() const;
    void setProgressCallback(ProgressCallback callback, void *data);

    dxfrModel *model() const { return model_; }
    void setModel(dxfrModel *model) { model_ = model; }
    dxfrMemoryPool *pool() const;

    // Depth of entity lists being read inside entities (blocks, attribute
    // lists); enterNesting is false beyond maxNesting.
    bool enterNesting();
    void leaveNesting();

private:
    void reset();
    void probeBinary();
    bool refill();
    int getByte()
    {
        if (!unread_.empty()) {
            int c = unread_.back();
            unread_.pop_back();
            return c;
        }
        if (bufPos_ == bufLen_ && !refill())
            return EOF;
        return buf_[bufPos_++];
    }
    void unget(int c)
    {
        if (c == EOF)
            return;
        // Stepping back in the buffer is right whenever the byte there is the
        // one being put back: what follows it is then what would have
        // followed.
        if (unread_.empty() && bufPos_ > 0 && buf_[bufPos_ - 1] == static_cast<unsigned char>(c))
            --bufPos_;
        else
            unread_.push_back(static_cast<unsigned char>(c));
    }
    void skipBlanks();
    void consumeLineEnd();
    bool readBytes(unsigned char *out, size_t n);
    bool readAsciiInteger(int64_t &value);
    bool readAsciiReal(double &value);
    bool readBinaryInteger(size_t bytes, int64_t &value);
    bool readBinaryDouble(double &value);
    // A number read whole that does not fit its type: notes it and fails.
    bool wholeButOutOfRange();
    const char *readAsciiString(bool skipLeadingBlanks);
    const char *readBinaryString();
    void noteString();

    dxfrModel *model_ = nullptr;
    int64_t lines_ = 0;
    bool binary_ = false;
    bool wideGroupCodes_ = false;
    std::FILE *file_ = nullptr;
    bool ownsStream_ = false;
    int64_t fileSize_ = 0;
    std::unique_ptr<unsigned char[]> storage_;
    const unsigned char *buf_ = nullptr;
    size_t bufPos_ = 0;
    size_t bufLen_ = 0;
    int64_t consumedBefore_ = 0; // bytes of the file before the current buffer
    bool fromMemory_ = false;
    bool atEnd_ = false;
    std::vector<unsigned char> unread_;
    char line_[lineLimit + 1];
    int32_t pushedCode_ = 0;
    bool hasPushedCode_ = false;
    ProgressCallback progress_ = nullptr;
    void *progressData_ = nullptr;
    float lastFraction_ = 0;
    int progressCounter_ = 0;
    bool lastCodeWasHandle_ = false;
    bool outOfRange_ = false;
    int nesting_ = 0;
};

#endif
