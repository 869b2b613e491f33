#pragma once

// The set-up of the canvas painting tests: a frame with one canvas of a
// known size and view, a project with the default settings, elements built
// straight from points, and a painter that records what the element passes
// draw instead of drawing it.

#include "canvas/DrawCanvasBase.h"
#include "canvas/canvasPanelParts.h"
#include "canvas/elementPainter.h"
#include "document/projectDocument.h"
#include "model/entityGroup.h"
#include "model/entityImage.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/projectData.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <initializer_list>
#include <memory>
#include <vector>

// One drawing call.
struct paintOp {
    char kind; // 'L' line, 'D' disc, 'P' pixel, 'R' rectangle, 'B' bitmap
    uint32_t colour; // pen colour (for 'R' with a solid brush: the brush's)
    int width; // pen width
    int a, b, c, d; // L: u1 v1 u2 v2; D: u v r; P: u v; R and B: u v w h
    bool filled; // R: drawn with a solid brush
};

class recordingPainter : public canvasPainter {
public:
    explicit recordingPainter(const wxRect &area) { visible = area; }

    void setPen(uint32_t c, int w) override
    {
        colour = c;
        width = w;
    }
    void setSolidBrush(uint32_t c) override
    {
        brush = c;
        solid = true;
    }
    void setTransparentBrush() override { solid = false; }
    void line(int u1, int v1, int u2, int v2) override { ops.push_back({'L', colour, width, u1, v1, u2, v2, false}); }
    void disc(int u, int v, int r) override { ops.push_back({'D', colour, width, u, v, r, 0, solid}); }
    void pixel(int u, int v) override { ops.push_back({'P', colour, width, u, v, 0, 0, false}); }
    void rectangle(int u, int v, int w, int h) override
    {
        ops.push_back({'R', solid ? brush : colour, width, u, v, w, h, solid});
    }
    void bitmap(const wxBitmap &b, int u, int v, bool) override
    {
        ops.push_back({'B', 0, 0, u, v, b.GetWidth(), b.GetHeight(), false});
    }

    // The calls of one kind (and colour, unless ANY).
    static constexpr uint32_t ANY = 0xFFFFFFFF;
    std::vector<paintOp> of(char kind, uint32_t c = ANY) const
    {
        std::vector<paintOp> out;
        for (const paintOp &op : ops)
            if (op.kind == kind && (c == ANY || op.colour == c))
                out.push_back(op);
        return out;
    }
    bool hasLine(uint32_t c, int u1, int v1, int u2, int v2) const
    {
        for (const paintOp &op : ops)
            if (op.kind == 'L' && op.colour == c && op.a == u1 && op.b == v1 && op.c == u2 && op.d == v2)
                return true;
        return false;
    }

    std::vector<paintOp> ops;
    uint32_t colour = 0;
    int width = 1;
    uint32_t brush = 0;
    bool solid = false;
};

struct pt {
    double x, y;
    bool jump = false;
    double z = 0;
};

// A frame with one canvas, 600 x 500, parentHeight 500, zoom 1 and all
// offsets 0: model (x, y) lands on window (x, 500 - y) in the top view.
class paintTest : public ::testing::Test {
protected:
    static constexpr int W = 600;
    static constexpr int H = 500;

    void SetUp() override
    {
        wxInitAllImageHandlers();
        frame = new wxFrame(nullptr, wxID_ANY, "paint", wxDefaultPosition, wxSize(W + 100, H + 100));
        project = new projectData();
        setProjectDefaults(project);
        project->rootGroup->removeAll(true);
        makeCanvas(VIEW_TOP);
    }

    void TearDown() override
    {
        document->selection().clearList();
        for (wxCheckBox *&box : parts.layerVisibleBoxes)
            box = nullptr;
        frame->Destroy();
        for (int i = 0; i < 3; ++i)
            wxTheApp->ProcessIdle();
        document.reset();
        delete project;
    }

    void makeCanvas(int view)
    {
        if (canvas)
            delete canvas;
        canvas = nullptr;
        // The canvas shows the fixture's project through a document of it.
        if (!document || document->project() != project) {
            document = std::make_unique<projectDocument>(project);
            // The tests set the view themselves: no fit at the first paint.
            document->firstFit().initialFitPending = false;
        }
        canvas = new DrawCanvasBase(frame, *document, view, &parts);
        canvas->SetSize(0, 0, W, H);
        canvas->SetParentHeight(H);
        {
            canvasViewState shown = canvas->GetViewState();
            shown.zoom = 1.0;
            shown.offsetX = shown.offsetY = shown.offsetZ = 0;
            canvas->SetViewState(shown);
        }
    }

    // A pen with these colours; drawsJumps sets "Draw Off-Movements".
    penData *addPen(uint32_t on, uint32_t off, bool drawsJumps, int32_t spot = 0)
    {
        auto *pen = new penData{};
        pen->onColour = on;
        pen->offColour = off;
        pen->penFlags = drawsJumps ? PEN_FLAG_OFF_MOVES : 0;
        pen->spotSize = spot;
        project->pens.push_back(pen);
        return pen;
    }

    // A primary element with these transformed points in the group (the
    // root group when none).
    entityPrimary *addElement(std::initializer_list<pt> points, penData *pen, entityGroup *group = nullptr)
    {
        if (!group)
            group = project->rootGroup;
        auto *element = new entityPrimary(project, group);
        setPoints(element, points);
        element->pen = pen;
        group->addChild(element, nullptr, false, false);
        return element;
    }

    static void setPoints(entityBase *element, std::initializer_list<pt> points)
    {
        const int n = static_cast<int>(points.size());
        element->points = vado_geom_realloc(element->points, n);
        element->transformedPoints = vado_geom_realloc(element->transformedPoints, n);
        int i = 0;
        for (const pt &p : points) {
            geometryPoint g{};
            g.x = p.x;
            g.y = p.y;
            g.z = p.z;
            g.flags = p.jump ? VADO_PT_JUMP : 0;
            element->points[i] = g;
            element->transformedPoints[i] = g;
            ++i;
        }
        element->pointCount = n;
        element->computeBounds();
        element->geometryValid = 1;
    }

    // A light-table image of w x h pixels in one colour, 1 pixel per mm,
    // its top-left corner at (x, y).
    entityImage *addImage(int w, int h, const wxColour &colour, double x, double y)
    {
        auto *image = new entityImage(project, project->rootGroup);
        image->resolution = 1.0;
        auto *picture = new wxImage(w, h);
        picture->SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
        EXPECT_EQ(image->setImage(picture), 0);
        vado_matrix_translate(image->matrix, x, y, 0);
        image->updateGeometry(true);
        EXPECT_EQ(image->updateDisplayImage(), 0);
        image->pen = project->pens.empty() ? nullptr : project->pens[0];
        project->rootGroup->addChild(image, nullptr, false, false);
        return image;
    }

    // Hides a layer through its visibility box.
    void hideLayer(int layer)
    {
        auto *box = new wxCheckBox(frame, wxID_ANY, "");
        box->SetValue(false);
        parts.layerVisibleBoxes[layer] = box;
    }

    recordingPainter record()
    {
        recordingPainter painter(wxRect(0, 0, W, H));
        canvas->DrawElements(painter);
        return painter;
    }

    // The canvas as the paint handler draws it, into a bitmap.
    wxImage paint()
    {
        wxBitmap target(W, H);
        {
            wxMemoryDC dc(target);
            canvas->PreparePaintDC(dc);
            canvas->Draw(dc);
        }
        return target.ConvertToImage();
    }

    static uint32_t rgbAt(const wxImage &image, int x, int y)
    {
        return penColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    wxFrame *frame = nullptr;
    projectData *project = nullptr;
    std::unique_ptr<projectDocument> document;
    // The layer boxes the canvas reads (hideLayer); no notebook.
    canvasPanelParts parts;
    DrawCanvasBase *canvas = nullptr;
};
