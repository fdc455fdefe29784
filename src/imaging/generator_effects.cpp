// The catalogue's generators: "Lines", "Points", "Circles", "Rectangles",
// "Splines", "Worms", "Fibers", "Trees", "Generate Noise", "Blobs", "Plasma",
// "Sine Plasma", "Fractal Plasma", "Generate Perlin Noise" and "Pattern".
// Each reads the layer into the source, runs one numbered effect of the
// effect-script library on it (red and blue exchanged around the call) with
// slots derived from the sliders, and loads the result if the effect ran.
// Shape counts scale with the canvas through the density units; the drawing
// colour is white unless style 1 asks for the host's colour.
#include "imaging/generator_effects.h"

#include <algorithm>

#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"

namespace mrv {

// Over 1..12 the map shifts style 2 down by one, and 0 takes the top of that range. So 0 gives 12,
// 1 gives 0 and 12 gives 11, while -1 or 13 come back as they are.
int32_t GeneratorStyleMap(int32_t style2) {
    if (style2 == 0) return 12;
    if (style2 >= 1 && style2 <= 12) return style2 - 1;
    return style2;
}

// The product is formed in 64 bits before dividing. A 1920 x 1080 canvas (2,073,600 pixels) gives
// 2073 here and 207 in densityA10000, while a 30 x 30 canvas (900 pixels) divides to 0 and is
// raised to 1.
int64_t densityA1000(int32_t width, int32_t height) {
    return std::max<int64_t>(1, static_cast<int64_t>(width) * height / 1000);
}

int64_t densityA10000(int32_t width, int32_t height) {
    return std::max<int64_t>(1, static_cast<int64_t>(width) * height / 10000);
}

namespace {

using namespace effects;

// Slots 3..19 of one call; unset slots are 0 and the count reaches the
// highest slot set.
constexpr int32_t kFirstSlot = 3;
// The slot numbers are the effect script's own; value[i] holds slot kFirstSlot + i, so the 17
// slots 3..19 fill the whole array.
constexpr int32_t kLastSlot = 19;

// Every slot passed to set must lie in kFirstSlot..kLastSlot, since the array index is slot - 3
// with no check.
struct Slots {
    int32_t value[kLastSlot - kFirstSlot + 1] = {};
    int32_t count = 0;
    Slots& set(int32_t slot, int32_t v) {
        value[slot - kFirstSlot] = v;
        // count is the highest index set plus one, not the number of slots set, so the order of
        // calls does not matter. Setting 14 and then 3 leaves count at 12, and slots 4..13 left
        // unset still go to the effect as 0.
        count = std::max(count, slot - kFirstSlot + 1);
        return *this;
    }
    // R, G, B into three consecutive slots.
    Slots& colour(int32_t firstSlot, const int32_t rgb[3]) {
        return set(firstSlot, rgb[0]).set(firstSlot + 1, rgb[1]).set(firstSlot + 2, rgb[2]);
    }
};

// Widened, 0.33333334f is 0.3333333432674408, slightly above one third. A slider of 3 therefore
// gives 1.00000003, which truncates to 1.
constexpr float kOneThird = 0.33333334f;  // single precision, widened where used
constexpr float kTenth = 0.1f;

// Built once per call, the generator copies the workspace, so every slot and the final load use
// the same canvas size and buffers.
struct Generator {
    const Workspace w;
    int32_t kind;
    int32_t rgb[3];
    int64_t a1000, a10000;

    // With style 1 zero the colour is 255, 255, 255 whatever red, green and blue the call carries.
    explicit Generator(const EffectCall& c)
        : w(workspace()),
          kind(GeneratorStyleMap(c.style2)),
          rgb{c.style1 != 0 ? c.red : 255, c.style1 != 0 ? c.green : 255, c.style1 != 0 ? c.blue : 255},
          a1000(densityA1000(w.width, w.height)),
          a10000(densityA10000(w.width, w.height)) {}

    // A shape count: density unit x a percent slider, truncated.
    int32_t perA10000(double p) const { return truncToInt(static_cast<double>(a10000) * p); }
    // The count is the density unit times the slider, truncated. A 1920 x 1080 canvas has a10000 =
    // 207, so a slider of 25.5 asks for 5278 shapes.
    int32_t perA1000(double p) const { return truncToInt(static_cast<double>(a1000) * p); }

    // The source is refreshed from the layer just before the effect runs. The result is loaded
    // only when scriptEffectOnSource reports success, so a failed effect leaves the layer as it
    // was.
    void run(int32_t effect, const Slots& s) const {
        refresh(w);
        if (scriptEffectOnSource(w, effect, s.value, s.count)) load(w, w.source);
    }
};

// t is shorthand for truncToInt.
int32_t t(double v) { return truncToInt(v); }
// flag turns flag k into 0 or 1 for a slot.
int32_t flag(const EffectCall& c, int k) { return c.F(k) ? 1 : 0; }

void lines(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    // Slot 6 turns a percent into degrees: P(4) = 50 gives 50 x 0.01 x 360 = 180. Slot 7 takes a
    // quarter of the slider, so P(5) = 10 gives 2.5, which truncates to 2.
    s.set(14, g.kind).set(3, c.seed).set(4, g.perA10000(c.P(1))).set(5, t(c.P(2) * 10)).set(18, t(c.P(3)));
    s.set(6, t(c.P(4) * 0.01 * 360)).set(7, t(c.P(5) * 0.25)).set(17, t(c.P(6)));
    s.set(15, flag(c, 1)).set(16, flag(c, 2)).colour(8, g.rgb);
    g.run(1, s);
}

void points(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    // Points count per thousand pixels rather than per ten thousand, so the same slider asks for
    // about ten times as many shapes as Lines or Circles.
    s.set(12, g.kind).set(3, c.seed).set(4, g.perA1000(c.P(1))).set(5, t(c.P(2) * 0.25)).set(14, t(c.P(3)));
    s.set(13, flag(c, 1)).colour(6, g.rgb);
    g.run(43, s);
}

void circles(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    s.set(14, g.kind).set(3, c.seed).set(4, g.perA10000(c.P(1))).set(5, t(c.P(2) * 10)).set(18, t(c.P(3)));
    s.set(7, t(c.P(4) * 0.25)).set(17, t(c.P(5))).set(15, flag(c, 1)).set(16, flag(c, 2)).colour(8, g.rgb);
    g.run(2, s);
}

void rectangles(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    s.set(14, g.kind).set(3, c.seed).set(4, g.perA10000(c.P(1))).set(5, t(c.P(2) * 10)).set(6, t(c.P(3) * 10));
    s.set(18, t(c.P(4))).set(7, t(c.P(5) * 0.25)).set(17, t(c.P(6)));
    s.set(15, flag(c, 1)).set(16, flag(c, 2)).colour(8, g.rgb);
    g.run(3, s);
}

void splines(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    // In this layout the kind sits in slot 15 and the colour in slots 9..11. Slot 5 scales its
    // slider by 0.64, so 50 gives 32.
    s.set(15, g.kind).set(3, c.seed).set(4, g.perA10000(c.P(1))).set(5, t(c.P(2) * 0.64)).set(7, t(c.P(3) * 10));
    s.set(18, t(c.P(4))).set(8, t(c.P(5) * 0.25)).set(17, t(c.P(6))).set(16, flag(c, 1)).colour(9, g.rgb);
    g.run(4, s);
}

void worms(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    s.set(14, g.kind).set(3, c.seed).set(4, g.perA10000(c.P(1))).set(5, t(c.P(2) * 10)).set(6, t(c.P(3) * 10));
    s.set(7, t(c.P(4) * 0.25)).set(16, t(c.P(5))).set(15, flag(c, 1)).colour(8, g.rgb);
    g.run(37, s);
}

void fibers(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    // The first slot here is not a density count but the slider plus 4, so a slider of 0 still
    // asks for 4.
    s.set(16, g.kind).set(3, c.seed).set(4, t(c.P(1) + 4)).set(5, t(c.P(2) * 10)).set(6, t(c.P(3) * 0.25));
    s.set(12, t(c.P(4))).set(7, t(c.P(5) * 0.25)).set(11, t(c.P(6))).colour(8, g.rgb);
    g.run(59, s);
}

void trees(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    s.set(15, g.kind).set(3, c.seed).set(4, g.perA10000(c.P(1))).set(19, t(c.P(2))).set(5, t(c.P(3) * 10));
    // kTenth is widened from single precision before it multiplies, so P(4) = 25 gives 2.5 and
    // truncates to 2.
    s.set(6, t(c.P(4) * static_cast<double>(kTenth))).set(8, t(c.P(5) * 0.25)).set(17, t(c.P(6)));
    s.set(16, flag(c, 1)).colour(9, g.rgb);
    g.run(58, s);
}

void generateNoise(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    s.set(13, g.kind).set(3, c.seed);
    // With flag 2 the two sliders are percents of the canvas: P(1) = 50 on a 400-pixel width gives
    // 50 x 0.01 x 400 + 1 = 201. Otherwise each raw slider gets one added, so 0 gives 1.
    if (c.F(2))
        s.set(4, t(c.P(1) * 0.01 * g.w.width + 1)).set(5, t(c.P(2) * 0.01 * g.w.height + 1));
    else
        s.set(4, t(c.P(1) + 1)).set(5, t(c.P(2) + 1));
    s.set(6, t(c.P(3))).set(14, flag(c, 1)).colour(7, g.rgb);
    g.run(21, s);
}

void blobs(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    s.set(13, g.kind).set(3, c.seed).set(4, g.perA10000(c.P(1))).set(5, t(c.P(2) * 10));
    s.set(14, flag(c, 1)).colour(7, g.rgb);
    g.run(20, s);
}

void plasma(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    s.set(11, g.kind).set(3, c.seed).set(4, t(c.P(1) * 5)).set(12, flag(c, 1)).colour(5, g.rgb);
    g.run(5, s);
}

void sinePlasma(const EffectCall& c) {
    const Generator g(c);
    const double third = static_cast<double>(kOneThird);
    Slots s;
    // Sine Plasma passes no seed; slots 3 and 4 take a third of sliders 1 and 2, so 90 gives
    // 30.0000009, which truncates to 30.
    s.set(13, g.kind).set(3, t(c.P(1) * third)).set(4, t(c.P(2) * third)).set(5, t(c.P(3) * 2.5));
    s.set(6, t(c.P(4) * 2.5)).colour(7, g.rgb);
    g.run(24, s);
}

void fractalPlasma(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    // Slot 11 is the highest set, so count is 9 and slots 7..9 go as 0.
    s.set(10, g.kind).set(3, c.seed).set(11, flag(c, 1)).colour(4, g.rgb);
    g.run(55, s);
}

void perlinNoise(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    s.set(12, g.kind).set(3, c.seed).set(4, t(c.P(1) + 1)).set(5, t(c.P(2) + 1)).set(13, flag(c, 1));
    s.colour(6, g.rgb);
    g.run(11, s);
}

void pattern(const EffectCall& c) {
    const Generator g(c);
    Slots s;
    // Pattern sets no colour slots: slot 6 takes style 1 as it stands, while the kind still comes
    // from the style map.
    s.set(10, g.kind).set(3, t(c.P(1))).set(4, t(c.P(2))).set(12, t(c.P(3))).set(5, t(c.P(4) * 0.25));
    s.set(11, t(c.P(5))).set(6, c.style1).set(13, flag(c, 1));
    g.run(42, s);
}

// The names are the catalogue keys, and each maps to exactly one function here.
constexpr EffectEntry kGenerators[] = {
    {"Lines", lines},
    {"Points", points},
    {"Circles", circles},
    {"Rectangles", rectangles},
    {"Splines", splines},
    {"Worms", worms},
    {"Fibers", fibers},
    {"Trees", trees},
    {"Generate Noise", generateNoise},
    {"Blobs", blobs},
    {"Plasma", plasma},
    {"Sine Plasma", sinePlasma},
    {"Fractal Plasma", fractalPlasma},
    {"Generate Perlin Noise", perlinNoise},
    {"Pattern", pattern},
};

}  // namespace

// The family is the table's address and its entry count, 15.
EffectFamily generatorEffects() { return {kGenerators, sizeof kGenerators / sizeof kGenerators[0]}; }

}  // namespace mrv
