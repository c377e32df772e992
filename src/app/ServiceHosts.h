// The hosts the app reaches its service by: the six server groups of the configuration, the
// app store's lookup, and the microblog platform's short links (which the content server
// answers with the article's page).  Start-up maps every one of them to the local content
// server; nothing else is reached but the platform's own hosts.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> serviceHosts();
