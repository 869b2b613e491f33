// The RWX reader: faces into closed triangles, the matrix stack, clumps,
// indices out of range, and hostile scripts.

#include "importTestSupport.h"

#include "exchange/importDriver.h"
#include "exchange/importRWX.h"
#include "model/entitySliceGroup.h"
#include "model/resultCodes.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Only importScale is set; the other settings keep the values a default-constructed
// sliceableImportSettings has.
sliceableImportSettings scaled(double scale)
{
    sliceableImportSettings s;
    s.importScale = scale;
    return s;
}

// Tests that look at the reader alone go through read and mesh. Those that need the file handling,
// the dialog or the messages call importFileWith instead.
class rwxTest : public importTest {
protected:
    // The core on the lower-cased text, as the driver hands it over.
    int read(std::string text, const sliceableImportSettings &settings = scaled(1))
    {
        // A new list for each read, because the table of scripts calls this many times within one
        // test.
        startList();
        // The text is taken by value, so lower-casing it in place leaves the caller's script as it
        // was.
        lowerCaseAscii(text.data(), text.size());
        return importRWXText(&project, text.c_str(), text.size(), list, settings);
    }
    // Gives no points both when the list is not exactly one slice group and when that group is
    // empty. A comparison with an empty list therefore accepts either.
    std::vector<pointRecord> mesh()
    {
        if (list.size() != 1 || !list[0] || list[0]->type != ENTITY_TYPE_SLICE_GROUP)
            return {};
        return pointsOf(list[0]);
    }
};

// A closed triangle of the transformed corners a, b, c as the mesh holds
// them: y and z exchanged.
std::vector<pointRecord> triangle(const std::vector<std::vector<double>> &corners)
{
    // Indices 0, 1, 2, 0 repeat the first corner to close the outline, so a triangle is four
    // points. Corners (1,2,3), (4,5,6), (7,8,9) become (1,3,2), (4,6,5), (7,9,8), (1,3,2).
    std::vector<pointRecord> points;
    for (size_t i : {0, 1, 2, 0})
        points.push_back({corners[i][0], corners[i][2], corners[i][1], false});
    // The jump ends the stroke here, so that no line runs on to the next triangle's first corner.
    points.back().jump = true;
    return points;
}

std::vector<pointRecord> joined(std::initializer_list<std::vector<pointRecord>> parts)
{
    std::vector<pointRecord> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Faces name their vertices by numbers that start at 1.
const char *const SQUARE = "modelbegin\nclumpbegin\n"
                           "vertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\n"
                           "quad 1 2 3 4\nclumpend\nmodelend\n";

} // namespace

TEST_F(rwxTest, QuadBecomesTwoTriangles)
{
    ASSERT_EQ(read(SQUARE), RESULT_OK);
    // The quad is split along the diagonal from vertex 1 to vertex 3, into 1 2 3 and 3 4 1. The
    // second triangle starts at vertex 3, and its corners are expected in that order.
    expectPoints(mesh(),
                 joined({triangle({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), triangle({{1, 1, 0}, {0, 1, 0}, {0, 0, 0}})}),
                 "square");
}

TEST_F(rwxTest, ScriptsAndTheirMeshes)
{
    struct scriptCase {
        const char *what;
        std::string script;
        std::vector<pointRecord> points;
    };
    // What the three shared corners give when no transform touches them; cases whose transforms
    // must have no effect expect this too.
    const auto unit = triangle({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const std::string corners = "vertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\n";
    // A vertex takes the matrix in force when it is read, not the one at its face: in "scale and
    // identity" the first vertex stays doubled in x, 1 2 3 to 2 2 3, although identity follows.
    // The 16 numbers of transform hold the shift at the end of the first three rows, so 1 2 3
    // becomes 1+3, 2+4, 3+5. In the nested case the inner transformbegin drops the outer shift,
    // giving 0 1 0; each transformend then goes back one level, to 1 0 0 and 0 0 0, even inside
    // the inner clump.
    const scriptCase cases[] = {
        {"mixed case, vertexext with normals",
         "ModelBegin\nClumpBegin\nVertexExt 1 2 3 # 0 0 1\n"
         "Vertex 4 5 6 UV 0 1\nVERTEX 7 8 9\nTriangle 1 2 3\nModelEnd\n",
         unit},
        {"faces out of range are skipped",
         "modelbegin\n" + corners +
             "triangle 0 1 2\ntriangle 1 2 4\n"
             "triangle 1 2 3\nquad 1 2 3 -1\ntriangle 1.5 2 3\n",
         unit},
        {"comments and unknown lines",
         "modelbegin\n# a comment\nsurface 0.5 0.5 0\ncolor 1 0 0\n" + corners + "texture brick\ntriangle 1 2 3\n",
         unit},
        {"translate is not scaled", "modelbegin\ntranslate 5 0 0\n" + corners + "triangle 1 2 3\n",
         triangle({{6, 2, 3}, {9, 5, 6}, {12, 8, 9}})},
        {"translate then vertex without indentation",
         "modelbegin\ntranslate 0 0 1\nvertex 0 0 0\nvertex 1 0 0\n"
         "vertex 0 1 0\ntriangle 1 2 3\n",
         triangle({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}})},
        {"transformbegin starts from the identity",
         "modelbegin\ntranslate 100 0 0\ntransformbegin\n" + corners + "transformend\ntriangle 1 2 3\n", unit},
        {"transformend brings the saved matrix back",
         "modelbegin\ntranslate 0 10 0\ntransformbegin\n"
         "scale 2 2 2\ntransformend\n" +
             corners + "triangle 1 2 3\n",
         triangle({{1, 12, 3}, {4, 15, 6}, {7, 18, 9}})},
        {"scale and identity",
         "modelbegin\nscale 2 1 1\nvertex 1 2 3\nidentity\nvertex 4 5 6\nvertex 7 8 9\n"
         "triangle 1 2 3\n",
         triangle({{2, 2, 3}, {4, 5, 6}, {7, 8, 9}})},
        // In the geometry library's sense of rotation.
        {"rotate about z",
         "modelbegin\nrotate 0 0 1 90\nvertex 1 0 0\nvertex 0 1 0\nvertex 0 0 1\n"
         "triangle 1 2 3\n",
         triangle({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}})},
        {"transform fills the matrix",
         "modelbegin\ntransform 1 0 0 3  0 1 0 4  0 0 1 5  0 0 0 1\n" + corners + "triangle 1 2 3\n",
         triangle({{4, 6, 8}, {7, 9, 11}, {10, 12, 14}})},
        {"clumpend forgets the vertices",
         "modelbegin\nclumpbegin\n" + corners +
             "clumpend\ntriangle 1 2 3\n"
             "clumpbegin\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\n"
             "triangle 1 2 3\nclumpend\n",
         unit},
        {"nested clumps and transforms",
         "modelbegin\nclumpbegin\ntransformbegin\ntranslate 1 0 0\n"
         "clumpbegin\ntransformbegin\ntranslate 0 1 0\nvertex 0 0 0\n"
         "transformend\nvertex 0 0 0\ntransformend\nvertex 0 0 0\n"
         "triangle 1 2 3\nclumpend\nclumpend\nmodelend\n",
         triangle({{0, 1, 0}, {1, 0, 0}, {0, 0, 0}})},
        {"transformend without transformbegin",
         "modelbegin\ntranslate 1 0 0\ntransformend\ntransformend\n" + corners + "triangle 1 2 3\n",
         triangle({{2, 2, 3}, {5, 5, 6}, {8, 8, 9}})},
        {"modelend ends the reading", "modelbegin\n" + corners + "modelend\ntriangle 1 2 3\n", {}},
        {"identityjoint", "modelbegin\nidentityjoint\n" + corners + "triangle 1 2 3\n", unit},
    };
    for (const scriptCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.script), RESULT_OK);
        // The tolerance leaves room for rounding in the rotated case, where the sine and cosine of
        // 90 degrees need not come out exact.
        expectPoints(mesh(), c.points, c.what, 1e-9);
    }
}

TEST_F(rwxTest, ScaleComesBeforeTheMatrix)
{
    ASSERT_EQ(
        read("modelbegin\ntranslate 5 0 0\nvertex 1 2 3\nvertex 1 2 3\nvertex 1 2 3\ntriangle 1 2 3\n", scaled(10)),
        RESULT_OK);
    // 1 2 3 times 10 is 10 20 30, and the shift of 5 gives x = 15. With the matrix first, x would
    // be (1 + 5) * 10 = 60. The three equal corners also show that a face without area is kept.
    expectPoints(mesh(), triangle({{15, 20, 30}, {15, 20, 30}, {15, 20, 30}}), "scaled");
}

TEST_F(rwxTest, NotANumberLeavesOutFacesAndTransforms)
{
    const std::string corners = "vertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\n";
    // A vertex that is not a number spoils its faces only; a transform
    // with one is not applied.
    ASSERT_EQ(read("modelbegin\n" + corners +
                   "vertex nan 0 0\ntriangle 1 2 4\ntranslate inf 0 0\n"
                   "scale 1 nan 1\nrotate 0 0 1 nan\ntransform 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 nan\n"
                   "triangle 1 2 3\n"),
              RESULT_OK);
    // The reading still returns RESULT_OK, and of the two faces only 1 2 3 is left.
    expectPoints(mesh(), triangle({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), "finite faces");
}

TEST_F(rwxTest, DeepNestingEndsTheReading)
{
    std::string deep = "modelbegin\nclumpbegin\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\ntriangle 1 2 3\n";
    // With <= the loop opens one level more than the limit. The complete triangle before it does
    // not save the reading: the result is still a failure.
    for (size_t i = 0; i <= RWX_TRANSFORM_DEPTH_LIMIT; ++i)
        deep += "transformbegin\n";
    EXPECT_EQ(read(deep), RESULT_NO_MEMORY);
    // Up to the limit is fine.
    std::string nested = "modelbegin\n";
    // Exactly the limit. Each transformbegin starts from the identity, so the shifts do not add up
    // over the levels.
    for (size_t i = 0; i < RWX_TRANSFORM_DEPTH_LIMIT; ++i)
        nested += "transformbegin\ntranslate 0 0 1\n";
    nested += "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\ntriangle 1 2 3\n";
    ASSERT_EQ(read(nested), RESULT_OK);
    // One closed triangle, although none of the open transforms is ended before the text stops.
    EXPECT_EQ(mesh().size(), 4u);

    // Through the driver the project stays as it was, and the user learns
    // of the nesting limit rather than of a lack of memory.
    const std::string path = writeFile("deep.rwx", deep);
    EXPECT_EQ(importFileWith("deep.rwx", wxString::FromUTF8(path), &project, ui), RESULT_NO_MEMORY);
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
    EXPECT_TRUE(project.projectSaved);
    EXPECT_TRUE(hostCalls.errors.empty());
    // The explanation arrives through the import's own ui, not as a host error. The limit is
    // written out as 1024 here, while the loops above take it from the constant.
    EXPECT_EQ(ui.messages, std::vector<std::string>{path + ":\nTransforms are nested deeper than 1024 levels, the "
                                                           "deepest an import follows!"});
}

TEST_F(rwxTest, TruncationAtEveryOffsetNeverFails)
{
    const std::string script = "modelbegin\nclumpbegin\ntransformbegin\nrotate 1 0 0 30\n"
                               "vertexext 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nquad 1 2 3 4\n"
                               "transformend\ntransform 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nclumpend\nmodelend\n";
    // Runs from the empty text to the whole script, so cuts also fall inside words and numbers,
    // such as "rotate 1 0 0 3".
    for (size_t n = 0; n <= script.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string cut = script.substr(0, n);
        // Exactly the cut bytes, without a terminator behind them.
        std::vector<char> bytes(cut.begin(), cut.end());
        startList();
        // Calls the reader directly, because read would pass a string with a terminator; the
        // script is already in lower case. An empty vector may return a null data pointer, hence
        // the "" for n = 0.
        ASSERT_EQ(importRWXText(&project, n ? bytes.data() : "", bytes.size(), list, scaled(1)), RESULT_OK);
        const auto points = mesh();
        // A cut must not leave part of a triangle behind; a mesh without points passes as well.
        EXPECT_EQ(points.size() % 4, 0u);
        for (const pointRecord &p : points)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

TEST_F(rwxTest, DriverImportsAScriptAsASlicedMesh)
{
    // The name ends in .dat and the keywords are in mixed case, so the driver has to recognise the
    // format without an .rwx ending and lower-case the text itself.
    const std::string path = writeFile("tent.dat", "ModelBegin\nClumpBegin\nVertex 0 0 0\nVertex 1 0 0\n"
                                                   "Vertex 0 1 1\nTriangle 1 2 3\nClumpEnd\nModelEnd\n");
    importReader reader = IMPORT_READER_NONE;
    ASSERT_EQ(importFileWith("tent.dat", wxString::FromUTF8(path), &project, ui, &reader), RESULT_OK);
    EXPECT_EQ(reader, IMPORT_READER_RWX);
    EXPECT_EQ(ui.count("askSliceable"), 1);
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    // The cast is unchecked, so the type is asserted before params, which belongs to the slice
    // group, is read.
    auto *group = static_cast<entitySliceGroup *>(project.rootGroup->children.front());
    ASSERT_EQ(group->type, ENTITY_TYPE_SLICE_GROUP);
    EXPECT_EQ(group->pointCount, 4u);
    // The tent is 1 file unit high, which is 10 mm at the dialog's start scale of 10; a layer
    // every millimetre makes 10.
    EXPECT_EQ(group->params.layerCount, 10u);
    // A successful import marks the project as changed, whereas the failed one in the nesting test
    // leaves it saved.
    EXPECT_FALSE(project.projectSaved);
}
