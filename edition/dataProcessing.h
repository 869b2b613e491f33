#pragma once

// The tool edition's process-time simulator. Vardelo drives no device: its
// dataProcessing walks the element tree, adds up the time the tool would
// take from the element geometry and the tool pens, counts the moves of the
// motion blocks that element plug-ins deliver, and hands the Process menu's
// steps (Increment, Decrement, Reset) to the data-input elements. It opens
// nothing, sends nothing and starts no thread; each command makes one on
// the stack.
//
// Faults a project file or a plug-in can bring are held off: a speed of 0
// (or less) adds no time instead of dividing by it, positions and speeds of
// motion blocks are read in 64-bit arithmetic (the most negative 32-bit
// value has no 32-bit absolute value), a block shorter than a motion block
// is not read, and nesting or copy counts beyond the walk's limits refuse
// the project (RESULT_INVALID_DATA) rather than hang or report a wrong time.

#include "model/dataInputSteps.h"
#include "model/walkLimits.h"

#include <cstdint>
#include <vector>

class entityBase;
class projectData;
class wxProgressDialog;
class wxWindow;
struct penData;

class dataProcessing {
public:
    dataProcessing(projectData *project, wxWindow *parent);
    virtual ~dataProcessing();

    // Limits of the walk: reference copies per axis and per element; the
    // nesting is limited by WALK_MAX_DEPTH.
    static constexpr uint32_t MAX_COPIES_PER_AXIS = WALK_MAX_COPIES_PER_AXIS;
    static constexpr uint64_t MAX_COPIES_PER_ELEMENT = WALK_MAX_COPIES_PER_ELEMENT;

    // simulateTree on the group with the offsets 0. The tool edition always
    // passes output false and pen index -1 (each element's own pen).
    int process(entityBase *group, projectData *project, wxProgressDialog *progress, bool output, int penIndex);
    // The walk: 0, RESULT_NOT_FOUND (0x1FFF) for no element,
    // RESULT_INVALID_DATA for a tree beyond the walk's limits.
    int simulateTree(entityBase *element, projectData *project, wxProgressDialog *progress, bool output, int penIndex,
                     double offsetX, double offsetY, double offsetZ);
    // Adds one element's path time (lengths, delays, lead-in, one tool off
    // delay). Recomputes the element's three delay sums with the pen the
    // walk uses for it. Always 0.
    int estimateElement(entityBase *element, projectData *project, bool output);
    // The seconds accumulated so far.
    double getEstimatedTime() const { return estimatedTime; }
    // Hands the step (+1, -1, or 0 for reset) to every data-input element
    // below the element, an input reached twice (through a reference group)
    // only once. The primary elements whose input was stepped are appended
    // to `stepped`. Returns how many inputs were stepped.
    int triggerInputs(entityBase *element, int step, std::vector<entityBase *> *stepped = nullptr);

    // The pen the walk uses for an element: its own pen when it is in the
    // project's list (or an equal one is), else the default pen; null only
    // when the project has no pens.
    const penData *penFor(const entityBase *element) const;

    dataProcessing(const dataProcessing &) = delete;
    dataProcessing &operator=(const dataProcessing &) = delete;

private:
    int walk(entityBase *element, wxProgressDialog *progress, bool output, double x, double y, double z);
    int walkElement(entityBase *element, wxProgressDialog *progress, bool output);
    // The time of a motion block the element's plug-in delivers.
    void timeDeviceData(entityBase *element, bool output);
    void pulse(wxProgressDialog *progress, entityBase *element);

    double estimatedTime;
    double lastPosition[3]; // mm; the origin, never advanced
    projectData *project;
    wxWindow *parent;
};

// Seconds that a motion block (type 7, subtype 5) adds to the estimate: the
// slowest of its eight axes, |position| / speed, when bit 0 of its flag
// byte is set; 0 for a block that is shorter than a motion block (its
// header's length word, host order, at offset 4), of another kind, or
// without the flag. Axes with a speed of 0 or less add nothing.
double motionBlockTime(const uint8_t *block);

// Steps the data inputs of the project (+1, -1, 0) and brings the geometry
// of the elements they feed up to date, so the views and the next estimate
// see the new values; the project counts as changed when anything was
// stepped (the inputs' values are saved with it). Returns how many inputs
// were stepped.
int stepDataInputs(projectData *project, int step);

// Simulate without windows: steps the data inputs by +1, then walks the
// root group. Returns the walk's result; *seconds receives the estimate.
int estimateProcessTime(projectData *project, wxProgressDialog *progress, double *seconds);

// estimateMessage (the text of the result): model/dataInputSteps.h.
