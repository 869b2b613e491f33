// What an importer holds of a DXF file: its sections in file order, the
// layers its entities name, the names of its blocks, and a walk over its
// entities.
#ifndef DXFR_MODEL_H
#define DXFR_MODEL_H

#include <cstdint>
#include <memory>
#include <vector>

#include "dxf/dxfrLayer.h"
#include "dxf/dxfrMemoryPool.h"
#include "dxf/dxfrOutput.h"
#include "dxf/dxfrSection.h"
#include "dxf/dxfrStringRecord.h"
#include "dxf/dxfrStringTable.h"
#include "dxf/dxfrVisitState.h"

class dxfrInput;
class dxfrBlocksSection;
class dxfrEntitiesSection;

class dxfrModel {
public:
    static constexpr size_t stringTableBuckets = 17989;
    static constexpr size_t layerTableBuckets = 101;

    explicit dxfrModel(bool usePool = false);
    ~dxfrModel();
    dxfrModel(const dxfrModel &) = delete;
    dxfrModel &operator=(const dxfrModel &) = delete;

    // Empties the model (sections, layers, comments, names, pool).
    void initialise();
    // Parses the whole file. False on a malformed structure: a pair other
    // than "0" (or a binary file's 999 comment) between sections, a name
    // other than "SECTION" or "EOF" there, damage inside a section, or a
    // file that ends without "EOF". What was read before the failure stays
    // in the model (references are then left unresolved). Every other
    // section than HEADER, BLOCKS and ENTITIES, TABLES included, is kept as
    // raw records: layers come from the entities that name them.
    bool parse(dxfrInput &in);
    // The model as ASCII DXF: the comment pairs, each section between its
    // "0 SECTION" pair and its "ENDSEC", then "0 EOF". Reading the text
    // back gives the same sections, entities, layers and kept records.
    bool write(dxfrOutput &out) const;
    // The pairs write makes.
    int64_t pairCount() const;
    // Writes the model to a file, with the progress callback (if any) told
    // the share of the pairs written. The text goes to a temporary file
    // beside the target that replaces it only when every write and the
    // close succeeded: a failed write leaves an earlier file as it was.
    bool writeFile(const char *path, dxfrOutput::ProgressCallback progress = nullptr, void *data = nullptr) const;

    // The first section of that name, or null.
    dxfrSection *section(const char *name) const;
    dxfrBlocksSection *blocksSection() const;
    dxfrEntitiesSection *entitiesSection() const;
    // Visits the BLOCKS section's blocks when blocksFirst, then the
    // ENTITIES section's entities. Exploded INSERTs hand their block's
    // contents to the callback once per instance, within the limits of
    // dxfrVisitState. False when the callback stopped the walk. *spent
    // (when given) tells afterwards whether the limits cut the walk short.
    bool forEachEntity(dxfrVisitCallback callback, void *data, bool blocksFirst, bool explodeInserts,
                       bool visitVertices, int64_t insertBudget = dxfrVisitState::defaultInsertBudget,
                       dxfrVisitBudget *spent = nullptr);

    // The layer of that name, made (with the given colour and flags) when new.
    dxfrLayer *addLayer(const char *name, int16_t colour, int16_t flags);
    // Shared by every model: name "0", number 0, colour 7, flags 0.
    static dxfrLayer *defaultLayer();

    const char *registerName(const char *text, void *value);
    void *lookupName(const char *text) const;
    const char *findName(const char *text) const;
    // Clears the value of a name when it is still the given one.
    void forgetName(const char *text, void *value);

    // Reads the text as a hexadecimal handle and keeps the largest.
    void noteHandle(const char *text);
    uint64_t largestHandle() const { return largestHandle_; }

    dxfrMemoryPool *pool() const { return pool_.get(); }
    const std::vector<std::unique_ptr<dxfrSection>> &sections() const { return sections_; }
    const std::vector<std::unique_ptr<dxfrLayer>> &layers() const { return layers_; }
    // Comment pairs (999) read at the top level of a binary file.
    const std::vector<dxfrPtr<dxfrStringRecord>> &comments() const { return comments_; }

private:
    bool parseSections(dxfrInput &in);

    bool usePool_;
    std::unique_ptr<dxfrMemoryPool> pool_; // declared first: everything below may live in it
    dxfrStringTable strings_;
    dxfrStringTable layerTable_;
    std::vector<std::unique_ptr<dxfrSection>> sections_;
    std::vector<std::unique_ptr<dxfrLayer>> layers_;
    std::vector<dxfrPtr<dxfrStringRecord>> comments_;
    dxfrLayer *lastLayer_ = nullptr;
    uint64_t largestHandle_ = 0;
};

#endif
