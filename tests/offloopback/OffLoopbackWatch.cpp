// Runs a command in the off-loopback test's network namespace while it watches the one
// interface there, loopback, for every packet that is sent to an address that is not loopback,
// and writes each as one line to a file:
//   zept_off_loopback_watch LOG COMMAND [ARGUMENT...]
// It sees what the preloaded guard cannot: the resolver's own datagrams inside the C library,
// a statically linked or raw-syscall sender, a process the guard was not loaded into.  The
// namespace's one route leads into loopback, so whatever would have left passes by it here (and
// goes no further).  It exits with the command's status, or 70 when it could not watch or lost
// packets (then nothing can be said of what was sent).
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kCannotWatch = 70;

// Classic BPF run by the kernel on each packet, so that the flood of loopback traffic the tests
// make never fills the socket: it keeps only packets going out whose destination is neither
// 127.0.0.0/8, ::1 nor ::ffff:127.0.0.0/104 (offsets from the network header: a datagram
// socket's filter starts there).
constexpr sock_filter kLeaving[] = {
    /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, uint32_t(SKF_AD_OFF + SKF_AD_PKTTYPE)),
    /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_OUTGOING, 0, 17),
    /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, uint32_t(SKF_AD_OFF + SKF_AD_PROTOCOL)),
    /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, 2),
    /* 4 */ BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 16),  // the IPv4 destination's first byte
    /* 5 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 127, 13, 12),
    /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IPV6, 0, 11),  // other kinds: kept
    /* 7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 24),  // the IPv6 destination, word by word
    /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 9),
    /* 9 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 28),
    /* 10 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 7),
    /* 11 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 32),
    /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),
    /* 13 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 36),
    /* 14 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 4, 3),  // ::1
    /* 15 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xffff, 0, 2),
    /* 16 */ BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 36),
    /* 17 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 127, 1, 0),  // ::ffff:127.x.y.z
    /* 18 */ BPF_STMT(BPF_RET | BPF_K, 0xffff),               // leaving: kept
    /* 19 */ BPF_STMT(BPF_RET | BPF_K, 0),                    // staying, or coming in: dropped
};
static_assert(sizeof kLeaving / sizeof kLeaving[0] == 20);

// The name asked for in a DNS query, dotted, or empty.
std::string queriedName(const uint8_t* dns, size_t size) {
  std::string name;
  size_t at = 12;
  while (at < size && dns[at] != 0 && dns[at] < 64 && name.size() < 255) {
    size_t length = dns[at++];
    if (at + length > size) return {};
    if (!name.empty()) name += '.';
    name.append(reinterpret_cast<const char*>(dns + at), length);
    at += length;
  }
  return name;
}

// One line for a packet that would have left: protocol, destination, and the name of a query.
std::string describe(uint16_t kind, const uint8_t* packet, size_t size) {
  char address[INET6_ADDRSTRLEN] = "?";
  int protocol = -1;
  size_t header = 0;
  if (kind == ETH_P_IP && size >= 20) {
    inet_ntop(AF_INET, packet + 16, address, sizeof address);
    protocol = packet[9];
    header = size_t(packet[0] & 0x0f) * 4;
  } else if (kind == ETH_P_IPV6 && size >= 40) {
    inet_ntop(AF_INET6, packet + 24, address, sizeof address);
    protocol = packet[6];
    header = 40;
  } else {
    char line[64];
    std::snprintf(line, sizeof line, "packet of kind 0x%04x", kind);
    return line;
  }
  const uint8_t* rest = packet + header;
  size_t restSize = size > header ? size - header : 0;
  int port = restSize >= 4 ? (rest[2] << 8) | rest[3] : 0;
  std::string out = protocol == IPPROTO_TCP   ? "tcp"
                    : protocol == IPPROTO_UDP ? "udp"
                                              : "ip protocol " + std::to_string(protocol);
  out += std::string(" ") + address;
  if (protocol == IPPROTO_TCP || protocol == IPPROTO_UDP) out += " port " + std::to_string(port);
  if (protocol == IPPROTO_UDP && port == 53 && restSize > 8)
    out += " query " + queriedName(rest + 8, restSize - 8);
  return out;
}

int openWatch() {
  // Bound to no protocol until the filter is on, so that nothing unfiltered is queued.
  int fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sock_fprog program{uint16_t(sizeof kLeaving / sizeof kLeaving[0]),
                     const_cast<sock_filter*>(kLeaving)};
  if (setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) return -1;
  sockaddr_ll where{};
  where.sll_family = AF_PACKET;
  where.sll_protocol = htons(ETH_P_ALL);
  where.sll_ifindex = int(if_nametoindex("lo"));
  if (where.sll_ifindex == 0) return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) return -1;
  return fd;
}

// Reads what is queued; false when the socket failed.
bool drain(int fd, FILE* log) {
  uint8_t packet[2048];
  for (;;) {
    sockaddr_ll from{};
    socklen_t length = sizeof from;
    ssize_t n =
        recvfrom(fd, packet, sizeof packet, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    size_t size = std::min(size_t(n), sizeof packet);
    uint16_t kind = ntohs(from.sll_protocol);
    std::fprintf(log, "%s\n", describe(kind, packet, size).c_str());
    std::fflush(log);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LOG COMMAND [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  FILE* log = std::fopen(argv[1], "a");
  int fd = log ? openWatch() : -1;
  if (fd < 0) {
    std::fprintf(stderr, "cannot watch loopback: %s\n", std::strerror(errno));
    return kCannotWatch;
  }
  pid_t child = fork();
  if (child < 0) return kCannotWatch;
  if (child == 0) {
    close(fd);
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int exited = int(syscall(SYS_pidfd_open, child, 0));
  if (exited < 0) return kCannotWatch;
  bool watching = true;
  for (;;) {
    pollfd wait[2] = {{fd, POLLIN, 0}, {exited, POLLIN, 0}};
    if (poll(wait, 2, -1) < 0 && errno != EINTR) break;
    if (wait[0].revents) watching = drain(fd, log) && watching;
    if (wait[1].revents) break;
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Loopback has no queue: a packet is handed to this socket within the sender's own send, so
  // once the command has ended all it sent is already queued here.
  watching = drain(fd, log) && watching;
  tpacket_stats counts{};
  socklen_t size = sizeof counts;
  if (getsockopt(fd, SOL_PACKET, PACKET_STATISTICS, &counts, &size) != 0 || counts.tp_drops) {
    std::fprintf(stderr, "the watch lost %u packets\n", counts.tp_drops);
    watching = false;
  }
  std::fclose(log);
  if (!watching) return kCannotWatch;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
