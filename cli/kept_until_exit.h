#pragma once
// Results that live until the process ends. Freeing the rows of a 300k-record
// plugin takes a sizeable part of the time it took to read them; a command
// ends the process right after using them, and the system takes the memory
// back at once. Held through a pointer that is never freed, so leak checkers
// still see the memory as reachable.
#include <memory>
#include <utility>
#include <vector>

namespace qm::cli {

template <typename T>
T& KeepUntilExit(std::unique_ptr<T> owned) {
    static auto* kept = new std::vector<std::unique_ptr<T>>();
    kept->push_back(std::move(owned));
    return *kept->back();
}

template <typename T, typename... Args>
T& MakeKeptUntilExit(Args&&... args) {
    return KeepUntilExit(std::make_unique<T>(std::forward<Args>(args)...));
}

}  // namespace qm::cli
