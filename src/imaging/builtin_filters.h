// The twenty built-in filters, chosen by exact name ("Value Blur", "Invert",
// ...). They work on two RGBA32 images of one size, a source and a
// destination: every filter writes the destination only and reads the
// destination when running in place, the source otherwise. Pixels outside the
// image read as (0, 0, 0, 0) and writes outside it are dropped.
//
// Sliders arrive as integers on the 0..1000 scale and are used as value *
// 0.001; flags count as set when nonzero. A name that matches none of the
// twenty runs nothing, so the destination then holds the copy of the source.
// The runs share one parameter block (FilterParams in EngineState), so they
// are not re-entrant.
#pragma once

#include <cstdint>

namespace mrv {

// The slider, style and flag arguments of one run, for callers that keep them
// together.
struct FilterSettings {
    int32_t slider[6];
    int32_t style;
    int32_t flag[6];
};

// On the RGBA32 working buffers at canvas size. Nothing when either buffer is
// absent. With inPlace 0 the source is first copied into the destination;
// inPlace 1 means the destination already holds the image to work on.
void RunBuiltInFilter(const char* name, int32_t inPlace, int32_t s1, int32_t s2, int32_t s3, int32_t s4,
                      int32_t s5, int32_t s6, int32_t style, int32_t f1, int32_t f2, int32_t f3, int32_t f4,
                      int32_t f5, int32_t f6);

// The same on two caller images of width x height pixels (rows width * 4
// bytes apart). Nothing for a null pointer or an empty or oversized picture.
// The source is written too by "Line Art Cleaner" (it receives the
// thresholded image); source and destination may be the same buffer.
void RunBuiltInFilterOn(uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const char* name,
                        int32_t inPlace, int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5, int32_t s6,
                        int32_t style, int32_t f1, int32_t f2, int32_t f3, int32_t f4, int32_t f5, int32_t f6);

// The two runners with the arguments gathered in FilterSettings.
void runBuiltInFilter(const char* name, int32_t inPlace, const FilterSettings& settings);
void runBuiltInFilterOn(uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const char* name,
                        int32_t inPlace, const FilterSettings& settings);

// True when name is exactly one of the twenty filter names.
bool isBuiltInFilterName(const char* name);

// Passes whose rows (or columns) are independent may split over two threads;
// the result is the same bit for bit. 1 keeps every pass on the caller's
// thread (the tests compare both).
void setFilterThreadLimit(int32_t threads);

}  // namespace mrv
