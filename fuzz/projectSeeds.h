#pragma once

// The seeds of the project-file fuzz targets, for the edition they are built
// for: small projects that together hold every chunk kind the edition
// reads, each made by the model and written by the project file's own
// writer (plug-in elements with data inputs and attachments, attachments
// of groups, hatch lines without a library, split groups with "SPLT" and
// "SPDS", move groups with "MOVE", light-table images, nested groups; in
// the laser edition slice groups
// with "SLIC" and their layers, a slice group inside a plain group, scanner
// bitmaps and the devices' stored blocks "SCCA", "MOC2", "MOC3").

#include "fuzz/projectFuzzCheck.h"
#include "model/entityAdditional.h"
#include "model/entityGroup.h"
#include "model/entityImage.h"
#include "model/entityInput.h"
#include "model/entityMoveGroup.h"
#include "model/entityPostproc.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/projectForm.h"
#include "model/vadoProject.h"
#if !QV_EDITION_TOOL
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#include "model/meshBuilders.h"
#endif

#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace projectSeeds {

struct seedPoint {
    double x, y;
    bool jump;
};

inline entityPrimary *addPrimary(projectData &project, entityGroup *into, const std::vector<seedPoint> &points)
{
    auto *element = new entityPrimary(&project, into);
    element->points = vado_geom_realloc(nullptr, static_cast<int>(points.size()));
    std::memset(element->points, 0, points.size() * sizeof(geometryPoint));
    for (size_t i = 0; i < points.size(); ++i) {
        element->points[i].x = points[i].x;
        element->points[i].y = points[i].y;
        element->points[i].flags = points[i].jump ? VADO_PT_JUMP : 0;
    }
    element->pointCount = static_cast<uint32_t>(points.size());
    element->pen = project.pens.empty() ? nullptr : project.pens[0];
    into->addChild(element, nullptr, false, false);
    element->updateGeometry(true);
    return element;
}

// A frame and a diagonal, 20 x 10 mm.
inline void addDrawing(projectData &project, entityGroup *into)
{
    addPrimary(project, into, {{5, 5, false}, {25, 5, false}, {25, 15, false}, {5, 15, false}, {5, 5, true}});
    addPrimary(project, into, {{6, 6, false}, {24, 14, true}});
}

// An active group of that kind around a drawing, with the parameters that
// set gives it, built.
template <class G, class F> void addActiveGroup(projectData &project, entityGroup *into, F set)
{
    auto *group = new G(&project, into);
    into->addChild(group, group->descriptor, false, false);
    addDrawing(project, group);
    set(group->params);
    group->recalculate(true);
}

inline void addSplitGroup(projectData &project, entityGroup *into, uint32_t mode)
{
    addActiveGroup<entitySplitGroup>(project, into, [mode](splitParams &p) {
        p.mode = mode;
        p.distanceX = 7000;
        p.distanceY = 4000;
    });
    // Its lines as the user dragged them: the group writes "SPDS".
    static_cast<entitySplitGroup *>(into->children.back())->explicitLines = 1;
}

// An element of the fuzz target's plug-ins (projectFuzzCheck.h) with a few
// bytes of plug-in data, attached to owner as its kind is: into a group, as
// the data input of a primary element, or among its owner's attachments.
inline void addPluginElement(projectData &project, fuzzPlugins &plugins, entityBase *element, entityPrimary *owner)
{
    element->plugin = plugins.library(element->type);
    element->pluginInstanceCreated = 1;
    plugins.data[element] = {1, 2, 3, static_cast<uint8_t>(element->type)};
    element->points = vado_geom_realloc(nullptr, 2);
    std::memset(element->points, 0, 2 * sizeof(geometryPoint));
    element->points[1].x = 2;
    element->points[1].flags = VADO_PT_JUMP;
    element->pointCount = 2;
    element->pen = project.pens[0];
    if (element->type == ENTITY_TYPE_INPUT) {
        owner->setInput(element, nullptr, false, false);
    } else if (element->type == ENTITY_TYPE_PRIMARY) {
        static_cast<entityGroup *>(owner)->addChild(element, nullptr, false, false);
    } else {
        if (!owner->attachments)
            owner->attachments = new entityGroup(&project, nullptr);
        owner->attachments->addChild(element, nullptr, false, false);
    }
    element->updateGeometry(true);
}

// A plug-in element with a data input, an additional geometry and a
// post-processing tool, at the top and in a group that holds attachments
// of its own.
inline void addPluginElements(projectData &project, fuzzPlugins &plugins)
{
    auto *primary = new entityPrimary(&project, project.rootGroup);
    addPluginElement(project, plugins, primary, project.rootGroup);
    addPluginElement(project, plugins, new entityInput(&project, primary), primary);
    addPluginElement(project, plugins, new entityAdditional(&project, primary), primary);
    addPluginElement(project, plugins, new entityPostproc(&project, primary), primary);
    // Hatch lines as a layer file brings them: additional geometry without
    // a library, its lines in its points.
    auto *hatch = new entityAdditional(&project, primary);
    hatch->points = vado_geom_realloc(nullptr, 4);
    std::memset(hatch->points, 0, 4 * sizeof(geometryPoint));
    for (int i = 0; i < 4; ++i) {
        hatch->points[i].x = i % 2 ? 3 : 1;
        hatch->points[i].y = i / 2;
        hatch->points[i].flags = i % 2 ? VADO_PT_JUMP : 0;
    }
    hatch->pointCount = 4;
    hatch->pen = project.pens[0];
    primary->attachments->addChild(hatch, nullptr, false, false);
    hatch->updateGeometry(true);
    auto *group = new entityGroup(&project, project.rootGroup);
    project.rootGroup->addChild(group, group->descriptor, false, false);
    addDrawing(project, group);
    addPluginElement(project, plugins, new entityAdditional(&project, group), group);
    addPluginElement(project, plugins, new entityPostproc(&project, group), group);
}

inline void addMoveGroup(projectData &project, entityGroup *into, uint32_t mode)
{
    addActiveGroup<entityMoveGroup>(project, into, [mode](moveParams &p) {
        p.mode = mode;
        p.stepsX = 2;
        p.stepsY = 2;
        p.stepsRadial = 3;
    });
}

inline void addImage(projectData &project, entityImage *image)
{
    auto *picture = new wxImage(4, 3);
    for (int i = 0; i < 4 * 3 * 3; ++i)
        picture->GetData()[i] = static_cast<unsigned char>(i * 19);
    image->setImage(picture);
    image->descriptor = new entityDescriptor(1);
    image->pen = project.pens[0];
    project.rootGroup->addChild(image, image->descriptor, false, false);
    image->updateGeometry(true);
}

#if !QV_EDITION_TOOL
inline void addSliceGroup(projectData &project, entityGroup *into)
{
    auto *slice = new entitySliceGroup(&project, into);
    // A box of 8 x 8 x 3 mm: 12 triangles of 4 points.
    std::vector<geometryPoint> mesh = boxMesh(0, 0, 0, 8, 8, 3);
    slice->pointCount = static_cast<uint32_t>(mesh.size());
    slice->points = vado_geom_realloc(nullptr, static_cast<int>(slice->pointCount));
    std::copy(mesh.begin(), mesh.end(), slice->points);
    into->addChild(slice, slice->descriptor, false, false);
    slice->recalculate(true);
}
#endif

// Writes the project through the project file's writer; false on failure.
inline bool save(projectData &project, const std::string &path)
{
    const bool ok = vadoProject().save(path, &project, false) == 0;
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    project.rootGroup->removeAll(true);
    return ok;
}

// Writes the seeds into the folder; false when one could not be written.
inline bool writeSeeds(const std::string &folder)
{
    const std::string extension = ".project";
    bool ok = true;
    static fuzzPlugins plugins;
    setPluginServices(&plugins);
    projectData project;
    setProjectDefaults(&project);

    addPluginElements(project, plugins);
    ok = save(project, folder + "/plugins" + extension) && ok;

    for (uint32_t mode : {SPLIT_MODE_X, SPLIT_MODE_Y, SPLIT_MODE_GRID, SPLIT_MODE_RADIAL})
        addSplitGroup(project, project.rootGroup, mode);
    ok = save(project, folder + "/split" + extension) && ok;

    for (uint32_t mode : {MOVE_MODE_X, MOVE_MODE_Y, MOVE_MODE_GRID, MOVE_MODE_RADIAL})
        addMoveGroup(project, project.rootGroup, mode);
    ok = save(project, folder + "/move" + extension) && ok;

    // Active groups inside plain groups, and a plain group in a plain group.
    auto *outer = new entityGroup(&project, project.rootGroup);
    project.rootGroup->addChild(outer, outer->descriptor, false, false);
    addSplitGroup(project, outer, SPLIT_MODE_GRID);
    addMoveGroup(project, outer, MOVE_MODE_X);
    auto *inner = new entityGroup(&project, outer);
    outer->addChild(inner, inner->descriptor, false, false);
    addDrawing(project, inner);
#if !QV_EDITION_TOOL
    addSliceGroup(project, outer);
#endif
    outer->recalculate(true);
    ok = save(project, folder + "/nested" + extension) && ok;

    addImage(project, new entityImage(&project, project.rootGroup));
#if !QV_EDITION_TOOL
    auto *bitmap = new entityScannerBitmap(&project, project.rootGroup);
    bitmap->resolution = 10;
    project.pens[0]->spotSize = 1000;
    addImage(project, bitmap);
    addSliceGroup(project, project.rootGroup);
    const uint8_t block[] = {1, 2, 3, 4, 5, 6, 7, 8};
    project.cardBlock.assign(block, sizeof block);
    project.motion1Block.assign(block, sizeof block);
    project.motion2Block.assign(block, sizeof block);
#endif
    ok = save(project, folder + "/images" + extension) && ok;
    return ok;
}

} // namespace projectSeeds
