// libtracer's outlines against libpotrace called directly on the same
// bitmap: every path comes back as one spline list, in potrace's order,
// its corners as two straight splines and its curve segments as cubics,
// point for point.

#include <gtest/gtest.h>

#include "test_tracer_support.h"

#include <potracelib.h>

#include <algorithm>
#include <vector>

using namespace tracertest;

namespace {

// Blobs with holes, rings, thin bars, single pixels and diagonal touches:
// many small and large paths, corners and curves.
picture blobs(int w, int h)
{
    picture pic(w, h);
    unsigned seed = 99;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        // The unsigned arithmetic wraps at 2^32. The shift drops the low bits, which repeat after
        // few draws in such a generator, and the remainder gives 0 to n - 1.
        return int((seed >> 8) % unsigned(n));
    };
    for (int i = 0; i < 60; ++i) {
        const double x = next(w), y = next(h), r = 1 + next(14);
        switch (next(4)) {
        case 0:
            pic.disc(x, y, r, black);
            break;
        case 1:
            pic.disc(x, y, r + 3, black);
            // Black goes first, since this white disc cuts the hole out of it, along with whatever
            // earlier shapes left there.
            pic.disc(x, y, r, white);
            break;
        case 2:
            pic.box(x, y, x + 2 * r, y + 1 + next(3), black);
            break;
        default:
            pic.box(x, y, x + 1, y + 1, black);
            break;
        }
    }
    return pic;
}

// Frees the trace on every way out of the scope, including the return of a failed ASSERT. A copy
// would free the state twice, so it is handed on by reference.
struct potraceResult {
    potrace_state_t *state = nullptr;
    ~potraceResult() { potrace_state_free(state); }
};

// The black pixels as potrace's bitmap (rows bottom to top), traced with
// the parameters the outline gives it for these thresholds.
void potraceOf(const picture &pic, float errorThreshold, float lineThreshold, potraceResult &out)
{
    // Words per row, rounded up: 240 pixels in 64-bit words need (240 + 63) / 64 = 4.
    const int bits = int(sizeof(potrace_word) * 8), dy = (pic.w + bits - 1) / bits;
    std::vector<potrace_word> words(size_t(dy) * size_t(pic.h), 0);
    // The top row goes to the last row of words and column 0 to the highest bit: with 64-bit
    // words, column 70 is bit 57 of word 1. Red alone tells pure black from white.
    for (int r = 0; r < pic.h; ++r)
        for (int c = 0; c < pic.w; ++c)
            if (pic.px[(size_t(r) * size_t(pic.w) + size_t(c)) * 3] == 0)
                words[size_t(pic.h - 1 - r) * size_t(dy) + size_t(c / bits)] |= potrace_word(1)
                                                                                << (bits - 1 - c % bits);
    potrace_bitmap_t bm{pic.w, pic.h, dy, words.data()};
    potrace_param_t *param = potrace_param_default();
    ASSERT_TRUE(param);
    param->turdsize = 0;
    // A line threshold of 1.75 gives 1.0 and 3.0 gives about 0.583; 1.0 would give 1.75 and is
    // capped at 1.3334, where potrace makes no corners at all.
    param->alphamax = std::min(1.3334, 1.75 / double(lineThreshold));
    param->opticurve = 1;
    param->opttolerance = 0.16 * double(errorThreshold);
    out.state = potrace_trace(param, &bm);
    potrace_param_free(param);
    ASSERT_TRUE(out.state);
    ASSERT_EQ(out.state->status, POTRACE_STATUS_OK);
}

// Compares without tolerance: potrace's doubles are narrowed to float, and the tracer must arrive
// at the very same values.
void expectPoint(const tracer_point &p, const potrace_dpoint_t &q)
{
    EXPECT_EQ(p.x, float(q.x));
    EXPECT_EQ(p.y, float(q.y));
    EXPECT_EQ(p.z, 0.f);
}

} // namespace

TEST(tracerOutline, EveryPotracePathBecomesOneListPointForPoint)
{
    const struct {
        float error, line;
    } thresholds[] = {{1.25f, 1.75f}, {0.5f, 3.0f}, {4.0f, 1.0f}};
    const picture pic = blobs(240, 180);
    unsigned corners = 0, curves = 0;
    for (const auto &t : thresholds) {
        SCOPED_TRACE(testing::Message() << "error " << t.error << ", line " << t.line);
        tracer_bitmap *bm = tracer_bitmap_new(pic.w, pic.h, 3);
        ASSERT_TRUE(bm);
        std::copy(pic.px.begin(), pic.px.end(), bm->pixels);
        tracer_options o;
        tracer_options_default(&o);
        o.colour_count = 2;
        o.error_threshold = t.error;
        o.line_threshold = t.line;
        listsPtr lists(tracer_trace(bm, &o));
        tracer_bitmap_free(bm);
        ASSERT_TRUE(lists);
        potraceResult direct;
        potraceOf(pic, t.error, t.line, direct);
        // A failed ASSERT in potraceOf leaves only that function, so the test has to stop here
        // before it reads direct.state.
        if (HasFatalFailure())
            return;

        unsigned i = 0;
        for (const potrace_path_t *p = direct.state->plist; p; p = p->next, ++i) {
            ASSERT_LT(i, lists->length);
            const tracer_spline_list &l = lists->data[i];
            const potrace_curve_t &c = p->curve;
            EXPECT_EQ(l.open, 0);
            EXPECT_TRUE(l.colour.r == 0 && l.colour.g == 0 && l.colour.b == 0);
            unsigned s = 0;
            for (int k = 0; k < c.n; ++k) {
                // The curve is closed and each segment stores only its end, so a segment starts
                // where the one before ended; for k = 0 the index wraps to c.n - 1.
                const potrace_dpoint_t &start = c.c[(k + c.n - 1) % c.n][2];
                ASSERT_LT(s, l.length);
                if (c.tag[k] == POTRACE_CORNER) {
                    ++corners;
                    ASSERT_LT(s + 1, l.length);
                    const tracer_spline &a = l.data[s++], &b = l.data[s++];
                    EXPECT_EQ(a.degree, 1);
                    EXPECT_EQ(b.degree, 1);
                    // A straight spline carries its ends doubled: v[0] and v[1] are the start,
                    // v[2] and v[3] the end. The two splines meet at the corner's vertex,
                    // c.c[k][1].
                    expectPoint(a.v[0], start);
                    expectPoint(a.v[1], start);
                    expectPoint(a.v[2], c.c[k][1]);
                    expectPoint(a.v[3], c.c[k][1]);
                    expectPoint(b.v[0], c.c[k][1]);
                    expectPoint(b.v[1], c.c[k][1]);
                    expectPoint(b.v[2], c.c[k][2]);
                    expectPoint(b.v[3], c.c[k][2]);
                } else {
                    ++curves;
                    const tracer_spline &a = l.data[s++];
                    EXPECT_EQ(a.degree, 3);
                    expectPoint(a.v[0], start);
                    expectPoint(a.v[1], c.c[k][0]);
                    expectPoint(a.v[2], c.c[k][1]);
                    expectPoint(a.v[3], c.c[k][2]);
                }
            }
            // s moved on by two for a corner and one for a curve, so this catches splines left
            // over in the list.
            EXPECT_EQ(s, l.length);
        }
        EXPECT_EQ(i, lists->length);
        EXPECT_GE(i, 40u); // paths enough to tell an order
    }
    // Both kinds of segment were met.
    EXPECT_GT(corners, 20u);
    EXPECT_GT(curves, 20u);
}
