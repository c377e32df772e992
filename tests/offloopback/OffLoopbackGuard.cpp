// Loaded (LD_PRELOAD) into the programs the off-loopback test runs: every name lookup of a
// host that is not this machine, and every connection or datagram to an address that is not
// loopback, is written as one line to the file ZEPT_OFF_LOOPBACK_LOG names, then let through
// (in the test's network namespace it goes nowhere).
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void note(const char* what, const char* where) {
  const char* path = std::getenv("ZEPT_OFF_LOOPBACK_LOG");
  if (!path) return;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char line[512];
  int n = std::snprintf(line, sizeof line, "%d %s %s\n", int(getpid()), what, where);
  if (n > 0) (void)!write(fd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
  close(fd);
}

// Empty when the address stays here (loopback, a local socket, or none).
bool leaves(const sockaddr* address, socklen_t length, char* text, size_t size) {
  text[0] = 0;
  if (!address || length < socklen_t(sizeof(sa_family_t))) return false;
  if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
    auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) return false;
    inet_ntop(AF_INET, &in->sin_addr, text, socklen_t(size));
    return true;
  }
  if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return false;
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127) return false;
    inet_ntop(AF_INET6, &in6->sin6_addr, text, socklen_t(size));
    return true;
  }
  return false;  // local sockets, netlink: they stay on the machine
}

// A numeric loopback address or the machine's own name: nothing is sent to find it.
bool staysHere(const char* node) {
  if (!node) return true;
  if (strcasecmp(node, "localhost") == 0 || std::strcmp(node, "::1") == 0) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, node, &v4) == 1) return true;  // a number is no lookup
  in6_addr v6{};
  return inet_pton(AF_INET6, node, &v6) == 1;
}

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int connect(int fd, const sockaddr* address, socklen_t length) {
  static auto next = real<int (*)(int, const sockaddr*, socklen_t)>("connect");
  char text[INET6_ADDRSTRLEN];
  if (leaves(address, length, text, sizeof text)) note("connect", text);
  return next(fd, address, length);
}

ssize_t sendto(int fd, const void* data, size_t size, int flags, const sockaddr* address,
               socklen_t length) {
  static auto next =
      real<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
  char text[INET6_ADDRSTRLEN];
  if (leaves(address, length, text, sizeof text)) note("sendto", text);
  return next(fd, data, size, flags, address, length);
}

ssize_t sendmsg(int fd, const msghdr* message, int flags) {
  static auto next = real<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
  char text[INET6_ADDRSTRLEN];
  if (message && leaves(static_cast<const sockaddr*>(message->msg_name), message->msg_namelen, text,
                        sizeof text))
    note("sendmsg", text);
  return next(fd, message, flags);
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  static auto next =
      real<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
  if (!staysHere(node)) note("lookup", node);
  return next(node, service, hints, result);
}

hostent* gethostbyname(const char* name) {
  static auto next = real<hostent* (*)(const char*)>("gethostbyname");
  if (!staysHere(name)) note("lookup", name);
  return next(name);
}

}  // extern "C"
