// Helpers of the DXF reader tests: drawings written as group-code/value
// pairs in ASCII (any line end) or binary (1- or 2-byte group codes), parsed
// from memory, and a text dump of a model for comparisons.
#ifndef DXF_TEST_UTIL_H
#define DXF_TEST_UTIL_H

#include <memory>
#include <string>
#include <vector>

#include "dxf/dxfrEntity.h"
#include "dxf/dxfrInput.h"
#include "dxf/dxfrModel.h"

struct DxfPair {
    int code;
    std::string value; // as an ASCII file writes it
};
using DxfPairs = std::vector<DxfPair>;

// "0 SECTION / 2 ENTITIES", the given pairs, "0 ENDSEC / 0 EOF".
DxfPairs entitiesSection(const DxfPairs &body);
// A whole file with a BLOCKS section and an ENTITIES section.
DxfPairs blocksAndEntities(const DxfPairs &blocks, const DxfPairs &entities);

std::string asciiDxf(const DxfPairs &pairs, const std::string &eol = "\n");
// Binary DXF with value widths of the published group-code table; the value
// texts are converted as C would.
std::string binaryDxf(const DxfPairs &pairs, bool wideCodes);
// The pairs of a hand-written ASCII file (lines taken two by two).
DxfPairs pairsOfAscii(const std::string &text);

std::string readFile(const std::string &path);

// Switches LC_NUMERIC to an installed locale with a decimal comma when
// there is one (else leaves it) and back when it goes.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    std::string name() const;

private:
    std::string saved_;
};
std::string fixturePath(const std::string &name);

// An input stream on bytes that it owns.
class MemoryInput {
public:
    explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes))
    {
        ok_ = in.openMemory(bytes_.data(), bytes_.size());
    }
    dxfrInput in;
    bool opened() const { return ok_; }

private:
    std::string bytes_;
    bool ok_ = false;
};

// A parsed drawing.
struct Parsed {
    explicit Parsed(std::string bytes, bool usePool = false) : input(std::move(bytes)), model(usePool)
    {
        ok = input.opened() && model.parse(input.in);
    }
    MemoryInput input;
    dxfrModel model;
    bool ok = false;
    // The ENTITIES section's entities (empty without the section).
    std::vector<dxfrEntity *> entities() const;
    dxfrEntity *first() const;
};

// Every entity of the model, children included, with its kept records and
// its tessellation, as text.
std::string describeModel(const dxfrModel &model);

// Tessellates an entity.
struct Tess {
    int result = 0;
    dxfrVec3Array v;
    std::vector<int32_t> idx;
    dxfrVec3 extrusion{0, 0, 0};
    double thickness = -1;
};
Tess tessellate(const dxfrEntity &e);

// Entities the walk hands over, with the transformation of each.
struct Visit {
    dxfrEntity *entity;
    dxfrMatrix4 m;
};
std::vector<Visit> walk(dxfrModel &model, bool blocksFirst, bool explode, bool vertices,
                        int64_t budget = dxfrVisitState::defaultInsertBudget);

#endif
