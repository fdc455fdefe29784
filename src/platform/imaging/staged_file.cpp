// Staged output files: a temporary file in the destination's directory,
// renamed over the destination once complete.
#include "platform/imaging/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace mrv::platform {

namespace {

// Files get the permissions an ordinary create would give them.
mode_t createMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool StagedFile::open(const char* path) {
    abandon();
    if (!path || !*path) return false;
    struct stat st;
    // Refuse a directory (or another non-file) at the path up front.
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return false;
    std::vector<char> name(path, path + std::char_traits<char>::length(path));
    static constexpr char kSuffix[] = ".mrvtmpXXXXXX";
    name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    fchmod(fd, createMode());
    file_ = fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(name.data());
        return false;
    }
    path_ = path;
    staging_ = name.data();
    return true;
}

bool StagedFile::commit() {
    if (staging_.empty()) return false;
    bool ok = true;
    if (file_) {
        ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
    }
    ok = ok && std::rename(staging_.c_str(), path_.c_str()) == 0;
    if (!ok) ::unlink(staging_.c_str());
    staging_.clear();
    return ok;
}

void StagedFile::abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!staging_.empty()) ::unlink(staging_.c_str());
    staging_.clear();
}

}  // namespace mrv::platform
