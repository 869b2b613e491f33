#pragma once

// The DXF import: parses the file with the DXF reader, walks its entities
// with block inserts exploded and appends their points to the output
// element of each entity's pen: the colour of the entity's layer, which
// the reader makes 7 for every layer. Every entity becomes a stroke of its
// own, every vertex in order; POINT entities become dots. Points are placed
// in world coordinates: entities that lie in their own coordinate system
// are turned by their extrusion direction, and the contents of inserted
// blocks are moved, turned and scaled by each insert. ELLIPSE and SPLINE
// give no points; the import says how many it left out.

#include "exchange/importHelpers.h"
#include "exchange/importSettings.h"

#include <cstddef>
#include <cstdint>

class importUi;
class projectData;

// The content check: RESULT_OK when the text contains "section" and
// "header" (the driver passes the file lower-cased), RESULT_UNKNOWN_FORMAT
// when it does not, RESULT_READ_FAILED for no text.
int isDXFContent(const char *text, size_t length);

// The cores. RESULT_OK (also for an empty file, which holds nothing);
// RESULT_READ_FAILED when the file cannot be opened, when the parse fails
// within the first 100 lines (binary files: bytes), or when a pen, element
// or point cannot be added (what was built stays in the list), which stops
// the walk of the entities. A parse that fails later keeps
// the entities read before. *parseErrorPosition (when given) is the line
// (binary: byte offset) at which the parse failed, -1 when it did not.
// *notice (when given) says, after a successful import, that block
// insertions were cut at the point budget or the nesting limit and which
// entities (ELLIPSE, SPLINE) were left out, with their numbers; it is empty
// when there is nothing to say.
int importDXFFile(projectData *project, const char *path, importList &list, const dxfImportSettings &settings,
                  int64_t *parseErrorPosition = nullptr, wxString *notice = nullptr);
int importDXFData(projectData *project, const void *data, size_t size, importList &list,
                  const dxfImportSettings &settings, int64_t *parseErrorPosition = nullptr, wxString *notice = nullptr);

// The import as the driver calls it: asks for the settings through the ui
// (DlgImportDXF in the program), then importDXFWith.
int importDXF(projectData *project, const char *path, importList &list, importUi &ui);
// Reads the file with the settings the dialog confirmed and shows a failed
// parse through the ui as "Unknown specifier or corrupt data found in line
// %d!"; a drawing cut at the limits of block insertion, or with entities
// left out, is imported with one warning that says so.
int importDXFWith(projectData *project, const char *path, importList &list, const dxfImportSettings &settings,
                  importUi &ui);
// The same on the file's bytes already in memory (the driver's one read).
int importDXFTextWith(projectData *project, const char *text, size_t length, importList &list,
                      const dxfImportSettings &settings, importUi &ui);
