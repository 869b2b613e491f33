/*
 * Holds a whole DXF document: it reads the sections, keeps the layers and names they share, walks
 * the entities and writes everything back. parse starts from an empty model, reads section by
 * section and links references only after the end mark. Entities reach the name table through the
 * model while they are read, so the model is set on the input first. Sections and comments may lie
 * in the pool, which therefore has to outlive them.
 */
#include "dxf/dxfrModel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "dxf/dxfrBlocksSection.h"
#include "dxf/dxfrEntitiesSection.h"
#include "dxf/dxfrInput.h"
#include "platform/replace/replaceFile.h"

dxfrModel::dxfrModel(bool usePool) : usePool_(usePool), strings_(stringTableBuckets), layerTable_(layerTableBuckets)
{
    initialise();
}

dxfrModel::~dxfrModel()
{
    // Sections and comments may live in the pool: they go before it.
    sections_.clear();
    comments_.clear();
}

// Also run at the start of each parse, so nothing of an earlier document remains. The pool goes
// last, after all that may live in it.
void dxfrModel::initialise()
{
    sections_.clear();
    comments_.clear();
    layers_.clear();
    // Points into layers_, which has just been emptied.
    lastLayer_ = nullptr;
    strings_.clear();
    layerTable_.clear();
    largestHandle_ = 0;
    pool_.reset();
    // When memory is short, pool_ stays null and nothing is thrown.
    if (usePool_)
        pool_.reset(new (std::nothrow) dxfrMemoryPool());
}

// One object shared by all models and not part of any layer table. An entity that names layer "0"
// gets a layer of the model's own, with a number from 1 up.
dxfrLayer *dxfrModel::defaultLayer()
{
    static dxfrLayer layer("0", 0, 7, 0);
    return &layer;
}

// Colour and flags count only for a new layer; a known one comes back unchanged. Naming A, B and A
// again gives the numbers 1, 2 and 1.
dxfrLayer *dxfrModel::addLayer(const char *name, int16_t colour, int16_t flags)
{
    if (!name)
        return defaultLayer();
    // Entities in a row mostly share their layer.
    if (lastLayer_ && std::strcmp(lastLayer_->name, name) == 0)
        return lastLayer_;
    void *value = nullptr;
    if (layerTable_.lookupValue(name, value)) {
        lastLayer_ = static_cast<dxfrLayer *>(value);
        return lastLayer_;
    }
    // The name goes in first, without a value, because the layer has to point to the table's key
    // and not to the caller's text.
    const char *key = layerTable_.insert(name, nullptr).first;
    layers_.push_back(std::make_unique<dxfrLayer>(key, static_cast<int32_t>(layers_.size() + 1), colour, flags));
    layerTable_.setValue(name, layers_.back().get());
    lastLayer_ = layers_.back().get();
    return lastLayer_;
}

const char *dxfrModel::registerName(const char *text, void *value)
{
    return strings_.insert(text, value).first;
}

// Null means either an unknown name or one registered without a value; findName tells the two
// apart.
void *dxfrModel::lookupName(const char *text) const
{
    void *value = nullptr;
    return strings_.lookupValue(text, value) ? value : nullptr;
}

const char *dxfrModel::findName(const char *text) const
{
    return strings_.findKey(text);
}

// Clears the value only while it is still the given one, so an object registered later under the
// same name stays. The name itself remains.
void dxfrModel::forgetName(const char *text, void *value)
{
    if (lookupName(text) == value)
        strings_.setValue(text, nullptr);
}

// "1F" counts as 31 and " 0x2A" as 42. Reading stops at the first character that is no hexadecimal
// digit. Text without digits, or a number beyond 64 bits, changes nothing.
void dxfrModel::noteHandle(const char *text)
{
    if (!text)
        return;
    // As sscanf "%x" reads it: blanks, an optional sign, an optional 0x,
    // hexadecimal digits. A negative handle is never the largest.
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '-')
        return;
    if (*text == '+')
        ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    uint64_t handle = 0;
    const char *end = text + std::strlen(text);
    auto result = std::from_chars(text, end, handle, 16);
    if (result.ec != std::errc())
        return;
    if (handle >= largestHandle_)
        largestHandle_ = handle;
}

dxfrSection *dxfrModel::section(const char *name) const
{
    if (!name)
        return nullptr;
    // When a name occurs twice, the first section wins.
    for (const auto &s : sections_)
        if (std::strcmp(s->name(), name) == 0)
            return s.get();
    return nullptr;
}

dxfrBlocksSection *dxfrModel::blocksSection() const
{
    dxfrSection *s = section("BLOCKS");
    // section() goes by name alone, so the kind is checked before the cast.
    return s && s->kind() == dxfrKindBlocksSection ? static_cast<dxfrBlocksSection *>(s) : nullptr;
}

dxfrEntitiesSection *dxfrModel::entitiesSection() const
{
    dxfrSection *s = section("ENTITIES");
    return s && s->kind() == dxfrKindEntitiesSection ? static_cast<dxfrEntitiesSection *>(s) : nullptr;
}

// False leaves the sections finished or pushed so far in the model. A section during which memory
// runs out is not among them, since the exception passes before it is stored.
bool dxfrModel::parse(dxfrInput &in)
{
    in.setModel(this);
    initialise();
    try {
        return parseSections(in);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "Out of memory while reading the DXF file.\n");
    } catch (const std::length_error &) {
        std::fprintf(stderr, "Out of memory while reading the DXF file.\n");
    }
    return false;
}

// Expects 0 SECTION, 2 and a name, the section's content, and so on up to 0 EOF. Input that ends
// without EOF is a failure.
bool dxfrModel::parseSections(dxfrInput &in)
{
    for (;;) {
        int32_t code = 0;
        if (!in.nextGroupCode(code))
            return false;
        // Between sections only a "0" pair (a section or the end) or a
        // binary file's comment may stand: anything else is damage.
        if (code != 0 && code != 999)
            return false;
        const char *text = in.readString();
        if (!text)
            return false;
        if (code == 999) {
            dxfrValue value;
            value.text = text;
            dxfrPtr<dxfrStringRecord> comment = dxfrCreate<dxfrStringRecord>(pool(), 999);
            if (!comment)
                return false;
            comment->setValue(value, pool());
            comments_.push_back(std::move(comment));
            continue;
        }
        if (std::strcmp(text, "SECTION") != 0) {
            // Any other name ends the file, which must then be its "EOF".
            if (std::strcmp(text, "EOF") != 0)
                return false;
            break;
        }
        if (!in.nextGroupCode(code) || code != 2)
            return false;
        const char *name = in.readString();
        if (!name)
            return false;
        std::unique_ptr<dxfrSection> section = dxfrSection::createSection(name, pool());
        if (!section)
            return false;
        bool ok = section->read(in);
        // A section that failed part-way keeps what it read, so that an
        // importer can still use the entities before the fault.
        sections_.push_back(std::move(section));
        if (!ok)
            return false;
    }
    // Only now are all blocks known, including those defined after the INSERT that names them.
    // After a failure this is not reached, and references stay as reading left them.
    if (auto *blocks = blocksSection())
        for (const auto &block : blocks->blocks())
            block->resolveReferences(*this);
    if (auto *entities = entitiesSection())
        for (const auto &entity : entities->entities())
            entity->resolveReferences(*this);
    return true;
}

// False means that a callback stopped the walk or memory ran out. Cuts by budget or depth are
// printed and handed out through spent, but do not change the result.
bool dxfrModel::forEachEntity(dxfrVisitCallback callback, void *data, bool blocksFirst, bool explodeInserts,
                              bool visitVertices, int64_t insertBudget, dxfrVisitBudget *spent)
{
    // One budget serves the whole walk, so blocks and entities draw on the same amount.
    dxfrVisitBudget budget{insertBudget};
    dxfrVisitState state(visitVertices, explodeInserts, &budget);
    bool result = true;
    try {
        if (blocksFirst) {
            if (auto *blocks = blocksSection())
                for (const auto &block : blocks->blocks())
                    if (!block->visit(state, callback, data)) {
                        result = false;
                        break;
                    }
        }
        // A stop among the blocks also leaves out the entities.
        if (result) {
            if (auto *entities = entitiesSection())
                for (const auto &entity : entities->entities())
                    if (!entity->visit(state, callback, data)) {
                        result = false;
                        break;
                    }
        }
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "Out of memory while walking the DXF entities.\n");
        result = false;
    }
    if (budget.exhausted)
        std::fprintf(stderr, "Block insertions cut off: they would make more than %lld points.\n",
                     static_cast<long long>(insertBudget));
    if (budget.depthCut)
        std::fprintf(stderr, "Block insertions nested deeper than %d levels cut off.\n",
                     dxfrVisitState::maxInsertDepth);
    if (spent)
        *spent = budget;
    return result;
}

bool dxfrModel::write(dxfrOutput &out) const
{
    // Comments come first, wherever they stood between the sections on reading.
    for (const auto &comment : comments_)
        if (!comment->write(out))
            return false;
    for (const auto &s : sections_)
        if (!out.writeText(0, "SECTION") || !s->write(out))
            return false;
    return out.writeText(0, "EOF");
}

// Runs a complete write into an output that only counts, so it costs a pass over the whole model.
int64_t dxfrModel::pairCount() const
{
    dxfrOutput counter(dxfrOutput::countOnly);
    write(counter);
    return counter.groupCodesWritten();
}

bool dxfrModel::writeFile(const char *path, dxfrOutput::ProgressCallback progress, void *data) const
{
    if (!path || !*path)
        return false;
    // Beside the target, replacing it only when all was written (see
    // replaceFile); the stream writes to a descriptor of its own, so that
    // closing it leaves the replacement's open for the sync.
    replaceFile replacement;
    if (replacement.open(path) != REPLACE_OK)
        return false;
    const int fd = ::fcntl(replacement.descriptor(), F_DUPFD_CLOEXEC, 0);
    std::FILE *file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!file) {
        // fdopen takes over the descriptor only when it succeeds; otherwise it must be closed
        // here.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The output buffers on its own.
    std::setvbuf(file, nullptr, _IONBF, 0);
    bool ok;
    {
        // The inner block ends the output's life before its stream is closed.
        dxfrOutput out;
        out.setProgressCallback(progress, data);
        // The total needs the extra counting pass, so it is made only when someone follows the
        // progress.
        if (progress)
            out.setTotal(pairCount());
        ok = out.attach(file) && write(out);
        // close stands before ok so that it also runs after a failed write.
        ok = out.close() && ok;
    }
    // fclose comes first for the same reason, and an error it reports keeps the replacement from
    // being committed.
    ok = std::fclose(file) == 0 && ok;
    return ok && replacement.commit() == REPLACE_OK;
}
