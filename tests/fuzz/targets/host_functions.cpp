// Filter scripts' host functions called with whatever a script may pass:
// the input picks whether the working buffers exist and a short sequence of
// calls, each a host function and up to eight arguments of any kind (nil,
// booleans, numbers including NaN, infinities, huge and negative values,
// texts of any bytes, empty tables). A script can do all of this, so none of
// it may crash the engine or touch memory outside its buffers.
//
// "paint_open" writes its recording below the start directory, which this
// target points at a scratch folder of its own.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_support.h"
#include "scripting/script_runner.h"

namespace {

using mrv::ScriptValue;
using mrv::ScriptValueKind;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    template <typename T>
    T raw() {
        T v{};
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes) b = byte();
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }
};

double number(Input& in) {
    static const double kSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      1e300,
                                      -1e300,
                                      2147483648.0,
                                      -2147483649.0,
                                      0.5,
                                      -0.5,
                                      65535.0,
                                      65536.0,
                                      4294967296.0};
    switch (in.byte() & 3) {
        case 0: return static_cast<int8_t>(in.byte());
        case 1: return in.raw<int32_t>();
        case 2: return in.raw<double>();
        default: return kSpecial[in.byte() % (sizeof kSpecial / sizeof kSpecial[0])];
    }
}

// A per-process folder with the scripts/ folder paint recordings go to.
void scratchStartDirectory() {
    static const bool made = [] {
        const char* dir = std::getenv("TMPDIR");
        const std::string root = std::string(dir && *dir ? dir : "/tmp") + "/morvane_fuzz_host_" +
                                 std::to_string(getpid()) + "/";
        mkdir(root.c_str(), 0700);
        mkdir((root + "scripts").c_str(), 0700);
        MRV_SetStartDir(root.c_str());
        return true;
    }();
    (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mrv::fuzz::ensureCanvas();
    scratchStartDirectory();
    Input in{data, size};
    if (in.byte() & 1) {
        MRV_IPLAllocSrcBuffer32();
        MRV_IPLAllocDstBuffer32();
    } else {
        MRV_IPLFreeSrcBuffer32();
        MRV_IPLFreeDstBuffer32();
    }
    const int32_t functions = mrv::hostFunctionCount();
    for (int call = 0; call < 8 && in.more(); ++call) {
        const char* name = mrv::hostFunctionName(in.byte() % functions);
        const int32_t argCount = in.byte() % 9;
        ScriptValue args[8];
        std::string texts[8];
        for (int32_t k = 0; k < argCount; ++k) {
            const uint8_t kind = in.byte() % 5;
            args[k] = ScriptValue{ScriptValueKind::Nil, 0.0, nullptr};
            switch (kind) {
                case 0: break;
                case 1: args[k] = ScriptValue{ScriptValueKind::Boolean, static_cast<double>(in.byte() & 1), nullptr}; break;
                case 2: args[k] = ScriptValue{ScriptValueKind::Number, number(in), nullptr}; break;
                case 3: {
                    const size_t length = in.byte() % 48;
                    for (size_t i = 0; i < length && in.more(); ++i) texts[k].push_back(static_cast<char>(in.byte()));
                    args[k] = ScriptValue{ScriptValueKind::Text, 0.0, texts[k].c_str()};
                    break;
                }
                default: args[k] = ScriptValue{ScriptValueKind::Table, 0.0, nullptr}; break;
            }
        }
        double results[8];
        mrv::callHostFunction(name, args, argCount, results, 8);
    }
    mrv::endHostFunctionCalls();
    return 0;
}
