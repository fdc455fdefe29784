// Mode colours of the dab's mix modes above 33: the layer-style functions
// 34..48, the bank and level modes 249..262, posterize (295) and the grey
// alpha mode (340). Operands keep the order and widths the results depend
// on: products of two channels reach 32 bits, so they are taken in 64.
#include "brush/mix_modes.h"

#include <cmath>
#include <cstdlib>

#include "core/random.h"

namespace mrv {

using namespace levels;

// Mode 32 is Normal, anything below 32 and 33 is Multiply, and the listed mode ranges are Mode;
// every other value, for example 100 or 300, falls back to Normal.
MixFamily mixFamilyOf(int32_t mode) {
    if (mode == kMixNormal) return MixFamily::Normal;
    if (mode < kMixNormal || mode == kMixMultiply) return MixFamily::Multiply;
    if ((mode >= kMixFirstBlendMode && mode <= kMixLastBlendMode) || (mode >= kMixFirstBank && mode <= kMixLastBank) ||
        mode == kMixPosterize || mode == kMixGrey)
        return MixFamily::Mode;
    return MixFamily::Normal;
}

int32_t blendModeFunction(int32_t mode, int32_t c, int32_t d) {
    // Widened to 64 bits because products such as D * C reach about 2^32 before the shift.
    const int64_t C = c;
    const int64_t D = d;
    switch (mode) {
        case 34:  // "Screen"
            // Screen divides by 65536, so D = C = 32768 gives 65535 - 16383 = 49152.
            return static_cast<int32_t>(kChannelMax - (((kChannelMax - D) * (kChannelMax - C)) >> 16));
        case 35:  // "Darken"
            return d < c ? d : c;
        case 36:  // "Lighten"
            return d > c ? d : c;
        case 37:  // "Difference"
            return std::abs(d - c);
        case 38:  // "Negation"
            return kChannelMax - std::abs(kChannelMax - d - c);
        case 39:  // "Exclusion"
            // The >> 15 takes twice the product over 65536, so D + C - 2DC/65536; D = C = 65535
            // gives 2.
            return static_cast<int32_t>(D - ((D * C) >> 15) + C);
        case 40:  // "Overlay": the target decides between multiply and screen
            // Below half the target multiplies with doubling (>> 15), otherwise it screens with
            // doubling, so each half covers the full output range.
            if (d < kChannelHalf) return static_cast<int32_t>((D * C) >> 15);
            return static_cast<int32_t>(kChannelMax - (((kChannelMax - D) * (kChannelMax - C)) >> 15));
        case 41:  // "Hard Light": the brush decides
            if (c < kChannelHalf) return static_cast<int32_t>((D * C) >> 15);
            return static_cast<int32_t>(kChannelMax - (((kChannelMax - D) * (kChannelMax - C)) >> 15));
        case 42: {  // "Soft Light", the one floating-point mode
            const double cf = c / 65535.0;
            const double df = d / 65535.0;
            double result;
            if (cf < 0.5)
                result = df * (2 * cf + (1 - 2 * cf) * df);
            else
                result = 2 * df * (1 - cf) + std::sqrt(df) * (2 * cf - 1);
            // Truncated, not rounded, so a result of 1.0 maps to exactly 65535.
            return static_cast<int32_t>(result * 65535);
        }
        case 43:  // "Dodge"
            if (c < kChannelMax) {
                // D = 16384, C = 32768 gives 16384 * 65536 / 32767 = 32769; the quotient is capped
                // at 65535, and a brush at 65535 is handled apart, which keeps the divisor above
                // zero.
                const int64_t v = D * 65536 / (kChannelMax - C);
                return static_cast<int32_t>(v < kChannelMax ? v : kChannelMax);
            }
            return kChannelMax;
        case 44: {  // "Burn"
            // A black brush returns 0 at once, which also keeps the division below from dividing
            // by zero.
            if (c == 0) return 0;
            const int64_t v = kChannelMax - (kChannelMax - D) * 65536 / C;
            return static_cast<int32_t>(v > 0 ? v : 0);
        }
        case 45:  // "Reflect"
            if (c < kChannelMax) {
                // Reflect squares the target over the brush's complement; Glow below swaps the
                // roles of brush and target.
                const int64_t v = D * D / (kChannelMax - C);
                return static_cast<int32_t>(v < kChannelMax ? v : kChannelMax);
            }
            return kChannelMax;
        case 46:  // "Glow"
            if (d < kChannelMax) {
                const int64_t v = C * C / (kChannelMax - D);
                return static_cast<int32_t>(v < kChannelMax ? v : kChannelMax);
            }
            return kChannelMax;
        case 47: {  // "Add"
            const int32_t v = d + c;
            return v < kChannelMax ? v : kChannelMax;
        }
        case 48: {  // "Subtract"
            const int32_t v = d + c - kChannelMax;
            return v > 0 ? v : 0;
        }
        default:
            // Modes outside 34..48 give F = C, so mixing them with the brush leaves the brush
            // colour.
            return c;
    }
}

namespace {

// What the function of a bank or level mode yields for the whole pixel.
enum class BankChoice { Bank, Brush, Keep, Target, Blend252, Quantise4, Quantise3 };

// Mixes the mode function F with the brush colour by the mix amount.
inline int32_t mixWithBrush(const MixParams& p, int32_t c, int64_t f) {
    // The three >> 4 shifts divide by 256 in all, so weights summing to 256 interpolate: amount
    // 256 with inverse 0 gives f, and amount 0 gives c.
    const int64_t v = (((static_cast<int64_t>(p.mixInverse) * c) >> 4) + ((p.mixAmount * f) >> 4)) >> 4;
    return clampChannel(v);
}

}  // namespace

ModeColour modeColour(const MixParams& p, const int32_t c[4], const int32_t dp[3], int32_t da) {
    ModeColour out{};
    // The brush alpha is the default A'; only the grey and keep paths replace it.
    out.alpha = c[3];
    const int32_t mode = p.mode;

    if (mode >= kMixFirstBlendMode && mode <= kMixLastBlendMode) {
        for (int i = 0; i < 3; ++i) out.o[i] = mixWithBrush(p, c[i], blendModeFunction(mode, c[i], dp[i]));
        return out;
    }
    if (mode == kMixPosterize) {
        // No mixing: the brush colour loses its low bits. A negative shift
        // count wraps into 0..31 through its low five bits.
        const int n = p.mixShift & 31;
        for (int i = 0; i < 3; ++i)
            out.o[i] = static_cast<int32_t>((static_cast<uint32_t>(c[i]) >> n) << n);
        return out;
    }

    // Integer mean of the brush channels, for example (65535 + 0 + 0) / 3 = 21845.
    const int32_t lum = (c[0] + c[1] + c[2]) / 3;
    if (mode == kMixGrey) {
        for (int i = 0; i < 3; ++i) out.o[i] = kChannelHalf;
        // The brush lightness becomes the alpha laid over mid grey.
        out.alpha = lum;
        out.greyTarget = true;
        return out;
    }

    // Unset by a case, the mode function is the brush colour, which mixing leaves as the brush.
    BankChoice choice = BankChoice::Brush;
    int bank = 0;
    switch (mode) {
        case 249:
            choice = BankChoice::Bank;
            // Bank 0 for lightness below half, bank 1 otherwise; 250 and 251 split the same way
            // into thirds and quarters.
            bank = lum < kChannelHalf ? 0 : 1;
            break;
        case 250:
            choice = BankChoice::Bank;
            bank = lum < kThird ? 0 : lum < kTwoThirds ? 1 : 2;
            break;
        case 251:
            choice = BankChoice::Bank;
            bank = lum < kQuarter ? 0 : lum < kChannelHalf ? 1 : lum < kThreeQuarters ? 2 : 3;
            break;
        case 252:
            choice = BankChoice::Blend252;
            break;
        case 253:
            // The draw is kept even though its value is not used: it moves
            // the random sequence, and strokes must repeat exactly.
            (void)nextRandom();
            choice = lum < kChannelHalf ? BankChoice::Bank : BankChoice::Target;
            break;
        case 254:
            (void)nextRandom();
            choice = lum > kChannelHalf ? BankChoice::Bank : BankChoice::Target;
            break;
        case 255:
            // Between the shadow and highlight limits the choice stays Brush.
            if (lum < kShadow) {
                choice = BankChoice::Bank;
            } else if (lum > kHighlight) {
                choice = BankChoice::Bank;
                bank = 1;
            }
            break;
        case 256:
            if (lum < kShadow) choice = BankChoice::Keep;
            break;
        case 257:
            if (lum > kHighlight) choice = BankChoice::Keep;
            break;
        case 258:
            if (lum < kShadow || lum > kHighlight) choice = BankChoice::Keep;
            break;
        case 259:
            // Only lightness at or below the deep-shadow limit takes bank 0; everything else keeps
            // the target.
            choice = lum > kDeepShadow ? BankChoice::Keep : BankChoice::Bank;
            break;
        case 260:
            choice = lum >= kBrightHighlight ? BankChoice::Bank : BankChoice::Keep;
            break;
        case 261:
            choice = BankChoice::Quantise4;
            break;
        case 262:
            choice = BankChoice::Quantise3;
            break;
        default:
            break;
    }

    // Keep returns the target pixel and its alpha with no mixing by the amount.
    if (choice == BankChoice::Keep) {
        for (int i = 0; i < 3; ++i) out.o[i] = dp[i];
        out.alpha = da;
        return out;
    }
    for (int i = 0; i < 3; ++i) {
        int64_t f = c[i];
        switch (choice) {
            case BankChoice::Bank:
                // Bank, Target and the blends below still go through mixWithBrush, so the mix
                // amount weighs them against the brush.
                f = p.banks[bank][i];
                break;
            case BankChoice::Target:
                f = dp[i];
                break;
            case BankChoice::Blend252:
                if (lum < kChannelHalf) {
                    // t runs 0..255 over the dark half; lum 16384 gives t = 128, halfway between
                    // banks 0 and 1.
                    const int64_t t = (2 * lum) >> 8;
                    f = (p.banks[1][i] * t + p.banks[0][i] * (256 - t)) >> 8;
                } else {
                    // t is 0 at lum 32767 and reaches 256 at lum 65535, where bank 2 is taken
                    // whole.
                    const int64_t t = (2 * lum - 65534) >> 8;
                    f = (p.banks[2][i] * t + p.banks[1][i] * (256 - t)) >> 8;
                }
                break;
            case BankChoice::Quantise4:
                // Each channel is quantised on its own, not by the pixel lightness, to 0, a third,
                // two thirds or full.
                f = c[i] < 10922 ? 0 : c[i] < kChannelHalf ? kThird : c[i] < 54613 ? kTwoThirds : kChannelMax;
                break;
            case BankChoice::Quantise3:
                f = c[i] < kThird ? 0 : c[i] < kTwoThirds ? kChannelHalf : kChannelMax;
                break;
            default:
                break;
        }
        // The choice is fixed per pixel but F is recomputed for each channel.
        out.o[i] = mixWithBrush(p, c[i], f);
    }
    return out;
}

}  // namespace mrv
