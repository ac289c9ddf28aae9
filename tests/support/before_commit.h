#pragma once
// Steps in just before a write through a temporary file is put in place: the
// race-free way to make something happen between the write and its commit.
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/atomic_writer.h"

namespace qm::test {

class BeforeCommit {
public:
    using Action = std::function<void(const std::filesystem::path& tempPath)>;

    explicit BeforeCommit(Action action) {
        Current() = std::move(action);
        SetBeforeCommitHook(&Run);
    }
    ~BeforeCommit() {
        SetBeforeCommitHook(nullptr);
        Current() = nullptr;
    }
    BeforeCommit(const BeforeCommit&) = delete;
    BeforeCommit& operator=(const BeforeCommit&) = delete;

private:
    static Action& Current() {
        static Action action;
        return action;
    }
    static void Run(const std::filesystem::path& tempPath) { Current()(tempPath); }
};

}  // namespace qm::test
