#include "exchange/importDriver.h"

#include "exchange/importCSV.h"
#include "exchange/importDXF.h"
#include "exchange/importHPGL.h"
#include "exchange/importHelpers.h"
#include "exchange/importSVG.h"
#include "exchange/importUi.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/importedDescriptor.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Readers that this build does not have yet: they take the file and tell
// that its kind is not supported.
int importRasterImage(projectData *, const wxImage &, importList &) { return RESULT_UNSUPPORTED_VARIANT; }
int importPendingReader(projectData *, importList &) { return RESULT_UNSUPPORTED_VARIANT; }

// SVG: the reader's own check, which keeps hostile documents (entity
// bombs, deep nesting) away from the XML parser.
bool isSvgDocument(const char *text, size_t length) { return isSVGData(text, length) == RESULT_OK; }

struct importRun {
    const wxString &fileName;
    const wxString &path;
    std::string path8;
    projectData *project;
    importUi &ui;
    importList list;
    size_t pensBefore;
    std::vector<char> text;   // the whole file, lower-cased, when it could be read
    uint64_t textLength = 0;
    bool haveText = false;
    wxImage image;
};

int runReader(importRun &run, importReader reader)
{
    char *text = run.haveText ? run.text.data() : nullptr;
    const size_t length = static_cast<size_t>(run.textLength);
    switch (reader) {
    case IMPORT_READER_RASTER:
        return importRasterImage(run.project, run.image, run.list);
    case IMPORT_READER_RWX:
    case IMPORT_READER_STL:
    case IMPORT_READER_CLI:
        return importPendingReader(run.project, run.list);
    case IMPORT_READER_SVG:
        return importSVG(run.project, run.path8.c_str(), run.list, run.fileName, run.ui);
    case IMPORT_READER_DXF:
        return importDXF(run.project, run.path8.c_str(), run.list, run.ui);
    case IMPORT_READER_HPGL:
        return importHPGL(run.project, text, length, run.list, run.ui);
    case IMPORT_READER_CSV:
    case IMPORT_READER_XYZ:
        return importCSV(run.project, run.path8.c_str(), run.list, reader == IMPORT_READER_XYZ, run.ui, text, length);
    case IMPORT_READER_NONE:
        break;
    }
    return RESULT_UNKNOWN_FORMAT;
}

// Everything the import made goes: its elements and the pens it added.
void dropImported(importRun &run)
{
    destroyImportList(run.list);
    if (removePensFrom(run.project, run.pensBefore) > 0)
        run.ui.pensRemoved(static_cast<int>(run.pensBefore));
}

// The elements join the project. False when the group of several elements
// cannot be made; the elements are destroyed then.
bool addToProject(importRun &run)
{
    projectData *project = run.project;
    entityGroup *root = project->rootGroup;
    importList &list = run.list;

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
        root->addChild(element, element->descriptor ? element->descriptor : importedDescriptor(), true, false);
        if (isGroupElement(element))
            static_cast<entityGroup *>(element)->recalculate(true);
    }
    list.clear();
    return true;
}

bool endsWithNoCase(const wxString &path, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return path.length() >= n && path.Right(n).Lower() == suffix;
}

} // namespace

importReader readerForExtension(const wxString &path)
{
    if (endsWithNoCase(path, ".dxf"))
        return IMPORT_READER_DXF;
    if (endsWithNoCase(path, ".plt") || endsWithNoCase(path, ".hpgl"))
        return IMPORT_READER_HPGL;
    if (endsWithNoCase(path, ".svg"))
        return IMPORT_READER_SVG;
    if (endsWithNoCase(path, ".csv"))
        return IMPORT_READER_CSV;
    if (endsWithNoCase(path, ".xyz"))
        return IMPORT_READER_XYZ;
#if !QV_EDITION_TOOL
    if (endsWithNoCase(path, ".rwx"))
        return IMPORT_READER_RWX;
    if (endsWithNoCase(path, ".stl"))
        return IMPORT_READER_STL;
    if (endsWithNoCase(path, ".cli"))
        return IMPORT_READER_CLI;
#endif
    return IMPORT_READER_NONE;
}

importReader readerForContent(const char *text, size_t length)
{
    if (!text)
        return IMPORT_READER_NONE;
#if !QV_EDITION_TOOL
    if (containsText(text, length, "modelbegin") && containsText(text, length, "clumpbegin"))
        return IMPORT_READER_RWX;
    if (length >= 5 && std::memcmp(text, "solid", 5) == 0)
        return IMPORT_READER_STL;
    if (containsText(text, length, "$$headerstart") &&
        (containsText(text, length, "$$binary") || containsText(text, length, "$$ascii")))
        return IMPORT_READER_CLI;
#endif
    if (isSvgDocument(text, length))
        return IMPORT_READER_SVG;
    if (isDXFContent(text, length) == RESULT_OK)
        return IMPORT_READER_DXF;
    if (isHPGLData(text, length) == RESULT_OK)
        return IMPORT_READER_HPGL;
    return IMPORT_READER_NONE;
}

int importFileWith(const wxString &fileName, const wxString &path, projectData *project, importUi &ui,
                   importReader *lastReader)
{
    if (lastReader)
        *lastReader = IMPORT_READER_NONE;
    if (!project || !project->rootGroup)
        return RESULT_NO_MEMORY;
    importRun run{fileName, path, path.utf8_string(), project, ui, {}, project->pens.size(), {}, 0, false, wxImage()};

    if (!createEntityForPen(run.list, -1, project) || !importedDescriptor()) {
        dropImported(run);
        ui.showErrorText(host().translate("Out of memory, import failed!"));
        return RESULT_NO_MEMORY;
    }

    // First choice: a raster image, else the file's content.
    importReader first = IMPORT_READER_NONE;
    if (ui.loadRasterImage(path, run.image)) {
        first = IMPORT_READER_RASTER;
    } else {
        if (readWholeFile(run.path8.c_str(), run.text, run.textLength) == RESULT_OK) {
            run.haveText = true;
            lowerCaseAscii(run.text.data(), static_cast<size_t>(run.textLength));
        }
        if (run.haveText)
            first = readerForContent(run.text.data(), static_cast<size_t>(run.textLength));
    }
    importReader ran = first;
    int result = RESULT_UNKNOWN_FORMAT;
    if (first != IMPORT_READER_NONE)
        result = runReader(run, first);

    // Second chance: the extension, unless the first reader succeeded, was
    // cancelled or found a variant it does not support.
    if (first == IMPORT_READER_NONE ||
        (result != RESULT_OK && result != RESULT_CANCELLED && result != RESULT_UNSUPPORTED_VARIANT)) {
        const importReader second = readerForExtension(path);
        if (second != IMPORT_READER_NONE && second != first) {
            if (first != IMPORT_READER_NONE) {
                // Nothing of the failed attempt stays.
                dropImported(run);
                if (!createEntityForPen(run.list, -1, project)) {
                    dropImported(run);
                    ui.showErrorText(host().translate("Out of memory, import failed!"));
                    return RESULT_NO_MEMORY;
                }
            }
            ran = second;
            result = runReader(run, second);
        }
    }
    if (lastReader)
        *lastReader = ran;
    run.text.clear();
    run.text.shrink_to_fit();
    run.image.Destroy();

    if (result == RESULT_CANCELLED) {
        dropImported(run);
        return result;
    }
    if (result != RESULT_OK) {
        dropImported(run);
        host().showError(result, path);
        return result;
    }

    ui.clearCanvasSelection();
    if (!addToProject(run)) {
        dropImported(run);
        return RESULT_NO_MEMORY;
    }
    projectEmpty = false;
    markProjectChanged();
    ui.clearTreeSelection();
    host().refreshCanvas();
    return RESULT_OK;
}
