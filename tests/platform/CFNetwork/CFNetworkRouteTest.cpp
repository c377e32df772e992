// Where a connection goes is read from the host mappings at one moment: while another thread
// maps and unmaps a host, a connection to it is either refused or handed its mapping, never
// let through without one (curl would then look the name up).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "CFNetwork/CFNetworkTrust.h"

namespace {

bool mentions(const curl_slist* list, const std::string& entry) {
  for (; list; list = list->next)
    if (entry == list->data) return true;
  return false;
}

TEST(CFNetworkRoute, AHostMappedAndUnmappedMeanwhileIsRefusedOrGoesToItsServer) {
  std::atomic<bool> done{false};
  std::thread changer([&] {
    while (!done) {
      CFNetworkMapHost("api.zept.example", 443, "127.0.0.1", 4433);
      CFNetworkRemoveHostMappings();
    }
  });
  int refused = 0, mapped = 0, unmapped = 0;
  for (int i = 0; i < 20000 && (refused == 0 || mapped == 0 || i < 2000); ++i) {
    CFNetworkRoute route = CFNetworkRouteOf("https://api.zept.example/2/users/show.json", "");
    if (route.refused)
      ++refused;
    else if (mentions(route.connectTo.get(), "api.zept.example:443:127.0.0.1:4433"))
      ++mapped;
    else
      ++unmapped;
  }
  done = true;
  changer.join();
  CFNetworkRemoveHostMappings();
  EXPECT_EQ(unmapped, 0) << refused << " refused, " << mapped << " mapped";
}

TEST(CFNetworkRoute, OnlyLoopbackOrAMappedHostIsReachedAndAProxyMustBeLoopbackItself) {
  CFNetworkMapHost("pictures.zept.example", 0, "127.0.0.1", 8080);
  struct Case {
    const char* url;
    const char* proxy;
    bool refused;
  } cases[] = {
      {"http://127.0.0.1:8080/a", "", false},
      {"http://localhost/a", "", false},
      {"http://pictures.zept.example/a", "", false},
      {"https://pictures.zept.example:8443/a", "", false},
      {"http://www.zept.example/a", "", true},
      {"http://10.0.0.1/a", "", true},
      {"http://pictures.zept.example/a", "http://127.0.0.1:3128", false},
      // curl maps the target, not the proxy: a proxy named by a mapped host would be looked up.
      {"http://127.0.0.1/a", "http://pictures.zept.example:3128", true},
      {"http://www.zept.example/a", "socks5://127.0.0.1:1080", true},
      {"http://www.zept.example/a", "socks5h://127.0.0.1:1080", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFNetworkRouteOf(c.url, c.proxy).refused, c.refused) << c.url << " via " << c.proxy;
  CFNetworkRoute route = CFNetworkRouteOf("http://pictures.zept.example/a", "");
  EXPECT_TRUE(mentions(route.connectTo.get(), "pictures.zept.example::127.0.0.1:8080"));
  CFNetworkRemoveHostMappings();
  EXPECT_TRUE(CFNetworkRouteOf("http://pictures.zept.example/a", "").refused);
}

}  // namespace
