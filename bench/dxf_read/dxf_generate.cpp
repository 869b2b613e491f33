/*
 * Writes a synthetic DXF drawing with a header, a layer table, two blocks and the requested number
 * of entities, which cycle through ten kinds. Everything goes through one Writer, which gathers
 * the text in memory and remembers a failed write until the end. The content follows from the
 * entity index and a running handle alone, so the same count gives the same drawing again.
 */
#include "dxf_generate.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

// Does not own the file: the caller closes it, and only after the Writer is gone, because the
// destructor still flushes.
class Writer {
public:
    // Reserves twice the flush threshold, so the pair that crosses 1 MiB still fits without
    // reallocation.
    explicit Writer(std::FILE *f) : f_(f) { buffer_.reserve(1 << 21); }
    ~Writer() { flush(); }

    void pair(int code, const char *text)
    {
        code3(code);
        buffer_ += text;
        buffer_ += '\n';
        maybeFlush();
    }
    // to_chars gives the shortest text that reads back as the same double, with a point whatever
    // the locale: 1.25 becomes "1.25" and 0.0 becomes "0".
    void pair(int code, double v)
    {
        code3(code);
        char tmp[32];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buffer_.append(tmp, r.ptr);
        buffer_ += '\n';
        maybeFlush();
    }
    // The separate name keeps integers away from the pair overloads, where a literal 0 would fit
    // const char * and double equally well.
    void pairInt(int code, long long v)
    {
        code3(code);
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buffer_.append(tmp, r.ptr);
        buffer_ += '\n';
        maybeFlush();
    }
    // Hexadecimal without a prefix, so 0x20 is written as "20". The threshold is not checked here;
    // the pair that follows does it.
    void handle(unsigned long long h)
    {
        code3(5);
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, h, 16);
        buffer_.append(tmp, r.ptr);
        buffer_ += '\n';
    }
    bool ok() const { return ok_; }
    // A short write is remembered for good. The buffer is emptied even then, so a full disk does
    // not make it grow.
    void flush()
    {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size())
            ok_ = false;
        buffer_.clear();
    }

private:
    // Pads the code to three columns: 0, 10 and 100 all end in the same column.
    void code3(int code)
    {
        char tmp[16];
        int n = std::snprintf(tmp, sizeof tmp, "%3d\n", code);
        buffer_.append(tmp, static_cast<size_t>(n));
    }
    void maybeFlush()
    {
        if (buffer_.size() > (1u << 20))
            flush();
    }

    std::FILE *f_;
    std::string buffer_;
    bool ok_ = true;
};

const char *const layers[] = {"0", "CUT", "MARK", "ENGRAVE", "HOLES", "TEXT", "FRAME", "DIM"};

// The coordinates' codes lie ten apart: base 11 writes 11, 21 and 31.
void point(Writer &w, int base, double x, double y, double z)
{
    w.pair(base, x);
    w.pair(base + 10, y);
    w.pair(base + 20, z);
}

// Advances the caller's handle, so the next entity gets a new one. Layers repeat every 8 indices
// and kinds every 10, so the pairing of the two repeats after 40.
void common(Writer &w, const char *name, unsigned long long &handle, int64_t i)
{
    w.pair(0, name);
    w.handle(handle++);
    w.pair(100, "AcDbEntity");
    w.pair(8, layers[i % 8]);
}

// The index fixes kind, layer and place. For i = 2345, x is 345 * 1.25 = 431.25, y is 2 * 0.75 =
// 1.5 and the kind is 5, a POINT. Places repeat after a million entities.
void entity(Writer &w, int64_t i, unsigned long long &handle)
{
    double x = static_cast<double>(i % 1000) * 1.25;
    double y = static_cast<double>((i / 1000) % 1000) * 0.75;
    switch (i % 10) {
    case 0:
        common(w, "LINE", handle, i);
        w.pair(100, "AcDbLine");
        point(w, 10, x, y, 0);
        point(w, 11, x + 3.5, y + 1.25, 0);
        break;
    case 1:
        common(w, "CIRCLE", handle, i);
        w.pair(100, "AcDbCircle");
        point(w, 10, x, y, 0);
        w.pair(40, 0.5 + static_cast<double>(i % 7) * 0.1);
        break;
    case 2:
        common(w, "ARC", handle, i);
        w.pair(100, "AcDbCircle");
        point(w, 10, x, y, 0);
        w.pair(40, 2.0);
        w.pair(100, "AcDbArc");
        w.pair(50, static_cast<double>(i % 360));
        // Can be smaller than the start angle, and the arc then passes through 0 degrees: i = 52
        // runs from 52 to 364 % 360 = 4.
        w.pair(51, static_cast<double>((i * 7) % 360));
        break;
    case 3:
        common(w, "LWPOLYLINE", handle, i);
        w.pair(100, "AcDbPolyline");
        // Must equal the number of 10/20 pairs below; the 1 after it closes the outline.
        w.pairInt(90, 4);
        w.pairInt(70, 1);
        w.pair(43, 0.0);
        w.pair(10, x);
        w.pair(20, y);
        w.pair(10, x + 4);
        w.pair(20, y);
        // A bulge belongs to the vertex before it and bends the segment that starts there. It is
        // the tangent of a quarter of the arc's angle, so 0.4142 makes 90 degrees.
        w.pair(42, 0.414213562373095);
        w.pair(10, x + 4);
        w.pair(20, y + 3);
        w.pair(10, x);
        w.pair(20, y + 3);
        w.pair(42, -0.5);
        break;
    case 4:
        common(w, "POLYLINE", handle, i);
        w.pair(100, "AcDb2dPolyline");
        w.pairInt(66, 1);
        point(w, 10, 0, 0, 0);
        w.pairInt(70, 0);
        for (int v = 0; v < 3; ++v) {
            w.pair(0, "VERTEX");
            // Vertices and SEQEND take handles too, so one POLYLINE uses five.
            w.handle(handle++);
            w.pair(100, "AcDbEntity");
            w.pair(8, layers[i % 8]);
            w.pair(100, "AcDbVertex");
            w.pair(100, "AcDb2dVertex");
            point(w, 10, x + v * 2.0, y + (v % 2), 0);
            if (v == 1)
                w.pair(42, 0.25);
        }
        w.pair(0, "SEQEND");
        w.handle(handle++);
        w.pair(100, "AcDbEntity");
        w.pair(8, layers[i % 8]);
        break;
    case 5:
        common(w, "POINT", handle, i);
        w.pair(100, "AcDbPoint");
        point(w, 10, x, y, 0);
        break;
    case 6:
        common(w, "TEXT", handle, i);
        w.pair(100, "AcDbText");
        point(w, 10, x, y, 0);
        w.pair(40, 2.5);
        w.pair(1, "Serial 000123");
        w.pair(100, "AcDbText");
        break;
    case 7:
        common(w, "INSERT", handle, i);
        w.pair(100, "AcDbBlockReference");
        // i ends in 7 here, so the tens digit decides: 7 inserts PLATE, 17 BOLT.
        w.pair(2, (i / 10) % 2 ? "BOLT" : "PLATE");
        point(w, 10, x, y, 0);
        w.pair(41, 1.5);
        w.pair(42, 1.5);
        w.pair(50, 30.0);
        break;
    case 8:
        common(w, "ELLIPSE", handle, i);
        w.pair(100, "AcDbEllipse");
        point(w, 10, x, y, 0);
        // The end of the major axis, relative to the centre and not a place in the drawing.
        point(w, 11, 3.0, 1.0, 0);
        point(w, 210, 0, 0, 1);
        w.pair(40, 0.5);
        w.pair(41, 0.0);
        w.pair(42, 6.283185307179586);
        break;
    default:
        common(w, "SPLINE", handle, i);
        w.pair(100, "AcDbSpline");
        point(w, 210, 0, 0, 1);
        w.pairInt(70, 8);
        w.pairInt(71, 3);
        // Knots must number control points plus degree plus one: 5 + 3 + 1 = 9, matching the two
        // loops below.
        w.pairInt(72, 9);
        w.pairInt(73, 5);
        w.pairInt(74, 0);
        for (double k : {0.0, 0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0, 1.0})
            w.pair(40, k);
        for (int c = 0; c < 5; ++c)
            point(w, 10, x + c, y + (c % 2 ? 2.0 : 0.0), 0);
        break;
    }
}

} // namespace

bool generateDxf(int64_t entities, const char *path)
{
    std::FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok;
    {
        // The inner scope ends the Writer before fclose, as its destructor may still write to f.
        Writer w(f);
        unsigned long long handle = 0x20;
        w.pair(999, "mixed-entity drawing for the DXF reader benchmark");
        w.pair(0, "SECTION");
        w.pair(2, "HEADER");
        w.pair(9, "$ACADVER");
        w.pair(1, "AC1015");
        w.pair(9, "$INSUNITS");
        w.pairInt(70, 4);
        w.pair(9, "$EXTMIN");
        point(w, 10, 0, 0, 0);
        w.pair(9, "$EXTMAX");
        point(w, 10, 1250, 750, 0);
        w.pair(0, "ENDSEC");

        w.pair(0, "SECTION");
        w.pair(2, "TABLES");
        w.pair(0, "TABLE");
        w.pair(2, "LAYER");
        w.pairInt(70, 8);
        for (int l = 0; l < 8; ++l) {
            w.pair(0, "LAYER");
            w.pair(2, layers[l]);
            w.pairInt(70, 0);
            w.pairInt(62, l + 1);
            w.pair(6, "CONTINUOUS");
        }
        w.pair(0, "ENDTAB");
        w.pair(0, "ENDSEC");

        w.pair(0, "SECTION");
        w.pair(2, "BLOCKS");
        w.pair(0, "BLOCK");
        w.pair(8, "0");
        w.pair(2, "BOLT");
        w.pairInt(70, 0);
        point(w, 10, 0, 0, 0);
        w.pair(3, "BOLT");
        // The index serves here only to pick the kind and its place; the shared handle keeps
        // running into the ENTITIES section.
        entity(w, 1, handle); // CIRCLE
        entity(w, 0, handle); // LINE
        w.pair(0, "ENDBLK");
        w.pair(8, "0");
        w.pair(0, "BLOCK");
        w.pair(8, "0");
        w.pair(2, "PLATE");
        w.pairInt(70, 0);
        point(w, 10, 1, 1, 0);
        w.pair(3, "PLATE");
        entity(w, 3, handle); // LWPOLYLINE
        w.pair(0, "INSERT");
        w.pair(8, "0");
        w.pair(2, "BOLT");
        point(w, 10, 2, 1.5, 0);
        // Two columns and two rows, one unit apart, so a single PLATE brings in four BOLTs.
        w.pairInt(70, 2);
        w.pairInt(71, 2);
        w.pair(44, 1.0);
        w.pair(45, 1.0);
        w.pair(0, "ENDBLK");
        w.pair(8, "0");
        w.pair(0, "ENDSEC");

        w.pair(0, "SECTION");
        w.pair(2, "ENTITIES");
        for (int64_t i = 0; i < entities; ++i)
            entity(w, i, handle);
        w.pair(0, "ENDSEC");
        w.pair(0, "EOF");
        // Flushed before ok is read; a failure in the destructor's flush would go unnoticed.
        w.flush();
        ok = w.ok();
    }
    // fclose stands first so that the file is closed even after a failed write, and because it can
    // itself report an error on the last buffered bytes.
    return std::fclose(f) == 0 && ok;
}
