// A program that used the engine exits cleanly while the network thread is still busy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestHTTPServer.h"

using testsupport::TestHTTPReply;
using testsupport::TestHTTPServer;

extern char** environ;

namespace {

struct Outcome {
  // Stays -1 when posix_spawn fails, since waitpid is then never called, and -1 does not read as a
  // normal exit under WIFEXITED.
  int status = -1;
  std::string errors;
};

// Runs the helper against the server and returns its wait status and what it wrote to stderr.
Outcome runHelper(const std::string& base, int requests) {
  std::string errPath = (std::filesystem::temp_directory_path() /
                         ("zept-exit-helper-" + std::to_string(getpid()) + ".err"))
                            .string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opens the file as descriptor 2 in the child only, so the helper's stderr lands there; O_TRUNC
  // drops what an earlier run wrote.
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::string count = std::to_string(requests);
  std::string helper = ZEPT_HTTP_EXIT_HELPER;
  char* argv[] = {helper.data(), const_cast<char*>(base.c_str()), count.data(), nullptr};
  pid_t child = -1;
  Outcome outcome;
  if (posix_spawn(&child, helper.c_str(), &actions, nullptr, argv, environ) == 0)
    ::waitpid(child, &outcome.status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(errPath);
  std::stringstream text;
  text << in.rdbuf();
  outcome.errors = text.str();
  std::filesystem::remove(errPath);
  return outcome;
}

}  // namespace

TEST(HXHTTPRequestExit, AProgramThatReturnsFromMainWhileRequestsAreRunningExitsWithStatusZero) {
  TestHTTPServer server;
  TestHTTPReply reply;
  reply.body = std::string(4096, 'x');
  server.on("/item", reply);
  // Twenty runs of 300 requests each, since a fault at exit may show in only some runs; with 300
  // queued, most are still pending when main returns.
  for (int run = 0; run < 20; ++run) {
    Outcome outcome = runHelper(server.url("/item"), 300);
    // A crash while exiting ends the helper by a signal, not a status, and the message names that
    // signal.
    ASSERT_TRUE(WIFEXITED(outcome.status))
        << "run " << run << " ended by signal "
        << (WIFSIGNALED(outcome.status) ? WTERMSIG(outcome.status) : 0) << ": " << outcome.errors;
    ASSERT_EQ(WEXITSTATUS(outcome.status), 0) << "run " << run << ": " << outcome.errors;
    // Nothing was printed on the way out.
    EXPECT_EQ(outcome.errors, "") << "run " << run;
  }
}
