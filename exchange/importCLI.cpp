#include "exchange/importCLI.h"

#include "exchange/importMesh.h"
#include "exchange/importUi.h"
#include "model/entityAdditional.h"
#include "model/entityPrimary.h"
#include "model/entitySliceGroup.h"
#include "model/hostServices.h"
#include "model/importedDescriptor.h"
#include "model/resultCodes.h"
#include "vado.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

bool cliDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The description every hatch element shares, for the whole run; its tree
// icon comes from the windows' side the first time there is one.
entityDescriptor *cliHatchDescriptor(importUi *ui)
{
    // The project file's reader gives the hatches it reads back the same.
    entityDescriptor *shared = hatchDescriptor();
    if (!shared->treeIcon && ui)
        shared->treeIcon = ui->hatchTreeIcon();
    return shared;
}

uint16_t cliU16(const unsigned char *b)
{
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t cliU32(const unsigned char *b)
{
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

int32_t cliI32(const unsigned char *b)
{
    return static_cast<int32_t>(cliU32(b));
}

double cliF32(const unsigned char *b)
{
    const uint32_t bits = cliU32(b);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return static_cast<double>(value);
}

// One import's state.
class cliReader {
public:
    cliReader(projectData *project, importUi *ui) : project(project), ui(ui) {}

    int read(const char *data, uint64_t length, importList &list);

    // The file ended inside a command, or a text geometry part without its
    // end: what came before was read.
    bool incomplete = false;

private:
    int textPart(const char *&p);
    int binaryPart(const unsigned char *p, const unsigned char *end);
    int cutShort();

    // A new polyline element (not yet in the group, not yet numbered); null
    // without memory.
    entityBase *newPolyline();
    // Ends the polyline: the stroke-end mark, the reduction, and the group
    // takes it as a layer. Polylines without a point are dropped.
    void closePolyline(entityBase *element);
    // A new hatch element in the attachments of the current polyline; null
    // without memory.
    entityBase *newHatch();
    // Appends one hatch line, a stroke of its own; a line with an end that
    // is not finite is left out. False without memory.
    bool hatchLine(entityBase *hatch, double x1, double y1, double x2, double y2);

    projectData *project;
    importUi *ui;
    entitySliceGroup *group = nullptr;
    entityBase *current = nullptr; // the last polyline the group took
    double unit = 1.0;
    double z = 0.0;
    long long expectedPolylines = 1;
    bool binaryDeclared = false;
    bool asciiDeclared = false;
    bool binaryFollows = false; // the header ended in binary mode
    bool inGeometry = false; // between "$$GEOMETRYSTART" and its end
    uint32_t polylineCounter = 0;
    const char *fileStart = nullptr;
    const char *fileEnd = nullptr;
};

entityBase *cliReader::newPolyline()
{
    return new (std::nothrow) entityPrimary(project, group);
}

void cliReader::closePolyline(entityBase *element)
{
    if (element->pointCount == 0) {
        delete element;
        return;
    }
    element->points[element->pointCount - 1].flags |= VADO_PT_JUMP;
    int count = static_cast<int>(element->pointCount);
    element->points = vado_geom_reduce_by_angle(element->points, &count, 0.001);
    element->pointCount = static_cast<uint32_t>(count);
    element->updateGeometry(true);
    // Numbered as the group takes them: 1, 2, 3 ... in file order.
    element->sequenceNumber = ++polylineCounter;
    group->addChild(element, nullptr, false, false);
    ++group->params.layerCount;
    current = element;
}

entityBase *cliReader::newHatch()
{
    if (!current)
        return nullptr;
    auto *owner = static_cast<entityPrimary *>(current);
    if (!owner->attachments) {
        owner->attachments = new (std::nothrow) entityGroup(project, nullptr);
        if (!owner->attachments)
            return nullptr;
    }
    auto *hatch = new (std::nothrow) entityAdditional(project, current);
    if (!hatch)
        return nullptr;
    entityDescriptor *description = cliHatchDescriptor(ui);
    hatch->descriptor = description;
    hatch->name = *description->name;
    owner->attachments->addChild(hatch, description, false, false);
    return hatch;
}

bool cliReader::hatchLine(entityBase *hatch, double x1, double y1, double x2, double y2)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) || !std::isfinite(z))
        return true;
    if (!appendPoint(hatch, x1, y1, z, true) || !appendPoint(hatch, x2, y2, z, true))
        return false;
    endStroke(hatch);
    return true;
}

// Behind the next ',' of the line when something follows it on the line;
// null otherwise. A command's fields never run into the next line.
const char *cliPastField(const char *p)
{
    while (*p && *p != ',' && *p != '\r' && *p != '\n')
        ++p;
    if (*p != ',' || !p[1] || p[1] == '\r' || p[1] == '\n')
        return nullptr;
    return p + 1;
}

// Behind the end of the line (CR LF, LF or CR); null at the end of the text.
const char *cliPastLine(const char *p)
{
    p = findLineEnd(p);
    if (!p)
        return nullptr;
    if (*p == '\r' && p[1] == '\n')
        return p + 2;
    return p + 1;
}

// An integer field (blanks, a sign, digits), saturated; 0 without digits.
// It never looks past its own digits.
long long cliInteger(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long value = 0;
    for (; cliDigit(*p); ++p)
        value = value > (std::numeric_limits<long long>::max() - 9) / 10 ? std::numeric_limits<long long>::max()
                                                                         : value * 10 + (*p - '0');
    return negative ? -value : value;
}

bool cliKeyword(const char *p, const char *word)
{
    return std::strncmp(p, word, std::strlen(word)) == 0;
}

int cliReader::textPart(const char *&p)
{
    while (p && p < fileEnd) {
        p = skipBlanks(p);
        if (!*p || p >= fileEnd)
            return RESULT_OK;
        if (cliKeyword(p, "//")) {
            const char *close = std::strstr(p + 2, "//");
            if (!close)
                return RESULT_UNKNOWN_FORMAT;
            p = close + 2;
        } else if (cliKeyword(p, "$$HEADERSTART")) {
            p = cliPastLine(p);
        } else if (cliKeyword(p, "$$BINARY")) {
            binaryDeclared = true;
            p = cliPastLine(p);
        } else if (cliKeyword(p, "$$ASCII")) {
            asciiDeclared = true;
            p = cliPastLine(p);
        } else if (cliKeyword(p, "$$UNITS/")) {
            const double value = parseCLINumber(p + 8);
            unit = std::isfinite(value) && value > 0 ? value : 1.0;
            p = findLineEnd(p);
        } else if (cliKeyword(p, "$$LAYERS/")) {
            const long long value = cliInteger(p + 9);
            expectedPolylines = value > 0 ? value : 1;
            p = findLineEnd(p);
        } else if (cliKeyword(p, "$$VERSION/") || cliKeyword(p, "$$DATE/")) {
            p = findLineEnd(p);
        } else if (cliKeyword(p, "$$HEADEREND")) {
            p += 11;
            if (asciiDeclared && binaryDeclared)
                return RESULT_UNSUPPORTED_VARIANT;
            if (binaryDeclared) {
                binaryFollows = true; // directly behind the keyword
                return RESULT_OK;
            }
        } else if (cliKeyword(p, "$$GEOMETRYSTART")) {
            if (binaryDeclared)
                return RESULT_UNSUPPORTED_VARIANT;
            inGeometry = true;
            p = cliPastLine(p);
        } else if (cliKeyword(p, "$$LAYER/")) {
            z = parseCLINumber(p + 8) * unit;
            p = cliPastLine(p);
        } else if (cliKeyword(p, "$$POLYLINE/")) {
            entityBase *element = newPolyline();
            if (!element)
                return RESULT_NO_MEMORY;
            const char *q = cliPastField(p + 11); // id
            q = q ? cliPastField(q) : nullptr; // direction
            const long long n = q ? cliInteger(q) : 0;
            q = q ? cliPastField(q) : nullptr;
            bool whole = q != nullptr || n <= 0;
            for (long long i = 0; i < n && q; ++i) {
                const double x = parseCLINumber(q) * unit;
                q = cliPastField(q);
                if (!q) {
                    whole = false;
                    break;
                }
                const double y = parseCLINumber(q) * unit;
                q = i + 1 < n ? cliPastField(q) : findLineEnd(q);
                if (!q && i + 1 < n) {
                    whole = false;
                    break;
                }
                if (!appendPoint(element, x, y, z, true)) {
                    delete element;
                    return RESULT_NO_MEMORY;
                }
            }
            if (!whole) {
                // Fewer fields than points: the polyline is dropped.
                incomplete = true;
                delete element;
                p = cliPastLine(p);
                continue;
            }
            closePolyline(element);
            --expectedPolylines;
            p = cliPastLine(p);
        } else if (cliKeyword(p, "$$HATCHES/")) {
            entityBase *hatch = nullptr;
            if (current) {
                hatch = newHatch();
                if (!hatch)
                    return RESULT_NO_MEMORY;
            }
            const char *q = cliPastField(p + 10); // id
            const long long n = q ? cliInteger(q) : 0;
            q = q ? cliPastField(q) : nullptr;
            for (long long i = 0; i < n && q; ++i) {
                double v[4] = {0, 0, 0, 0};
                bool cut = false;
                for (int k = 0; k < 4; ++k) {
                    v[k] = parseCLINumber(q) * unit;
                    const bool last = i + 1 == n && k == 3;
                    q = last ? findLineEnd(q) : cliPastField(q);
                    if (!q && !last) {
                        cut = true;
                        break;
                    }
                }
                if (cut) {
                    incomplete = true;
                    break; // the hatch line cut short goes
                }
                if (hatch && !hatchLine(hatch, v[0], v[1], v[2], v[3]))
                    return RESULT_NO_MEMORY;
            }
            p = cliPastLine(p);
        } else if (cliKeyword(p, "$$GEOMETRYEND")) {
            inGeometry = false;
            return RESULT_OK;
        } else {
            reportUnknownMeshToken(p, fileStart);
            p = cliPastLine(p);
        }
    }
    return RESULT_OK;
}

// A command that would reach past the end of the bytes: the file was cut
// short there.
int cliReader::cutShort()
{
    incomplete = true;
    return RESULT_OK;
}

int cliReader::binaryPart(const unsigned char *p, const unsigned char *end)
{
    auto left = [&]() { return static_cast<uint64_t>(end - p); };
    while (left() >= 2) {
        const unsigned id = cliU16(p);
        p += 2;
        switch (id) {
        case 127:
        case 128: {
            const uint64_t size = id == 127 ? 4 : 2;
            if (left() < size)
                return cutShort();
            z = (id == 127 ? cliF32(p) : static_cast<double>(cliU16(p))) * unit;
            p += size;
            break;
        }
        case 129:
        case 130: {
            const bool isLong = id == 130;
            const uint64_t head = isLong ? 12 : 6;
            if (left() < head)
                return cutShort();
            const int64_t n = isLong ? cliI32(p + 8) : cliU16(p + 4);
            const uint64_t pointBytes = isLong ? 8 : 4;
            if (n < 0 || static_cast<uint64_t>(n) > (left() - head) / pointBytes)
                return cutShort(); // dropped
            p += head;
            entityBase *element = newPolyline();
            if (!element)
                return RESULT_NO_MEMORY;
            for (int64_t i = 0; i < n; ++i, p += pointBytes) {
                const double x = (isLong ? cliF32(p) : cliU16(p)) * unit;
                const double y = (isLong ? cliF32(p + 4) : cliU16(p + 2)) * unit;
                if (!appendPoint(element, x, y, z, true)) {
                    delete element;
                    return RESULT_NO_MEMORY;
                }
            }
            closePolyline(element);
            --expectedPolylines;
            break;
        }
        case 131:
        case 132: {
            const bool isLong = id == 132;
            const uint64_t head = isLong ? 8 : 4;
            if (left() < head)
                return cutShort();
            const int64_t n = isLong ? cliI32(p + 4) : cliU16(p + 2);
            const uint64_t lineBytes = isLong ? 16 : 8;
            if (n < 0 || static_cast<uint64_t>(n) > (left() - head) / lineBytes)
                return cutShort();
            p += head;
            entityBase *hatch = nullptr;
            if (current) {
                hatch = newHatch();
                if (!hatch)
                    return RESULT_NO_MEMORY;
            }
            for (int64_t i = 0; i < n; ++i, p += lineBytes) {
                double v[4];
                for (int k = 0; k < 4; ++k)
                    v[k] = (isLong ? cliF32(p + 4 * k) : cliU16(p + 2 * k)) * unit;
                if (hatch && !hatchLine(hatch, v[0], v[1], v[2], v[3]))
                    return RESULT_NO_MEMORY;
            }
            break;
        }
        default:
            if (expectedPolylines > 0 && ui)
                ui->showErrorText(wxString::Format(host().translate("Unknown command identifier 0x%X found, "
                                                                    "loading aborted!"),
                                                   id));
            return RESULT_OK;
        }
    }
    // A command id cut in half.
    return left() ? cutShort() : RESULT_OK;
}

int cliReader::read(const char *data, uint64_t length, importList &list)
{
    group = deliverSliceGroup(list, project, nullptr);
    if (!group)
        return RESULT_NO_MEMORY;
    fileStart = data;
    fileEnd = data + length;
    // The text part stops at a zero byte; a copy ends the bytes with one
    // whatever the caller's buffer holds behind them.
    fileText own;
    try {
        own.reserve(static_cast<size_t>(length) + 1);
        own.assign(data, data + length);
        own.push_back(0);
    } catch (const std::bad_alloc &) {
        return RESULT_NO_MEMORY;
    }
    fileStart = own.data();
    fileEnd = own.data() + length;
    const char *p = fileStart;
    int result = textPart(p);
    // The text ended inside its geometry, or inside a binary file's header.
    if (result == RESULT_OK && (inGeometry || (binaryDeclared && !binaryFollows)))
        incomplete = true;
    if (result == RESULT_OK && binaryFollows && p) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(own.data());
        result = binaryPart(bytes + (p - own.data()), bytes + length);
    }
    // Cut short before its first polyline, the file gave nothing to read.
    if (result == RESULT_OK && incomplete && polylineCounter == 0)
        return RESULT_READ_FAILED;
    return result;
}

} // namespace

int isCLIData(const char *text, size_t length)
{
    if (!text)
        return RESULT_READ_FAILED;
    return containsText(text, length, "$$headerstart") &&
                   (containsText(text, length, "$$binary") || containsText(text, length, "$$ascii"))
               ? RESULT_OK
               : RESULT_UNKNOWN_FORMAT;
}

double parseCLINumber(const char *text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    const char *digits = p;
    while (cliDigit(*p))
        ++p;
    if (*p == '.' && p > digits)
        for (++p; cliDigit(*p);)
            ++p;
    else if (*p == '.' && cliDigit(p[1]))
        for (++p; cliDigit(*p);)
            ++p;
    if (p == digits)
        return 0.0;
    double value = 0.0;
    if (std::from_chars(digits, p, value).ec != std::errc())
        value = std::numeric_limits<double>::infinity(); // out of range: not a usable value
    return negative ? -value : value;
}

int importCLIData(projectData *project, const char *data, uint64_t length, importList &list, importUi *ui,
                  bool *incomplete)
{
    if (incomplete)
        *incomplete = false;
    if (!data)
        return RESULT_READ_FAILED;
    cliReader reader(project, ui);
    const int result = reader.read(data, length, list);
    if (result == RESULT_OK && incomplete)
        *incomplete = reader.incomplete;
    return result;
}

int importCLIFile(projectData *project, const char *path, importList &list, importUi *ui, bool *incomplete)
{
    if (incomplete)
        *incomplete = false;
    fileText data;
    uint64_t length = 0;
    bool openFailed = false;
    const int read = readWholeFile(path, data, length, &openFailed);
    if (read != RESULT_OK)
        return openFailed ? RESULT_LOAD_FAILED : (read == RESULT_NO_MEMORY ? RESULT_NO_MEMORY : RESULT_READ_FAILED);
    return importCLIData(project, data.data(), length, list, ui, incomplete);
}
