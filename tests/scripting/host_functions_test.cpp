// Every host function called directly on a 4 x 4 picture. Expected values are
// worked out from the documented formulas: a byte b reads as b / 255, a
// fraction f writes as trunc(f * 255) clamped to 0..255.
#include <cmath>
#include <initializer_list>
#include <limits>

#include "fixture.h"

using namespace scripting_test;
using mrv::ScriptValue;
using mrv::ScriptValueKind;

namespace {

// Expected fractions are written as byte * k, for example 254 * k for alpha 254, so they are the
// same product as the engine's and not a division by 255, which can differ in the last bits at the
// 1e-12 tolerance.
constexpr double k = 0.00392156862745098;  // 1 / 255 as the engine multiplies
// Used both as a coordinate, which must count as outside, and as a value, which must write 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each helper fills a ScriptValue as {kind, number, text}; only Number and Boolean carry a number,
// and only Text carries a pointer.
ScriptValue num(double v) { return {ScriptValueKind::Number, v, nullptr}; }
ScriptValue text(const char* t) { return {ScriptValueKind::Text, 0, t}; }
ScriptValue nil() { return {ScriptValueKind::Nil, 0, nullptr}; }
ScriptValue table() { return {ScriptValueKind::Table, 0, nullptr}; }
// A Boolean carries its truth as the number 1.0 or 0.0.
ScriptValue boolean(bool b) { return {ScriptValueKind::Boolean, b ? 1.0 : 0.0, nullptr}; }

// Copies the arguments into a vector to get a contiguous array for callHostFunction. That call
// returns how many of the 8 result slots it filled, or a negative count on failure (-1 for an
// unknown name, as tested below). A negative count fails the test and gives an empty vector
// through max(n, 0).
std::vector<double> call(const char* name, std::initializer_list<ScriptValue> args) {
    std::vector<ScriptValue> a(args);
    // Zeroed and sized 8, more than the four values get_rgba returns.
    double results[8] = {};
    const int32_t n = mrv::callHostFunction(name, a.data(), static_cast<int32_t>(a.size()), results, 8);
    EXPECT_GE(n, 0) << name;
    return std::vector<double>(results, results + std::max(n, 0));
}

void expectNear(const std::vector<double>& got, std::initializer_list<double> want, const char* what,
                double tolerance = 1e-12) {
    // ASSERT stops this helper before got is indexed past its end when a function returns fewer
    // values than expected.
    ASSERT_EQ(got.size(), want.size()) << what;
    size_t i = 0;
    for (double w : want) {
        EXPECT_NEAR(got[i], w, tolerance) << what << " result " << i;
        ++i;
    }
}

// Compares the four RGBA bytes at p; the value 0x55 stands for a destination byte no setter
// touched.
void expectBytes(const uint8_t* p, int r, int g, int b, int a, const char* what) {
    EXPECT_EQ(p[0], r) << what;
    EXPECT_EQ(p[1], g) << what;
    EXPECT_EQ(p[2], b) << what;
    EXPECT_EQ(p[3], a) << what;
}

class HostFunctions : public ScriptCanvas {};

TEST_F(HostFunctions, GettersReadTheSourceAndAnswerBlackOutside) {
    // Pixel (1, 0) is (10, 30, 190, 254); pixel (0, 0) is (0, 20, 200, 255).
    expectNear(call("get_value", {num(1), num(0)}), {(10 * k + (190 * k + 30 * k)) * 0.3333333333333333}, "value");
    expectNear(call("get_rgb", {num(1), num(0)}), {10 * k, 30 * k, 190 * k}, "rgb");
    // Coordinates truncate toward zero: (1.9, 0.2) reads pixel (1, 0).
    expectNear(call("get_rgb", {num(1.9), num(0.2)}), {10 * k, 30 * k, 190 * k}, "truncated coordinates");
    // -0.5 truncates to 0, not down to -1, so this reads pixel (0, 0) and not an outside pixel.
    expectNear(call("get_rgb", {num(-0.5), num(0)}), {0, 20 * k, 200 * k}, "-0.5 truncates to 0");
    // Text is parsed as a number even with spaces around it.
    expectNear(call("get_rgb", {text("1"), text(" 0 ")}), {10 * k, 30 * k, 190 * k}, "numeric text");
    expectNear(call("get_rgb", {table(), nil()}), {0, 20 * k, 200 * k}, "non-numbers count as 0");
    expectNear(call("get_rgb", {}), {0, 20 * k, 200 * k}, "missing arguments count as 0");
    expectNear(call("get_alpha", {num(1), num(0)}), {254 * k}, "alpha");
    expectNear(call("get_rgba", {num(1), num(0)}), {10 * k, 30 * k, 190 * k, 254 * k}, "rgba");

    // 4 is one past the last index of the 4 x 4 picture. 4294967296 is 2^32, whose low 32 bits are
    // 0, so it must not land on column 0. Each coordinate here reads as outside.
    for (auto [x, y] : {std::pair{4.0, 0.0}, {0.0, 4.0}, {-1.0, 0.0}, {0.0, -1.0}, {1e300, 0.0}, {kNaN, 0.0},
                        {4294967296.0, 0.0}, {-2147483648.0, 0.0}}) {
        // Outside reads give zero for alpha as well as for colour.
        expectNear(call("get_rgba", {num(x), num(y)}), {0, 0, 0, 0}, "outside");
        expectNear(call("get_value", {num(x), num(y)}), {0}, "value outside");
        // Black converted: no hue, no saturation; CMYK all black.
        expectNear(call("get_hsv", {num(x), num(y)}), {-1, 0, 0}, "hsv outside");
        expectNear(call("get_cmyk", {num(x), num(y)}), {0, 0, 0, 1}, "cmyk outside");
        // Mask reads 0 outside, while an inside pixel of a fresh canvas reads 1.
        expectNear(call("get_mask", {num(x), num(y)}), {0}, "mask outside");
    }
}

TEST_F(HostFunctions, ColourModelGetters) {
    // Pixel (2, 2) becomes an even grey for the no-hue cases, and (3, 3) becomes white for Lab.
    uint8_t* grey = srcPixel(2, 2);
    grey[0] = grey[1] = grey[2] = 77;
    uint8_t* white = srcPixel(3, 3);
    white[0] = white[1] = white[2] = 255;

    // (10, 30, 190): blue largest, delta 180 -> hue 60 * ((10 - 30) / 180 + 4).
    expectNear(call("get_hsv", {num(1), num(0)}), {60.0 * (4.0 - 20.0 / 180.0), 180.0 / 190.0, 190 * k}, "hsv", 1e-9);
    // Grey has delta 0, so HSV reports hue -1 and saturation 0.
    expectNear(call("get_hsv", {num(2), num(2)}), {-1, 0, 77 * k}, "hsv of grey", 1e-12);
    // Lightness (190 + 10) / 2 / 255, saturation 180 / 200; same hue as HSV.
    expectNear(call("get_hsl", {num(1), num(0)}), {60.0 * (4.0 - 20.0 / 180.0), 0.9, 100.0 / 255.0}, "hsl", 1e-9);
    // Unlike HSV, HSL reports hue 0 for grey.
    expectNear(call("get_hsl", {num(2), num(2)}), {0, 0, 77 * k}, "hsl of grey", 1e-12);
    // White: XYZ (95.05, 100, 108.9) from the sRGB rows, against the D65 white (95.047, 100, 108.883).
    expectNear(call("get_lab", {num(3), num(3)}),
               {100, 500.0 * (std::cbrt(95.05 / 95.047) - 1.0), 200.0 * (1.0 - std::cbrt(108.9 / 108.883))},
               "lab of white", 1e-6);
    // x = -3 is outside, and black converts to Lab (0, 0, 0).
    expectNear(call("get_lab", {num(-3), num(3)}), {0, 0, 0}, "lab outside is black", 1e-9);
    // CMY (245, 225, 65) / 255, black 65 / 255 taken out.
    expectNear(call("get_cmyk", {num(1), num(0)}), {180.0 / 190.0, 160.0 / 190.0, 0, 65.0 / 255.0}, "cmyk", 1e-9);
}

TEST_F(HostFunctions, SettersWriteTheDestinationClampedAndKeepAlpha) {
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        int x, y;
        int r, g, b, a;  // expected destination pixel (0x55 = untouched)
    };
    // Worked writes: 1.5 clamps to 255, 0.5 gives trunc(127.5) = 127, NaN gives 0, text "0.25"
    // gives 63, alpha 0.999 gives trunc(254.745) = 254 with colour untouched, and set_rgba maps 2,
    // -1, nil and 0.1 to 255, 0, 0 and 25. Each case writes a different pixel, so the cases cannot
    // mask one another.
    const Case cases[] = {
        {"set_value", {num(0), num(0), num(1.5)}, 0, 0, 255, 255, 255, 0x55},
        {"set_value", {num(1), num(0), num(-0.2)}, 1, 0, 0, 0, 0, 0x55},
        {"set_value", {num(2), num(0), num(0.5)}, 2, 0, 127, 127, 127, 0x55},
        {"set_value", {num(3), num(0), num(kNaN)}, 3, 0, 0, 0, 0, 0x55},
        {"set_rgb", {num(0), num(1), num(1), num(0.5), text("0.25")}, 0, 1, 255, 127, 63, 0x55},
        {"set_alpha", {num(1), num(1), num(0.999)}, 1, 1, 0x55, 0x55, 0x55, 254},
        {"set_rgba", {num(2), num(1), num(2), num(-1), nil(), num(0.1)}, 2, 1, 255, 0, 0, 25},
        // Hue 400 clamps to 359, saturation 2 to 1: sector 5, q = 1 - 359 / 60 + 5.
        {"set_hsv", {num(3), num(1), num(400), num(2), num(1)}, 3, 1, 255, 0, 4, 0x55},
        {"set_hsv", {num(0), num(2), num(120), num(1), num(1)}, 0, 2, 0, 255, 0, 0x55},
        {"set_hsl", {num(1), num(2), num(0), num(0), num(0.5)}, 1, 2, 127, 127, 127, 0x55},
        {"set_hsl", {num(2), num(2), num(-30), num(1), num(0.5)}, 2, 2, 255, 0, 0, 0x55},
        {"set_lab", {num(3), num(2), num(0), num(0), num(0)}, 3, 2, 0, 0, 0, 0x55},
        {"set_cmyk", {num(0), num(3), num(0), num(1), num(1), num(0)}, 0, 3, 255, 0, 0, 0x55},
        {"set_cmyk", {num(1), num(3), num(0), num(0), num(0), num(0.5)}, 1, 3, 127, 127, 127, 0x55},
    };
    // Every setter must return 0 results; unused only gives the call room.
    for (const Case& c : cases) {
        double unused[4];
        ASSERT_EQ(mrv::callHostFunction(c.name, c.args.data(), static_cast<int32_t>(c.args.size()), unused, 4), 0)
            << c.name;
        expectBytes(dstPixel(c.x, c.y), c.r, c.g, c.b, c.a, c.name);
    }
    // Untouched pixel and the source stay as they were.
    expectBytes(dstPixel(3, 3), 0x55, 0x55, 0x55, 0x55, "untouched");
    expectBytes(srcPixel(0, 0), 0, 20, 200, 255, "source");
}

TEST_F(HostFunctions, SettersOutsideTheBuffersWriteNothing) {
    // Snapshot of the whole destination, kW * kH * 4 bytes.
    const std::vector<uint8_t> before(dst(), dst() + kW * kH * 4);
    const char* names[] = {"set_value", "set_rgb", "set_alpha", "set_rgba", "set_hsv",
                           "set_hsl",   "set_lab", "set_cmyk",  "set_mask"};
    for (const char* name : names) {
        for (auto [x, y] : {std::pair{4.0, 0.0}, {0.0, 4.0}, {-1.0, 2.0}, {kNaN, 0.0}, {1e20, 1.0}, {-1e20, -1e20}}) {
            // Six arguments cover x, y and the four values of the longest setters, set_rgba and
            // set_cmyk.
            call(name, {num(x), num(y), num(1), num(1), num(1), num(1)});
        }
    }
    EXPECT_EQ(std::vector<uint8_t>(dst(), dst() + kW * kH * 4), before);
    EXPECT_EQ(MRV_GetMask64(0, 0), 0) << "mask untouched (protection 0 = open)";
}

TEST_F(HostFunctions, MaskReadsAndWritesThePlane) {
    expectNear(call("get_mask", {num(0), num(0)}), {1}, "fresh canvas is open");
    // 0.5 * 65535 = 32767.5 truncates to 32767.
    call("set_mask", {num(1), num(0), num(0.5)});  // trunc(32767.5)
    expectNear(call("get_mask", {num(1), num(0)}), {32767.0 / 65535.0}, "half");
    call("set_mask", {num(2), num(0), num(1.5)});  // trunc(98302.5) = 98302, low 16 bits 32766
    expectNear(call("get_mask", {num(2), num(0)}), {32766.0 / 65535.0}, "low 16 bits");
    // -1 / 65535 scales to -1, and stored in 16 bits it becomes 65535, which reads back as 1.
    call("set_mask", {num(3), num(0), num(-1.0 / 65535.0)});  // -1 -> 65535
    expectNear(call("get_mask", {num(3), num(0)}), {1}, "negative wraps");
    // The plane is indexed y * width + x, so index 1 is pixel (1, 0).
    EXPECT_EQ(mrv::engine().selection.maskPlane[1], 32767);
}

TEST_F(HostFunctions, BrushColours) {
    // A byte of 255 reads as exactly 1, which is why the brush red is expected as 1 and not 255 *
    // k.
    MRV_SetColor(255, 128, 0);
    // The twelve values go to banks 1 to 4, three per bank in RGB order.
    MRV_SetColorBanks(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    expectNear(call("get_color", {}), {1, 128 * k, 0}, "brush colour");
    expectNear(call("get_color1", {}), {1 * k, 2 * k, 3 * k}, "bank 1");
    expectNear(call("get_color2", {}), {4 * k, 5 * k, 6 * k}, "bank 2");
    expectNear(call("get_color3", {}), {7 * k, 8 * k, 9 * k}, "bank 3");
    expectNear(call("get_color4", {}), {10 * k, 11 * k, 12 * k}, "bank 4");
}

// Arguments truncate to integers and keep only their low 32 bits as a signed int32. Right shifts
// keep the sign (-8 >> 1 = -4, and -2^31 >> 31 = -1), and a left shift by 33 acts like a shift by
// 1. NaN, tables and missing arguments count as 0.
TEST_F(HostFunctions, BitOperationsOnLow32Bits) {
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        double want;
    };
    const Case cases[] = {
        {"bit_shfr", {num(-8), num(1)}, -4},
        {"bit_shfl", {num(1), num(33)}, 2},
        {"bit_shfl", {num(1), num(31)}, -2147483648.0},
        {"bit_shfr", {num(-2147483648.0), num(31)}, -1},
        {"bit_not", {num(0)}, -1},
        {"bit_not", {num(2147483648.0)}, 2147483647},  // low 32 bits read as -2^31
        {"bit_and", {num(12), num(10)}, 8},
        {"bit_or", {num(12), num(10)}, 14},
        {"bit_xor", {num(12), num(10)}, 6},
        {"bit_and", {num(4294967301.0), num(7)}, 5},  // 2^32 + 5
        {"bit_and", {num(-1.9), num(255)}, 255},      // -1.9 truncates to -1
        {"bit_or", {text("3"), num(4)}, 7},
        {"bit_and", {table(), num(1)}, 0},
        {"bit_not", {num(kNaN)}, -1},
        {"bit_xor", {}, 0},
    };
    for (const Case& c : cases) {
        double r[2] = {};
        ASSERT_EQ(mrv::callHostFunction(c.name, c.args.data(), static_cast<int32_t>(c.args.size()), r, 2), 1)
            << c.name;
        // Exact equality holds because each result is an integer that a double holds exactly.
        EXPECT_EQ(r[0], c.want) << c.name;
    }
}

TEST_F(HostFunctions, SingleBufferChoosesWhatReadsSee) {
    // Writes white to destination pixel (0, 3); reads still come from the source until
    // single_buffer is turned on.
    call("set_rgb", {num(0), num(3), num(1), num(1), num(1)});
    // Pixel (0, 3) of the source is pixel 12: (120, 140, 80).
    expectNear(call("get_rgb", {num(0), num(3)}), {120 * k, 140 * k, 80 * k}, "reads the source");
    // With the flag on, get_rgb reads the buffer that set_rgb writes, so the white pixel becomes
    // visible.
    call("single_buffer", {boolean(true)});
    expectNear(call("get_rgb", {num(0), num(3)}), {1, 1, 1}, "reads its own write");
    call("single_buffer", {num(0)});  // 0 is true in Lua
    expectNear(call("get_rgb", {num(0), num(3)}), {1, 1, 1}, "0 is true");
    call("single_buffer", {nil()});
    expectNear(call("get_rgb", {num(0), num(3)}), {120 * k, 140 * k, 80 * k}, "nil is false");
}

TEST_F(HostFunctions, MessagesAndUnknownNames) {
    EXPECT_TRUE(call("progress", {num(0.5)}).empty());
    expectNear(call("is_escape", {}), {0}, "no key pressed");
    // message_box stores its first argument as the last error; the caption does not appear in it.
    call("message_box", {text("hello"), text("caption")});
    EXPECT_EQ(lastError(), "hello");
    call("message_box", {num(2.5)});
    EXPECT_EQ(lastError(), "2.5");
    // A table has no text, so the stored message is empty.
    call("message_box", {table()});
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(mrv::callHostFunction("no_such_function", nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(mrv::callHostFunction(nullptr, nullptr, 0, nullptr, 0), -1);
    // The registry holds 51 names at indexes 0 to 50; index 51 gives null.
    ASSERT_EQ(mrv::hostFunctionCount(), 51);
    EXPECT_STREQ(mrv::hostFunctionName(0), "get_value");
    EXPECT_STREQ(mrv::hostFunctionName(50), "output_debug_string");
    EXPECT_EQ(mrv::hostFunctionName(51), nullptr);
}

TEST_F(HostFunctions, AbsentBuffersMakeEveryPixelOutside) {
    // Any function that overwrote the last error would replace "kept".
    MRV_SetLastError("kept");
    MRV_IPLFreeDstBuffer32();
    // The layer is compared after the loop, since flush and merge are among the registered
    // functions.
    const std::vector<uint16_t> layer = layerPixels();
    for (int32_t i = 0; i < mrv::hostFunctionCount(); ++i) {
        const ScriptValue args[6] = {num(0), num(0), num(1), num(1), num(1), num(1)};
        double r[8];
        const char* name = mrv::hostFunctionName(i);
        if (std::string(name) == "message_box") continue;  // it stores its text: tested above
        // Without a destination buffer, no function may report failure.
        EXPECT_GE(mrv::callHostFunction(name, args, 6, r, 8), 0) << name;
    }
    expectNear(call("get_rgba", {num(0), num(0)}), {0, 0, 0, 0}, "no buffer: black");
    EXPECT_EQ(layerPixels(), layer) << "flush and merge without buffers leave the layer";
    EXPECT_EQ(lastError(), "kept");
}

}  // namespace
