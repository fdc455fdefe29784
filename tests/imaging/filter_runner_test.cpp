// The filter runner: exact names, absent buffers, the working buffers, and
// the two-core split against the plain loop for every filter.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "engine/engine_state.h"
#include "filter_fixture.h"

using namespace filter_test;

namespace {

const char* const kAllNames[] = {"Anti Alias",  "Adaptive Blur", "Line Art Cleaner", "Basic Threshold",
                                 "Adjust Lab",  "Detail Blur",   "Value Blur",       "Noise Reduction",
                                 "Noise Reduction RGB", "Hyper Contrast", "Bas Relief", "Grayscale",
                                 "Invert",      "Vignette",      "Channel",          "Reflection",
                                 "Fader",       "Borderize",     "Clamp",            "Mask Detail"};

TEST(FilterRunner, NamesMatchExactly) {
    for (const char* name : kAllNames) EXPECT_TRUE(mrv::isBuiltInFilterName(name)) << name;
    Image im(2, 2, {10, 20, 30, 40});
    im.set(1, 1, {200, 100, 50, 255});
    for (const char* name : {"invert", "Invert ", " Invert", "Inver", "INVERT", "", "Value  Blur", "Vignette\t"}) {
        EXPECT_FALSE(mrv::isBuiltInFilterName(name)) << name;
        // Not in place: the destination is left holding the copy of the source.
        EXPECT_EQ(run(im, name, settings({500})).px, im.px) << '"' << name << '"';
        // In place: untouched.
        EXPECT_EQ(runInPlace(im, name, settings({500})).px, im.px) << '"' << name << '"';
    }
    EXPECT_FALSE(mrv::isBuiltInFilterName(nullptr));
    EXPECT_EQ(run(im, nullptr, settings({})).px, im.px);
}

TEST(FilterRunner, AbsentOrImpossibleBuffersDoNothing) {
    Image im(2, 2, {10, 20, 30, 40});
    Image dst(2, 2, {1, 2, 3, 4});
    const Image before = dst;
    mrv::RunBuiltInFilterOn(nullptr, dst.data(), 2, 2, "Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(dst.px, before.px);
    mrv::RunBuiltInFilterOn(im.data(), nullptr, 2, 2, "Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (auto [w, h] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-1, 2}, std::pair{2, -5}}) {
        mrv::RunBuiltInFilterOn(im.data(), dst.data(), w, h, "Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(dst.px, before.px) << w << "x" << h;
    }
    // No canvas, no working buffers.
    mrv::RunBuiltInFilter("Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

TEST(FilterRunner, WorkingBuffers) {
    MRV_CreateImage(nullptr, 3, 2, 8, 0);
    MRV_CreateLayer(1, 3, 2);
    MRV_SetLayer(1);
    // Only one buffer: nothing runs.
    MRV_IPLAllocDstBuffer32();
    mrv::ImagingState& st = mrv::engine().imaging;
    ASSERT_NE(st.iplDstBuffer32, nullptr);
    std::memset(st.iplDstBuffer32, 7, 3 * 2 * 4);
    mrv::RunBuiltInFilter("Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(st.iplDstBuffer32[0], 7);
    // Both: the source (the white layer) is copied and inverted to black,
    // alpha kept; in place the destination is inverted where it stands.
    MRV_IPLAllocSrcBuffer32();
    ASSERT_NE(st.iplSrcBuffer32, nullptr);
    mrv::RunBuiltInFilter("Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        const uint8_t* p = st.iplDstBuffer32 + i * 4;
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << i;
        EXPECT_EQ(p[3], 255) << i;
    }
    mrv::RunBuiltInFilter("Invert", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(st.iplDstBuffer32[0], 255);
    MRV_DeleteImage();
    EXPECT_EQ(st.iplSrcBuffer32, nullptr);
    mrv::RunBuiltInFilter("Invert", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);  // gone again: nothing
}

TEST(FilterRunner, TwoCoresGiveThePlainLoopsResult) {
    // 400 x 200 is above the size at which passes split. Every filter, with
    // sliders that make each of them change many pixels, alone and in place.
    Image im(400, 200);
    std::srand(7);  // test data only
    for (auto& b : im.px) b = static_cast<uint8_t>(std::rand() % 3 ? 90 + std::rand() % 60 : std::rand() % 256);
    // Two slider sets, so that each filter finds work under at least one
    // (a high slider 1 is a low threshold for some filters, a high one for others).
    const mrv::FilterSettings sets[2] = {settings({300, 600, 700, 800, 400, 500}, 2, {0, 1, 1, 1, 0, 0}),
                                         settings({800, 300, 600, 900, 700, 200}, 1, {0, 1, 1, 0, 0, 0})};
    for (const char* name : kAllNames) {
        bool changed = false;
        for (const mrv::FilterSettings& s : sets) {
            for (int inPlace = 0; inPlace < 2; ++inPlace) {
                Image plainSrc = im, plainDst = im, splitSrc = im, splitDst = im;
                mrv::setFilterThreadLimit(1);
                mrv::runBuiltInFilterOn(plainSrc.data(), plainDst.data(), im.w, im.h, name, inPlace, s);
                mrv::setFilterThreadLimit(2);
                mrv::runBuiltInFilterOn(splitSrc.data(), splitDst.data(), im.w, im.h, name, inPlace, s);
                EXPECT_EQ(plainDst.px, splitDst.px) << name << " inPlace " << inPlace;
                EXPECT_EQ(plainSrc.px, splitSrc.px) << name << " inPlace " << inPlace;
                changed = changed || plainDst.px != im.px;
            }
        }
        // "Mask Detail" writes only the MaskPlane (none exists here).
        if (std::strcmp(name, "Mask Detail") != 0) {
            EXPECT_TRUE(changed) << name << " changed nothing";
        }
    }
}

}  // namespace
