#include "site_policy.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

#include "ascii_text.hpp"
#include "server_messages.hpp"

namespace tractus::cli {

namespace {

// The host part of a Host header, in lower case, without its port and
// without a final dot; an IPv6 address keeps its brackets.
std::string host_part(std::string_view header) {
  std::string_view host = header;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    host = close == std::string_view::npos ? host : host.substr(0, close + 1);
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  if (host.ends_with('.')) host.remove_suffix(1);
  return ascii_lower(host);
}

bool is_ipv4(const std::string& host) {
  std::array<unsigned char, 4> bytes{};
  return inet_pton(AF_INET, host.c_str(), bytes.data()) == 1;
}

// A bracketed IPv6 address, as a Host header writes one.
bool is_ipv6(const std::string& host) {
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  std::array<unsigned char, 16> bytes{};
  return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), bytes.data()) == 1;
}

bool is_loopback_name(const std::string& host) {
  if (host == "localhost" || host.ends_with(".localhost") || host == "[::1]") return true;
  return is_ipv4(host) && host.starts_with("127.");
}

// A name as an option gives it: an IPv6 address may come without brackets.
std::string name_given(std::string_view given) {
  if (std::count(given.begin(), given.end(), ':') > 1 && !given.starts_with('[')) {
    std::string bracketed(1, '[');
    bracketed.append(ascii_lower(given)).push_back(']');
    return bracketed;
  }
  return host_part(given);
}

// The origin of a page at `host_header` on this server.
std::string own_origin(std::string_view host_header) {
  std::string host = ascii_lower(host_header);
  if (host.ends_with(":80")) host.resize(host.size() - 3);
  return "http://" + host;
}

}  // namespace

SitePolicy::SitePolicy(const ListenAddress& address, std::string_view host,
                       const std::vector<std::string>& allowed_hosts)
    : address_(address) {
  names_.push_back(ascii_lower(address.url_host()));
  if (!host.empty()) names_.push_back(name_given(host));
  for (const std::string& name : allowed_hosts) names_.push_back(name_given(name));
}

bool SitePolicy::host_allowed(std::string_view host_header) const {
  const std::string host = host_part(host_header);
  if (host.empty()) return false;
  if (is_loopback_name(host)) return true;
  if (std::find(names_.begin(), names_.end(), host) != names_.end()) return true;
  return address_.every_address && (is_ipv4(host) || is_ipv6(host));
}

std::optional<RequestRefusal> SitePolicy::refusal(const HttpRequest& request, bool api) const {
  const std::string* host = request.header("host");
  // Only HTTP/1.0 may leave Host out, and no browser does.
  if (host != nullptr && !host_allowed(*host)) {
    return RequestRefusal{403, server_messages::host_refused(*host)};
  }
  // A browser names the page that sent a request in Origin (for every
  // POST, and for a script's requests to another site), and says in
  // Sec-Fetch-Site whether it is this site's page; a page of another site
  // may load this one, but not send the API anything.
  if (const std::string* origin = request.header("origin");
      origin != nullptr && (host == nullptr || ascii_lower(*origin) != own_origin(*host))) {
    return RequestRefusal{403, server_messages::other_site_refused("Origin '" + *origin + "'")};
  }
  if (const std::string* site = request.header("sec-fetch-site");
      api && site != nullptr &&
      (ascii_iequals(*site, "cross-site") || ascii_iequals(*site, "same-site"))) {
    return RequestRefusal{403, server_messages::other_site_refused("Sec-Fetch-Site: " + *site)};
  }
  return std::nullopt;
}

}  // namespace tractus::cli
