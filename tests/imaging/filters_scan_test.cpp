// Scan-pass smoothers: hand-worked 2 x 2 pictures that follow every pair of
// the eight passes, the pictures too thin to have pairs, and a plain model
// of the passes written from their description for larger random pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/engine_state.h"
#include "filter_fixture.h"

using namespace filter_test;

namespace {

struct ScanCase {
    const char* what;
    const char* name;
    mrv::FilterSettings s;
    Image in;
    std::vector<Px> want;  // row by row
};

Image fourPixels(Px a, Px b, Px c, Px d) {
    Image im(2, 2);
    im.set(0, 0, a);
    im.set(1, 0, b);
    im.set(0, 1, c);
    im.set(1, 1, d);
    return im;
}

Px g(int v) { return {v, v, v, 255}; }

TEST(ScanFilters, HandWorkedTwoByTwo) {
    // Worked pair by pair in the order of the passes (rows: p=(0,0)/q=(1,0),
    // then (1,1)->(0,1), (1,0)->(0,0), (0,1)->(1,1); columns: (0,0)->(0,1),
    // (1,1)->(1,0), (1,0)->(1,1), (0,1)->(0,0)).
    const ScanCase cases[] = {
        // Value Blur, s2 = 0.5: only a lighter q is pulled, halfway.
        // rows: 200->100, 100->70; columns: 70->35, 100->70.
        {"value blur", "Value Blur", settings({0, 500}), fourPixels(g(0), g(200), g(100), g(40)),
         {g(0), g(70), g(35), g(40)}},
        // Anti Alias, s1 = s2 halfway and quarter, both limits 0. Rows: 0->100 (d 250 >= 200),
        // then 200->125 (second rule, d 50 <= 100); columns: 50->87 (d 250 >= 125),
        // 250->137 (d 87 <= 100); the other four pairs fail their diagonal test.
        {"anti alias", "Anti Alias", settings({500, 250, 1000, 1000}), fourPixels(g(200), g(0), g(50), g(250)),
         {g(125), g(100), g(87), g(137)}},
        // Noise Reduction, s1 = 1 (k = 0.5), s2 = 0.4 (grey steps below 102 blend).
        // rows: 60->30, 0->15; columns: 30->60, 90->75; the 110 and 185 steps stay.
        {"noise reduction", "Noise Reduction", settings({1000, 400}), fourPixels(g(0), g(60), g(200), g(90)),
         {g(15), g(60), g(200), g(75)}},
        // Noise Reduction RGB: red k 0.5 with every step blended, green k 1
        // (unchanged), blue k 0.5 below 25.5; alpha is never touched.
        // red 0,100,40,80 -> 33,60,42,65; blue 0,20,30,60 -> 11,10,17,60.
        {"noise reduction rgb", "Noise Reduction RGB", settings({1000, 1000, 0, 1000, 1000, 100}),
         fourPixels({0, 0, 0, 0}, {100, 100, 20, 255}, {40, 10, 30, 100}, {80, 250, 60, 200}),
         {{33, 0, 11, 0}, {60, 100, 10, 255}, {42, 10, 17, 100}, {65, 250, 60, 200}}},
    };
    for (const ScanCase& c : cases) {
        const Image out = run(c.in, c.name, c.s);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out.at(i % 2, i / 2), c.want[i]) << c.what << " pixel " << i;
        // The scan filters always read what the passes wrote: in place gives the same.
        const Image inPlace = runInPlace(c.in, c.name, c.s);
        EXPECT_EQ(inPlace.px, out.px) << c.what;
    }
}

TEST(ScanFilters, OneRowOrOneColumnHasNoPairs) {
    // A row pass never visits its last row and a column pass never its last
    // column, so a single row or column is left exactly as it was.
    Image row = Image::greys(5, {0, 255, 0, 255, 0});
    Image column = Image::greys(1, {0, 255, 0, 255, 0});
    for (const char* name : {"Anti Alias", "Value Blur", "Noise Reduction", "Noise Reduction RGB"}) {
        const mrv::FilterSettings s = settings({1000, 1000, 1000, 1000, 1000, 1000});
        EXPECT_EQ(run(row, name, s).px, row.px) << name;
        EXPECT_EQ(run(column, name, s).px, column.px) << name;
    }
}

TEST(ScanFilters, EachCornerIsReachedByOneRowAndOneColumnPass) {
    // A lone light pixel (200) on a dark 3 x 3 under Value Blur with s2 = 0.5:
    // whichever corner it sits in, exactly one row pass and one column pass
    // end a pair on it (the others skip the last row or column of their
    // direction), so it is halved twice: 200 -> 100 -> 50. The centre is the q
    // of a pair in all eight passes: 200, 100, 50, 25, 12, 6, 3, 1, 0.
    struct Case {
        int x, y, want;
    };
    for (const Case c : {Case{0, 0, 50}, Case{2, 0, 50}, Case{0, 2, 50}, Case{2, 2, 50}, Case{1, 1, 0}}) {
        Image im(3, 3, g(0));
        im.set(c.x, c.y, g(200));
        const Image out = run(im, "Value Blur", settings({0, 500}));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(out.at(x, y), g(x == c.x && y == c.y ? c.want : 0)) << c.x << "," << c.y << " at " << x << "," << y;
    }
}

TEST(ScanFilters, ValueBlurNeedsAPositiveWeight) {
    // Weights of 0 (or below) leave every pair alone.
    Image im = Image::greys(3, {10, 200, 30, 90, 0, 255, 40, 40, 120});
    EXPECT_EQ(run(im, "Value Blur", settings({0, 0})).px, im.px);
    EXPECT_EQ(run(im, "Value Blur", settings({-300, -5})).px, im.px);
}

TEST(ScanFilters, RunsLeaveTheirStateInTheParameterBlock) {
    Image im = Image::greys(2, {0, 1, 2, 3});
    run(im, "Noise Reduction RGB", settings({200, 1, 400, 1, 1000, 1}));
    const mrv::FilterParams& fp = mrv::engine().imaging.filterParams;
    EXPECT_TRUE(fp.inPlace);
    EXPECT_DOUBLE_EQ(fp.slider[0], 1.0 - 0.2 * 0.5);
    EXPECT_DOUBLE_EQ(fp.slider[2], 1.0 - 0.4 * 0.5);
    EXPECT_DOUBLE_EQ(fp.slider[4], 0.5);
    EXPECT_DOUBLE_EQ(fp.slider[1], 0.001);
}

// ---- A plain model of the passes, written from their description ----------

int greyM(const Image& im, int x, int y) {
    const Px p = im.at(x, y);
    return (p.r + p.g + p.b) / 3;
}

int chan(const Px& p, int c) { return c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.a; }

Px blendM(const Px& p, const Px& q, double wp, double wq, int channels) {
    int v[4];
    for (int c = 0; c < 4; ++c) {
        const double r = std::trunc(wp * chan(p, c) + wq * chan(q, c));
        v[c] = c < channels ? static_cast<int>(std::fmin(255.0, std::fmax(0.0, r))) : chan(q, c);
    }
    return {v[0], v[1], v[2], v[3]};
}

using PairStep = std::function<void(Image&, int, int, int, int, int, int)>;

void modelPasses(Image& im, const PairStep& step) {
    const int w1 = im.w - 1, h1 = im.h - 1;
    const int set[4][6] = {{0, w1, 1, 0, h1, 1}, {w1, 0, -1, h1, 0, -1}, {w1, 0, -1, 0, h1, 1}, {0, w1, 1, h1, 0, -1}};
    for (int vertical = 0; vertical < 2; ++vertical) {
        for (const auto& s : set) {
            const int x0 = s[0], x1 = s[1], dx = s[2], y0 = s[3], y1 = s[4], dy = s[5];
            if (!vertical) {
                for (int y = y0; y != y1; y += dy)
                    for (int x = x0; x + dx != x1 + dx; x += dx) step(im, x, y, x + dx, y, x + dx, y + dy);
            } else {
                for (int y = y0; y + dy != y1 + dy; y += dy)
                    for (int x = x0; x != x1; x += dx) step(im, x, y, x, y + dy, x + dx, y + dy);
            }
        }
    }
}

Image randomImage(int w, int h, unsigned seed) {
    Image im(w, h);
    std::srand(seed);  // test data only; the engine draws from its own generator
    for (auto& b : im.px) b = static_cast<uint8_t>(std::rand() % 4 == 0 ? std::rand() % 256 : 100 + std::rand() % 40);
    return im;
}

TEST(ScanFilters, MatchThePlainModelOnRandomPictures) {
    const double s[6] = {0.3, 0.7, 0.9, 0.8, 0.6, 0.2};
    const mrv::FilterSettings fs = settings({300, 700, 900, 800, 600, 200});
    struct Model {
        const char* name;
        PairStep step;
    };
    const Model models[] = {
        {"Anti Alias",
         [&](Image& im, int px, int py, int qx, int qy, int dx, int dy) {
             const int a = greyM(im, px, py), b = greyM(im, qx, qy), d = greyM(im, dx, dy);
             if (a - b > (1 - s[2]) * 255) {
                 if (d >= a) im.set(qx, qy, blendM(im.at(px, py), im.at(qx, qy), 1 - s[0], s[0], 4));
             } else if (b - a > (1 - s[3]) * 255) {
                 if (d <= a) im.set(qx, qy, blendM(im.at(px, py), im.at(qx, qy), 1 - s[1], s[1], 4));
             }
         }},
        {"Value Blur",
         [&](Image& im, int px, int py, int qx, int qy, int, int) {
             const int a = greyM(im, px, py), b = greyM(im, qx, qy);
             const double w = a > b ? s[0] : s[1];
             if (a != b && w > 0) im.set(qx, qy, blendM(im.at(px, py), im.at(qx, qy), 1 - w, w, 4));
         }},
        {"Noise Reduction",
         [&](Image& im, int px, int py, int qx, int qy, int, int) {
             const double k = 1 - s[0] * 0.5;
             if (std::abs(greyM(im, px, py) - greyM(im, qx, qy)) < s[1] * 255)
                 im.set(qx, qy, blendM(im.at(px, py), im.at(qx, qy), 1 - k, k, 4));
         }},
        {"Noise Reduction RGB",
         [&](Image& im, int px, int py, int qx, int qy, int, int) {
             Px q = im.at(qx, qy);
             const Px p = im.at(px, py);
             int* qc[3] = {&q.r, &q.g, &q.b};
             for (int c = 0; c < 3; ++c) {
                 const double k = 1 - s[c * 2] * 0.5;
                 if (std::abs(chan(p, c) - *qc[c]) < s[c * 2 + 1] * 255)
                     *qc[c] = static_cast<int>(std::trunc(*qc[c] * k + chan(p, c) * (1 - k)));
             }
             im.set(qx, qy, q);
         }},
    };
    for (const Model& m : models) {
        for (auto [w, h] : {std::pair{7, 5}, std::pair{2, 9}, std::pair{13, 2}}) {
            const Image in = randomImage(w, h, static_cast<unsigned>(w * 31 + h));
            Image want = in;
            modelPasses(want, m.step);
            EXPECT_EQ(run(in, m.name, fs).px, want.px) << m.name << " " << w << "x" << h;
        }
    }
}

}  // namespace
