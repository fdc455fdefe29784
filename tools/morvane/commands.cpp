// The subcommands of the command-line host except paint (paint.cpp): effect,
// filter, resize, convert, info and effects.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli.h"

namespace cli {

namespace {

// Upper bounds handed to parseInt for the sliders and styles. Both share the 0..1000 range that
// the help texts print, and the slider default sits in the middle of it.
constexpr int32_t kSliderMax = 1000;
constexpr int32_t kStyleMax = 1000;
constexpr int32_t kDefaultSlider = 500;
// Upper bound of --dpi for convert, matching the 1..65535 in its help.
constexpr int32_t kDpiMax = 65535;

// The options effect and filter share, with the values they set.
struct EffectOptions {
    // Every slider starts at kDefaultSlider, so a slider left out reaches the engine as 500.
    // Styles and flags start at 0, and a flag only ever becomes 1.
    int32_t slider[6] = {kDefaultSlider, kDefaultSlider, kDefaultSlider,
                         kDefaultSlider, kDefaultSlider, kDefaultSlider};
    int32_t style[2] = {0, 0};
    int32_t flag[6] = {0, 0, 0, 0, 0, 0};
    int32_t colour[3] = {0, 0, 0};
    // The seed may take any int32 value; parseOptions passes INT32_MIN..INT32_MAX to parseInt.
    int32_t seed = 0;
    // Stays empty unless --script is given. cmdEffect passes its c_str to the engine in either
    // case, but checks readability only when it is non-empty.
    std::string script;
};

// The help texts go to standard output through wantsHelp. Help is printed when --help or -h
// appears anywhere among the arguments, before any of them is parsed, so help wins over an
// otherwise bad command line.
const char* const kEffectHelp =
    "usage: morvane effect NAME IN OUT [options]\n"
    "Runs the catalogue effect NAME (exact name, see `morvane effects`) on the picture IN\n"
    "and writes OUT in the format its extension names.\n"
    "  --slider1 N .. --slider6 N   sliders 0..1000 (default 500)\n"
    "  --style1 N, --style2 N       style choices 0..1000 (default 0)\n"
    "  --flag1 .. --flag6           set a flag\n"
    "  --color R,G,B                the effect's colour, each 0..255 (default 0,0,0)\n"
    "  --seed N                     seed of the effect's randomness (default 0)\n"
    "  --script PATH                script or pattern file, for the effects that read one\n";

const char* const kFilterHelp =
    "usage: morvane filter SCRIPT.lua IN OUT [options]\n"
    "Runs a filter script (docs/filter-scripts.md) on the picture IN and writes OUT.\n"
    "  --slider1 N .. --slider6 N   sliders 0..1000, seen by the script as N / 1000 (default 500)\n"
    "  --style1 N, --style2 N       style choices 0..1000 (default 0)\n"
    "  --flag1 .. --flag6           set a flag\n";

// The method names listed here are the same list as kResizeMethods below, which is what
// isResizeMethod actually accepts; the two must be kept in step.
const char* const kResizeHelp =
    "usage: morvane resize IN OUT WIDTHxHEIGHT [--method NAME]\n"
    "Resamples the picture IN to WIDTH x HEIGHT pixels and writes OUT. NAME is one of\n"
    "\"Area Average\", \"Nearest Neighbor\", \"Bilinear\", \"Bicubic\" (the default), \"Box\",\n"
    "\"Triangle\", \"Hamming\", \"Gaussian\", \"Bell\", \"B-Spline\", \"Cubic 1\", \"Cubic 2\",\n"
    "\"Lanczos3\", \"Mitchell\", \"Sinc\", \"Hermite\", \"Hanning\", \"Catrom\".\n";

const char* const kConvertHelp =
    "usage: morvane convert IN OUT [--dpi N]\n"
    "Reads IN (any format the engine reads) and writes OUT in the format its extension\n"
    "names, keeping IN's resolution unless --dpi N (1..65535) is given.\n";

const char* const kInfoHelp =
    "usage: morvane info FILE\n"
    "Prints the picture's size, file type, resolution and whether it has transparency.\n";

const char* const kEffectsHelp =
    "usage: morvane effects\n"
    "Prints the names of the catalogue's effects, one a line.\n";

bool wantsHelp(const Args& a, const char* text) {
    // Returns true only after the text is printed; each caller then returns status 0 at once.
    if (!a.helpAsked()) return false;
    std::fputs(text, stdout);
    return true;
}

// Parses "--sliderK N" style options into o; positional arguments go to
// positional. allowEffectOnly admits --color, --seed and --script.
void parseOptions(Args& a, EffectOptions& o, std::vector<std::string>& positional, bool allowEffectOnly) {
    while (!a.empty()) {
        const std::string arg = a.next("argument");
        // An argument that does not start with "--", or that is exactly "--", counts as
        // positional, so it is counted later by expectPositional rather than refused here.
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            positional.push_back(arg);
            continue;
        }
        const std::string name = arg.substr(2);
        int k = 0;
        // k is assigned inside the test from the last character. "--slider3" gives k = 3 and sets
        // slider[2]. "--slider0", "--slider7" and "--slider10" match no branch and end as unknown
        // options. A repeated option keeps its last value.
        if (name.size() == 7 && name.compare(0, 6, "slider") == 0 && (k = name[6] - '0') >= 1 && k <= 6) {
            o.slider[k - 1] = parseInt(a.next(arg.c_str()), arg.c_str(), 0, kSliderMax);
        } else if (name.size() == 6 && name.compare(0, 5, "style") == 0 && (k = name[5] - '0') >= 1 && k <= 2) {
            o.style[k - 1] = parseInt(a.next(arg.c_str()), arg.c_str(), 0, kStyleMax);
        } else if (name.size() == 5 && name.compare(0, 4, "flag") == 0 && (k = name[4] - '0') >= 1 && k <= 6) {
            // Flags take no value. Giving a flag sets it to 1, and no option clears it again.
            o.flag[k - 1] = 1;
        } else if (allowEffectOnly && name == "color") {
            const std::string v = a.next("--color");
            int32_t c[3];
            size_t start = 0;
            for (int i = 0; i < 3; ++i) {
                const size_t comma = v.find(',', start);
                // Exactly two commas are required: the first two parts must end at a comma and the
                // third must not. So "1,2" and "1,2,3,4" are both usage errors. For "200,40,40"
                // the commas at 3 and 6 give "200", "40" and, to the end, "40".
                if ((i < 2) != (comma != std::string::npos))
                    usageError("--color: \"" + v + "\" is not R,G,B");
                // The third part runs to the end of the string. The start value computed after it
                // is never read.
                c[i] = parseInt(v.substr(start, i < 2 ? comma - start : std::string::npos), "--color", 0, 255);
                start = comma + 1;
            }
            // o.colour changes only after all three channels have parsed, since any failure throws
            // first.
            std::memcpy(o.colour, c, sizeof c);
        } else if (allowEffectOnly && name == "seed") {
            o.seed = parseInt(a.next("--seed"), "--seed", INT32_MIN, INT32_MAX);
        } else if (allowEffectOnly && name == "script") {
            o.script = a.next("--script");
        } else {
            usageError("unknown option " + arg);
        }
    }
}

bool isCatalogueName(const std::string& name) {
    // The name must match a catalogue entry exactly, including case. The scan is linear over the
    // engine's count, and entries the engine returns as null are skipped.
    const int32_t n = MRV_EffectCount();
    for (int32_t i = 0; i < n; ++i)
        if (const char* e = MRV_EffectName(i); e && name == e) return true;
    return false;
}

void expectPositional(const std::vector<std::string>& p, size_t count, const char* usage) {
    // The message says which way the count is off and quotes the usage line passed in.
    if (p.size() != count) usageError(std::string(p.size() < count ? "missing arguments" : "too many arguments") +
                                      " (" + usage + ")");
}

// The effect or script ran when it left no error text behind.
void checkRan(const std::string& what) {
    // Success is judged only by an empty or null error text. A caller must therefore clear the
    // text with MRV_SetLastError("") before the engine work, as onWorkingBuffers and cmdResize do.
    const char* why = MRV_GetLastError();
    if (why && *why) throw Failure(what + ": " + why);
}

// Runs work() on the picture with both 32-bit working buffers present, a
// progress bar showing, and the last-error text cleared first.
template <class Work>
auto onWorkingBuffers(Work&& work) {
    // The bar is declared first, so it is destroyed last, after both buffers are freed. The 32-bit
    // buffers exist only while work() runs, because openPicture leaves them absent.
    ProgressBar bar;
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    MRV_SetLastError("");
    // The result has whatever type work returns. That is why cmdFilter's lambda returns a value
    // even though it is not used.
    const auto result = work();
    MRV_IPLFreeDstBuffer32();
    MRV_IPLFreeSrcBuffer32();
    return result;
}

// Writes the result and lets the canvas go.
void finish(const Picture& p, const std::string& out, int32_t dpi) {
    {
        // The inner scope removes the bar once the file is written, before the canvas is deleted.
        ProgressBar bar;
        savePicture(p, out, dpi);
    }
    MRV_DeleteImage();
}

}  // namespace

int cmdEffect(Args& a) {
    // The checks run before any picture is read: help, options, argument count, catalogue name,
    // output extension and script readability. A bad command line therefore costs no decode.
    if (wantsHelp(a, kEffectHelp)) return 0;
    EffectOptions o;
    std::vector<std::string> pos;
    parseOptions(a, o, pos, true);
    expectPositional(pos, 3, "morvane effect NAME IN OUT");
    const std::string& name = pos[0];
    if (!isCatalogueName(name)) usageError("unknown effect \"" + name + "\" (see `morvane effects`)");
    checkOutputExtension(pos[2]);
    if (!o.script.empty()) checkReadable(o.script, "script");
    Picture p = openPicture(pos[1]);
    const int32_t ran = onWorkingBuffers([&] {
        // Arguments follow the engine's order: seed, six sliders, two styles, six flags, the three
        // colour channels, then the script path.
        return MRV_IPLImageProcess(0, name.c_str(), o.seed, o.slider[0], o.slider[1], o.slider[2], o.slider[3],
                                   o.slider[4], o.slider[5], o.style[0], o.style[1], o.flag[0], o.flag[1], o.flag[2],
                                   o.flag[3], o.flag[4], o.flag[5], o.colour[0], o.colour[1], o.colour[2],
                                   o.script.c_str());
    });
    // A zero return fails through engineFailure with the engine's text. A non-zero return still
    // fails through checkRan if error text was left behind.
    if (!ran) engineFailure("effect \"" + name + "\" failed");
    checkRan("effect \"" + name + "\"");
    // The input's own resolution is kept; effect has no --dpi option.
    finish(p, pos[2], p.dpi);
    return 0;
}

int cmdFilter(Args& a) {
    if (wantsHelp(a, kFilterHelp)) return 0;
    EffectOptions o;
    std::vector<std::string> pos;
    // false here makes --color, --seed and --script unknown options for filter.
    parseOptions(a, o, pos, false);
    expectPositional(pos, 3, "morvane filter SCRIPT.lua IN OUT");
    checkReadable(pos[0], "script");
    checkOutputExtension(pos[2]);
    Picture p = openPicture(pos[1]);
    // MRV_LuaFilterRun's own result is not looked at. The lambda's 0 only gives onWorkingBuffers a
    // value, and success is decided by checkRan alone.
    onWorkingBuffers([&] {
        MRV_LuaFilterRun(pos[0].c_str(), o.slider[0], o.slider[1], o.slider[2], o.slider[3], o.slider[4],
                         o.slider[5], o.style[0], o.style[1], o.flag[0], o.flag[1], o.flag[2], o.flag[3], o.flag[4],
                         o.flag[5]);
        return 0;
    });
    checkRan("filter " + pos[0]);
    finish(p, pos[2], p.dpi);
    return 0;
}

namespace {

// The engine's resampling methods, matched exactly.
const char* const kResizeMethods[] = {"Area Average", "Nearest Neighbor", "Bilinear", "Bicubic", "Box",
                                      "Triangle",     "Hamming",          "Gaussian", "Bell",    "B-Spline",
                                      "Cubic 1",      "Cubic 2",          "Lanczos3", "Mitchell", "Sinc",
                                      "Hermite",      "Hanning",          "Catrom"};

bool isResizeMethod(const std::string& m) {
    // The match is exact and case-sensitive against each entry of kResizeMethods.
    for (const char* k : kResizeMethods)
        if (m == k) return true;
    return false;
}

}  // namespace

int cmdResize(Args& a) {
    if (wantsHelp(a, kResizeHelp)) return 0;
    std::vector<std::string> pos;
    std::string method = "Bicubic";
    while (!a.empty()) {
        const std::string arg = a.next("argument");
        // Unlike parseOptions, a bare "--" starts with "--" and so is refused here as an unknown
        // option.
        if (arg == "--method")
            method = a.next("--method");
        else if (arg.rfind("--", 0) == 0)
            usageError("unknown option " + arg);
        else
            pos.push_back(arg);
    }
    expectPositional(pos, 3, "morvane resize IN OUT WIDTHxHEIGHT");
    // The size is split at the first 'x': "640x480" gives "640" and "480", each limited to
    // 1..10000 by parseInt. An upper-case 'X' is not a separator.
    const size_t x = pos[2].find('x');
    if (x == std::string::npos) usageError("size: \"" + pos[2] + "\" is not WIDTHxHEIGHT");
    const int32_t w = parseInt(pos[2].substr(0, x), "width", 1, 10000);
    const int32_t h = parseInt(pos[2].substr(x + 1), "height", 1, 10000);
    // The method is validated after the size but before the output extension is checked and the
    // input is read.
    if (!isResizeMethod(method)) usageError("unknown method \"" + method + "\" (see morvane resize --help)");
    checkOutputExtension(pos[1]);
    Picture p = openPicture(pos[0]);
    {
        // Resize calls the engine directly rather than through onWorkingBuffers, so no 32-bit
        // buffers are allocated. The error text is cleared just before the call so that checkRan
        // sees only this call's failure.
        ProgressBar bar;
        MRV_SetLastError("");
        MRV_IPLResize(w, h, method.c_str());
        checkRan("resize");
    }
    // The layers have their new size; the canvas follows.
    MRV_NewSize(nullptr, w, h, 16, 0);
    // The Picture takes the new size so that savePicture writes the resized dimensions.
    p.width = w;
    p.height = h;
    finish(p, pos[1], p.dpi);
    return 0;
}

int cmdConvert(Args& a) {
    if (wantsHelp(a, kConvertHelp)) return 0;
    std::vector<std::string> pos;
    // 0 stands for "not given". parseInt's lower bound of 1 means a given --dpi is never 0.
    int32_t dpi = 0;
    while (!a.empty()) {
        const std::string arg = a.next("argument");
        if (arg == "--dpi")
            dpi = parseInt(a.next("--dpi"), "--dpi", 1, kDpiMax);
        else if (arg.rfind("--", 0) == 0)
            usageError("unknown option " + arg);
        else
            pos.push_back(arg);
    }
    expectPositional(pos, 2, "morvane convert IN OUT");
    checkOutputExtension(pos[1]);
    Picture p = openPicture(pos[0]);
    // Without --dpi, the resolution read from IN is written back unchanged.
    finish(p, pos[1], dpi ? dpi : p.dpi);
    return 0;
}

namespace {

// The file type from the first bytes, as the engine's readers recognise them.
std::string fileType(const std::string& path) {
    // The header is zeroed and n records how many bytes arrived. Each test checks n first, so a
    // short file can only match signatures it fully holds.
    unsigned char h[64] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened is reported as "unknown" rather than failing the command.
    if (!f) return "unknown";
    const size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    // The tests run in order and the first match wins. The PCX test looks at a single byte, so it
    // stays after the longer signatures.
    if (n >= 8 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
    if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return "JPEG";
    if (n >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)) return "GIF";
    if (n >= 4 && (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0)) return "TIFF";
    if (n >= 2 && h[0] == 'B' && h[1] == 'M') return "BMP";
    if (n >= 4 && std::memcmp(h, "8BPS", 4) == 0) return "PSD";
    if (n >= 44 && h[0] == 1 && std::memcmp(h + 40, " EMF", 4) == 0) return "EMF";
    if (n >= 1 && h[0] == 0x0A) return "PCX";
    // Any other file is reported as TGA, including an empty one where n is 0.
    return "TGA";  // the one format without a signature at its start
}

}  // namespace

int cmdInfo(Args& a) {
    if (wantsHelp(a, kInfoHelp)) return 0;
    // info takes exactly one argument. A missing one is a usage error from next, and an extra one
    // is refused on the next line.
    const std::string path = a.next("FILE (morvane info FILE)");
    if (!a.empty()) usageError("too many arguments (morvane info FILE)");
    checkReadable(path, "input");
    MRV_SetLastError("");
    // Width, height and transparency come from what MRV_ReadFromFile loaded, the type from
    // fileType's own read of the first bytes, and the resolution from MRV_GetDPIFromFile on the
    // path. MRV_DeleteNewRGBA then releases what was loaded.
    if (!MRV_ReadFromFile(path.c_str())) engineFailure("cannot read " + path);
    std::printf("file: %s\nsize: %d x %d\ntype: %s\nresolution: %d dpi\ntransparency: %s\n", path.c_str(),
                MRV_GetNewRGBAWidth(), MRV_GetNewRGBAHeight(), fileType(path).c_str(),
                MRV_GetDPIFromFile(path.c_str()), MRV_IsNewRGBA32Transparent() ? "yes" : "no");
    MRV_DeleteNewRGBA();
    return 0;
}

int cmdEffects(Args& a) {
    if (wantsHelp(a, kEffectsHelp)) return 0;
    // Any argument after "effects" is a usage error that names the first one.
    if (!a.empty()) usageError("unexpected argument " + a.peek() + " (morvane effects)");
    const int32_t n = MRV_EffectCount();
    for (int32_t i = 0; i < n; ++i)
        if (const char* name = MRV_EffectName(i)) std::printf("%s\n", name);
    return 0;
}

}  // namespace cli
