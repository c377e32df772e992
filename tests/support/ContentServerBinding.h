// Binding a client key to a platform account at the local content server, as the app's binding
// does after a platform login: the same POST to "/Accounts/Bind.aspx" with "keys" and "std" in
// the query and "uid" and "token" in the form.  The server lets a write name only the account
// its client bound, so a fixture whose app holds a bound account (as one bound in an earlier
// run) binds it here too.
//
//   bindAtContentServer(server, key, "2010000004");
//
// Any thread; fails the test when the server does not accept the binding.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "server/ContentServer.h"

inline void bindAtContentServer(const zept::server::ContentServer& server, const std::string& key,
                                const std::string& uid, const std::string& token = "token") {
  httplib::Client client(server.baseURL());
  std::string target =
      "/Accounts/Bind.aspx?std=2.0&keys=" + httplib::detail::encode_query_param(key);
  auto reply = client.Post(target, httplib::Params{{"uid", uid}, {"token", token}});
  ASSERT_TRUE(reply && reply->status == 200) << "binding " << key << " to " << uid;
  auto answer = nlohmann::json::parse(reply->body, nullptr, false);
  ASSERT_TRUE(answer.is_object() && answer.value("ResultBoolean", false))
      << "binding " << key << " to " << uid << ": " << reply->body;
}
