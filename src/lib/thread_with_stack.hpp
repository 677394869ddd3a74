#pragma once
// Work that needs a deeper stack than the calling thread may have.
#include "lib/result.hpp"

#include <cstddef>
#include <functional>

namespace velto {

// Runs `work` on a thread of its own whose stack is `stack_bytes` long, and
// waits for it; fails only when no such thread can be started.
Result<void> run_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

} // namespace velto
