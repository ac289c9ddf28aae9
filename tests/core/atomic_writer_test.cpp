// Writing through a temporary file beside the destination: the destination
// either gets all the new bytes or keeps its old ones.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>

#include "platform/atomic_writer.h"
#include "platform/interrupt_cleanup.h"
#include "platform/file_system.h"
#include "platform/temporary_names.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Exercises replacing a file by way of a temporary one, mostly in fresh temporary folders whose
// remaining entries are checked afterwards. WriteAtomically hands a callback the open temporary
// file; when the callback returns, sources are released and the destination is replaced, and when
// it throws, the old bytes must survive and the temporary file must go. Some tests hold an
// AtomicWriter directly to look at the state before a commit. Later groups cover the names of
// temporary files, leftovers of earlier writes, hard links and, outside Windows, permissions,
// owners, dates and symbolic links.
void WriteText(File& out, const std::string& text) { out.writeExact(0, text.data(), text.size()); }

// Needs exactly one entry with the given name: an empty folder fails through the count of 0, and a
// leftover temporary file fails through its name, whichever of the two the iterator reaches first.
bool OnlyEntryIs(const TempFolder& folder, const std::string& name) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++count;
        if (entry.path().filename() != name)
            return false;
    }
    return count == 1;
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no fixed order, so the names are sorted before tests
    // compare them with a written list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicWriterTest, ReplacesDestinationAndLeavesNoTemporaryFile) {
    TempFolder folder;
    WriteFile(folder / "mod.esp", "old contents");
    WriteAtomically(folder / "mod.esp", "temp.tmp", [](File& out) { WriteText(out, "new"); });
    EXPECT_EQ(ReadFile(folder / "mod.esp"), "new");
    EXPECT_TRUE(OnlyEntryIs(folder, "mod.esp"));
}

TEST(AtomicWriterTest, DestinationNamedLikeTheTemporaryFileKeepsTheBytes) {
    // Destination and temporary pattern are the same string here. A temporary file that used the
    // pattern unaltered would be the destination itself, and removing it after a failure would
    // take the old bytes along.
    for (std::string name : {"temp.tmp", "datatemp.tmp"}) {
        TempFolder folder;
        WriteAtomically(folder / name, name, [](File& out) { WriteText(out, "records"); });
        EXPECT_EQ(ReadFile(folder / name), "records") << name;
        EXPECT_TRUE(OnlyEntryIs(folder, name)) << name;

        // A failed write must not take the old file with it either.
        EXPECT_THROW(WriteAtomically(folder / name, name, [](File&) { throw WriteError("disk full"); }), WriteError);
        EXPECT_EQ(ReadFile(folder / name), "records") << name;
    }
}

TEST(AtomicWriterTest, FailedWriteKeepsDestinationAndNamesIt) {
    TempFolder folder;
    WriteFile(folder / "mod.esp", "old contents");
    try {
        // The callback fails after some bytes have gone out, so the test covers a half-written
        // temporary file and not just an empty one. Those four bytes must not show up in the
        // destination.
        WriteAtomically(folder / "mod.esp", "temp.tmp", [](File& out) {
            WriteText(out, "half");
            throw WriteError("Cannot write: No space left on device");
        });
        FAIL() << "no error";
    } catch (const WriteError& e) {
        // The text thrown by the callback holds no path. Finding the destination in what()
        // therefore shows that the path was added on the way out, while the type is still
        // WriteError.
        EXPECT_NE(std::string(e.what()).find((folder / "mod.esp").string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(folder / "mod.esp"), "old contents");
    EXPECT_TRUE(OnlyEntryIs(folder, "mod.esp"));
}

TEST(AtomicWriterTest, ReadErrorsFromTheSourceStayReadErrors) {
    TempFolder folder;
    // The callback's ReadError has to come through with its type, so a caller can tell a bad
    // source from a failed write. The destination did not exist before, so the empty folder
    // checked next means that neither it nor a temporary file was left.
    EXPECT_THROW(WriteAtomically(folder / "mod.esp", "temp.tmp", [](File&) { throw ReadError("source ends"); }),
                 ReadError);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(AtomicWriterTest, MissingFolderFailsBeforeWriting) {
    TempFolder folder;
    bool wrote = false;
    // The temporary file belongs beside the destination, so with no such folder it cannot be
    // created. The flag proves that the error comes before the callback runs.
    EXPECT_THROW(WriteAtomically(folder / "no-such-folder" / "mod.esp", "temp.tmp", [&](File&) { wrote = true; }),
                 OpenError);
    EXPECT_FALSE(wrote);
}

TEST(AtomicWriterTest, DestinationThatIsAFolderIsNotReplaced) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "mod.esp");
    // A file inside the folder lets the test see that the contents survive as well as the folder
    // itself.
    WriteFile(folder / "mod.esp" / "inside", "kept");
    try {
        WriteAtomically(folder / "mod.esp", "temp.tmp", [](File& out) { WriteText(out, "new"); });
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find((folder / "mod.esp").string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(folder / "mod.esp" / "inside"), "kept");
    EXPECT_TRUE(OnlyEntryIs(folder, "mod.esp"));
}

TEST(AtomicWriterTest, UncommittedWriterRemovesItsTemporaryFile) {
    TempFolder folder;
    WriteFile(folder / "mod.esp", "old");
    {
        // The inner block ends the writer's life before the checks below. With no commit, its
        // destructor has to remove the temporary file and leave the destination as it was.
        AtomicWriter writer(folder / "mod.esp", "temp.tmp");
        WriteText(writer.file(), "abandoned");
        EXPECT_TRUE(std::filesystem::exists(writer.tempPath()));
    }
    EXPECT_EQ(ReadFile(folder / "mod.esp"), "old");
    EXPECT_TRUE(OnlyEntryIs(folder, "mod.esp"));
}

TEST(NoReplaceTest, AFileThatAppearsBeforeTheCommitIsKept) {
    TempFolder folder;
    const auto out = folder / "out.esp";
    const AtomicWriteOptions noReplace("temp.tmp", /*replace=*/false);
    try {
        // The rival file is created inside the callback, after the write has begun and before the
        // commit. Looking for the destination only at the start would miss it, so the refusal has
        // to come from the commit step.
        WriteAtomically(out, noReplace, [&](File& temp) {
            temp.writeExact(0, "ours", 4);
            WriteFile(out, "theirs");  // another program, meanwhile
        });
        FAIL() << "replaced a file it must not replace";
    } catch (const DestinationExistsError& e) {
        EXPECT_NE(std::string(e.what()).find(out.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(out), "theirs");
    // The refused write must also clear away its own temporary file, which would show up here as a
    // second name.
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"out.esp"});

    // With the same options a free name is written as usual, so replace=false refuses existing
    // destinations and not new ones.
    WriteAtomically(folder / "free.esp", noReplace, [&](File& temp) { temp.writeExact(0, "ours", 4); });
    EXPECT_EQ(ReadFile(folder / "free.esp"), "ours");
    EXPECT_EQ(NamesIn(folder.path()), (std::vector<std::string>{"free.esp", "out.esp"}));
}

// A folder made with the "\\?\" form on Windows, which passes its classic
// 260-character limit.
void MakeFolder(const std::filesystem::path& path) {
#ifdef _WIN32
    // Windows takes a path with this prefix literally: relative parts and forward slashes are not
    // resolved. So the path is made absolute and given backslashes before the prefix goes on.
    std::filesystem::create_directory(L"\\\\?\\" + std::filesystem::absolute(path).make_preferred().wstring());
#else
    std::filesystem::create_directory(path);
#endif
}

TEST(AtomicWriterTest, PathsLongerThanTheClassicWindowsLimit) {
    TempFolder folder;
    std::filesystem::path deep = folder.path();
    // Each pass adds a separator and 40 letters, which keeps every single name short while the
    // whole path grows. From a base of 60 characters the lengths run 101, 142, 183, 224, 265, 306,
    // and the loop stops after six folders. They are made one by one because create_directory
    // makes no parents.
    for (char letter = 'a'; deep.native().size() < 300; ++letter) {
        deep /= std::string(40, letter);
        MakeFolder(deep);
    }
    const std::filesystem::path plugin = deep / "mod.esp";
    // The first call creates the file and the second replaces it, so both ways of committing meet
    // the long path.
    WriteAtomically(plugin, "temp.tmp", [](File& out) { WriteText(out, "first"); });
    WriteAtomically(plugin, "temp.tmp", [](File& out) { WriteText(out, "second"); });
    // Reads back through File, so that opening a long path for reading is covered too.
    File written(plugin, File::Mode::Read);
    std::string bytes(static_cast<size_t>(written.size()), '\0');
    written.readExact(0, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, "second");
}

TEST(AtomicWriterTest, SourcesAreReleasedAfterTheWriteAndBeforeTheReplace) {
    // A copy of a file over itself: the source is the destination, which is
    // still open unless released (Windows cannot replace an open file).
    TempFolder folder;
    WriteFile(folder / "mod.esp", "old");
    File source(folder / "mod.esp", File::Mode::Read);
    AtomicWriteOptions options("temp.tmp");
    std::string seenAtRelease;
    // Reading the destination at this moment fixes the order: "old" shows that the replace has not
    // happened yet. Closing the source here also requires that the callback has finished, since
    // CopyBytes still reads from it.
    options.releaseSources = [&] {
        seenAtRelease = ReadFile(folder / "mod.esp");
        source.close();
    };
    WriteAtomically(folder / "mod.esp", options, [&](File& out) {
        // Copies the three bytes of "old" to offset 0 and then adds four at offset 3, which gives
        // "old+new". The result depends on the old file staying readable for the whole callback.
        CopyBytes(source, 0, out, 0, source.size());
        out.writeExact(3, "+new", 4);
    });
    EXPECT_EQ(seenAtRelease, "old");
    EXPECT_FALSE(source.isOpen());
    EXPECT_EQ(ReadFile(folder / "mod.esp"), "old+new");
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"mod.esp"});

    // A failed write never gets as far as releasing anything.
    File kept(folder / "mod.esp", File::Mode::Read);
    options.releaseSources = [&] { kept.close(); };
    EXPECT_THROW(WriteAtomically(folder / "mod.esp", options, [](File&) { throw WriteError("disk full"); }),
                 WriteError);
    EXPECT_TRUE(kept.isOpen());
}

TEST(AtomicWriterTest, ReadOnlyDestinationIsReplacedAndStaysReadOnly) {
    TempFolder folder;
    const auto mod = folder / "mod.esp";
    WriteFile(mod, "old");
    namespace fs = std::filesystem;
    // Takes the write bit from owner, group and others alike. On POSIX a rename needs write
    // permission for the folder and not for the file it replaces, so the write can succeed and the
    // mode has to be carried over to the new file.
    fs::permissions(mod, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    WriteAtomically(mod, "temp.tmp", [](File& out) { WriteText(out, "new"); });
    EXPECT_EQ(ReadFile(mod), "new");
    EXPECT_EQ(fs::status(mod).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"mod.esp"});
    fs::permissions(mod, fs::perms::owner_write, fs::perm_options::add);  // so the folder can go
}

TEST(AtomicWriterTest, AnInterruptRemovesTheTemporaryFileOfALongPath) {
    TempFolder folder;
    std::filesystem::path deep = folder.path();
    for (char letter = 'a'; deep.native().size() < 300; ++letter) {
        deep /= std::string(40, letter);
        MakeFolder(deep);
    }
    AtomicWriter writer(deep / "mod.esp", "temp.tmp");
    WriteText(writer.file(), "half");
    writer.file().close();  // Windows removes no open file
    // Asserted first, so that the absence checked below is the work of RemoveMarkedFilesNow. The
    // writer is still alive at that point, so its destructor cannot have removed the file.
    ASSERT_TRUE(FileExists(writer.tempPath()));
    // Called directly in place of a real interrupt, which would end the test program. The writer
    // has marked its temporary file by itself; the test registers nothing.
    RemoveMarkedFilesNow();
    EXPECT_FALSE(FileExists(writer.tempPath()));
}

TEST(TemporaryFileNameTest, OnlyTheExactFormIsOneOfOurs) {
    // The number goes between stem and extension as eight lower-case hex digits, padded with
    // zeros: 0xa becomes 0000000a.
    EXPECT_EQ(TemporaryName(".tool.tmp", 0x3f9a0c21u), std::filesystem::path(".tool-3f9a0c21.tmp"));
    EXPECT_EQ(TemporaryName("temp.tmp", 0xau), std::filesystem::path("temp-0000000a.tmp"));
    EXPECT_TRUE(IsTemporaryName(".tool-3f9a0c21.tmp", ".tool.tmp"));
    // Near misses of the pattern: upper-case digits, seven or nine digits, a letter beyond f, a
    // missing first dot, text after the extension, no extension, no number, an upper-case
    // extension, text in front and another stem. Accepting one of these would let the clean-up of
    // leftovers take a user's file.
    for (const char* name : {".tool-3F9A0C21.tmp", ".tool-3f9a0c2.tmp", ".tool-3f9a0c211.tmp", ".tool-3f9a0c2g.tmp",
                             "tool-3f9a0c21.tmp", ".tool-3f9a0c21.tmp.bak", ".tool-3f9a0c21", ".tool.tmp",
                             ".tool-3f9a0c21.TMP", "x.tool-3f9a0c21.tmp", ".other-3f9a0c21.tmp"})
        EXPECT_FALSE(IsTemporaryName(name, ".tool.tmp")) << name;
}

// What killed writes left beside a destination goes with the next write
// there; nothing else does, however much it looks like a leftover.
TEST(LeftOverTest, NextWriteRemovesOnlyOldUnusedTemporaryFilesOfItsPattern) {
    namespace fs = std::filesystem;
    TempFolder folder;
    // Forty-eight hours has to count as old and a file written moments ago as young. The test does
    // not pin down where the limit between them lies.
    const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    // Writes a file and then backdates it; the date must come second because writing renews it.
    // The user's files below get their own name as contents, so a later read can tell that each
    // one is untouched.
    const auto old = [&](const std::string& name, const std::string& bytes = "left") {
        WriteFile(folder / name, bytes);
        fs::last_write_time(folder / name, twoDaysAgo);
    };
    old(".tool-0123abcd.tmp");
    old(".tool-ffffffff.tmp");
    WriteFile(folder / ".tool-00000001.tmp", "a younger one");
    // The user's files, old as well.
    for (const char* name : {".tool-4567ABCD.tmp", ".tool-0123abc.tmp", "tool-0123abcd.tmp",
                             ".tool-0123abcd.tmp.bak", "temp-0123abcd.tmp", "notes.txt"})
        old(name, name);
    fs::create_directory(folder / ".tool-aaaaaaaa.tmp");
    old("kept.esp");
    // Collects the error where a file system or an account does not allow links, so the test goes
    // on without them instead of throwing.
    std::error_code noLinks;
    // A hard link is a second name of the same file, so it shares the bytes and the date of
    // kept.esp while its name matches the pattern.
    fs::create_hard_link(folder / "kept.esp", folder / ".tool-bbbbbbbb.tmp", noLinks);
    if (!noLinks)
        fs::last_write_time(folder / "kept.esp", twoDaysAgo);
    fs::create_symlink("kept.esp", folder / ".tool-cccccccc.tmp", noLinks);
    // The call clears the error code when it succeeds, so by now noLinks speaks of the symbolic
    // link alone and no longer of the hard link.
    const bool symlinked = !noLinks;

    AtomicWriteOptions options(".tool.tmp");
    options.removeLeftOvers = true;
    // Another write in progress, whose file got an old date (a replace gives
    // it the destination's dates before the rename): it is in use, and stays.
    AtomicWriter inProgress(folder / "other.esp", options);
    // The date is set by hand so that age alone would mark this file as a leftover; what has to
    // save it is that the writer still holds it.
    fs::last_write_time(inProgress.tempPath(), twoDaysAgo);

    WriteAtomically(folder / "mod.esp", options, [](File& out) { WriteText(out, "new"); });

    const std::vector<std::string> names = NamesIn(folder.path());
    for (const char* gone : {".tool-0123abcd.tmp", ".tool-ffffffff.tmp"})
        EXPECT_EQ(std::count(names.begin(), names.end(), gone), 0) << gone;
    for (const char* name : {".tool-4567ABCD.tmp", ".tool-0123abc.tmp", "tool-0123abcd.tmp",
                             ".tool-0123abcd.tmp.bak", "temp-0123abcd.tmp", "notes.txt"})
        EXPECT_EQ(ReadFile(folder / name), name);
    EXPECT_EQ(ReadFile(folder / ".tool-00000001.tmp"), "a younger one");
    EXPECT_TRUE(fs::is_directory(folder / ".tool-aaaaaaaa.tmp"));
    EXPECT_EQ(ReadFile(folder / "kept.esp"), "left");
    // Both outcomes pass for the hard link: gone, or still there with the same bytes. What must
    // survive is kept.esp, checked just above.
    if (fs::exists(folder / ".tool-bbbbbbbb.tmp")) {
        EXPECT_EQ(ReadFile(folder / ".tool-bbbbbbbb.tmp"), "left");
    }
    if (symlinked) {
        EXPECT_TRUE(fs::is_symlink(folder / ".tool-cccccccc.tmp"));
    }
    EXPECT_TRUE(FileExists(inProgress.tempPath()));
    EXPECT_EQ(ReadFile(folder / "mod.esp"), "new");
    inProgress.Abandon();

    // Without the option nothing is looked at.
    old(".tool-12345678.tmp");
    // Passing the bare pattern leaves removeLeftOvers at its default, so the old file stays
    // although its name and date would qualify.
    WriteAtomically(folder / "mod.esp", ".tool.tmp", [](File& out) { WriteText(out, "newer"); });
    EXPECT_TRUE(FileExists(folder / ".tool-12345678.tmp"));
}

TEST(HardLinkTest, OtherHardLinksAreCounted) {
    TempFolder folder;
    WriteFile(folder / "mod.esp", "bytes");
    EXPECT_EQ(OtherHardLinks(folder / "mod.esp"), 0u);
    EXPECT_EQ(OtherHardLinks(folder / "missing.esp"), 0u);
    // A folder can have a link count above one on POSIX file systems without anyone having made a
    // hard link, so it needs its own answer of 0. A missing file gives 0 too, not an error.
    EXPECT_EQ(OtherHardLinks(folder.path()), 0u);
    std::filesystem::create_hard_link(folder / "mod.esp", folder / "backup.esp");
    std::filesystem::create_hard_link(folder / "mod.esp", folder / "another.esp");
    // The file now has three names, and the one asked about is left out of the count.
    EXPECT_EQ(OtherHardLinks(folder / "mod.esp"), 2u);

    // A replace keeps the old bytes under the other names.
    WriteAtomically(folder / "mod.esp", "temp.tmp", [](File& out) { WriteText(out, "new"); });
    EXPECT_EQ(ReadFile(folder / "mod.esp"), "new");
    EXPECT_EQ(ReadFile(folder / "backup.esp"), "bytes");
    // The replace puts a new file under mod.esp, which has one name and so no others. The old file
    // keeps the names backup.esp and another.esp, so each of these sees one other link.
    EXPECT_EQ(OtherHardLinks(folder / "mod.esp"), 0u);
    EXPECT_EQ(OtherHardLinks(folder / "backup.esp"), 1u);
}

}  // namespace
}  // namespace qm

// Permission bits, owners, dates and links as POSIX keeps them.
#ifndef _WIN32
namespace qm {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// A failed call is recorded as a test failure but does not stop the test: the caller then gets a
// zeroed structure, and its own checks may fail as a result. The word struct is needed because
// stat is also the name of a function.
struct stat StatOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

void Write(const std::filesystem::path& destination, const std::string& text) {
    WriteAtomically(destination, "temp.tmp", [&](File& out) { out.writeExact(0, text.data(), text.size()); });
}

TEST(ReplacedFileTest, KeepsItsPermissionsAndDates) {
    TempFolder folder;
    const auto mod = folder / "mod.esp";
    // The load order of the game follows these dates.
    const timespec dates[2] = {{1020000000, 123456789}, {1030000000, 987654321}};
    // The modes include 0664, whose group write bit the common umask 022 would clear from a newly
    // created file, and 0444, which leaves even the owner no write permission. Both have to come
    // back exactly.
    for (mode_t mode : {0600, 0640, 0664, 0755, 0444}) {
        WriteFile(mod, "old");
        ASSERT_EQ(::chmod(mod.c_str(), mode), 0);
        // Set after the contents are written, since writing would renew the modification date.
        ASSERT_EQ(::utimensat(AT_FDCWD, mod.c_str(), dates, 0), 0);
        Write(mod, "new contents");
        const struct stat st = StatOf(mod);
        EXPECT_EQ(ReadFile(mod), "new contents");
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        // utimensat takes the access time first and the modification time second, so dates[1] is
        // the one to compare, down to the nanosecond.
        EXPECT_EQ(st.st_mtim.tv_sec, dates[1].tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, dates[1].tv_nsec);
        std::filesystem::remove(mod);
    }
}

TEST(ReplacedFileTest, KeepsItsOwnerAndGroupWhereAllowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged process may give a file another owner";
    TempFolder folder;
    const auto mod = folder / "mod.esp";
    WriteFile(mod, "old");
    // Owner first, mode second: chown may clear the set-user-ID bit, so the reverse order could
    // lose it before the write under test begins.
    ASSERT_EQ(::chown(mod.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(mod.c_str(), 04750), 0);  // a changed owner must not cost the set-user-ID bit
    Write(mod, "new");
    const struct stat st = StatOf(mod);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 04750u);
}

TEST(ReplacedFileTest, NewFileGetsTheUsualPermissionsAndTheCurrentDate) {
    TempFolder folder;
    // The umask belongs to the whole process, so the old value is put back right after the write.
    // A new file starts from 0666, and taking away 027 leaves the 0640 expected below.
    const mode_t previous = ::umask(027);
    Write(folder / "new.esp", "new");
    ::umask(previous);
    const struct stat st = StatOf(folder / "new.esp");
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A loose lower bound, enough to rule out a zero date or one long past without depending on
    // the clock's exact reading.
    EXPECT_GT(st.st_mtim.tv_sec, 1600000000);
}

TEST(ReplacedFileTest, LinkIsWrittenThroughAndStays) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "store");
    WriteFile(folder / "store" / "real.esp", "old");
    ASSERT_EQ(::chmod((folder / "store" / "real.esp").c_str(), 0600), 0);
    // A chain: an absolute link to a relative one into another folder.
    std::filesystem::create_symlink("store/real.esp", folder / "relative.esp");
    // The chain runs from mod.esp to relative.esp to store/real.esp, and the second step is
    // resolved from the folder that holds the link. A replace that stopped early would turn one of
    // the links into an ordinary file.
    std::filesystem::create_symlink(folder / "relative.esp", folder / "mod.esp");
    Write(folder / "mod.esp", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "mod.esp"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "relative.esp"));
    EXPECT_EQ(ReadFile(folder / "store" / "real.esp"), "new");
    EXPECT_EQ(StatOf(folder / "store" / "real.esp").st_mode & 07777, 0600u);
    // Both folders are listed because a temporary file could be left beside the link or beside the
    // real file.
    EXPECT_EQ(NamesIn(folder / "store"), std::vector<std::string>{"real.esp"});
    EXPECT_EQ(NamesIn(folder.path()), (std::vector<std::string>{"mod.esp", "relative.esp", "store"}));

    // A link to nothing yet: the file appears where it points.
    std::filesystem::create_symlink("store/later.esp", folder / "later.esp");
    Write(folder / "later.esp", "first");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "later.esp"));
    EXPECT_EQ(ReadFile(folder / "store" / "later.esp"), "first");

    // The link names itself, so following it never reaches a file. The write has to give up with
    // an OpenError instead of going round forever.
    std::filesystem::create_symlink("loop.esp", folder / "loop.esp");
    EXPECT_THROW(Write(folder / "loop.esp", "x"), OpenError);
}

}  // namespace
}  // namespace qm

#endif  // _WIN32
