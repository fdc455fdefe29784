// The paint-script file, compared byte for byte: every record, CR LF line
// ends, the header, the missing end record of a run that never closed the
// file, and the silence of records written with no file open.
#include <gmock/gmock.h>

#include "fixture.h"

using namespace scripting_test;

namespace {

class PaintScript : public ScriptCanvas {
protected:
    // The paint-script file is always this name under the fixture directory's scripts folder.
    std::string paintPath() { return dir + "scripts/luapaint.srp"; }

    // Each line ends in CR LF, the last one included, so an expected file always ends with CR LF.
    static std::string lines(std::initializer_list<const char*> ls) {
        std::string out;
        for (const char* l : ls) out += std::string(l) + "\r\n";
        return out;
    }
};

TEST_F(PaintScript, StrokeExampleByteForByte) {
    // Arguments are given as text and are written out as they stand.
    run("paint_open('7') paint_stroke_start('1', '2') paint_stroke_pos('10', '20', '0.5') "
        "paint_stroke_stop() paint_close()");
    EXPECT_EQ(lastError(), "");
    // The start writes DrawStart with its two values and -1, then a SmoothPlot2 record ending 1 0.
    // Each position writes SmoothPlot2 x y pressure 0 0. The stop writes a SmoothPlot2 record
    // ending 0 1 and then DrawStop 1. Closing the file adds ScriptEnd.
    EXPECT_EQ(readFile(paintPath()),
              lines({"1554", "Description", "1", " ", "RandomSeed", "7", "DrawStart", "1", "2", "-1", "SmoothPlot2",
                     "0", "0", "0", "1", "0", "SmoothPlot2", "10", "20", "0.5", "0", "0", "SmoothPlot2", "0", "0", "0",
                     "0", "1", "DrawStop", "1", "ScriptEnd"}));
}

TEST_F(PaintScript, EveryRecord) {
    // 1e20 is written as "1e+20", and the bank fractions 0.25, 0.1, 0.2 and 0.3 become 63, 25, 51
    // and 76. The newline inside "two\nlines" splits the dab text over two lines, nil and a table
    // write empty lines, and the dab after paint_close writes nothing.
    run(R"(
        paint_open(42)
        paint_select_brush("Round", "Soft", 3)
        paint_brush_size(12.5)
        paint_brush_density("80")
        paint_brush_opacity(1e20)
        paint_brush_color(1, 0.5, 0)
        paint_brush_color(1.2, -0.1, 0)
        paint_set_color_banks("banks", 1, 0, 0.5, 0.25, 1, 1, 0, 0, 0, 0.1, 0.2, 0.3)
        paint_line(1, 2, 3, 4)
        paint_spline("a", "b", "c", "d", "e", "f", "g", "h")
        paint_dab(5, 6, "two\nlines")
        paint_filter("Blur", 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20)
        paint_dab(7, nil, {})
        paint_close()
        paint_dab(1, 2, 3)
    )");
    EXPECT_EQ(lastError(), "");
    // Colours: trunc(c * 255), unclamped (1.2 -> 306, -0.1 -> -25).
    EXPECT_EQ(readFile(paintPath()),
              lines({"1554", "Description", "1", " ", "RandomSeed", "42",
                     "SelectBrush", "Round", "Soft", "3",
                     "SetBrushSize", "12.5",
                     "SetBrushDensity", "80",
                     "SetBrushOpacity", "1e+20",
                     "SetColor", "255", "127", "0",
                     "SetColor", "306", "-25", "0",
                     "SetColorBanks", "banks", "255", "0", "127", "63", "255", "255", "0", "0", "0", "25", "51", "76",
                     "Line2", "1", "2", "3", "4",
                     "Spline", "a", "b", "c", "d", "e", "f", "g", "h",
                     "Dab", "5", "6", "two", "lines",
                     "Filter", "Blur", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15",
                     "16", "17", "18", "19", "20",
                     "Dab", "7", "", "",
                     "ScriptEnd"}));
}

TEST_F(PaintScript, NothingWithoutAnOpenFile) {
    // paint_close with no file open is silent too and sets no error.
    run("paint_brush_size(3) paint_stroke_start(1, 2) paint_close()");
    EXPECT_EQ(lastError(), "");
    // fopen returns null when the file was never created.
    FILE* f = std::fopen(paintPath().c_str(), "rb");
    EXPECT_EQ(f, nullptr) << "no file appears";
    if (f) std::fclose(f);
}

TEST_F(PaintScript, RunEndClosesWithoutEndRecord) {
    // The run ends while the file is still open, so the file holds no ScriptEnd.
    run("paint_open('s') paint_brush_size(3)");
    EXPECT_EQ(readFile(paintPath()), lines({"1554", "Description", "1", " ", "RandomSeed", "s", "SetBrushSize", "3"}));
    // Nothing is open any more: a later run's records go nowhere.
    run("paint_brush_size(4)");
    EXPECT_EQ(readFile(paintPath()), lines({"1554", "Description", "1", " ", "RandomSeed", "s", "SetBrushSize", "3"}));
    // Also a failing run closes it, and a second open starts the file afresh.
    run("paint_open('a') paint_open('b') paint_dab(1, 2, 3) error('late')");
    // The second open discards the header with seed a and starts over with seed b. The dab written
    // before the error stays, and again no ScriptEnd is written.
    EXPECT_EQ(readFile(paintPath()), lines({"1554", "Description", "1", " ", "RandomSeed", "b", "Dab", "1", "2", "3"}));
}

TEST_F(PaintScript, UnwritableLocationWritesNothingAndTheFilterStillRuns) {
    // The start directory points to a folder that does not exist, so the paint file cannot be
    // created.
    MRV_SetStartDir((dir + "no/such/folder/").c_str());
    run("paint_open(1) paint_brush_size(3) paint_close() set_rgb(0, 0, 0, 0, 0)");
    EXPECT_EQ(lastError(), "");
    // set_rgb writes red 0 at pixel (0, 0), so a 0 in the layer shows the run went on past
    // paint_open.
    EXPECT_EQ(layerPixels()[0], 0) << "the filter result reached the layer";
}

}  // namespace
