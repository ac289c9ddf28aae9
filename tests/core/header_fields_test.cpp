// Reading and writing the header's author and description.
#include <gtest/gtest.h>

#include "document/header_fields.h"
#include "document/record_row.h"
#include "support/hostile_inputs.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

// Writes bytes to a file, opens it as a WorkingStream and checks the header's author and
// description in it. HasPluginHeader tells whether both fields are there, ReadHeaderFields takes
// them at full width, and WriteHeaderFields replaces them in place. Every open writes the same
// h.esp again, so a test uses one stream at a time.
class HeaderFieldsTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    WorkingStream open(const std::string& bytes) {
        test::WriteFile(folder / "h.esp", bytes);
        return WorkingStream(File(folder / "h.esp", File::Mode::ReadWrite));
    }
};

TEST_F(HeaderFieldsTest, ReadsAndRewritesWholeFields) {
    // The explicit length 7 keeps the bytes after the NUL, which a plain literal would lose.
    std::string bytes = test::HeaderRecord(std::string("Me\0junk", 7), "Line one\r\nLine two", {"Morrowind.esm"}) +
                        test::Record("CELL", {{"NAME", "x"}});
    auto s = open(bytes);
    ASSERT_TRUE(HasPluginHeader(s));
    HeaderFields f = ReadHeaderFields(s);
    EXPECT_EQ(DisplayText(f.author), "Me");
    EXPECT_EQ(f.description.size(), 256u);
    WriteHeaderFields(s, "Me", std::string(300, 'd'));
    // Closed first, so that the file is read back with the changes in it.
    s.file().close();
    std::string after = test::ReadFile(folder / "h.esp");
    EXPECT_EQ(after.substr(32, 32), "Me" + std::string(30, '\0'));  // junk after the NUL is gone
    // 300 characters are cut to the field's 256, which leaves no closing NUL.
    EXPECT_EQ(after.substr(64, 256), std::string(256, 'd'));
    EXPECT_EQ(after.substr(320), bytes.substr(320));  // nothing else changed
    EXPECT_EQ(after.substr(0, 32), bytes.substr(0, 32));
}

TEST_F(HeaderFieldsTest, OnlyARealHeaderQualifies) {
    std::string good = test::HeaderRecord("a", "b");
    // HEDR is one byte short of 300; the DATA after it makes the record long enough, so only the
    // size of HEDR can rule it out.
    std::string shortHedr = test::Record("TES3", {{"HEDR", std::string(299, '\0')}, {"DATA", std::string(40, '\0')}});
    std::string module = test::Record("CELL", {{"NAME", std::string(400, 'n')}});
    std::string hedrNotFirst = test::Record("TES3", {{"MAST", "x"}, {"HEDR", std::string(300, '\0')}});
    // Each stream ends with its statement, before the next open writes the file again.
    EXPECT_TRUE(HasPluginHeader(*std::make_unique<WorkingStream>(open(good))));
    EXPECT_FALSE(HasPluginHeader(*std::make_unique<WorkingStream>(open(shortHedr))));
    EXPECT_FALSE(HasPluginHeader(*std::make_unique<WorkingStream>(open(module))));
    EXPECT_FALSE(HasPluginHeader(*std::make_unique<WorkingStream>(open(hedrNotFirst))));
    EXPECT_FALSE(HasPluginHeader(*std::make_unique<WorkingStream>(open("TES3"))));
    // Sizes near 2^32 must not wrap into a header that seems to hold both fields.
    EXPECT_FALSE(HasPluginHeader(*std::make_unique<WorkingStream>(open(test::HeaderWrapByHedrSize()))));
    EXPECT_FALSE(HasPluginHeader(*std::make_unique<WorkingStream>(open(test::HeaderWrapByRecordSize()))));
    // A header record cut by the end of the file holds no fields either.
    EXPECT_FALSE(HasPluginHeader(*std::make_unique<WorkingStream>(open(test::CutByOneByte(good)))));
}

TEST_F(HeaderFieldsTest, ShortStreamFailsToRead) {
    // 100 bytes end inside the description, which runs from 64 to 320.
    auto s = open(std::string(100, '\0'));
    EXPECT_THROW(ReadHeaderFields(s), ReadError);
}

}  // namespace
}  // namespace qm
