// The file write stream: each write reaches the file at once, so that when the disk refuses one
// the file holds what the stream took, every earlier write and a first part of the refused one,
// and nothing waits in a buffer to be lost or written later.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "CFNetwork/CFWriteStream.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "support/FileSizeLimit.h"

TEST(CFWriteStream, AWriteTheDiskTakesPartOfLeavesWhatWasTakenInTheFile) {
  const std::string path = NSDocumentDirectory() + "/stream.bin";
  std::string bytes(100000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 + i / 257);
  auto stream = CFWriteStream::createWithFile(path, false);
  ASSERT_TRUE(stream->open());
  {
    testsupport::FileSizeLimit full(30000);
    ASSERT_TRUE(full.applied());
    // Written, then readable at once: no buffer holds it back.
    EXPECT_EQ(stream->write(bytes.substr(0, 20000)), 20000);
    EXPECT_EQ(dataWithContentsOfFile(path), bytes.substr(0, 20000));
    // The next write passes the limit: it fails, and the file holds all it could take.
    EXPECT_EQ(stream->write(bytes.substr(20000, 40000)), -1);
    EXPECT_EQ(stream->status(), CFStreamStatus::Error);
    ASSERT_TRUE(stream->copyError());
    EXPECT_EQ(stream->copyError()->code(), EFBIG);
    stream->close();
  }
  EXPECT_EQ(dataWithContentsOfFile(path), bytes.substr(0, 30000));

  // Appending keeps what the file holds.
  auto more = CFWriteStream::createWithFile(path, true);
  ASSERT_TRUE(more->open());
  EXPECT_EQ(more->write(bytes.substr(30000)), long(bytes.size() - 30000));
  more->close();
  EXPECT_EQ(more->status(), CFStreamStatus::Closed);
  EXPECT_EQ(dataWithContentsOfFile(path), bytes);

  // A file that cannot be made fails the open and every write.
  auto nowhere = CFWriteStream::createWithFile(NSDocumentDirectory() + "/none/stream.bin", false);
  EXPECT_FALSE(nowhere->open());
  EXPECT_EQ(nowhere->write(bytes.substr(0, 10)), -1);
  EXPECT_EQ(nowhere->status(), CFStreamStatus::Error);
}
