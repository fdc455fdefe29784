// Looks the optional exports up in the engine the program was loaded with.
#include "optional_exports.h"

#include <dlfcn.h>

namespace paint {

namespace {

template <class Fn>
void find(Fn*& slot, const char* name) {
    slot = reinterpret_cast<Fn*>(dlsym(RTLD_DEFAULT, name));
}

OptionalExports lookUp() {
    OptionalExports e;
    find(e.savePageRGB24, "MRV_SavePageToFileRGB24");
    find(e.imageProcess, "MRV_IPLImageProcess");
    find(e.allocSrc32, "MRV_IPLAllocSrcBuffer32");
    find(e.allocDst32, "MRV_IPLAllocDstBuffer32");
    find(e.freeSrc32, "MRV_IPLFreeSrcBuffer32");
    find(e.freeDst32, "MRV_IPLFreeDstBuffer32");
    return e;
}

}  // namespace

const OptionalExports& optionalExports() {
    static const OptionalExports exports = lookUp();
    return exports;
}

}  // namespace paint
