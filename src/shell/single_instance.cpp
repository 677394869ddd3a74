#include "single_instance.hpp"

#include <cerrno>
#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

namespace velto::shell {

bool acquire_instance_lock(const std::string& data_dir) {
    g_mkdir_with_parents(data_dir.c_str(), 0700);
    const std::string path = data_dir + "/instance.lock";
    // Close-on-exec: a restart (exec) and the web processes must not keep it.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true; // no lock possible (read-only home?): run anyway
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true; // held until the process ends
    const bool taken = errno == EWOULDBLOCK;
    close(fd);
    return !taken;
}

} // namespace velto::shell
