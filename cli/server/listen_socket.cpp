/*
 * Turns a host and a port into a listening socket and a description of where it ended up. The
 * addresses the resolver returns are tried in its order, each through bind_one, until one can be
 * both bound and listened on. The address is then read back from the socket rather than taken from
 * the arguments, so that port 0 is reported as the port the system chose.
 */
#include "listen_socket.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tractus::cli {

std::string ListenAddress::url_host() const { return ipv6 ? "[" + address + "]" : address; }

namespace {

// The family decides which layout the storage holds, so it is tested before anything else is read;
// whatever is not AF_INET6 is read as IPv4.
ListenAddress describe(const sockaddr_storage& bound) {
  ListenAddress address;
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (bound.ss_family == AF_INET6) {
    const auto& ip6 = reinterpret_cast<const sockaddr_in6&>(bound);  // NOLINT: the sockets API
    inet_ntop(AF_INET6, &ip6.sin6_addr, text.data(), text.size());
    address.ipv6 = true;
    address.port = ntohs(ip6.sin6_port);
    address.every_address = IN6_IS_ADDR_UNSPECIFIED(&ip6.sin6_addr);
    address.loopback = IN6_IS_ADDR_LOOPBACK(&ip6.sin6_addr) ||
                       (IN6_IS_ADDR_V4MAPPED(&ip6.sin6_addr) && ip6.sin6_addr.s6_addr[12] == 127);
  } else {
    const auto& ip4 = reinterpret_cast<const sockaddr_in&>(bound);  // NOLINT: the sockets API
    inet_ntop(AF_INET, &ip4.sin_addr, text.data(), text.size());
    const std::uint32_t host_order = ntohl(ip4.sin_addr.s_addr);
    address.port = ntohs(ip4.sin_port);
    address.every_address = host_order == INADDR_ANY;
    address.loopback = (host_order >> 24) == 127;
  }
  address.address = text.data();
  return address;
}

// The socket bound to one resolved address, or -1 with errno set.
int bind_one(const addrinfo& candidate) {
  const int socket =
      ::socket(candidate.ai_family, candidate.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
               candidate.ai_protocol);
  if (socket < 0) return -1;
  const int yes = 1;
  if (setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes)) == 0 &&
      ::bind(socket, candidate.ai_addr, candidate.ai_addrlen) == 0 &&
      ::listen(socket, SOMAXCONN) == 0) {
    return socket;
  }
  // close() may overwrite errno, which the caller reads to learn why this address failed.
  const int error = errno;
  close(socket);
  errno = error;
  return -1;
}

}  // namespace

ListenSocket open_listen_socket(const std::string& host, int port) {
  std::string name = host;
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
    // getaddrinfo takes "::1", not the bracketed form a URL uses.
    name = name.substr(1, name.size() - 2);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // No host resolves to the loopback addresses.
  const int resolved =
      getaddrinfo(name.empty() ? nullptr : name.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) throw ListenError(0, gai_strerror(resolved));
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  int first_error = 0;
  for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
    const int socket = bind_one(*candidate);
    if (socket < 0) {
      // Later candidates may fail for other reasons; the first failure is the one reported.
      if (first_error == 0) first_error = errno;
      continue;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof(bound);
    getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);  // NOLINT: the sockets API
    return {socket, describe(bound)};
  }
  throw ListenError(first_error, std::strerror(first_error));
}

}  // namespace tractus::cli
