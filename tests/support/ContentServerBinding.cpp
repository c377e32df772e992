/*
 * Posts a key binding to the content server, then fails the test unless the reply is 200 and its
 * JSON body is an object whose ResultBoolean is true.
 */
#include "support/ContentServerBinding.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

void bindAtContentServerURL(const std::string& baseURL, const std::string& key,
                            const std::string& uid, const std::string& token) {
  httplib::Client client(baseURL);
  // Only the key is encoded into the query by hand, while uid and token go as form fields.
  std::string target =
      "/Accounts/Bind.aspx?std=2.0&keys=" + httplib::detail::encode_query_param(key);
  auto reply = client.Post(target, httplib::Params{{"uid", uid}, {"token", token}});
  ASSERT_TRUE(reply && reply->status == 200) << "binding " << key << " to " << uid;
  auto answer = nlohmann::json::parse(reply->body, nullptr, false);
  ASSERT_TRUE(answer.is_object() && answer.value("ResultBoolean", false))
      << "binding " << key << " to " << uid << ": " << reply->body;
}
