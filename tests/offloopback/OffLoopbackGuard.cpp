// Loaded (LD_PRELOAD) into the programs the off-loopback test runs: every name lookup of a
// host that is not this machine (through any of the C library's resolvers, answered from the
// hosts file or not), every reverse lookup of an address that is not loopback, and every
// connection or datagram to such an address, is written as one line to the file
// ZEPT_OFF_LOOPBACK_LOG names, then let through (in the test's network namespace it goes
// nowhere).  The C library's resolver sends its own datagrams from inside the library, out of
// this guard's reach: the packet watch beside it (OffLoopbackWatch.cpp) sees those.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Opens the log anew for every line, appending, so lines from the several processes the guard is
// loaded into each land at the end of the file; each line reads "pid what where". With
// ZEPT_OFF_LOOPBACK_LOG unset, or a file that cannot be opened, nothing is written and the
// intercepted call goes on unchanged.
void note(const char* what, const char* where) {
  const char* path = std::getenv("ZEPT_OFF_LOOPBACK_LOG");
  if (!path) return;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char line[512];
  int n = std::snprintf(line, sizeof line, "%d %s %s\n", int(getpid()), what, where);
  // A line longer than the buffer is cut to the 511 bytes snprintf wrote, losing its newline;
  // write's result is discarded, so a failed write changes nothing for the caller.
  if (n > 0) (void)!write(fd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
  close(fd);
}

// Empty when the address stays here (loopback, a local socket, or none).
bool leaves(const sockaddr* address, socklen_t length, char* text, size_t size) {
  // Cleared first so that every false return leaves an empty text.
  text[0] = 0;
  // Too short to hold even the family: counted as staying here.
  if (!address || length < socklen_t(sizeof(sa_family_t))) return false;
  // An IPv4 address given with less than a whole sockaddr_in falls through to the final false.
  if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
    auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) return false;
    inet_ntop(AF_INET, &in->sin_addr, text, socklen_t(size));
    return true;
  }
  if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return false;
    // An IPv4-mapped address (::ffff:a.b.c.d) keeps its IPv4 part in bytes 12 to 15, so byte 12 is
    // that address's first byte.
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127) return false;
    inet_ntop(AF_INET6, &in6->sin6_addr, text, socklen_t(size));
    return true;
  }
  return false;  // local sockets, netlink: they stay on the machine
}

// Whether a raw address of a family stays here; else its text.
bool isLoopbackAddress(const void* address, socklen_t length, int family, char* text, size_t size) {
  // Wraps the raw address in a sockaddr of its family so the same rule as leaves decides; the
  // answer is its inverse. An unknown family, or a length too short for the family, counts as
  // leaving with the text "(family N)", so it is still noted.
  if (family == AF_INET && length >= socklen_t(sizeof(in_addr))) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    std::memcpy(&in.sin_addr, address, sizeof in.sin_addr);
    return !leaves(reinterpret_cast<sockaddr*>(&in), sizeof in, text, size);
  }
  if (family == AF_INET6 && length >= socklen_t(sizeof(in6_addr))) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    std::memcpy(&in6.sin6_addr, address, sizeof in6.sin6_addr);
    return !leaves(reinterpret_cast<sockaddr*>(&in6), sizeof in6, text, size);
  }
  std::snprintf(text, size, "(family %d)", family);
  return false;
}

// A numeric loopback address or the machine's own name: nothing is sent to find it.
bool staysHere(const char* node) {
  // A null node, as getaddrinfo takes when only a service is asked, names no host.
  if (!node) return true;
  if (strcasecmp(node, "localhost") == 0 || std::strcmp(node, "::1") == 0) return true;
  in_addr v4{};
  // Any numeric IPv4 address counts as staying, loopback or not, because naming it sends no query;
  // a connection to it is caught by connect instead.
  if (inet_pton(AF_INET, node, &v4) == 1) return true;  // a number is no lookup
  in6_addr v6{};
  // Also covers "::1" and every other numeric IPv6 address.
  return inet_pton(AF_INET6, node, &v6) == 1;
}

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// Noted before the real call, so an attempt is logged even when the connection fails; the result
// passes through unchanged.
int connect(int fd, const sockaddr* address, socklen_t length) {
  static auto next = real<int (*)(int, const sockaddr*, socklen_t)>("connect");
  char text[INET6_ADDRSTRLEN];
  if (leaves(address, length, text, sizeof text)) note("connect", text);
  return next(fd, address, length);
}

// A null destination, as on a connected socket, is not noted here; that destination was noted by
// connect.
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
  // A message with no msg_name (a connected socket) is not noted.
  if (message && leaves(static_cast<const sockaddr*>(message->msg_name), message->msg_namelen, text,
                        sizeof text))
    note("sendmsg", text);
  return next(fd, message, flags);
}

int sendmmsg(int fd, mmsghdr* messages, unsigned int count, int flags) {
  static auto next = real<int (*)(int, mmsghdr*, unsigned int, int)>("sendmmsg");
  char text[INET6_ADDRSTRLEN];
  // Every message of the batch is checked on its own, giving one line per leaving message; a null
  // array is skipped and the real call still made.
  for (unsigned int i = 0; messages && i < count; ++i) {
    const msghdr& message = messages[i].msg_hdr;
    if (leaves(static_cast<const sockaddr*>(message.msg_name), message.msg_namelen, text,
               sizeof text))
      note("sendmmsg", text);
  }
  return next(fd, messages, count, flags);
}

// Noted whether or not the hosts file would answer it, as the guard's description requires.
int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  static auto next =
      real<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
  if (!staysHere(node)) note("lookup", node);
  return next(node, service, hints, result);
}

int getaddrinfo_a(int mode, gaicb* list[], int count, sigevent* event) {
  static auto next = real<int (*)(int, gaicb*[], int, sigevent*)>("getaddrinfo_a");
  // Noted when the requests are handed in, not when their answers come; null entries are skipped.
  for (int i = 0; list && i < count; ++i)
    if (list[i] && !staysHere(list[i]->ar_name)) note("lookup", list[i]->ar_name);
  return next(mode, list, count, event);
}

hostent* gethostbyname(const char* name) {
  static auto next = real<hostent* (*)(const char*)>("gethostbyname");
  if (!staysHere(name)) note("lookup", name);
  return next(name);
}

hostent* gethostbyname2(const char* name, int family) {
  static auto next = real<hostent* (*)(const char*, int)>("gethostbyname2");
  if (!staysHere(name)) note("lookup", name);
  return next(name, family);
}

int gethostbyname_r(const char* name, hostent* entry, char* buffer, size_t size, hostent** result,
                    int* error) {
  static auto next =
      real<int (*)(const char*, hostent*, char*, size_t, hostent**, int*)>("gethostbyname_r");
  if (!staysHere(name)) note("lookup", name);
  return next(name, entry, buffer, size, result, error);
}

int gethostbyname2_r(const char* name, int family, hostent* entry, char* buffer, size_t size,
                     hostent** result, int* error) {
  static auto next =
      real<int (*)(const char*, int, hostent*, char*, size_t, hostent**, int*)>("gethostbyname2_r");
  if (!staysHere(name)) note("lookup", name);
  return next(name, family, entry, buffer, size, result, error);
}

// A null address is passed on without a note.
hostent* gethostbyaddr(const void* address, socklen_t length, int family) {
  static auto next = real<hostent* (*)(const void*, socklen_t, int)>("gethostbyaddr");
  char text[INET6_ADDRSTRLEN];
  if (address && !isLoopbackAddress(address, length, family, text, sizeof text))
    note("reverse lookup", text);
  return next(address, length, family);
}

int gethostbyaddr_r(const void* address, socklen_t length, int family, hostent* entry, char* buffer,
                    size_t size, hostent** result, int* error) {
  static auto next =
      real<int (*)(const void*, socklen_t, int, hostent*, char*, size_t, hostent**, int*)>(
          "gethostbyaddr_r");
  char text[INET6_ADDRSTRLEN];
  if (address && !isLoopbackAddress(address, length, family, text, sizeof text))
    note("reverse lookup", text);
  return next(address, length, family, entry, buffer, size, result, error);
}

// Only a lookup that asks for a host name is noted: with NI_NUMERICHOST the host is written as
// digits, and with no host buffer no name is sought.
int getnameinfo(const sockaddr* address, socklen_t length, char* host, socklen_t hostSize,
                char* service, socklen_t serviceSize, int flags) {
  static auto next =
      real<int (*)(const sockaddr*, socklen_t, char*, socklen_t, char*, socklen_t, int)>(
          "getnameinfo");
  char text[INET6_ADDRSTRLEN];
  if (host && hostSize && !(flags & NI_NUMERICHOST) && leaves(address, length, text, sizeof text))
    note("reverse lookup", text);
  return next(address, length, host, hostSize, service, serviceSize, flags);
}

// The resolver's own entry points, below the ones above.
int res_query(const char* name, int kind, int type, unsigned char* answer, int size) {
  // The resolver's query entry points below are noted as "query" rather than "lookup".
  static auto next = real<int (*)(const char*, int, int, unsigned char*, int)>("res_query");
  if (!staysHere(name)) note("query", name);
  return next(name, kind, type, answer, size);
}

int res_search(const char* name, int kind, int type, unsigned char* answer, int size) {
  static auto next = real<int (*)(const char*, int, int, unsigned char*, int)>("res_search");
  if (!staysHere(name)) note("query", name);
  return next(name, kind, type, answer, size);
}

int res_querydomain(const char* name, const char* domain, int kind, int type, unsigned char* answer,
                    int size) {
  static auto next =
      real<int (*)(const char*, const char*, int, int, unsigned char*, int)>("res_querydomain");
  // Noted without the staysHere test, even for localhost; a null name is written as an empty
  // field.
  note("query", name ? name : "");
  return next(name, domain, kind, type, answer, size);
}

int res_nquery(res_state state, const char* name, int kind, int type, unsigned char* answer,
               int size) {
  static auto next =
      real<int (*)(res_state, const char*, int, int, unsigned char*, int)>("res_nquery");
  if (!staysHere(name)) note("query", name);
  return next(state, name, kind, type, answer, size);
}

int res_nsearch(res_state state, const char* name, int kind, int type, unsigned char* answer,
                int size) {
  static auto next =
      real<int (*)(res_state, const char*, int, int, unsigned char*, int)>("res_nsearch");
  if (!staysHere(name)) note("query", name);
  return next(state, name, kind, type, answer, size);
}

int res_nquerydomain(res_state state, const char* name, const char* domain, int kind, int type,
                     unsigned char* answer, int size) {
  static auto next =
      real<int (*)(res_state, const char*, const char*, int, int, unsigned char*, int)>(
          "res_nquerydomain");
  note("query", name ? name : "");
  return next(state, name, domain, kind, type, answer, size);
}

// The already-built query's bytes are not parsed, so every call is written with the same fixed
// text.
int res_send(const unsigned char* query, int length, unsigned char* answer, int size) {
  static auto next = real<int (*)(const unsigned char*, int, unsigned char*, int)>("res_send");
  note("query", "(a message of its own)");
  return next(query, length, answer, size);
}

int res_nsend(res_state state, const unsigned char* query, int length, unsigned char* answer,
              int size) {
  static auto next =
      real<int (*)(res_state, const unsigned char*, int, unsigned char*, int)>("res_nsend");
  note("query", "(a message of its own)");
  return next(state, query, length, answer, size);
}

}  // extern "C"
