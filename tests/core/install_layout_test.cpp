// Where the program finds its readme, and whether it counts as installed,
// for the layouts it meets: run where it was built, and installed under a prefix.
#include <gtest/gtest.h>

#include "settings/install_layout.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::TempFolder;
using test::WriteFile;

struct Layout {
    const char* name;
    bool readmeBesideProgram;
    bool readmeInstalled;
    bool installed;
    const char* readme;  // relative to the prefix
};

TEST(InstallLayoutTest, ReadmeAndInstalledCopyByLayout) {
    const Layout layouts[] = {
        {"built copy", true, false, false, "bin/readme.txt"},
        {"installed copy", false, true, true, "share/quillmarsh/readme.txt"},
        {"both: the copy beside the program wins", true, true, false, "bin/readme.txt"},
        {"no readme anywhere", false, false, false, "bin/readme.txt"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempFolder prefix;
        const auto bin = prefix / "bin";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(prefix / "share" / "quillmarsh");
        if (layout.readmeBesideProgram)
            WriteFile(bin / "readme.txt", "beside");
        if (layout.readmeInstalled)
            WriteFile(prefix / "share" / "quillmarsh" / "readme.txt", "installed");

        EXPECT_EQ(IsInstalledCopy(bin), layout.installed);
        EXPECT_EQ(ReadmePath(bin), (prefix.path() / layout.readme).lexically_normal());
        EXPECT_EQ(InstalledDataFolder(bin), (prefix.path() / "share" / "quillmarsh").lexically_normal());
    }
}

TEST(InstallLayoutTest, NoProgramFolderIsNotInstalled) { EXPECT_FALSE(IsInstalledCopy({})); }

}  // namespace
}  // namespace qm
