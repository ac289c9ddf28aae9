/*
 * Resolves the master names a plugin lists against a load order: the found ones come back in that
 * order, then the rest in listed order, each with its problem.
 */
#include "cleaning/setup_masters.h"

#include <algorithm>
#include <utility>

namespace qm::cleaning {

std::vector<MasterFile> MastersInLoadOrder(const setup::LoadOrder& order, const std::vector<std::string>& listed) {
    std::vector<std::pair<int, MasterFile>> found;
    std::vector<MasterFile> missing;
    for (const std::string& name : listed) {
        // A refused name gets -1 without being looked up, the same path as a name the order lacks.
        const int at = IsPlainFileName(name) ? order.Find(name) : -1;
        if (at >= 0 && order.plugins[static_cast<size_t>(at)].found()) {
            MasterFile master;
            master.name = name;
            master.path = order.plugins[static_cast<size_t>(at)].path;
            found.push_back({at, std::move(master)});
        } else {
            MasterFile master;
            master.name = name;
            master.problem = IsPlainFileName(name) ? MasterProblem::NotFound
                                                             : MasterProblem::NotAFileName;
            // Only NotFound can become CaseTie, and only with two or more twins; a refused name
            // keeps NotAFileName.
            if (const std::vector<std::string> twins = order.CaseTwinsOf(name);
                master.problem == MasterProblem::NotFound && twins.size() > 1) {
                master.problem = MasterProblem::CaseTie;
                for (size_t i = 0; i < twins.size(); ++i)
                    master.detail += (i == 0 ? "" : ", ") + twins[i];
            }
            missing.push_back(std::move(master));
        }
    }
    // Only positions are compared, since MasterFile has no ordering: 5, 2, 9 become 2, 5, 9.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MasterFile> masters;
    for (auto& [at, master] : found)
        masters.push_back(std::move(master));
    // Their paths are empty, so MasterIndex skips them unopened.
    masters.insert(masters.end(), missing.begin(), missing.end());
    return masters;
}

}  // namespace qm::cleaning
