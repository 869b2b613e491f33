// Colour reduction. Logos and drawings usually hold no more colours than
// asked for: those keep their exact colours, so that pens match them. Other
// pictures get a palette from a greedy split of the colour histogram where
// the squared error falls most (a split at the median would cut the largest
// flat area in two and merge small distinct colours), refined by k-means.

#include "tracer_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace tracerimpl {
namespace {

constexpr int quantBinBits = 6;
constexpr int quantBinCount = 1 << (3 * quantBinBits);

inline uint32_t quantKey(const unsigned char *p)
{
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

inline uint32_t quantBin(const unsigned char *p)
{
    constexpr int s = 8 - quantBinBits;
    return (uint32_t(p[0] >> s) << (2 * quantBinBits)) | (uint32_t(p[1] >> s) << quantBinBits) | uint32_t(p[2] >> s);
}

// A small open-addressed set of exact colours (at most TRACER_MAX_COLOURS).
struct quantExactSet {
    static constexpr int size = 1024;
    uint32_t keys[size];
    short index[size];
    int count = 0;
    quantExactSet() { std::fill(index, index + size, short(-1)); }
    // The colour's index, adding it when there is room; -1 when full.
    int find(uint32_t key, int limit)
    {
        uint32_t h = (key * 2654435761u) >> 22;
        for (;; h = (h + 1) & (size - 1)) {
            if (index[h] < 0) {
                if (count >= limit)
                    return -1;
                keys[h] = key;
                index[h] = short(count);
                return count++;
            }
            if (keys[h] == key)
                return index[h];
        }
    }
};

// The exact colours of one stretch of the picture (pixels for the index
// map, rows for the planes): each pixel's index among them in order of
// first appearance, and their keys in that order.
struct quantExactPart {
    size_t first = 0, last = 0;
    uint32_t keys[TRACER_MAX_COLOURS];
    int count = 0;
    bool ok = false;
};

void quantExactScan(const unsigned char *px, unsigned char *map, int limit, quantExactPart &part)
{
    quantExactSet set;
    uint32_t lastKey = quantKey(px + 3 * part.first) ^ 1u;
    int lastIndex = 0;
    for (size_t i = part.first; i < part.last; ++i) {
        const uint32_t key = quantKey(px + 3 * i);
        if (key != lastKey) {
            lastIndex = set.find(key, limit);
            if (lastIndex < 0)
                return; // more colours than asked for
            part.keys[lastIndex] = key;
            lastKey = key;
        }
        map[i] = static_cast<unsigned char>(lastIndex);
    }
    part.count = set.count;
    part.ok = true;
}

// The stretches' colours joined in order, so the palette is in order of
// first appearance over the whole picture, as one scan would give it:
// remap[k][j] is the palette index of stretch k's colour j, moved[k] whether
// any differs. False when a stretch failed or there are more than count
// colours in all.
bool quantExactJoin(const std::vector<quantExactPart> &scans, int count, tracer_colour *palette,
                    std::vector<std::array<unsigned char, TRACER_MAX_COLOURS>> &remap, std::vector<char> &moved,
                    int &colours)
{
    quantExactSet all;
    remap.assign(scans.size(), {});
    moved.assign(scans.size(), 0);
    for (size_t k = 0; k < scans.size(); ++k) {
        if (!scans[k].ok)
            return false;
        for (int j = 0; j < scans[k].count; ++j) {
            const uint32_t key = scans[k].keys[j];
            const int g = all.find(key, count);
            if (g < 0)
                return false;
            palette[g] = {static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 8),
                          static_cast<unsigned char>(key)};
            remap[k][size_t(j)] = static_cast<unsigned char>(g);
            moved[k] |= g != j;
        }
    }
    colours = all.count;
    return true;
}

// Stretches of about a million pixels, a few per thread.
size_t quantExactParts(size_t pixels)
{
    constexpr size_t partPixels = size_t(1) << 20;
    return std::max<size_t>(1, std::min(threadsAtMost() * 2, pixels / partPixels));
}

// Keeps the picture's colours exactly when it holds no more than `count`:
// stretches of the picture are scanned at once, then their colours joined.
// False (map half written) when there are more colours.
bool quantExact(const unsigned char *px, size_t pixels, int count, tracer_colour *palette, unsigned char *map,
                int &colours)
{
    const size_t parts = quantExactParts(pixels);
    std::vector<quantExactPart> scans(parts);
    for (size_t k = 0; k < parts; ++k) {
        scans[k].first = pixels * k / parts;
        scans[k].last = pixels * (k + 1) / parts;
    }
    runParts(parts, threadsAtMost(), [&](size_t k) { quantExactScan(px, map, count, scans[k]); });
    std::vector<std::array<unsigned char, TRACER_MAX_COLOURS>> remap;
    std::vector<char> moved;
    if (!quantExactJoin(scans, count, palette, remap, moved, colours))
        return false;
    runParts(parts, threadsAtMost(), [&](size_t k) {
        if (moved[k])
            for (size_t i = scans[k].first; i < scans[k].last; ++i)
                map[i] = remap[k][map[i]];
    });
    return true;
}

// Eight pixels of one colour, as 24 bytes read at once.
struct quantEightPixels {
    uint64_t part[3];
    explicit quantEightPixels(uint32_t key)
    {
        unsigned char bytes[24];
        for (int i = 0; i < 8; ++i) {
            bytes[3 * i] = static_cast<unsigned char>(key >> 16);
            bytes[3 * i + 1] = static_cast<unsigned char>(key >> 8);
            bytes[3 * i + 2] = static_cast<unsigned char>(key);
        }
        std::memcpy(part, bytes, sizeof part);
    }
    // The bits where the 24 bytes at p differ from the eight pixels.
    uint64_t differs(const unsigned char *p) const
    {
        uint64_t a, b, c;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 8, 8);
        std::memcpy(&c, p + 16, 8);
        return (a ^ part[0]) | (b ^ part[1]) | (c ^ part[2]);
    }
    bool matches(const unsigned char *p) const { return differs(p) == 0; }
    // Whether all the pixels of a whole plane word are of this colour: one
    // branch for the word's 192 bytes, as most words of a picture of few
    // colours lie inside one area.
    bool matchesWord(const unsigned char *p) const
    {
        static_assert(planeWordBits % 8 == 0, "a word holds whole groups of eight pixels");
        uint64_t d = 0;
        for (int i = 0; i < planeWordBits / 8; ++i)
            d |= differs(p + 24 * i);
        return d == 0;
    }
};

// The planes of one stretch of rows: every word of the first `count`
// planes in these rows is written, with the stretch's own colour indices
// (a colour not yet met in a word leaves its bits clear there). Eight
// pixels that continue the run of the one before cost one comparison.
void quantPlaneScan(const unsigned char *px, colourPlanes &planes, int count, quantExactPart &part)
{
    quantExactSet set;
    const size_t width = size_t(planes.width);
    uint32_t lastKey = quantKey(px + 3 * part.first * width) ^ 1u;
    quantEightPixels lastEight(lastKey);
    int lastIndex = 0;
    planeWord bits[planeColoursAtMost];
    for (size_t r = part.first; r < part.last; ++r) {
        const unsigned char *row = px + 3 * r * width;
        planeWord *line = planes.words.get() + (size_t(planes.height) - 1 - r) * size_t(planes.dy);
        for (int w = 0; w < planes.dy; ++w) {
            const size_t x0 = size_t(w) * planeWordBits, x1 = std::min(width, x0 + planeWordBits);
            if (x1 - x0 == planeWordBits && lastEight.matchesWord(row + 3 * x0)) {
                for (int k = 0; k < count; ++k)
                    line[size_t(k) * planes.planeWords + size_t(w)] = k == lastIndex ? ~planeWord(0) : 0;
                continue;
            }
            std::fill(bits, bits + count, planeWord(0));
            planeWord run = 0; // the bits of lastIndex's run in this word
            for (size_t x = x0; x < x1;) {
                if (x + 8 <= x1 && lastEight.matches(row + 3 * x)) {
                    run |= planeWord(0xFF) << (planeWordBits - 8 - int(x - x0));
                    x += 8;
                    continue;
                }
                const size_t end = std::min(x1, x + 8);
                for (; x < end; ++x) {
                    const uint32_t key = quantKey(row + 3 * x);
                    if (key != lastKey) {
                        bits[lastIndex] |= run;
                        run = 0;
                        lastIndex = set.find(key, count);
                        if (lastIndex < 0)
                            return; // more colours than asked for
                        part.keys[lastIndex] = key;
                        lastKey = key;
                        lastEight = quantEightPixels(key);
                    }
                    run |= planeWord(1) << (planeWordBits - 1 - int(x - x0));
                }
            }
            bits[lastIndex] |= run;
            for (int k = 0; k < count; ++k)
                line[size_t(k) * planes.planeWords + size_t(w)] = bits[k];
        }
    }
    part.count = set.count;
    part.ok = true;
}

} // namespace

bool quantisePlanes(const tracer_bitmap &bitmap, int count, tracer_colour *palette, colourPlanes &planes,
                    size_t stretchPixels)
{
    if (count > planeColoursAtMost)
        return false;
    colourPlanes made;
    made.width = bitmap.width;
    made.height = bitmap.height;
    made.dy = (bitmap.width + planeWordBits - 1) / planeWordBits;
    made.planeWords = size_t(made.dy) * size_t(made.height);
    // Every word of the first count planes is written by the scan.
    made.words.reset(new planeWord[made.planeWords * size_t(count)]);
    const size_t rows = size_t(bitmap.height);
    const size_t parts =
        std::min(rows, std::max<size_t>(1, std::min(threadsAtMost(),
                                                    size_t(bitmap.width) * rows / std::max<size_t>(1, stretchPixels))));
    std::vector<quantExactPart> scans(parts);
    for (size_t k = 0; k < parts; ++k) {
        scans[k].first = rows * k / parts;
        scans[k].last = rows * (k + 1) / parts;
    }
    runParts(parts, threadsAtMost(), [&](size_t k) { quantPlaneScan(bitmap.pixels, made, count, scans[k]); });
    std::vector<std::array<unsigned char, TRACER_MAX_COLOURS>> remap;
    std::vector<char> moved;
    if (!quantExactJoin(scans, count, palette, remap, moved, made.colours))
        return false;
    // A stretch that met the colours in another order moves its rows'
    // words to the planes of their palette colours (a few words a row).
    for (size_t k = 0; k < parts; ++k) {
        if (!moved[k])
            continue;
        const quantExactPart &part = scans[k];
        const size_t from = (rows - part.last) * size_t(made.dy), to = (rows - part.first) * size_t(made.dy);
        planeWord own[planeColoursAtMost];
        for (size_t i = from; i < to; ++i) {
            for (int j = 0; j < count; ++j) {
                own[j] = made.words[size_t(j) * made.planeWords + i];
                made.words[size_t(j) * made.planeWords + i] = 0;
            }
            for (int j = 0; j < part.count; ++j)
                made.words[size_t(remap[k][size_t(j)]) * made.planeWords + i] = own[j];
        }
    }
    planes = std::move(made);
    return true;
}

int planesBorderColour(const colourPlanes &planes)
{
    // As for an index map: the top and bottom rows, then the left and right
    // columns (the corners count twice).
    std::vector<size_t> hits(size_t(planes.colours), 0);
    const size_t dy = size_t(planes.dy), last = size_t(planes.width - 1);
    const planeWord leftBit = planeWord(1) << (planeWordBits - 1);
    const planeWord rightBit = planeWord(1) << (planeWordBits - 1 - int(last % planeWordBits));
    for (int k = 0; k < planes.colours; ++k) {
        const planeWord *p = planes.plane(k);
        const planeWord *bottom = p, *top = p + (size_t(planes.height) - 1) * dy;
        for (size_t w = 0; w < dy; ++w)
            hits[size_t(k)] += size_t(__builtin_popcountl(top[w])) + size_t(__builtin_popcountl(bottom[w]));
        for (int r = 0; r < planes.height; ++r) {
            const planeWord *line = p + size_t(r) * dy;
            hits[size_t(k)] += (line[0] & leftBit ? 1 : 0) + (line[last / planeWordBits] & rightBit ? 1 : 0);
        }
    }
    return int(std::max_element(hits.begin(), hits.end()) - hits.begin());
}

namespace {

struct quantEntry {
    double w, r, g, b; // weight and mean colour of one histogram bin
    uint32_t bin;
};

struct quantBox {
    size_t first, last; // entries [first, last)
    double sse;
};

double quantChannel(const quantEntry &e, int axis)
{
    return axis == 0 ? e.r : (axis == 1 ? e.g : e.b);
}

double quantBoxError(const std::vector<quantEntry> &entries, size_t first, size_t last)
{
    double w = 0, sr = 0, sg = 0, sb = 0, sq = 0;
    for (size_t i = first; i < last; ++i) {
        const quantEntry &e = entries[i];
        w += e.w;
        sr += e.w * e.r;
        sg += e.w * e.g;
        sb += e.w * e.b;
        sq += e.w * (e.r * e.r + e.g * e.g + e.b * e.b);
    }
    return w > 0 ? sq - (sr * sr + sg * sg + sb * sb) / w : 0;
}

// Splits the box where the summed error of the two halves is least, along
// the channel of largest spread. False when it cannot be split.
bool quantSplit(std::vector<quantEntry> &entries, const quantBox &box, quantBox &left, quantBox &right)
{
    if (box.last - box.first < 2)
        return false;
    double mean[3] = {0, 0, 0}, var[3] = {0, 0, 0}, w = 0;
    for (size_t i = box.first; i < box.last; ++i) {
        w += entries[i].w;
        for (int a = 0; a < 3; ++a)
            mean[a] += entries[i].w * quantChannel(entries[i], a);
    }
    for (double &m : mean)
        m /= w;
    for (size_t i = box.first; i < box.last; ++i)
        for (int a = 0; a < 3; ++a) {
            const double d = quantChannel(entries[i], a) - mean[a];
            var[a] += entries[i].w * d * d;
        }
    const int axis = var[0] >= var[1] && var[0] >= var[2] ? 0 : (var[1] >= var[2] ? 1 : 2);
    std::sort(entries.begin() + long(box.first), entries.begin() + long(box.last),
              [axis](const quantEntry &a, const quantEntry &b) {
                  const double ca = quantChannel(a, axis), cb = quantChannel(b, axis);
                  return ca != cb ? ca < cb : a.bin < b.bin;
              });
    // Prefix sums give every cut's error in one sweep.
    const size_t n = box.last - box.first;
    std::vector<double> pw(n + 1, 0), pr(n + 1, 0), pg(n + 1, 0), pb(n + 1, 0), pq(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const quantEntry &e = entries[box.first + i];
        pw[i + 1] = pw[i] + e.w;
        pr[i + 1] = pr[i] + e.w * e.r;
        pg[i + 1] = pg[i] + e.w * e.g;
        pb[i + 1] = pb[i] + e.w * e.b;
        pq[i + 1] = pq[i] + e.w * (e.r * e.r + e.g * e.g + e.b * e.b);
    }
    auto err = [&](size_t a, size_t b) {
        const double ww = pw[b] - pw[a], r = pr[b] - pr[a], g = pg[b] - pg[a], bl = pb[b] - pb[a];
        return ww > 0 ? (pq[b] - pq[a]) - (r * r + g * g + bl * bl) / ww : 0.0;
    };
    size_t best = 1;
    double bestErr = -1;
    for (size_t cut = 1; cut < n; ++cut) {
        if (quantChannel(entries[box.first + cut - 1], axis) == quantChannel(entries[box.first + cut], axis))
            continue;
        const double e = err(0, cut) + err(cut, n);
        if (bestErr < 0 || e < bestErr) {
            bestErr = e;
            best = cut;
        }
    }
    if (bestErr < 0)
        return false;
    left = {box.first, box.first + best, err(0, best)};
    right = {box.first + best, box.last, err(best, n)};
    return true;
}

int quantNearest(const double (*pal)[3], int count, double r, double g, double b)
{
    int best = 0;
    double bestD = 1e300;
    for (int i = 0; i < count; ++i) {
        const double dr = r - pal[i][0], dg = g - pal[i][1], db = b - pal[i][2];
        const double d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

unsigned char quantByte(double v)
{
    return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

int quantiseInto(const tracer_bitmap &bitmap, int count, tracer_colour *palette, std::unique_ptr<unsigned char[]> &map)
{
    const size_t pixels = size_t(bitmap.width) * size_t(bitmap.height);
    // Every entry is written below; fresh memory is not cleared first.
    map.reset(new unsigned char[pixels]);
    const unsigned char *px = bitmap.pixels;
    int colours = 0;

    // Few colours: keep them exactly, in the order they first appear.
    if (quantExact(px, pixels, count, palette, map.get(), colours))
        return colours;

    // The histogram of 6-bit bins, each with its mean colour.
    std::vector<uint64_t> binCount(quantBinCount, 0), binSum(size_t(quantBinCount) * 3, 0);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char *p = px + 3 * i;
        const uint32_t b = quantBin(p);
        ++binCount[b];
        binSum[3 * b] += p[0];
        binSum[3 * b + 1] += p[1];
        binSum[3 * b + 2] += p[2];
    }
    std::vector<quantEntry> entries;
    for (uint32_t b = 0; b < uint32_t(quantBinCount); ++b)
        if (binCount[b]) {
            const double w = double(binCount[b]);
            entries.push_back({w, binSum[3 * b] / w, binSum[3 * b + 1] / w, binSum[3 * b + 2] / w, b});
        }
    std::vector<uint64_t>().swap(binSum);

    std::vector<quantBox> boxes{{0, entries.size(), quantBoxError(entries, 0, entries.size())}};
    while (int(boxes.size()) < count) {
        size_t worst = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].sse > 0 && boxes[i].last - boxes[i].first > 1 &&
                (worst == boxes.size() || boxes[i].sse > boxes[worst].sse))
                worst = i;
        if (worst == boxes.size())
            break;
        quantBox left{}, right{};
        if (!quantSplit(entries, boxes[worst], left, right)) {
            boxes[worst].sse = 0;
            continue;
        }
        boxes[worst] = left;
        boxes.push_back(right);
    }
    colours = int(boxes.size());
    std::vector<double> palStore(size_t(colours) * 3, 0);
    auto *pal = reinterpret_cast<double(*)[3]>(palStore.data());
    for (int k = 0; k < colours; ++k) {
        double w = 0;
        for (size_t i = boxes[size_t(k)].first; i < boxes[size_t(k)].last; ++i) {
            const quantEntry &e = entries[i];
            w += e.w;
            pal[k][0] += e.w * e.r;
            pal[k][1] += e.w * e.g;
            pal[k][2] += e.w * e.b;
        }
        for (int a = 0; a < 3; ++a)
            pal[k][a] /= w;
    }
    // A few k-means rounds move the colours to the centres of their pixels.
    std::vector<double> acc(size_t(colours) * 4);
    for (int round = 0; round < 4; ++round) {
        std::fill(acc.begin(), acc.end(), 0.0);
        for (const quantEntry &e : entries) {
            const int k = quantNearest(pal, colours, e.r, e.g, e.b);
            acc[4 * size_t(k)] += e.w;
            acc[4 * size_t(k) + 1] += e.w * e.r;
            acc[4 * size_t(k) + 2] += e.w * e.g;
            acc[4 * size_t(k) + 3] += e.w * e.b;
        }
        for (int k = 0; k < colours; ++k)
            if (acc[4 * size_t(k)] > 0)
                for (int a = 0; a < 3; ++a)
                    pal[k][a] = acc[4 * size_t(k) + 1 + size_t(a)] / acc[4 * size_t(k)];
    }
    std::vector<unsigned char> binIndex(quantBinCount, 0);
    for (const quantEntry &e : entries)
        binIndex[e.bin] = static_cast<unsigned char>(quantNearest(pal, colours, e.r, e.g, e.b));
    for (size_t i = 0; i < pixels; ++i)
        map[i] = binIndex[quantBin(px + 3 * i)];

    // Renumber by first appearance; colours that kept no pixel go.
    std::vector<int> order(size_t(colours), -1);
    int used = 0;
    for (size_t i = 0; i < pixels && used < colours; ++i)
        if (order[map[i]] < 0)
            order[map[i]] = used++;
    for (int k = 0; k < colours; ++k)
        if (order[size_t(k)] >= 0)
            palette[order[size_t(k)]] = {quantByte(pal[k][0]), quantByte(pal[k][1]), quantByte(pal[k][2])};
    unsigned char remap[256] = {};
    for (int k = 0; k < colours; ++k)
        remap[k] = static_cast<unsigned char>(order[size_t(k)] < 0 ? 0 : order[size_t(k)]);
    for (size_t i = 0; i < pixels; ++i)
        map[i] = remap[map[i]];
    return used;
}

} // namespace tracerimpl
