#pragma once
// One running instance per user: an exclusive lock on a file in the data
// directory, held for the life of the process.
#include <string>

namespace velto::shell {

// False when another instance holds the lock.
bool acquire_instance_lock(const std::string& data_dir);

} // namespace velto::shell
