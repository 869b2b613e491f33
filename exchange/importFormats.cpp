/*
 * Finds the row of one constant table that fits a file, by its content, its extension or a
 * reader's number, and runs that row. The lookups walk the table from the top and return the first
 * match, so the order of the rows decides between formats that would both accept a file. A row's
 * dialog and read functions share nothing but the importJob: the dialog leaves its settings there,
 * and the reader passes them on with the job's text, path or image. The file dialog's wildcard is
 * built from the same rows.
 */
#include "exchange/importFormats.h"

#include "exchange/importCLI.h"
#include "exchange/importCSV.h"
#include "exchange/importDXF.h"
#include "exchange/importHPGL.h"
#include "exchange/importImage.h"
#include "exchange/importMesh.h"
#include "exchange/importRWX.h"
#include "exchange/importSTL.h"
#include "exchange/importUi.h"
#include "model/hostCapabilities.h"
#include "model/resultCodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ---- content checks ---------------------------------------------------------

#if !QV_EDITION_TOOL
// Mesh and layer files: the laser edition only.
bool isRwxText(const char *text, size_t length)
{
    // The check answers with a result code, so it is compared with RESULT_OK rather than returned
    // as a bool.
    return isRWXData(text, length) == RESULT_OK;
}

// Sees the whole file: a binary STL is told by its length.
bool isStlText(const char *text, size_t length)
{
    return isSTLData(text, length) == RESULT_OK;
}

// Gets the text only up to its first zero byte, since the CLI row leaves contentSeesBinary at
// false.
bool isCliText(const char *text, size_t length)
{
    return isCLIData(text, length) == RESULT_OK;
}
#endif

// The SVG reader's own check, which keeps hostile documents (entity bombs,
// deep nesting) away from the XML parser.
bool isSvgDocument(const char *text, size_t length)
{
    return isSVGData(text, length) == RESULT_OK;
}

bool isDxfText(const char *text, size_t length)
{
    return isDXFContent(text, length) == RESULT_OK;
}

bool isHpglText(const char *text, size_t length)
{
    return isHPGLData(text, length) == RESULT_OK;
}

// ---- dialogs ----------------------------------------------------------------

void askHpgl(importJob &job)
{
    // The dialog starts from what the job already holds; the CSV, XYZ and mesh dialogs reset their
    // settings first.
    job.ui->askHPGLImport(job.hpgl);
}

void askCsv(importJob &job)
{
    job.csv = csvImportSettings::defaults(false);
    job.ui->askCSVImport(job.csv, false);
}

void askXyz(importJob &job)
{
    // CSV and XYZ share readCsv, so the settings stored here are all that tells the two apart when
    // the reader runs.
    job.csv = csvImportSettings::defaults(true);
    job.ui->askCSVImport(job.csv, true);
}

void askDxf(importJob &job)
{
    job.ui->askDXFImport(job.dxf);
}

void askSvg(importJob &job)
{
    job.ui->askSVGImport(job.svg);
}

#if !QV_EDITION_TOOL
// Every mesh import starts from the dialog's fixed start values.
void askSliceable(importJob &job)
{
    job.sliceable = sliceableImportSettings();
    const bool threeD = is3DAvailable(job.project);
    // Cleared before the dialog opens, so real3D is not preset to true when 3D is unavailable.
    if (!threeD)
        job.sliceable.real3D = false;
    job.ui->askSliceableImport(job.sliceable, threeD);
}
#endif

// ---- readers ----------------------------------------------------------------

int readRaster(importJob &job)
{
    // Only the raster attempt supplies an image; this row has neither a content check nor an
    // extension that chooses it.
    if (!job.image)
        return RESULT_READ_FAILED;
    return importImage(job.project, job.image, *job.list, &job.delivered, job.fileName, *job.ui);
}

int readHpgl(importJob &job)
{
    return importHPGLText(job.project, job.text, job.length, *job.list, job.hpgl);
}

int readCsv(importJob &job)
{
    // The CSV and XYZ rows do not set needsText, so a job without text gets this far and the file
    // is read by its path instead.
    if (job.text)
        return importCSVText(job.project, job.text, job.length, *job.list, job.csv);
    return importCSVFile(job.project, job.path, *job.list, job.csv);
}

int readSvg(importJob &job)
{
    // Reads by path because job.text is lower-cased, and the case of the original would be lost.
    return importSVGFile(job.project, job.path, *job.list, job.svg, job.fileName);
}

// The text the recognition read, with its own case back for the reader
// (binary files included), rather than a second read of the file. Only a
// failed read hands the text on (to the extension's reader), lower-cased
// again as readers expect it.
int readDxf(importJob &job)
{
    // Without the record of upper-case letters the original case cannot be restored, so the file
    // is read again.
    if (!job.text || !job.upperCase)
        return importDXFWith(job.project, job.path, *job.list, job.dxf, *job.ui);
    // Changes the job's own buffer in place; after a successful read it keeps its original case.
    restoreUpperCase(job.text, job.length, *job.upperCase);
    const int result = importDXFTextWith(job.project, job.text, job.length, *job.list, job.dxf, *job.ui);
    if (result != RESULT_OK)
        lowerCaseAscii(job.text, job.length);
    return result;
}

#if !QV_EDITION_TOOL
int readRwx(importJob &job)
{
    return importRWXText(job.project, job.text, job.length, *job.list, job.sliceable, &job.failure);
}

// The binary form needs the file's own bytes, not the lower-cased text.
int readStl(importJob &job)
{
    bool incomplete = false;
    const int result = importSTLFile(job.project, job.path, *job.list, job.sliceable, &incomplete);
    // The value returned here, not the reader's own result, becomes the result of the run.
    return reportIncompleteMeshFile(result, incomplete, job.fileName, *job.ui);
}

int readCli(importJob &job)
{
    bool incomplete = false;
    const int result = importCLIFile(job.project, job.path, *job.list, job.ui, &incomplete);
    return reportIncompleteMeshFile(result, incomplete, job.fileName, *job.ui);
}
#endif

// ---- the table --------------------------------------------------------------

const char *const RASTER_EXTENSIONS = "bmp gif ico iff ilbm jpg jpeg pcx png pnm tga tif tiff xpm";

// In the order of recognition: the image first, then the content checks.
const importFormat FORMATS[] = {
    // reader, name, extensions, extension chooses, tried as image, content, needs text, dialog, read
    {IMPORT_READER_RASTER, "Raster Images", RASTER_EXTENSIONS, false, true, nullptr, false, nullptr, readRaster},
#if !QV_EDITION_TOOL
    {IMPORT_READER_RWX, "RenderWare(tm) RWX", "rwx", true, false, isRwxText, true, askSliceable, readRwx},
    {IMPORT_READER_STL, "Surface Tesselation Language (STL)", "stl", true, false, isStlText, true, askSliceable,
     readStl, true},
    {IMPORT_READER_CLI, "Common Layer Interface CLI", "cli", true, false, isCliText, false, nullptr, readCli},
#endif
    {IMPORT_READER_SVG, "Scalable Vector Graphics (SVG)", "svg", true, false, isSvgDocument, false, askSvg, readSvg},
    {IMPORT_READER_DXF, "DXF", "dxf", true, false, isDxfText, false, askDxf, readDxf},
    {IMPORT_READER_HPGL, "HPGL", "plt hpgl", true, false, isHpglText, true, askHpgl, readHpgl},
    {IMPORT_READER_CSV, "Comma Separated Values CSV", "csv", true, false, nullptr, false, askCsv, readCsv},
    {IMPORT_READER_XYZ, "XYZ", "xyz", true, false, nullptr, false, askXyz, readCsv},
};

std::vector<std::string> extensionsOf(const importFormat &format)
{
    std::vector<std::string> extensions;
    // "plt hpgl" gives "plt" up to the blank at index 3, then "hpgl" from index 4 up to the
    // terminator.
    const char *p = format.extensions;
    while (*p) {
        const char *end = std::strchr(p, ' ');
        if (!end)
            end = p + std::strlen(p);
        // Doubled blanks give an empty piece, which is dropped: as an extension it would match
        // every path ending in a dot.
        if (end > p)
            extensions.emplace_back(p, end);
        // Steps over a blank but stays on the terminator, so the loop ends without reading past
        // the string.
        p = *end ? end + 1 : end;
    }
    return extensions;
}

std::string upperCase(std::string text)
{
    // Only a to z change, whatever the locale.
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool pathHasExtension(const wxString &path, const std::string &extension)
{
    // The dot counts too: "dxf" gives 4, so "plan.DXF" matches through ".dxf" while "plandxf" does
    // not.
    const size_t n = extension.length() + 1;
    return path.length() >= n && path.Right(n).Lower() == wxString::FromUTF8("." + extension);
}

} // namespace

importFormatList importFormats()
{
    return {std::begin(FORMATS), std::end(FORMATS)};
}

const importFormat *importFormatFor(importReader reader)
{
    // The list is a temporary, but its pointers lead into the static table, so the returned row
    // stays valid.
    for (const importFormat &format : importFormats())
        if (format.reader == reader)
            return &format;
    return nullptr;
}

const importFormat *importImageFormat()
{
    for (const importFormat &format : importFormats())
        if (format.triedAsImage)
            return &format;
    return nullptr;
}

const importFormat *importFormatForContent(const char *text, size_t length)
{
    if (!text)
        return nullptr;
    const void *zero = std::memchr(text, 0, length);
    // With a length of 684 and the first zero at offset 80, the STL check sees 684 bytes and the
    // others 80.
    const size_t textLength = zero ? static_cast<size_t>(static_cast<const char *>(zero) - text) : length;
    for (const importFormat &format : importFormats())
        if (format.content && format.content(text, format.contentSeesBinary ? length : textLength))
            return &format;
    return nullptr;
}

const importFormat *importFormatForExtension(const wxString &path)
{
    for (const importFormat &format : importFormats()) {
        // Passes over the raster row, so "photo.png" finds nothing here.
        if (!format.extensionChooses)
            continue;
        for (const std::string &extension : extensionsOf(format))
            if (pathHasExtension(path, extension))
                return &format;
    }
    return nullptr;
}

int runImportFormat(const importFormat &format, importJob &job)
{
    if (format.needsText && !job.text)
        return RESULT_READ_FAILED;
    // The dialog returns nothing, so it cannot stop the run: the reader follows in any case.
    if (format.dialog)
        format.dialog(job);
    return format.read(job);
}

std::string importFormatWildcard(const importFormat &format)
{
    std::string wildcard = format.name;
    // The first extension follows '|' and later ones ';', as in "HPGL|*.plt;*.PLT;*.hpgl;*.HPGL".
    // A row without extensions would leave a label with no pattern and break the pairs of the
    // wildcard.
    char separator = '|';
    for (const std::string &extension : extensionsOf(format)) {
        wildcard += separator;
        wildcard += "*." + extension + ";*." + upperCase(extension);
        separator = ';';
    }
    return wildcard;
}

const std::string &importWildcard()
{
    // Built once from the table, which never changes while the program runs.
    static const std::string wildcard = [] {
        // Pointers are sorted, not the table, whose order recognition depends on.
        std::vector<const importFormat *> byName;
        for (const importFormat &format : importFormats())
            byName.push_back(&format);
        std::sort(byName.begin(), byName.end(),
                  [](const importFormat *a, const importFormat *b) { return std::strcmp(a->name, b->name) < 0; });
        std::string text = "All files|*";
        for (const importFormat *format : byName)
            text += "|" + importFormatWildcard(*format);
        return text;
    }();
    return wildcard;
}
