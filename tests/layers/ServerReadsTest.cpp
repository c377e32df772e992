// What the content server runs under its lock shared cannot change the service: every function
// of ContentService declared to run under content_ shared is a const member, so that a change
// made there fails the build (the thread-safety analysis counts a call of a member's method as a
// read, and would let it through).  The route table takes care of the read handlers (a read
// route is made with a const handler only); this reads the declarations of the others too, the
// files and pages a read answers, and the helpers a read calls.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/SourceTree.h"

namespace {

// The member declarations of a header that say they run under the lock shared, each whole (from
// the end of the declaration before it).
std::vector<std::string> sharedLockDeclarations(const std::string& text, const std::string& lock) {
  const std::string mark = "REQUIRES_SHARED(" + lock + ")";
  std::vector<std::string> found;
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    size_t begin = text.find_last_of(";{}", at);
    begin = text.find_first_not_of(" \n", begin == std::string::npos ? 0 : begin + 1);
    found.push_back(text.substr(begin, at + mark.size() - begin));
  }
  return found;
}

TEST(ServerReads, EveryFunctionTheContentServerRunsUnderItsSharedLockIsConst) {
  std::ifstream in(testsupport::inSourceTree("server/ContentService.h"));
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without its comments, which name the lock too.
  const std::string text = std::regex_replace(source, std::regex("//[^\n]*"), "");
  const std::vector<std::string> declarations = sharedLockDeclarations(text, "content_");
  ASSERT_GT(declarations.size(), 50u) << "the reads of ContentService.h were not found";
  // The parameter list's end, then const, then the annotations.
  const std::regex constMember(R"(\)\s*const\s+(\w+\([^)]*\)\s*)*REQUIRES_SHARED\(content_\)$)");
  for (const std::string& declaration : declarations) {
    if (declaration.find('(') == declaration.rfind("REQUIRES_SHARED(")) continue;  // no function
    EXPECT_TRUE(std::regex_search(declaration, constMember))
        << "runs under content_ shared but may change the service (make it const):\n"
        << declaration;
  }
}

}  // namespace
