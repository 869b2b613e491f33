#pragma once

// The 3D view (laser edition): the working area and every element with its
// x, y and z in a parallel projection from an angle the user turns with the
// right button, moves with the others and scales with the zoom commands.
// It only shows: no selection, no editing, no context menu. The switcher
// makes it for view mode 8 and for the split view.
//
// The base's zoom stays at 4 pixels per millimetre; the view's turning,
// moving and scaling live in the view matrix (canvas/view3D.h holds the
// maths), and the fits move the base's offsetX and offsetY. Every element
// remembers the view extent of what the view drew for it last
// (entityBase::projectedMinX ...), which zoom to selection reads.
//
// Drawing goes through the same painter as the 2D views (batched
// polylines, culling of what lies outside the window), so big elements stay
// fast. Everything here runs on the GUI thread.

#include "canvas/DrawCanvasBase.h"
#include "canvas/view3D.h"

#include "vado.h"

class canvasPainter;
class entityBase;
class wxBitmap;
class wxImage;

class DrawCanvas3D : public DrawCanvasBase {
public:
    // The base canvas (the switcher passes view kind 8), the initial view
    // about the centre of the project's working area, the marker bitmap and
    // the holder of the working area's extent. parts: as for the base.
    DrawCanvas3D(wxWindow *parent, projectDocument &document, int view, canvasPanelParts *parts = nullptr);
    ~DrawCanvas3D() override;

    // The switcher's factory: a 3D canvas of view kind 8.
    static DrawCanvasBase *Create(wxWindow *parent, projectDocument &document);

    // Scales the view about the view origin (the pixel offsets stay) and
    // refreshes the shown views.
    void Zoom(float factor) override;
    // Fits the working area as drawn last; nothing while it was never drawn
    // or is less than 10 mm wide or high in the view.
    void ZoomToWorkingArea() override;
    // Fits the union of the selected elements' extents as drawn last; true
    // (nothing changed) for an empty selection or an extent without size.
    bool ZoomToSelection() override;
    // Right button drag: turn about the working area's centre; another
    // button: move. Every event updates the previous pointer position.
    void OnMouse(wxMouseEvent &event) override;
    // Marker, axes, working area, elements and the selection's box.
    void Draw(wxDC &dc) override;

    // Everything of Draw but the selection's box (the painter draws solid
    // lines only), and that box on its own.
    void DrawScene(canvasPainter &painter);
    void DrawSelectionBox(wxDC &dc);

    // The view fields (matrix, zoom, offsets) as one value for the maths.
    view3DState GetView3DState() const;
    void SetView3DState(const view3DState &state);

    // The 15 x 15 star image of the marker (transparent around the star).
    static wxImage MakeMarkerImage();

    // The point the view turns about, and the holder of the working area's
    // extent as drawn last.
    const geometryPoint &RotationCentre() const { return rotationCentre; }
    const entityBase *WorkingAreaExtent() const { return workingAreaExtent; }

private:
    // What the element passes read and draw with.
    friend class canvasCameraView;

    // The element passes the 2D views draw (canvas/elementPass.h),
    // projected by the camera.
    void DrawPass(canvasPainter &painter, elementPassKind kind, entityBase *element, double dx, double dy, double dz,
                  double r) override;

    // Drawing primitives in model millimetres with the painter's current
    // pen and brush; extent (may be null) is the element whose projected
    // extent every projected point widens.
    void DrawLine3D(entityBase *extent, canvasPainter &painter, double x1, double y1, double z1, double x2, double y2,
                    double z2);
    // The rectangle in the plane z from the corner (x, y), width in +x and
    // height in -y.
    void DrawRectangle3D(entityBase *extent, canvasPainter &painter, double x, double y, double z, double width,
                         double height);
    // Black outline and both diagonals of the rectangle (x1, y1)-(x2, y2)
    // in the plane z.
    void DrawCrossedRectangle3D(entityBase *extent, canvasPainter &painter, double x1, double y1, double z, double x2,
                                double y2);

    vado_matrix viewMatrix; // model mm -> view mm; owned
    geometryPoint rotationCentre; // the working area's centre at z = 0 (model mm)
    wxBitmap *markerBitmap; // owned
    entityBase *workingAreaExtent; // owned; holds the working area's projected extent

    // The pixel of a model point on the current view; widens extent (when
    // given) by its view coordinates.
    wxPoint Project(entityBase *extent, double x, double y, double z) const;
};
