// Views of files: a page the file lost reads zeros inside a view, and a bus
// error anywhere else still ends the process.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <csignal>
#include <filesystem>

#include "platform/mapped_view.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

TEST(MappedViewTest, ALostPageReadsZerosInsideAViewOnly) {
    if (!MappedView::Supported())
        GTEST_SKIP() << "no views on this system";
    test::TempFolder folder;
    const auto path = folder / "f.bin";
    test::WriteFile(path, std::string(size_t{64} << 10, 'x'));
    const File file(path, File::Mode::Read);
    MappedView view;
    ASSERT_TRUE(view.view(file, 0, size_t{64} << 10));
    EXPECT_EQ(view.data()[40'000], 'x');
    EXPECT_FALSE(view.faulted());
    std::filesystem::resize_file(path, 4096);
    EXPECT_EQ(view.data()[100], 'x');
    EXPECT_EQ(view.data()[40'000], 0);
    EXPECT_TRUE(view.faulted());

    // The same loss in memory no view holds: the process ends as it would have.
    EXPECT_DEATH(
        {
            test::WriteFile(path, std::string(size_t{64} << 10, 'y'));
            const File other(path, File::Mode::Read);
            auto* bytes = static_cast<volatile const char*>(
                mmap(nullptr, size_t{64} << 10, PROT_READ, MAP_PRIVATE, other.nativeHandle(), 0));
            std::filesystem::resize_file(path, 4096);
            (void)bytes[40'000];
        },
        "");
}

}  // namespace
}  // namespace qm
