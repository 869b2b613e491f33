#pragma once

// The import driver: recognises the format of one file, lets its reader
// build the output elements and adds them to the project.
//
// Recognition follows the table of formats (exchange/importFormats.h): a
// file that loads as a raster image goes to the raster reader; otherwise
// the lower-cased text is checked for RWX, STL, CLI, SVG, DXF and HPGL
// content, in that order (the tool edition: SVG, DXF, HPGL); failing that,
// the extension decides (".dxf", ".plt", ".hpgl", ".svg", ".csv", ".xyz",
// ".rwx", ".stl", ".cli"; the tool edition has the first six). A reader
// chosen by content or as a raster image that fails with a code other than
// RESULT_CANCELLED or RESULT_UNSUPPORTED_VARIANT gets a second chance
// through the extension: its partial elements and the pens it added are
// dropped first, and the same reader does not run again.
//
// Results: several output elements go into a new group under the root
// group, named after the file (its elements without points are dropped),
// each member named "Imported n" after its place in the list; a single one
// goes into the root group directly. Afterwards the project is changed and
// not empty, nothing is selected and the views are refreshed. A reader that
// succeeds without a single point adds nothing: the import ends with
// RESULT_UNKNOWN_FORMAT, reported like any failure, since an empty element
// would only hide that the file held nothing the reader understood. A
// failed or cancelled import leaves the project as it was: no elements and
// no pens of its own stay behind. Failures other than a cancel are shown
// with the path.
//
// The raster reader may hand back one element of its own (a scanner bitmap
// or light-table image), which joins the root group with its own
// description. The mesh and layer readers (RWX, STL, CLI; laser edition)
// replace the list's elements with one slice group, which joins the root
// group and is recalculated (sliced, for a mesh).

#include "exchange/importFormats.h"

#include <wx/string.h>

#include <cstddef>

class importUi;
class projectData;

// Imports the file at path (fileName: its name without directory, which
// names the group of a multi-element import). Returns the result code; the
// user has been told of failures through the ui and showError already.
// *lastReader (when given) is the reader that ran last.
int importFileWith(const wxString &fileName, const wxString &path, projectData *project, importUi &ui,
                   importReader *lastReader = nullptr);

// The reader the file's name chooses, ignoring case; IMPORT_READER_NONE when
// no extension of this edition matches.
importReader readerForExtension(const wxString &path);
// The reader the lower-cased text chooses by content; IMPORT_READER_NONE
// when no check matches.
importReader readerForContent(const char *text, size_t length);
