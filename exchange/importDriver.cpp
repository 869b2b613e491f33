#include "exchange/importDriver.h"

#include "exchange/importHelpers.h"
#include "exchange/importUi.h"
#include "exchange/rasterImageLoader.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/importedDescriptor.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/walkLimits.h"

#include <wx/image.h>

#include "smallPageArrays.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct importRun {
    const wxString &fileName;
    const wxString &path;
    std::string path8;
    projectData *project;
    importUi &ui;
    importList list;
    size_t pensBefore;
    fileText text; // the whole file, lower-cased, when it could be read
    std::vector<uint64_t> upperCase; // which bytes of it were upper case
    uint64_t textLength = 0;
    bool haveText = false;
    wxImage image;
    entityBase *delivered = nullptr; // what the raster reader made apart from the list
    bool failureReported = false; // the last reader told the user why it failed
    wxString failure; // the last reader's own account of its failure
};

int runReader(importRun &run, const importFormat &format)
{
    importJob job;
    job.project = run.project;
    job.path = run.path8.c_str();
    job.fileName = run.fileName;
    job.text = run.haveText ? run.text.data() : nullptr;
    job.length = static_cast<size_t>(run.textLength);
    job.upperCase = run.haveText ? &run.upperCase : nullptr;
    job.image = run.image.IsOk() ? &run.image : nullptr;
    job.list = &run.list;
    job.ui = &run.ui;
    run.ui.takeReportedFailure();
    const int result = runImportFormat(format, job);
    run.failureReported = run.ui.takeReportedFailure() && result != RESULT_OK;
    run.failure = result == RESULT_OK ? wxString() : job.failure;
    if (result == RESULT_OK) {
        run.delivered = job.delivered;
    } else {
        // A failed reader hands nothing back.
        delete job.delivered;
    }
    return result;
}

// Whether an element, or anything a group of the import holds, has a point.
bool holdsAnyPoint(entityBase *element, int depth)
{
    if (!element || vado_beyond_walk_depth(depth))
        return false;
    if (element->pointCount > 0)
        return true;
    if (!isGroupElement(element))
        return false;
    auto *group = static_cast<entityGroup *>(element);
    entityGroup::iterator it;
    for (entityBase *child = group->getChild(true, &it); child; child = group->getChild(false, &it))
        if (holdsAnyPoint(child, depth + 1))
            return true;
    return false;
}

// Whether any output element holds a point (readers such as SVG build
// groups of their own): an import without one brought nothing in.
bool importedAnyPoint(const importList &list)
{
    return std::any_of(list.begin(), list.end(), [](entityBase *element) { return holdsAnyPoint(element, 0); });
}

// A file no reader is given, for a limit it exceeds, with the words that
// say which (empty when none is exceeded): a picture with more pixels than
// an image may have, or a file larger than the readers take into memory.
wxString limitExceededBy(const wxString &path)
{
    uint64_t width = 0, height = 0;
    if (rasterPictureTooLarge(path, &width, &height))
        return wxString::Format(host().translate("The picture has %llu x %llu pixels, more than the %d million "
                                                 "pixels an image import takes!"),
                                static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                                static_cast<int>(MAX_RASTER_PIXELS / 1000000));
    struct stat info {};
    if (stat(path.fn_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) > IMPORT_FILE_SIZE_LIMIT)
        return wxString::Format(host().translate("The file is larger than %d MiB, the largest file an import "
                                                 "reads!"),
                                static_cast<int>(IMPORT_FILE_SIZE_LIMIT >> 20));
    return wxString();
}

// Whether the project file can hold everything the import made; when not,
// the words that say what lies beyond its range. A drawing the file cannot
// hold is refused here rather than accepted and left to fail at Save (or
// to be clamped by an export).
wxString beyondStorableRange(const importRun &run)
{
    double offending = 0;
    bool storable = geometryStorable(run.delivered, &offending);
    for (size_t i = 0; storable && i < run.list.size(); ++i)
        storable = geometryStorable(run.list[i], &offending);
    if (storable)
        return wxString();
    if (!std::isfinite(offending))
        return host().translate("The drawing holds coordinates that are not finite numbers!");
    return wxString::Format(host().translate("The drawing reaches %s mm, beyond the %s mm from the origin that a "
                                             "project holds!"),
                            messageNumber(offending), messageNumber(INT32_MAX / COORDINATE_FILE_SCALE));
}

// Everything the import made goes: its elements and the pens it added. The
// live pen boxes follow also when a reader took its pens back itself (the
// SVG reader does for a document that proves malformed).
void dropImported(importRun &run)
{
    destroyImportList(run.list);
    delete run.delivered;
    run.delivered = nullptr;
    removePensFrom(run.project, run.pensBefore);
    run.ui.pensRemoved(static_cast<int>(run.pensBefore));
}

// The elements join the project. False when the group of several elements
// cannot be made; the elements are destroyed then.
bool addToProject(importRun &run)
{
    projectData *project = run.project;
    entityGroup *root = project->rootGroup;
    importList &list = run.list;

    if (entityBase *element = run.delivered) {
        // The raster reader's own element, with its own description.
        run.delivered = nullptr;
        element->parent = root;
        element->geometryValid = 0;
        element->updateGeometry(true);
        root->addChild(element, element->descriptor ? element->descriptor : importedDescriptor(), true, false);
    }

    if (list.size() >= 2) {
        entityGroup *group = nullptr;
        try {
            group = new entityGroup(project, root);
        } catch (const std::bad_alloc &) {
            return false;
        }
        for (size_t n = 1; n <= list.size(); ++n) {
            entityBase *element = list[n - 1];
            list[n - 1] = nullptr;
            if (!element)
                continue;
            if (element->pointCount == 0) {
                delete element;
                continue;
            }
            entityDescriptor *description = nullptr;
            try {
                description = new entityDescriptor(1);
                *description->name = wxString::Format(host().translate("Imported %d"), static_cast<int>(n));
            } catch (const std::bad_alloc &) {
                delete description;
                delete element;
                continue;
            }
            description->treeIcon = run.ui.importedTreeIcon();
            element->parent = group;
            element->descriptor = description;
            element->name = *description->name;
            element->geometryValid = 0;
            element->updateGeometry(true);
            group->addChild(element, description, false, false);
            if (isGroupElement(element))
                static_cast<entityGroup *>(element)->recalculate(true);
        }
        list.clear();
        // Valid before the group joins the project: its box is the one the
        // root group takes in, and the first drawing updates nothing.
        entityGroup::completeGeometry(group);
        // The group shows the file's name and the root group's counter.
        *group->descriptor->name = run.fileName;
        group->name.clear();
        root->addChild(group, group->descriptor, true, false);
        return true;
    }
    if (list.size() == 1 && list.front()) {
        entityBase *element = list.front();
        list.clear();
        element->parent = root;
        element->geometryValid = 0;
        element->updateGeometry(true);
        entityGroup::completeGeometry(element);
        root->addChild(element, element->descriptor ? element->descriptor : importedDescriptor(), true, false);
        if (isGroupElement(element)) {
            static_cast<entityGroup *>(element)->recalculate(true);
            // A sliced mesh marks itself out of date once its layers are made.
            entityGroup::completeGeometry(element);
        }
    }
    list.clear();
    return true;
}

} // namespace

importReader readerForExtension(const wxString &path)
{
    const importFormat *format = importFormatForExtension(path);
    return format ? format->reader : IMPORT_READER_NONE;
}

importReader readerForContent(const char *text, size_t length)
{
    const importFormat *format = importFormatForContent(text, length);
    return format ? format->reader : IMPORT_READER_NONE;
}

int importFileWith(const wxString &fileName, const wxString &path, projectData *project, importUi &ui,
                   importReader *lastReader)
{
    if (lastReader)
        *lastReader = IMPORT_READER_NONE;
    if (!project || !project->rootGroup)
        return RESULT_NO_MEMORY;
    // A reader fills its large arrays once, in order, from the file.
    const smallPageArrays pages;
    importRun run{fileName, path,  path.utf8_string(), project, ui,    {},        project->pens.size(), {}, {},
                  0,        false, wxImage(),          nullptr, false, wxString()};

    if (!createEntityForPen(run.list, -1, project) || !importedDescriptor()) {
        dropImported(run);
        ui.showErrorText(host().translate("Out of memory, import failed!"));
        return RESULT_NO_MEMORY;
    }

    // First choice: a raster image, else the file's content.
    const importFormat *first = nullptr;
    const importFormat *image = importImageFormat();
    if (image && ui.loadRasterImage(path, run.image)) {
        first = image;
    } else {
        run.image.Destroy();
        // A file beyond a limit is not read at all, and the user learns
        // which limit it is rather than of a format or memory failure.
        const wxString limit = limitExceededBy(path);
        if (!limit.empty()) {
            dropImported(run);
            ui.showErrorText(path + ":\n" + limit);
            return RESULT_NO_MEMORY;
        }
        if (readWholeFile(run.path8.c_str(), run.text, run.textLength) == RESULT_OK) {
            run.haveText = true;
            lowerCaseAsciiNoting(run.text.data(), static_cast<size_t>(run.textLength), run.upperCase);
        }
        if (run.haveText)
            first = importFormatForContent(run.text.data(), static_cast<size_t>(run.textLength));
    }
    const importFormat *ran = first;
    int result = RESULT_UNKNOWN_FORMAT;
    if (first)
        result = runReader(run, *first);

    // Second chance: the extension, unless the first reader succeeded, was
    // cancelled or found a variant it does not support. The extension's
    // reader runs also when it is the one that just failed.
    if (!first || (result != RESULT_OK && result != RESULT_CANCELLED && result != RESULT_UNSUPPORTED_VARIANT)) {
        const importFormat *second = importFormatForExtension(path);
        if (second) {
            if (first) {
                // Nothing of the failed attempt stays.
                dropImported(run);
                if (!createEntityForPen(run.list, -1, project)) {
                    dropImported(run);
                    ui.showErrorText(host().translate("Out of memory, import failed!"));
                    return RESULT_NO_MEMORY;
                }
            }
            ran = second;
            result = runReader(run, *second);
        }
    }
    // A reader that understood the file but found nothing it draws (only
    // text, hatches, hidden shapes, or a blank picture) brought nothing in.
    bool nothingToImport = false;
    if (result == RESULT_OK && !run.delivered && !importedAnyPoint(run.list)) {
        result = RESULT_UNKNOWN_FORMAT;
        nothingToImport = true;
    }
    if (result == RESULT_OK) {
        run.failure = beyondStorableRange(run);
        if (!run.failure.empty())
            result = RESULT_INVALID_DATA;
    }
    if (lastReader)
        *lastReader = ran ? ran->reader : IMPORT_READER_NONE;
    run.text.clear();
    run.text.shrink_to_fit();
    run.upperCase.clear();
    run.upperCase.shrink_to_fit();
    run.image.Destroy();

    if (result == RESULT_CANCELLED) {
        dropImported(run);
        return result;
    }
    if (result != RESULT_OK) {
        dropImported(run);
        if (nothingToImport)
            ui.showErrorText(path + ":\n" +
                             host().translate("File holds nothing that can be imported, loading failed!"));
        else if (!run.failure.empty())
            ui.showErrorText(path + ":\n" + run.failure);
        else if (!run.failureReported)
            host().showError(result, path);
        return result;
    }

    ui.clearCanvasSelection();
    if (!addToProject(run)) {
        dropImported(run);
        return RESULT_NO_MEMORY;
    }
    project->projectEmpty = false;
    markProjectChanged(project);
    ui.clearTreeSelection();
    host().refreshCanvas();
    return RESULT_OK;
}
