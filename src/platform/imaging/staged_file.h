// An output file that appears at its path only when it is complete. Writers
// fill a temporary file beside the destination and rename it over the path
// on commit, so a failed or abandoned write leaves no partial file and any
// file already at the path stays as it was.
#pragma once

#include <cstdio>
#include <string>

namespace mrv::platform {

class StagedFile {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() { abandon(); }

    // Creates the temporary file; false when the directory is not writable.
    bool open(const char* path);
    FILE* file() const { return file_; }
    // The temporary file's path (for libraries that open by name).
    const std::string& stagingPath() const { return staging_; }
    // Closes the stream (when still open) and moves the file to its path.
    bool commit();
    // Detaches the stream without closing it (a library closes it itself).
    void releaseStream() { file_ = nullptr; }
    void abandon();

private:
    FILE* file_ = nullptr;
    std::string path_;
    std::string staging_;
};

}  // namespace mrv::platform
