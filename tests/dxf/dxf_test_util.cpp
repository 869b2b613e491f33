/*
 * Turns lists of group-code/value pairs into DXF bytes for the tests, and turns parsed models and
 * walks back into data that can be compared. A pair list gets its section frame first, then goes
 * to the ASCII or the binary writer, so one list can feed both formats. The model dump recurses
 * through blocks, polylines and attributes and tessellates each entity on the way. Number
 * conversion follows the process-wide LC_NUMERIC, which CommaLocale changes while it lives.
 */
#include "dxf_test_util.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "dxf/dxfrBlock.h"
#include "dxf/dxfrBlocksSection.h"
#include "dxf/dxfrEntitiesSection.h"
#include "dxf/dxfrHeaderSection.h"
#include "dxf/dxfrInsert.h"
#include "dxf/dxfrPolyline.h"
#include "dxf/dxfrRawSection.h"

namespace {

// Chunk is raw bytes behind a one-byte length and Str ends with a zero byte; the others are
// fixed-size numbers. Binary DXF has no separators, so one wrong width garbles all that follows.
enum Width { Str, Dbl, I8, I16, I32, I64, Chunk };

// Value widths of binary DXF by group code, as the published group-code
// table gives them.
Width widthOf(int code)
{
    auto in = [code](int a, int b) { return code >= a && code <= b; };
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
        return Dbl;
    if (in(60, 79) || in(170, 179) || in(270, 279) || in(370, 389) || in(400, 409) || in(1060, 1070))
        return I16;
    if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071)
        return I32;
    if (in(160, 169))
        return I64;
    if (in(280, 299))
        return I8;
    if (in(310, 319) || code == 1004)
        return Chunk;
    return Str;
}

// Shifting takes the lowest byte first whatever the host's byte order, and bits above the asked
// width are cut: 0x1234 in 2 bytes gives 34 12.
void putLe(std::string &out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

DxfPairs entitiesSection(const DxfPairs &body)
{
    DxfPairs p{{0, "SECTION"}, {2, "ENTITIES"}};
    p.insert(p.end(), body.begin(), body.end());
    p.push_back({0, "ENDSEC"});
    p.push_back({0, "EOF"});
    return p;
}

DxfPairs blocksAndEntities(const DxfPairs &blocks, const DxfPairs &entities)
{
    DxfPairs p{{0, "SECTION"}, {2, "BLOCKS"}};
    p.insert(p.end(), blocks.begin(), blocks.end());
    p.push_back({0, "ENDSEC"});
    p.push_back({0, "SECTION"});
    p.push_back({2, "ENTITIES"});
    p.insert(p.end(), entities.begin(), entities.end());
    p.push_back({0, "ENDSEC"});
    p.push_back({0, "EOF"});
    return p;
}

std::string asciiDxf(const DxfPairs &pairs, const std::string &eol)
{
    std::string out;
    for (const auto &p : pairs) {
        char code[16];
        // Codes are padded to three columns, while 1071 takes four; 16 bytes hold any 32-bit int
        // with its sign and terminator.
        std::snprintf(code, sizeof code, "%3d", p.code);
        out += code;
        out += eol;
        out += p.value;
        out += eol;
    }
    return out;
}

std::string binaryDxf(const DxfPairs &pairs, bool wideCodes)
{
    // The length is given because the sentinel is bytes, not C text: 18 letters and blanks, CR, LF
    // and 0x1A make 21, and the zero byte added next makes 22.
    std::string out("AutoCAD Binary DXF\r\n\x1a", 21);
    out += '\0';
    for (const auto &p : pairs) {
        if (wideCodes && p.code >= 0 && p.code != 255) {
            putLe(out, static_cast<uint16_t>(p.code), 2);
        } else if (wideCodes) {
            // 255 in either width escapes to the signed 16-bit code.
            putLe(out, 255, 2);
            putLe(out, static_cast<uint16_t>(static_cast<int16_t>(p.code)), 2);
        } else if (p.code >= 0 && p.code < 255) {
            out += static_cast<char>(p.code);
        } else {
            // A single byte reaches 254; beyond that 255 announces a 16-bit code, so 1071 becomes
            // FF 2F 04.
            out += static_cast<char>(255);
            putLe(out, static_cast<uint16_t>(static_cast<int16_t>(p.code)), 2);
        }
        switch (widthOf(p.code)) {
        case Dbl: {
            // strtod expects the decimal sign of LC_NUMERIC, so under a comma locale "0.5" would
            // stop at the point and give 0. Build binary drawings before a CommaLocale is created.
            double d = std::strtod(p.value.c_str(), nullptr);
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            putLe(out, bits, 8);
            break;
        }
        case I8:
            // A negative number keeps its two's complement form in the low bytes that putLe takes:
            // -2 in one byte is FE, in two FE FF. Text that is no number becomes 0.
            putLe(out, static_cast<uint64_t>(std::strtoll(p.value.c_str(), nullptr, 10)), 1);
            break;
        case I16:
            putLe(out, static_cast<uint64_t>(std::strtoll(p.value.c_str(), nullptr, 10)), 2);
            break;
        case I32:
            putLe(out, static_cast<uint64_t>(std::strtoll(p.value.c_str(), nullptr, 10)), 4);
            break;
        case I64:
            putLe(out, static_cast<uint64_t>(std::strtoll(p.value.c_str(), nullptr, 10)), 8);
            break;
        case Chunk: {
            std::string bytes;
            for (size_t i = 0; i + 1 < p.value.size(); i += 2)
                bytes += static_cast<char>(std::strtol(p.value.substr(i, 2).c_str(), nullptr, 16));
            // The length has one byte, so a chunk must not exceed 255 bytes, or 510 hex digits in
            // the pair's value.
            out += static_cast<char>(bytes.size());
            out += bytes;
            break;
        }
        case Str: {
            // ASCII files lose a string's leading blanks except for code 1;
            // a binary file writes what the string is.
            size_t start = 0;
            if (p.code != 1)
                while (start < p.value.size() && p.value[start] == ' ')
                    ++start;
            out += p.value.substr(start);
            out += '\0';
            break;
        }
        }
    }
    return out;
}

DxfPairs pairsOfAscii(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream s(text);
    while (std::getline(s, line)) {
        // getline leaves the CR of a CRLF file on the line; without this cut it would become part
        // of each value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    DxfPairs pairs;
    // An unpaired last line is dropped. atoi skips the blanks that pad a code.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        int code = std::atoi(lines[i].c_str());
        if (code == 999)
            continue; // binary files carry no comments inside sections
        pairs.push_back({code, lines[i + 1]});
    }
    return pairs;
}

std::string readFile(const std::string &path)
{
    // Binary mode keeps CR, LF and 0x1A bytes as they are on platforms that translate text. A file
    // that does not open yields an empty string, not an error.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

CommaLocale::CommaLocale()
{
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied since a later setlocale call may overwrite the string it returned.
    saved_ = previous ? previous : "C";
    // The first installed name wins. C.UTF-8 is last and has a decimal point, so a test that
    // depends on the comma has to check name().
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            break;
}

CommaLocale::~CommaLocale()
{
    std::setlocale(LC_NUMERIC, saved_.c_str());
}

std::string CommaLocale::name() const
{
    const char *current = std::setlocale(LC_NUMERIC, nullptr);
    return current ? current : "";
}

std::string fixturePath(const std::string &name)
{
    return std::string(QV_SOURCE_DIR) + "/tests/data/dxf/" + name;
}

std::vector<dxfrEntity *> Parsed::entities() const
{
    // The pointers are borrowed from the model and must not outlive this Parsed.
    std::vector<dxfrEntity *> list;
    if (dxfrEntitiesSection *s = model.entitiesSection())
        for (const auto &e : s->entities())
            list.push_back(e.get());
    return list;
}

dxfrEntity *Parsed::first() const
{
    auto list = entities();
    return list.empty() ? nullptr : list.front();
}

Tess tessellate(const dxfrEntity &e)
{
    Tess t;
    t.result = e.tessellate(t.v, t.idx, t.extrusion, t.thickness);
    return t;
}

namespace {

void describeRecords(std::ostringstream &s, const std::vector<dxfrPtr<dxfrValueRecord>> &records)
{
    for (const auto &r : records) {
        dxfrValue v;
        r->getValue(v);
        s << " [" << r->groupCode() << ":" << v.type << "=";
        char buf[40];
        if (v.isText())
            s << v.text;
        else if (v.isReal()) {
            // 17 significant digits tell any two doubles apart, so a change in the last bit shows.
            // snprintf writes the decimal sign of LC_NUMERIC: compare dumps made under the same
            // locale.
            std::snprintf(buf, sizeof buf, "%.17g", v.real);
            s << buf;
        } else
            s << v.integer;
        s << "]";
    }
}

void describeEntity(std::ostringstream &s, const dxfrEntity &e, int depth)
{
    s << std::string(static_cast<size_t>(depth) * 2, ' ') << e.dxfName() << " kind " << e.kind() << " layer "
      << (e.layerName() ? e.layerName() : "-") << " colour " << e.colour() << " flags " << e.flags();
    describeRecords(s, e.records());
    Tess t = tessellate(e);
    s << " tess " << t.result << " ext " << t.extrusion.x << "," << t.extrusion.y << "," << t.extrusion.z << " th "
      << t.thickness << " pts";
    char buf[80];
    for (const auto &p : t.v) {
        // The longest output is 77 characters, three numbers of 24 with brackets and blanks, which
        // fits the 80 bytes with its terminator.
        std::snprintf(buf, sizeof buf, " (%.17g %.17g %.17g)", p.x, p.y, p.z);
        s << buf;
    }
    s << " idx";
    for (int32_t i : t.idx)
        s << " " << i;
    s << "\n";
    // kind() decides the static_cast, so it has to agree with the object's class.
    if (e.kind() == dxfrKindBlock) {
        const auto &b = static_cast<const dxfrBlock &>(e);
        for (const auto &c : b.entities())
            describeEntity(s, *c, depth + 1);
        if (b.endBlock())
            describeEntity(s, *b.endBlock(), depth + 1);
    } else if (e.kind() == dxfrKindPolyline) {
        const auto &p = static_cast<const dxfrPolyline &>(e);
        for (auto *list : {&p.controlPoints(), &p.vertices(), &p.faces()})
            for (const auto &v : *list)
                describeEntity(s, *v, depth + 1);
    } else if (e.kind() == dxfrKindInsert) {
        const auto &i = static_cast<const dxfrInsert &>(e);
        // An insert names its block but does not descend into it, so blocks that insert themselves
        // cannot make this recursion endless.
        s << std::string(static_cast<size_t>(depth) * 2, ' ') << " block " << (i.block() ? i.block()->name() : "-")
          << "\n";
        for (const auto &a : i.attributes())
            describeEntity(s, *a, depth + 1);
    }
}

} // namespace

std::string describeModel(const dxfrModel &model)
{
    std::ostringstream s;
    for (const auto &section : model.sections()) {
        s << "SECTION " << section->name() << " kind " << section->kind() << " count " << section->recordCount()
          << "\n";
        if (section->kind() == dxfrKindHeaderSection)
            describeRecords(s, static_cast<const dxfrHeaderSection &>(*section).records());
        else if (section->kind() == dxfrKindRawSection)
            describeRecords(s, static_cast<const dxfrRawSection &>(*section).records());
        else if (section->kind() == dxfrKindBlocksSection)
            for (const auto &b : static_cast<const dxfrBlocksSection &>(*section).blocks())
                describeEntity(s, *b, 1);
        else if (section->kind() == dxfrKindEntitiesSection)
            for (const auto &e : static_cast<const dxfrEntitiesSection &>(*section).entities())
                describeEntity(s, *e, 1);
        s << "\n";
    }
    for (const auto &layer : model.layers())
        s << "LAYER " << layer->name << " " << layer->number << " " << layer->colour << "\n";
    s << "HANDLE " << model.largestHandle() << "\n";
    return s.str();
}

namespace {
struct WalkData {
    std::vector<Visit> visits;
};
bool record(dxfrVisitState &state, dxfrEntity &entity, void *data)
{
    // The transformation is stored by value, because the state moves on with the walk while the
    // Visit is read after it.
    static_cast<WalkData *>(data)->visits.push_back({&entity, state.transformation()});
    return true;
}
} // namespace

std::vector<Visit> walk(dxfrModel &model, bool blocksFirst, bool explode, bool vertices, int64_t budget)
{
    WalkData data;
    model.forEachEntity(record, &data, blocksFirst, explode, vertices, budget);
    return data.visits;
}
