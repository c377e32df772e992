// Form posts, checked byte for byte where they arrive: a raw server on loopback keeps every
// request exactly as it came.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>

#include "EngineTestSupport.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "net/http/HXFormDataRequest.h"
#include "support/FileSizeLimit.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestHTTPServer.h"

using enginetest::RecordingDelegate;
using enginetest::runMainLoopUntil;
using enginetest::url;
using testsupport::TestRawHTTPServer;

namespace {

// One request split at its blank line: head keeps the request line and the headers, with the last
// header's CRLF; body is everything after the blank line.
struct Received {
  std::string head;  // request line and headers
  std::string body;
  std::string header(const std::string& name) const {
    // Searches for CRLF, the name and ": ", so the match is case-sensitive, needs exactly that
    // spacing and finds the first header of the name. The request line comes first, so every
    // header has a CRLF in front of it. A missing header reads as empty.
    std::string needle = "\r\n" + name + ": ";
    size_t at = head.find(needle);
    if (at == std::string::npos) return {};
    size_t start = at + needle.size();
    // Because head ends with CRLF, the last header also has a terminator to stop at.
    return head.substr(start, head.find("\r\n", start) - start);
  }
};

class FormServer {
 public:
  // Every request gets the same 200 "ok", so only what the server received matters.
  FormServer()
      : server_([](const std::string&) {
          return TestRawHTTPServer::RawReply{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
        }) {}
  std::string url() const { return server_.url("/post"); }
  Received last() const {
    auto all = server_.requests();
    if (all.empty()) return {};
    const std::string& raw = all.back();
    size_t end = raw.find("\r\n\r\n");
    // end + 2 keeps the CRLF that ends the last header; end + 4 skips the blank line.
    return {raw.substr(0, end + 2), raw.substr(end + 4)};
  }
  size_t count() const { return server_.requests().size(); }

 private:
  TestRawHTTPServer server_;
};

// Sends the form and waits for the end.
std::shared_ptr<RecordingDelegate> send(const std::shared_ptr<HXFormDataRequest>& form) {
  // Waits on the main loop until the delegate has finished or failed. A timeout is reported as a
  // failure, but the delegate is still returned.
  auto delegate = std::make_shared<RecordingDelegate>();
  form->setDelegate(delegate);
  form->startAsynchronous();
  EXPECT_TRUE(runMainLoopUntil([&] { return delegate->done(); }));
  return delegate;
}

std::shared_ptr<HXFormDataRequest> form(const std::string& u) {
  return HXFormDataRequest::requestWithURL(url(u));
}

// The boundary of a multipart content type.
std::string boundaryOf(const std::string& contentType) {
  std::smatch m;
  // Matches the whole Content-Type: the UTF-8 charset, then a boundary made of a fixed prefix and
  // five groups of uppercase hex in 8-4-4-4-12 form. Anything else yields an empty string, which
  // the tests treat as a failure.
  static const std::regex pattern(
      "^multipart/form-data; charset=utf-8; boundary=(0xKhTmLbOuNdArY-"
      "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$");
  return std::regex_match(contentType, m, pattern) ? m[1].str() : std::string();
}

std::string documents(const std::string& name) {
  return stringByAppendingPathComponent(NSDocumentDirectory(), name);
}

}  // namespace

TEST(HXFormDataRequest, ValuesAreSentURLEncodedWithEveryOtherByteEscaped) {
  FormServer server;
  auto f = form(server.url());
  EXPECT_EQ(f->requestMethod(), "POST");
  // A new form is a POST in format 1, URL-encoded, with UTF-8 as its encoding.
  EXPECT_EQ(f->postFormat(), 1);
  EXPECT_EQ(f->stringEncoding(), NSUTF8StringEncoding);
  // A number is sent as its text, "1".
  f->addPostValue(Value(1), "a");
  f->addPostValue(Value("x y&z"), "b");
  f->addPostValue(Value("~é:/?#[]@!$'()*+,;=\"<>%{}|\\^`-._"), "c d");
  // A value with no key is left out of the body.
  f->addPostValue(Value("ignored"), std::nullopt);
  auto d = send(f);
  ASSERT_TRUE(d->finished);
  auto got = server.last();
  EXPECT_EQ(got.head.substr(0, 10), "POST /post");
  EXPECT_EQ(got.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  // Everything except letters, digits and - . _ is percent-escaped, tilde and quote marks
  // included. é goes as its two UTF-8 bytes, %C3%A9, and the space in the key "c d" is escaped the
  // same way as in values.
  EXPECT_EQ(got.body,
            "a=1&b=x%20y%26z&c%20d=%7E%C3%A9%3A%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2B%2C%3B%3D"
            "%22%3C%3E%25%7B%7D%7C%5C%5E%60-._");
  EXPECT_EQ(got.header("Content-Length"), std::to_string(got.body.size()));
}

TEST(HXFormDataRequest, SettingAValueReplacesEveryEarlierValueOfItsKeyAndMovesItLast) {
  FormServer server;
  auto f = form(server.url());
  f->addPostValue(Value("1"), "a");
  f->addPostValue(Value("2"), "b");
  f->addPostValue(Value("3"), "a");
  // Both earlier values of a are removed and the new one is appended, leaving two entries: b, then
  // a.
  f->setPostValue(Value("new"), "a");
  ASSERT_TRUE(f->postData());
  EXPECT_EQ(f->postData()->size(), 2u);
  send(f);
  EXPECT_EQ(server.last().body, "b=2&a=new");
}

TEST(HXFormDataRequest, AValueAndAFilePartMakeExactlyTheMultipartBody) {
  FormServer server;
  auto f = form(server.url());
  f->setPostFormat(0);
  f->setPostValue(Value("v"), "k");
  // Five bytes with a NUL and a CRLF inside, to show file data is copied byte for byte and not
  // treated as text. setData with no name or type gives filename "file" and
  // application/octet-stream.
  std::string bytes("D\0\r\nD", 5);
  f->setData(Value::data(bytes), "f");
  auto d = send(f);
  ASSERT_TRUE(d->finished);
  auto got = server.last();
  std::string b = boundaryOf(got.header("Content-Type"));
  ASSERT_FALSE(b.empty()) << got.header("Content-Type");
  EXPECT_EQ(got.body, "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"k\"\r\n" +
                          "\r\n" + "v\r\n" + "--" + b + "\r\n" +
                          "Content-Disposition: form-data; name=\"f\"; filename=\"file\"\r\n" +
                          "Content-Type: application/octet-stream\r\n" + "\r\n" + bytes + "\r\n--" +
                          b + "--\r\n");
  EXPECT_EQ(got.header("Content-Length"), std::to_string(got.body.size()));
  // Any form with a file part goes through a temporary body file, removed afterwards.
  EXPECT_TRUE(f->shouldStreamPostDataFromDisk());
  EXPECT_EQ(f->postBodyFilePath(), "");
}

TEST(HXFormDataRequest, OnlyValuesOrOnlyFilesLeaveOutTheSeparatorsTheyDoNotNeed) {
  FormServer server;
  auto values = form(server.url());
  values->setPostFormat(0);
  values->addPostValue(Value("1"), "a");
  values->addPostValue(Value("2"), "b");
  send(values);
  auto got = server.last();
  std::string b = boundaryOf(got.header("Content-Type"));
  ASSERT_FALSE(b.empty());
  // With no file part there is no filename or Content-Type line. Each part is a
  // Content-Disposition line, a blank line, the value and CRLF, and the body ends with the
  // boundary followed by two dashes.
  EXPECT_EQ(got.body, "--" + b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" +
                          b + "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n--" + b +
                          "--\r\n");

  auto files = form(server.url());
  files->addData(Value::data("one"), "1.txt", "text/plain", "x");
  // With no content type given, the part is labelled application/octet-stream. The two parts share
  // the name x and both are kept.
  files->addData(Value::data("two"), "2.bin", std::nullopt, "x");
  send(files);
  // A file part makes the URL-encoded form multipart.
  EXPECT_EQ(files->postFormat(), 0);
  got = server.last();
  b = boundaryOf(got.header("Content-Type"));
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(got.body, "--" + b +
                          "\r\nContent-Disposition: form-data; name=\"x\"; filename=\"1.txt\"\r\n"
                          "Content-Type: text/plain\r\n\r\none\r\n--" +
                          b +
                          "\r\nContent-Disposition: form-data; name=\"x\"; filename=\"2.bin\"\r\n"
                          "Content-Type: application/octet-stream\r\n\r\ntwo\r\n--" +
                          b + "--\r\n");
}

TEST(HXFormDataRequest, AFileNamedByPathIsSentWholeWithItsNameAndType) {
  FormServer server;
  std::string photo = documents("holiday.jpg");
  std::string contents(700000, '\0');
  // 700000 bytes of varied values, NULs included, so a dropped, repeated or reordered chunk
  // changes the body.
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = char(i * 7 % 251);
  ASSERT_TRUE(writeToFile(photo, contents, false));
  auto f = form(server.url());
  f->addPostValue(Value("trip"), "title");
  // With filename and type left out, the name comes from the path and the type image/jpeg from the
  // .jpg extension.
  f->addFile(photo, std::nullopt, std::nullopt, "photo");
  // A name and a type given are written as they are, quotes and all.
  f->addFile(photo, "my \"best\".jpg", "image/x-mine", "photo\"2");
  auto d = send(f);
  ASSERT_TRUE(d->finished);
  auto got = server.last();
  std::string b = boundaryOf(got.header("Content-Type"));
  ASSERT_FALSE(b.empty());
  std::string expected =
      "--" + b + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\ntrip\r\n--" + b +
      "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"holiday.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n" +
      contents + "\r\n--" + b +
      "\r\nContent-Disposition: form-data; name=\"photo\"2\"; filename=\"my \"best\".jpg\"\r\n"
      "Content-Type: image/x-mine\r\n\r\n" +
      contents + "\r\n--" + b + "--\r\n";
  // Compared with == so that a mismatch prints only the two sizes, not two bodies of over a
  // megabyte each.
  EXPECT_TRUE(got.body == expected) << got.body.size() << " " << expected.size();
  // The file itself is the caller's.
  EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(photo));
}

TEST(HXFormDataRequest, AFormWithNothingAddedIsThePlainRequest) {
  FormServer server;
  auto f = form(server.url());
  // With no value or file added, the form builds no body of its own: the appended bytes go as they
  // are and no Content-Type is sent.
  f->appendPostData("raw body");
  send(f);
  auto got = server.last();
  EXPECT_EQ(got.header("Content-Type"), "");
  EXPECT_EQ(got.body, "raw body");
}

TEST(HXFormDataRequest, TheBodyIsBuiltOnceAndEveryRequestHasItsOwnBoundary) {
  FormServer server;
  auto first = form(server.url());
  first->setPostFormat(0);
  first->addPostValue(Value("1"), "a");
  // Built by hand before the send. The second build and the send must leave the length and the
  // Content-Type, boundary included, as they were.
  first->buildPostBody();
  uint64_t length = first->postLength();
  std::string contentType(first->requestHeaders()->objectForKey("Content-Type").string());
  first->buildPostBody();
  EXPECT_EQ(first->postLength(), length);
  send(first);
  auto got = server.last();
  EXPECT_EQ(got.header("Content-Type"), contentType);
  EXPECT_EQ(got.body.size(), length);

  auto second = form(server.url());
  second->setPostFormat(0);
  second->addPostValue(Value("1"), "a");
  send(second);
  std::string other = boundaryOf(server.last().header("Content-Type"));
  ASSERT_FALSE(other.empty());
  // A new request draws a new boundary.
  EXPECT_NE(other, boundaryOf(contentType));
}

TEST(HXFormDataRequest, AFileThatDoesNotExistFailsTheRequestAtOnce) {
  FormServer server;
  // A missing file and a folder both count as no file at the path.
  for (std::string path : {documents("missing.txt"), NSDocumentDirectory()}) {
    auto f = form(server.url());
    auto delegate = std::make_shared<RecordingDelegate>();
    f->setDelegate(delegate);
    f->addFile(path, std::nullopt, std::nullopt, "file");
    // addFile sets the error itself, before any start, with code 6 in the request error domain.
    ASSERT_TRUE(f->error()) << path;
    EXPECT_EQ(f->error()->domain(), "HXHTTPRequestErrorDomain");
    EXPECT_EQ(f->error()->code(), 6);
    EXPECT_EQ(f->error()->localizedDescription(), "No file exists at " + path);
    // The delegate hears of the failure on the main loop.
    EXPECT_TRUE(runMainLoopUntil([&] { return delegate->failed; }));
    // The part is kept, with the defaults.
    ASSERT_TRUE(f->fileData());
    ASSERT_EQ(f->fileData()->size(), 1u);
    EXPECT_EQ((*f->fileData())[0].fileName, lastPathComponent(path));
    EXPECT_EQ((*f->fileData())[0].contentType, "application/octet-stream");
    // Started anyway, it ends without sending anything.
    f->startAsynchronous();
    EXPECT_TRUE(runMainLoopUntil([&] { return f->isFinished(); }));
  }
  // Neither path led to a connection.
  EXPECT_EQ(server.count(), 0u);
}

// The files in the temporary folder.
size_t temporaryFiles() {
  // Counts regular files only, so folders in the temporary directory do not change the count.
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(NSTemporaryDirectory()))
    n += entry.is_regular_file();
  return n;
}

// A home that will not take the body's temporary file, or not all of it, while the returned
// object lives; null when this machine cannot make it.
struct RefusingTemporaryFolder {
  const char* name;
  // refuse applies its restriction and returns an owner of it. Dropping that owner lifts the
  // restriction, and null means it could not be applied.
  std::function<std::shared_ptr<void>()> refuse;
};

const RefusingTemporaryFolder kRefusingFolders[] = {
    {"a read-only temporary folder",
     [] {
       auto folder = std::make_shared<testsupport::ReadOnlyFolder>(NSTemporaryDirectory());
       return folder->applied() ? std::static_pointer_cast<void>(folder) : nullptr;
     }},
    {"a full disk",
     [] {
       auto full = std::make_shared<testsupport::FileSizeLimit>(0);
       return full->applied() ? std::static_pointer_cast<void>(full) : nullptr;
     }},
    // The disk runs full in the middle of the file part, and in the middle of a write.
    {"a disk that runs full under the body", [] {
       auto full = std::make_shared<testsupport::FileSizeLimit>(300);
       return full->applied() ? std::static_pointer_cast<void>(full) : nullptr;
     }}};

// A picture post as the app's post sender makes it: built before its delegate is set.
std::shared_ptr<HXFormDataRequest> builtPicturePost(const std::string& url,
                                                    const std::string& picture) {
  // Non-ASCII text, so its UTF-8 bytes must reach the server unaltered. The body is built before
  // any delegate is set, so a failure in the build stays on the request until it is sent.
  auto f = form(url);
  f->setPostValue(Value("一张照片"), "content");
  f->setData(Value::data(picture), "imgfile");
  f->buildPostBody();
  return f;
}

// A picture post on a home that will not take the body's temporary file goes all the same,
// whole: the body is kept in memory instead, and no file is left behind.
TEST(HXFormDataRequest, AFilePartOnAHomeThatTakesNoFileIsSentWholeFromMemory) {
  std::string picture;
  // 4000 varied bytes for the picture part.
  for (int i = 0; i < 4000; ++i) picture += char(i * 7 % 251);
  for (const auto& folder : kRefusingFolders) {
    SCOPED_TRACE(folder.name);
    FormServer server;
    // Counted before the restriction, so a temporary file left behind shows up as one more.
    const size_t before = temporaryFiles();
    std::shared_ptr<RecordingDelegate> d;
    {
      // The inner block lifts the restriction and drops the request before the checks below, so
      // the count is taken with the home writable again.
      auto refusal = folder.refuse();
      if (!refusal) {
        ADD_FAILURE() << "this machine cannot make " << folder.name;
        // Records a failure and skips the case, rather than letting it pass untested.
        continue;
      }
      auto f = builtPicturePost(server.url(), picture);
      // With the file refused, building must still succeed.
      ASSERT_FALSE(f->error()) << f->error()->localizedDescription();
      d = send(f);
    }
    ASSERT_TRUE(d->finished);
    auto got = server.last();
    std::string b = boundaryOf(got.header("Content-Type"));
    ASSERT_FALSE(b.empty()) << got.header("Content-Type");
    EXPECT_EQ(got.body,
              "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"content\"\r\n" + "\r\n" +
                  "一张照片\r\n" + "--" + b + "\r\n" +
                  "Content-Disposition: form-data; name=\"imgfile\"; filename=\"file\"\r\n" +
                  "Content-Type: application/octet-stream\r\n" + "\r\n" + picture + "\r\n--" + b +
                  "--\r\n");
    EXPECT_EQ(got.header("Content-Length"), std::to_string(got.body.size()));
    // No temporary file is left from the attempt.
    EXPECT_EQ(temporaryFiles(), before);
  }
}

// A body larger than memory keeps in place of the file fails as it is built, told to the
// delegate set after the build, and nothing of it is sent: never a body cut short.
TEST(HXFormDataRequest, ABodyTooLargeToKeepInMemoryInPlaceOfItsFileFailsAndNothingIsSent) {
  // The picture alone fills the in-memory limit, so with the multipart framing added the body
  // exceeds it.
  const std::string picture(size_t(HXHTTPRequest::kMostPostBodyInMemory), 'x');
  for (const auto& folder : kRefusingFolders) {
    SCOPED_TRACE(folder.name);
    FormServer server;
    // Held until the end of this iteration, through both the build and the send.
    auto refusal = folder.refuse();
    if (!refusal) {
      ADD_FAILURE() << "this machine cannot make " << folder.name;
      continue;
    }
    auto f = builtPicturePost(server.url(), picture);
    ASSERT_TRUE(f->error());
    // The build fails with this code and keeps the error on the request.
    EXPECT_EQ(f->error()->code(), HXInternalErrorWhileBuildingRequestType);
    auto d = send(f);
    // The delegate set after the build still hears of the failure, and the server sees no request.
    EXPECT_TRUE(d->failed);
    EXPECT_FALSE(d->finished);
    EXPECT_EQ(server.count(), 0u);
  }
}

TEST(HXFormDataRequest, ACopyCarriesTheFormAndSendsTheSameBody) {
  FormServer server;
  auto f = form(server.url());
  f->addPostValue(Value("1"), "a");
  f->addData(Value::data("bytes"), "b.bin", std::nullopt, "b");
  f->setStringEncoding(NSUTF8StringEncoding);
  // copyWithZone returns the base type; the cast checks that the copy is a form.
  auto copy = std::dynamic_pointer_cast<HXFormDataRequest>(f->copyWithZone());
  ASSERT_TRUE(copy);
  // The value, the file part and the POST method are all carried over to the copy.
  EXPECT_EQ(copy->postData()->size(), 1u);
  EXPECT_EQ(copy->fileData()->size(), 1u);
  EXPECT_EQ(copy->requestMethod(), "POST");
  send(copy);
  auto got = server.last();
  std::string b = boundaryOf(got.header("Content-Type"));
  ASSERT_FALSE(b.empty());
  // The copy's body ends with the file part and the closing line of its own boundary.
  EXPECT_NE(got.body.find("name=\"b\"; filename=\"b.bin\"\r\nContent-Type: "
                          "application/octet-stream\r\n\r\nbytes\r\n--" +
                          b + "--\r\n"),
            std::string::npos);
}
