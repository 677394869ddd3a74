#pragma once
// Which file a download wrote and how it left it: the file's identity (device
// and inode) and, once the writer has closed it, its size and modification
// time. Another download that truncates the same path keeps the inode but
// changes the other two, so the pair tells "the file this download wrote"
// from "a file at the same path".
#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>

namespace velto {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

// The stamp of the open file `fd`; nullopt when the system cannot say.
std::optional<FileStamp> file_stamp_of(int fd);
// The stamp of the file `path` names (symbolic links followed, as an open
// does); nullopt when there is none.
std::optional<FileStamp> file_stamp_at(const std::string& path);

bool same_file(const FileStamp& a, const FileStamp& b);
// Same file, same size, same modification time.
bool same_content(const FileStamp& a, const FileStamp& b);

} // namespace velto
