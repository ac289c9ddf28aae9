// The end of a chain of symbolic links, walked the same way on every system.
#include <system_error>

#include "platform/file_errors.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace qm {

std::filesystem::path FollowLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // The POSIX systems' own limit for a chain of links.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(current, ec))
            return current;
        const std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec)
            throw OpenError("Cannot open \"" + PathText(path) + "\": " + ec.message());
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    throw OpenError("Cannot open \"" + PathText(path) + "\": " +
                    std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
}

}  // namespace qm
