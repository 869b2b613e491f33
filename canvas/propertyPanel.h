#pragma once

// The element property panel of the main canvas: three pages of the main
// window's parameter notebook, "Geometry" (mirror and centre buttons, scale,
// box, size and rotation fields, the coordinates grid), "Element" (type,
// name, layer, pen, processing, reference copies, statistics) and "Layer"
// (visibility and name of the ten layers). This class builds the pages and
// keeps a pointer to every control; the controls belong to their pages and
// the pages to the notebook. What the panel shows, enables and applies is
// the main canvas's (DrawCanvas).
//
// Axis arrays are indexed 0 x, 1 y, 2 z. The tool edition builds no Z
// controls and no rotations about x and y: those entries stay null.

#include "canvas/canvasPanelParts.h"

#include <vector>

class DrawCanvas;
class coordinateGridTable;
class projectData;
class tovaFloatCtrl;
class vadoPenComboBox;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxGrid;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

class propertyPanel {
public:
    propertyPanel();

    // Builds the three pages as children of parent (the parameter
    // notebook), connects every control's events to the canvas's panel
    // handlers and hands the geometry page, the coordinates grid and the
    // layer visibility boxes to the parts that the window's canvases share.
    // Does not add the pages to the notebook.
    void build(wxWindow *parent, projectData *project, DrawCanvas *canvas, canvasPanelParts &parts);
    // Whether build ran.
    bool built() const { return elementPage != nullptr; }

    // Every control of the geometry and element pages, labels and the
    // coordinates grid included, without the null entries.
    std::vector<wxWindow *> geometryAndElementControls() const;

    // Geometry page ("Geometry").
    wxWindow *geometryPage;
    wxStaticText *mirrorLabel;
    wxButton *mirrorButtons[3];
    wxStaticText *centerLabel;
    wxButton *centerButtons[3];
    wxStaticText *scaleLabel;
    tovaFloatCtrl *scaleFields[3];
    wxStaticText *topLeftLabel;
    tovaFloatCtrl *topLeftFields[3];
    wxStaticText *topLeftUnit;
    wxStaticText *bottomRightLabel;
    tovaFloatCtrl *bottomRightFields[3];
    wxStaticText *bottomRightUnit;
    wxStaticText *sizeLabel;
    tovaFloatCtrl *sizeFields[3];
    wxStaticText *sizeUnit;
    wxStaticText *rotationLabel;
    tovaFloatCtrl *rotationFields[3]; // about x, y, z
    wxStaticText *rotationUnit;
    wxStaticText *coordinatesLabel;
    wxGrid *grid; // the coordinates grid
    coordinateGridTable *gridTable; // the grid's rows; owned by the grid

    // Element page ("Element").
    wxWindow *elementPage;
    wxStaticText *typeLabel;
    wxTextCtrl *typeText;
    wxStaticText *nameLabel;
    wxTextCtrl *nameText;
    wxStaticText *layerLabel;
    wxComboBox *layerChoice;
    wxStaticText *penLabel;
    vadoPenComboBox *penChoice;
    wxButton *editButton;
    wxCheckBox *processGeometryBox;
    wxStaticText *referenceCopiesLabel;
    wxStaticText *copyColumnLabels[3];
    wxStaticText *countLabel;
    wxSpinCtrl *countSpins[3];
    wxStaticText *distanceLabel;
    tovaFloatCtrl *distanceFields[3];
    wxStaticText *distanceUnit;
    wxStaticText *vectorsLabel;
    wxTextCtrl *vectorsText;
    wxStaticText *lineLengthLabel;
    tovaFloatCtrl *lineLengthField;
    wxStaticText *lineLengthUnit;
    wxStaticText *processTimeLabel;
    tovaFloatCtrl *processTimeField;
    wxStaticText *processTimeUnit;

    // Layer page ("Layer").
    wxWindow *layerPage;
    wxCheckBox *allLayersBox;
    wxCheckBox *layerVisibleBoxes[LAYER_COUNT];
    wxTextCtrl *layerNameFields[LAYER_COUNT];

private:
    void buildGeometryPage(wxWindow *parent, DrawCanvas *canvas);
    void buildElementPage(wxWindow *parent, projectData *project, DrawCanvas *canvas, canvasPanelParts &parts);
    void buildLayerPage(wxWindow *parent, DrawCanvas *canvas);
};
