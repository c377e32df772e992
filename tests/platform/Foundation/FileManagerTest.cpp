/*
 * Tests path helpers, folder creation, copying, moving, attributes, atomic writes and whole-file
 * reads against the app home that NSHomeDirectory takes from ZEPT_HOME. Most tests work under the
 * Documents folder of that home, in subfolders or file names of their own. Two tests fork: one so
 * that a child can set its own umask, and one so that a writer can be killed partway through a
 * write. One test points ZEPT_HOME at other folders and restores it at its end, because later
 * tests read the home through the same variable.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/NSFileManager+Temporaries.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"

namespace {

// Every test goes through the one shared manager, so anything one test leaves on disk is seen by
// the tests after it.
NSFileManager& fm() {
  return NSFileManager::defaultManager();
}

std::string home() {
  return NSHomeDirectory();
}

}  // namespace

TEST(PathUtilities, FoldersLiveUnderTheAppHomeAndAreCreated) {
  // ASSERT rather than EXPECT, because the next line builds a std::string from getenv, and
  // building one from a null pointer is undefined.
  ASSERT_NE(std::getenv("ZEPT_HOME"), nullptr);
  EXPECT_EQ(NSHomeDirectory(), std::string(std::getenv("ZEPT_HOME")));
  struct Case {
    std::string path;
    std::string expected;
  };
  // Only the temporary folder keeps a trailing slash, and the comparison is exact text, so a
  // missing or extra slash fails.
  const Case cases[] = {
      {NSLibraryDirectory(), home() + "/Library"},
      {NSDocumentDirectory(), home() + "/Documents"},
      {NSCachesDirectory(), home() + "/Library/Caches"},
      {NSTemporaryDirectory(), home() + "/tmp/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.path, c.expected);
    bool dir = false;
    // The flag is set only for a folder; it must be read together with the existence result, since
    // the path helpers above are expected to have created each folder.
    EXPECT_TRUE(fm().fileExistsAtPath(c.path, &dir) && dir) << c.path;
  }
}

TEST(PathUtilities, PathTextHelpers) {
  EXPECT_EQ(lastPathComponent("/a/b.txt"), "b.txt");
  EXPECT_EQ(lastPathComponent("a/b/"), "b");
  // The root has no last component to strip, so "/" comes back as it is.
  EXPECT_EQ(lastPathComponent("/"), "/");
  EXPECT_EQ(lastPathComponent("plain"), "plain");
  EXPECT_EQ(pathExtension("/a/b.tar.gz"), "gz");
  // A dot in a folder name is not the file's extension, and a leading dot (the next line) marks a
  // hidden name, not an extension.
  EXPECT_EQ(pathExtension("/a.d/b"), "");
  EXPECT_EQ(pathExtension("/a/.hidden"), "");
  // The joined slashes collapse to one, so "/a/" and "/b" give "/a/b" and not "/a//b".
  EXPECT_EQ(stringByAppendingPathComponent("/a/", "/b"), "/a/b");
  EXPECT_EQ(stringByAppendingPathComponent("/", "b"), "/b");
  EXPECT_EQ(stringByAppendingPathComponent("", "b"), "b");
  EXPECT_EQ(stringByDeletingLastPathComponent("/a/b.txt"), "/a");
  EXPECT_EQ(stringByDeletingLastPathComponent("/b"), "/");
  // With no slash left to cut at, the result is empty, not ".".
  EXPECT_EQ(stringByDeletingLastPathComponent("b"), "");
  EXPECT_EQ(stringByDeletingPathExtension("/a.d/b.txt"), "/a.d/b");
  EXPECT_EQ(stringByDeletingPathExtension("/a.d/b"), "/a.d/b");
  EXPECT_EQ(stringByAppendingPathExtension("/a/b", "html"), "/a/b.html");
}

TEST(FileManager, FoldersFilesAndAttributes) {
  std::string base = NSDocumentDirectory() + "/fm";
  NSErrorPtr error;
  // Without intermediates, the missing parent "x" makes creation fail with NSFileNoSuchFileError
  // in the Cocoa domain.
  EXPECT_FALSE(fm().createDirectoryAtPath(base + "/x/y", false, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
  EXPECT_EQ(error->code(), NSFileNoSuchFileError);
  EXPECT_TRUE(fm().createDirectoryAtPath(base + "/x/y", true));
  // With intermediates, an existing folder counts as success; without them (the next line), the
  // same folder is an error.
  EXPECT_TRUE(fm().createDirectoryAtPath(base + "/x/y", true));  // already there: fine
  EXPECT_FALSE(fm().createDirectoryAtPath(base + "/x/y", false));

  std::string file = base + "/x/note.txt";
  EXPECT_TRUE(fm().createFileAtPath(file, "hello"));
  // Starts as true so that the check below shows the call clearing the flag for a file.
  bool dir = true;
  EXPECT_TRUE(fm().fileExistsAtPath(file, &dir));
  EXPECT_FALSE(dir);
  EXPECT_EQ(fm().contentsAtPath(file), "hello");
  // With no contents given, the file is created empty, and reading it gives "", not a missing
  // result.
  EXPECT_TRUE(fm().createFileAtPath(base + "/empty"));
  EXPECT_EQ(fm().contentsAtPath(base + "/empty"), "");

  // A known modification time reads back exactly.
  struct timespec times[2] = {{1367373600, 0}, {1367373600, 500000000}};
  // times[0] is the access time and times[1] the modification time; the half second in the latter
  // must survive as .5 in the date read back.
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  Value attrs = fm().attributesOfItemAtPath(file);
  EXPECT_EQ(attrs[NSFileSize].unsignedLongLongValue(), 5u);
  EXPECT_EQ(attrs[NSFileModificationDate].dateSeconds(), 1367373600.5);
  EXPECT_EQ(attrs[NSFileType].string(), NSFileTypeRegular);
  EXPECT_EQ(fm().attributesOfItemAtPath(base)[NSFileType].string(), NSFileTypeDirectory);
  // A missing path gives a nil value instead of an attributes dictionary.
  EXPECT_TRUE(fm().attributesOfItemAtPath(base + "/missing").isNil());

  using V = std::vector<std::string>;
  // Only bare names are listed, not paths: the two entries made above.
  EXPECT_EQ(fm().contentsOfDirectoryAtPath(base), (V{"empty", "x"}));
  // Cleared so that the check below sees the error from this call and not the earlier one.
  error.reset();
  EXPECT_FALSE(fm().contentsOfDirectoryAtPath(base + "/missing", &error).has_value());
  // Listing a missing folder reports the read variant of the code, unlike the failed folder
  // creation above.
  EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
  EXPECT_FALSE(fm().fileExistsAtPath(""));
}

TEST(FileManager, CopyAndMoveNeverReplaceAnExistingItem) {
  std::string base = NSDocumentDirectory();
  ASSERT_TRUE(writeToFile(base + "/a.txt", "A", true));
  ASSERT_TRUE(writeToFile(base + "/b.txt", "B", true));
  NSErrorPtr error;
  // Copying onto an existing file fails with NSFileWriteFileExistsError and leaves the target's
  // "B" untouched.
  EXPECT_FALSE(fm().copyItemAtPath(base + "/a.txt", base + "/b.txt", &error));
  EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
  EXPECT_EQ(fm().contentsAtPath(base + "/b.txt"), "B");
  // A refused move leaves the source where it was.
  EXPECT_FALSE(fm().moveItemAtPath(base + "/a.txt", base + "/b.txt"));
  EXPECT_EQ(fm().contentsAtPath(base + "/a.txt"), "A");

  EXPECT_TRUE(fm().copyItemAtPath(base + "/a.txt", base + "/c.txt"));
  EXPECT_EQ(fm().contentsAtPath(base + "/c.txt"), "A");
  EXPECT_TRUE(fm().moveItemAtPath(base + "/c.txt", base + "/d.txt"));
  EXPECT_FALSE(fm().fileExistsAtPath(base + "/c.txt"));
  EXPECT_EQ(fm().contentsAtPath(base + "/d.txt"), "A");
  // A missing source fails instead of creating an empty copy.
  EXPECT_FALSE(fm().copyItemAtPath(base + "/missing", base + "/e.txt"));

  // Folders copy and remove as a whole.
  ASSERT_TRUE(fm().createDirectoryAtPath(base + "/tree/sub", true));
  ASSERT_TRUE(writeToFile(base + "/tree/sub/leaf", "L", true));
  // The copy is recursive: the leaf two levels down arrives with its contents.
  EXPECT_TRUE(fm().copyItemAtPath(base + "/tree", base + "/tree2"));
  EXPECT_EQ(fm().contentsAtPath(base + "/tree2/sub/leaf"), "L");
  EXPECT_TRUE(fm().removeItemAtPath(base + "/tree"));
  EXPECT_FALSE(fm().fileExistsAtPath(base + "/tree"));
  error.reset();
  // Removing something already gone is an error, not a quiet success.
  EXPECT_FALSE(fm().removeItemAtPath(base + "/tree", &error));
  EXPECT_EQ(error->code(), NSFileNoSuchFileError);
}

TEST(FileManager, NewFilesFollowTheUmaskAndPermissionsCanBeSet) {
  std::string folder = NSDocumentDirectory() + "/modes";
  ASSERT_TRUE(fm().createDirectoryAtPath(folder, true));
  for (bool atomically : {true, false}) {
    std::string path = folder + (atomically ? "/atomic" : "/plain");
    // A child of its own, so that the umask it sets is nobody else's.
    pid_t child = fork();
    if (child == 0) {
      // With umask 077 no group or other bits survive, so both the atomic and the plain path must
      // end at 0600.
      umask(077);
      // _exit skips the atexit handlers and stdio buffers the child inherited from the test
      // runner; the exit status carries the write's result.
      _exit(writeToFile(path, "secret", atomically) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checks that the child exited normally and that its write succeeded before its file's mode is
    // read.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fm().attributesOfItemAtPath(path)[NSFilePosixPermissions].intValue(), 0600)
        << atomically;
  }
  std::string path = folder + "/atomic";
  // Permissions set through attributes override what the umask gave.
  EXPECT_TRUE(fm().setAttributes(
      Value::dictionaryOf({{std::string(NSFilePosixPermissions), Value(0640)}}), path));
  EXPECT_EQ(fm().attributesOfItemAtPath(path)[NSFilePosixPermissions].intValue(), 0640);
  // Setting attributes on a missing path fails.
  EXPECT_FALSE(fm().setAttributes(
      Value::dictionaryOf({{std::string(NSFilePosixPermissions), Value(0600)}}), folder + "/no"));
}

TEST(FileManager, ModificationDatesCanBeSetToAnyTime) {
  std::string path = NSDocumentDirectory() + "/dated";
  ASSERT_TRUE(writeToFile(path, "x", true));
  // The values are a fraction of a second, one day after 1970, and a time above 2^31 seconds that
  // no 32-bit time_t can hold.
  for (double when : {1356969600.25, 86400.0, 4102444800.0}) {
    EXPECT_TRUE(fm().setAttributes(
        Value::dictionaryOf({{std::string(NSFileModificationDate), Value::date(when)}}), path));
    // A millisecond of tolerance allows for rounding where the time is stored.
    EXPECT_NEAR(fm().attributesOfItemAtPath(path)[NSFileModificationDate].dateSeconds(), when,
                1e-3);
  }
  // A missing file cannot take a date.
  EXPECT_FALSE(fm().setAttributes(
      Value::dictionaryOf({{std::string(NSFileModificationDate), Value::date(0)}}),
      path + ".missing"));
}

// NSHomeDirectory reads ZEPT_HOME on each call, creates the folder if needed and narrows it to
// 0700; only a folder already at 01777 keeps its mode.
TEST(FileManager, TheAppHomeIsKeptToItsOwnerUnlessItIsASharedFolder) {
  std::string outer = NSHomeDirectory();
  auto modeOf = [](const std::string& path) {
    // If stat fails, the zeroed struct gives mode 0, so the comparison fails instead of reading
    // garbage.
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
  };
  std::string made = outer + "/homes/new", open = outer + "/homes/open",
              shared = outer + "/homes/shared";
  ASSERT_TRUE(fm().createDirectoryAtPath(open, true));
  ASSERT_TRUE(fm().createDirectoryAtPath(shared, true));
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  for (auto [home, mode] :
       {std::pair<std::string, unsigned>{made, 0700}, {open, 0700}, {shared, 01777}}) {
    setenv("ZEPT_HOME", home.c_str(), 1);
    EXPECT_EQ(NSHomeDirectory(), home);
    EXPECT_EQ(modeOf(home), mode) << home;
  }
  // Restores the home so that the tests after this one use the original folder.
  setenv("ZEPT_HOME", outer.c_str(), 1);
}

TEST(FileManager, AtomicWritesLeaveNoPartialFiles) {
  std::string folder = NSDocumentDirectory() + "/atomic";
  ASSERT_TRUE(fm().createDirectoryAtPath(folder, true));
  std::string path = folder + "/data.bin";
  std::string big(1 << 20, 'x');
  // One MiB with a NUL byte in the middle shows that neither the write nor the read stops at a
  // NUL.
  big[12345] = '\0';
  ASSERT_TRUE(writeToFile(path, "old", true));
  // The atomic replacement below must carry this 0640 over to the new file.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(writeToFile(path, big, true));
  EXPECT_EQ(dataWithContentsOfFile(path), big);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its permissions
  // Only the target remains: the atomic write leaves no temporary behind.
  EXPECT_EQ(fm().contentsOfDirectoryAtPath(folder), (std::vector<std::string>{"data.bin"}));

  // A failed write (the target is a folder; the folder is missing) changes nothing.
  NSErrorPtr error;
  EXPECT_FALSE(writeToFile(folder, "x", true, &error));
  EXPECT_TRUE(error);
  EXPECT_FALSE(writeToFile(folder + "/missing/f", "x", true));
  EXPECT_EQ(fm().contentsOfDirectoryAtPath(folder), (std::vector<std::string>{"data.bin"}));

  // A plain write over an existing file replaces its contents entirely.
  EXPECT_TRUE(writeToFile(path, "plain", false));
  EXPECT_EQ(dataWithContentsOfFile(path), "plain");
  // Reading a folder, like reading a missing file, gives no value instead of empty text.
  EXPECT_FALSE(dataWithContentsOfFile(folder).has_value());
  EXPECT_FALSE(dataWithContentsOfFile(folder + "/nothing").has_value());
}

// A file is read whole whatever its size says, as bytes and as a string value read straight
// into it: sizes on either side of a read's usual step, an empty file, and files whose size the
// kernel gives as 0 or less than they hold.  Neither reads a folder or a missing file.
TEST(FileManager, AFileIsReadWholeWhateverItsSizeSays) {
  using Read = std::optional<std::string> (*)(const std::string&);
  // Both readers return an optional string, so one loop checks both; the text reader's value is
  // turned back into bytes through string().
  const std::pair<const char*, Read> readers[] = {
      {"data", [](const std::string& path) { return dataWithContentsOfFile(path); }},
      {"text",
       [](const std::string& path) {
         auto text = textWithContentsOfFile(path);
         return text ? std::optional<std::string>(text->string()) : std::nullopt;
       }},
  };
  std::string folder = NSDocumentDirectory() + "/sizes";
  ASSERT_TRUE(fm().createDirectoryAtPath(folder, true));
  for (auto [name, read] : readers) {
    SCOPED_TRACE(name);
    for (size_t size :
         {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(200000)}) {
      std::string bytes(size, '\0');
      // The i / 251 term shifts the pattern every 251 bytes, so it does not repeat every 256; a
      // chunk that was read twice or out of place would not match.
      for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 + i / 251);
      std::string path = folder + "/f" + std::to_string(size);
      ASSERT_TRUE(writeToFile(path, bytes, false));
      EXPECT_EQ(read(path), bytes) << size;
    }
    // Files of the kernel's own: a size of 0, or of one page whatever they hold.
    auto status = read("/proc/self/status");
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->find("Name:"), std::string::npos);
    EXPECT_NE(status->find("VmRSS:"), std::string::npos);
    auto maps = read("/proc/self/maps");
    ASSERT_TRUE(maps.has_value());
    // The final newline shows that the read ran to the end and did not stop at the size the kernel
    // reported.
    EXPECT_EQ(maps->back(), '\n');
    EXPECT_FALSE(read(folder).has_value());
    EXPECT_FALSE(read(folder + "/nothing").has_value());
  }
}

TEST(FileManager, TemporariesOfAWriteKilledMidwayAreRemovedByTheNextSweepAndNothingElse) {
  std::string folder = NSDocumentDirectory() + "/killed";
  std::string deep = folder + "/Library/Preferences";
  ASSERT_TRUE(fm().createDirectoryAtPath(deep, true));
  // 64 MiB keeps each write long enough that the kill is likely to land in the middle of one.
  const std::string big(64 << 20, 'k');
  const std::string target = deep + "/big.plist";
  // Lists the killed writer's temporaries beside the target; value_or turns a listing failure into
  // none found.
  auto temporaries = [&] {
    std::vector<std::string> found;
    for (const auto& name :
         fm().contentsOfDirectoryAtPath(deep).value_or(std::vector<std::string>{}))
      if (name.starts_with("big.plist.tmp-")) found.push_back(name);
    return found;
  };
  // A process killed while it writes leaves its temporary behind.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child never returns; it writes until the parent kills it.
    for (;;) writeToFile(target, big, true);
  }
  // Polls every 5 ms for at most 2000 rounds, about 10 seconds, until a temporary appears.
  for (int i = 0; i < 2000 && temporaries().empty(); ++i) usleep(5000);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // Exactly one temporary must be left over for the sweep to find.
  ASSERT_EQ(temporaries().size(), 1u);

  // Beside it, names that only look alike and a temporary of a write still going on.
  struct Case {
    std::string path;
    bool old;
    bool removed;
  } cases[] = {
      {deep + "/" + temporaries()[0], false, true},
      {folder + "/a.json.tmp-Ab12Z9", true, true},
      {folder + "/a.json.tmp-Ab12Z0", false, false},  // in flight: written after the start
      {folder + "/a.json", true, false},
      {folder + "/a.json.tmp-ab12", true, false},
      {folder + "/a.json.tmp-ab12cd.json", true, false},
      {folder + "/a.json.tmp-ab_2cd", true, false},
      {folder + "/.tmp-abcdef", true, false},
  };
  // The sweep's start time; among names that match, only files modified before it are removed.
  const double start = double(time(nullptr));
  for (auto& c : cases) {
    // The killed writer's temporary already exists, and only the other files are created here.
    if (!c.path.starts_with(deep)) {
      ASSERT_TRUE(writeToFile(c.path, "x", false)) << c.path;
    }
    time_t when = c.old ? time_t(start) - 3600 : time_t(start) + 3600;
    // The leftover temporary is dated one second before the start, so it counts as stale.
    if (c.path.starts_with(deep)) when = time_t(start) - 1;
    utimbuf times{when, when};
    ASSERT_EQ(utime(c.path.c_str(), &times), 0) << c.path;
  }
  // Two files go: the killed writer's temporary in the nested folder and the old "Ab12Z9" one. The
  // old look-alikes stay, which differ by length, underscore, trailing suffix or having no name
  // before ".tmp-", and so does the newer in-flight one.
  EXPECT_EQ(removeStaleAtomicWriteFiles(folder, start), 2u);
  for (auto& c : cases) EXPECT_EQ(fm().fileExistsAtPath(c.path), !c.removed) << c.path;
}
