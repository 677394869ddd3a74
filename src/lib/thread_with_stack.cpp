/*
 * Runs a callable on a new POSIX thread with a chosen stack size and joins it, so the caller
 * blocks until the work has returned.
 */
#include "lib/thread_with_stack.hpp"

#include <cstring>
#include <pthread.h>

namespace velto {

namespace {

void* run_work(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

} // namespace

Result<void> run_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
    pthread_attr_t attr;
    if (int error = pthread_attr_init(&attr); error != 0) return Failure{std::strerror(error)};
    pthread_t thread;
    int error = pthread_attr_setstacksize(&attr, stack_bytes);
    if (error == 0)
        error = pthread_create(&thread, &attr, run_work, const_cast<std::function<void()>*>(&work));
    // The attribute is destroyed on every path once the thread is created or has failed to start.
    pthread_attr_destroy(&attr);
    if (error != 0) return Failure{std::strerror(error)};
    pthread_join(thread, nullptr);
    return {};
}

} // namespace velto
