#pragma once
// Atomic replacement of a file (the running executable): the new bytes go into
// a temporary file in the same folder, which is renamed over the target only
// once it is complete. Until then, and on any failure, the target is untouched.
// The temporary file stays locked (flock) while it is written, so that a start
// that clears those left by a program that ended mid-download leaves a running
// install's alone.
#include "lib/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace velto::update {

class StagedFile {
  public:
    // Creates the temporary file beside `target`; fails when the folder is not
    // writable or `target` is not a regular file.
    static Result<StagedFile> create(const std::filesystem::path& target);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile(); // removes the temporary file unless it was committed

    // Appends bytes. Failures say what failed, in Turkish.
    Result<void> write(std::string_view bytes);
    // Flushes to disk, gives the file the target's permissions and renames it
    // over the target. On failure the target is unchanged.
    Result<void> commit();

    const std::filesystem::path& temp_path() const { return temp_; }

  private:
    StagedFile(std::filesystem::path target, std::filesystem::path temp, int fd);
    void discard();

    std::filesystem::path target_, temp_;
    int fd_ = -1;
    bool committed_ = false;
};

// Removes the temporary files that installs into `target` left beside it when
// the program ended during a download: only regular files of this user with
// the name StagedFile gives them that no running install holds. Answers how
// many were removed.
std::size_t remove_abandoned_staged_files(const std::filesystem::path& target);

} // namespace velto::update
