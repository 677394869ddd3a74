/*
 * Reads a file's device, inode, size and modification time from an open descriptor or from a path,
 * and compares two such stamps. same_file compares identity only, while same_content also requires
 * equal size and nanosecond modification time.
 */
#include "state/file_stamp.hpp"

#include <sys/stat.h>

namespace velto {

namespace {

FileStamp stamp_from(const struct stat& info) {
    // st_mtim is the modification time as a timespec, so nanoseconds are kept for same_content.
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

} // namespace

std::optional<FileStamp> file_stamp_of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return stamp_from(info);
}

std::optional<FileStamp> file_stamp_at(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return stamp_from(info);
}

bool same_file(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode;
}

// A file truncated and rewritten in place keeps its device and inode, so size and modification
// time are what set it apart.
bool same_content(const FileStamp& a, const FileStamp& b) {
    return same_file(a, b) && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

} // namespace velto
