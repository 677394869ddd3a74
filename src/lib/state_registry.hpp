#pragma once
// Process-wide registry of managed state, keyed by type. The shell registers the
// application state once during setup; commands look it up on every call, from
// the main thread or from worker threads.
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace velto {

class StateRegistry {
  public:
    // Registers `value` as the one state of type T. A second registration of the
    // same type is refused: the registry keeps the first and drops `value`.
    template <typename T> bool manage(std::shared_ptr<T> value) {
        if (!value) return false;
        std::lock_guard lock(mutex_);
        return entries_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    // The registered state of type T, or null when none is registered.
    template <typename T> std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(std::type_index(typeid(T)));
        if (it == entries_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> entries_;
};

} // namespace velto
