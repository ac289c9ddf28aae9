#pragma once
// The best time of several runs, each after an untimed preparation.
#include <algorithm>
#include <chrono>

namespace qm::bench {

template <typename Prepare, typename Run>
double BestSeconds(int runs, Prepare&& prepare, Run&& run) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

template <typename Run>
double BestSeconds(int runs, Run&& run) {
    return BestSeconds(runs, [] {}, run);
}

}  // namespace qm::bench
