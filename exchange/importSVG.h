#pragma once

// The SVG reader: the shapes of an SVG document ("rect", "line", "circle",
// "ellipse", "polyline", "polygon" and "path") with the transforms of their
// groups, as elements of one new group named after the file. Curves are
// flattened into straight segments; elliptical arcs in path data ("A") are
// not supported and end the import as an unsupported variant.
//
// Coordinates: one SVG user unit is scaleFactor millimetres; the y axis is
// turned over (SVG's points down, ours up), so the drawing looks as in an
// SVG viewer and lies at and below the x axis. Points get z = 0.
//
// With separateByColour each colour of a group level has its own element
// with a new pen of that colour ("stroke", then "fill", then the "stroke:"
// and "fill:" declarations of "style"); without it every shape of a level
// lands in that level's first element. With hierarchyToGroups every "g"
// element that holds shapes becomes a nested group named by its "id".
//
// The document is parsed with expat, the parser under the toolkit's XML
// reader, set up as the toolkit sets it up (so the same documents are
// accepted and text reads the same), into a compact tree that keeps only
// the element kinds and the attributes the walk reads. The parser runs on a
// thread of its own with the walk following it, and the elements of each
// finished group level get their points and transformed points on worker
// threads; nothing the walk builds (elements, pens, messages) is kept unless
// the whole document proves well formed. Documents that
// declare entities whose expansion could grow without bound (nested
// references, parameter entities, or more expansion than the file can
// justify) are refused before parsing, and so are element trees deeper than
// SVG_DEPTH_LIMIT.

#include "exchange/importHelpers.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class importUi;
class projectData;

// What DlgImportSVG asks for, with its start values.
struct svgImportSettings {
    double scaleFactor = 0.2; // mm per SVG user unit, 0.0001 to 250
    double curveResolution = 100.0 / 300.0; // curve segments per mm (3 to 1000 per 300 mm)
    int maxSegments = 10; // points of one flattened curve, 10 to 1000
    bool separateByColour = true;
    bool hierarchyToGroups = true;
};

// Deepest element nesting the reader accepts (documents and "g" groups).
constexpr int SVG_DEPTH_LIMIT = 256;

// Reads the SVG document [text, text + length) (up to its first zero byte)
// into the list: the list's first element (the driver's default-pen element)
// is destroyed and the list then holds the one import group, named fileName.
// Settings outside the dialog's ranges are clamped. Returns RESULT_OK;
// RESULT_UNKNOWN_FORMAT when the text is no XML document with an "svg" root
// or declares entities it must not expand (the list is untouched then);
// RESULT_UNSUPPORTED_VARIANT for an unknown path command (arcs included) or
// nesting deeper than SVG_DEPTH_LIMIT; RESULT_NO_MEMORY when an element or
// a point cannot be made. What was built stays in the list for the caller
// to discard.
int importSVGText(projectData *project, const char *text, size_t length, importList &list,
                  const svgImportSettings &settings, const wxString &fileName);

// Reads the SVG file at path (UTF-8) with the given settings and imports
// it. RESULT_READ_FAILED when the file cannot be opened, RESULT_NO_MEMORY
// when it cannot be read completely.
int importSVGFile(projectData *project, const char *path, importList &list, const svgImportSettings &settings,
                  const wxString &fileName);
// The same after asking for the settings through the ui (DlgImportSVG in
// the program).
int importSVG(projectData *project, const char *path, importList &list, const wxString &fileName, importUi &ui);

// The content check: RESULT_OK when the text starts as an XML document
// whose root element is "svg" (any case) and passes the entity guard;
// RESULT_UNKNOWN_FORMAT otherwise; RESULT_READ_FAILED for no text. It parses
// up to the root's start tag only: what follows (its nesting, whether it is
// well formed) is the reader's to judge, so that a large document is not
// parsed twice.
int isSVGData(const char *text, size_t length);

// The pieces below are the reader's own, open for the tests.

// A colour value as the 0x00BBGGRR word of a pen: "#rgb", "#rrggbb",
// "rgb(r, g, b)" with integers or percentages, and the SVG colour keywords
// (any case, blanks around the value ignored). Anything else is black.
// Colours light in all three channels (each above 208) become 0xD0D0D0, so
// that they stay visible on the canvas.
uint32_t svgColourWord(const char *value, size_t length);

// An SVG affine map: x' = a x + c y + e, y' = b x + d y + f.
struct svgAffine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// Applies the "transform" attribute text to the map: t = t x (the functions
// in the order written), so that the rightmost function acts first on the
// points. Reads matrix, translate, scale and rotate (with or without a
// centre). False when the text holds something else: the functions before
// it stay applied and one message names the rest of the text.
bool parseSVGTransform(const char *text, size_t length, svgAffine &t);
