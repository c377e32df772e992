// Binding a client key to a platform account at the local content server, as the app's binding
// does after a platform login: the same POST to "/Accounts/Bind.aspx" with "keys" and "std" in
// the query and "uid" and "token" in the form.  The server lets a write name only the account
// its client bound, so a fixture whose app holds a bound account (as one bound in an earlier
// run) binds it here too.
//
//   bindAtContentServer(server, key, "2010000004");
//
// Any thread; fails the test when the server does not accept the binding.  The HTTP client and
// the JSON reader stay in ContentServerBinding.cpp, out of the many test files that bind.
#pragma once

#include <string>

#include "server/ContentServer.h"

void bindAtContentServerURL(const std::string& baseURL, const std::string& key,
                            const std::string& uid, const std::string& token);

inline void bindAtContentServer(const zept::server::ContentServer& server, const std::string& key,
                                const std::string& uid, const std::string& token = "token") {
  bindAtContentServerURL(server.baseURL(), key, uid, token);
}
