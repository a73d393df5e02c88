// Which requests the server answers at all: those that name it as a host
// of its own (a page that rebinds its own name to this machine sends that
// name), and of those a browser sends for a page, only its own page's.
#include "site_policy.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tractus::cli {
namespace {

ListenAddress address(std::string numeric, bool ipv6, bool loopback, bool every) {
  return {std::move(numeric), 8080, ipv6, loopback, every};
}

TEST(SitePolicy, AnswersOnlyToItsOwnHostNames) {
  struct Case {
    const char* host_header;
    bool on_loopback;  // listening on 127.0.0.1
    bool on_every;     // on 0.0.0.0
    bool on_lan;       // on 192.168.1.5 asked for as lab-pc.local
  };
  const std::vector<Case> cases{
      {"127.0.0.1:8080", true, true, true},
      {"127.0.0.1", true, true, true},
      {"127.1.2.3:8080", true, true, true},
      {"localhost:8080", true, true, true},
      {"LocalHost.:8080", true, true, true},
      {"app.localhost:8080", true, true, true},
      {"[::1]:8080", true, true, true},
      {"tractus.test:8080", true, true, true},  // given by --allow-host
      {"192.168.1.5:8080", false, true, true},
      {"lab-pc.local:8080", false, false, true},
      {"[fe80::1]:8080", false, true, false},
      {"10.0.0.7", false, true, false},
      {"attacker.example:8080", false, false, false},
      {"localhost.attacker.example", false, false, false},
      {"127.0.0.1.attacker.example", false, false, false},
      {"", false, false, false},
      {":8080", false, false, false},
  };
  const std::vector<std::string> allowed{"Tractus.Test"};
  const SitePolicy loopback(address("127.0.0.1", false, true, false), "127.0.0.1", allowed);
  const SitePolicy every(address("0.0.0.0", false, false, true), "0", allowed);
  const SitePolicy lan(address("192.168.1.5", false, false, false), "lab-pc.local", allowed);
  for (const Case& c : cases) {
    EXPECT_EQ(loopback.host_allowed(c.host_header), c.on_loopback) << c.host_header;
    EXPECT_EQ(every.host_allowed(c.host_header), c.on_every) << c.host_header;
    EXPECT_EQ(lan.host_allowed(c.host_header), c.on_lan) << c.host_header;
  }
  // An IPv6 address listened on, or allowed, without its brackets.
  const SitePolicy ipv6(address("fd00::5", true, false, false), "fd00::5", {"fd00::6"});
  EXPECT_TRUE(ipv6.host_allowed("[fd00::5]:8080"));
  EXPECT_TRUE(ipv6.host_allowed("[FD00::6]"));
  EXPECT_FALSE(ipv6.host_allowed("[fd00::7]:8080"));
}

HttpRequest request_with(HttpFields headers) {
  HttpRequest request;
  request.method = "POST";
  request.path = "/api/fit";
  request.headers = std::move(headers);
  return request;
}

TEST(SitePolicy, RefusesRequestsFromOtherSitesPages) {
  struct Case {
    HttpFields headers;
    bool api;
    std::optional<const char*> refused;  // part of the message
  };
  const std::vector<Case> cases{
      // A client program, and the page itself.
      {{{"host", "127.0.0.1:8080"}}, true, std::nullopt},
      {{{"host", "127.0.0.1:8080"}, {"origin", "http://127.0.0.1:8080"}}, true, std::nullopt},
      {{{"host", "localhost:8080"}, {"origin", "http://LOCALHOST:8080"}}, true, std::nullopt},
      {{{"host", "localhost:80"}, {"origin", "http://localhost"}}, true, std::nullopt},
      {{{"host", "localhost"}, {"sec-fetch-site", "same-origin"}}, true, std::nullopt},
      {{{"host", "localhost"}, {"sec-fetch-site", "none"}}, true, std::nullopt},
      // Another site's page: by its origin, or as the browser marks it.
      {{{"host", "127.0.0.1:8080"}, {"origin", "http://evil.example"}},
       true,
       "Origin 'http://evil.example'"},
      {{{"host", "127.0.0.1:8080"}, {"origin", "http://127.0.0.1:3000"}}, true, "Origin"},
      {{{"host", "127.0.0.1:8080"}, {"origin", "https://127.0.0.1:8080"}}, true, "Origin"},
      {{{"host", "127.0.0.1:8080"}, {"origin", "null"}}, true, "Origin 'null'"},
      {{{"host", "127.0.0.1:8080"}, {"sec-fetch-site", "cross-site"}},
       true,
       "Sec-Fetch-Site: cross-site"},
      {{{"host", "127.0.0.1:8080"}, {"sec-fetch-site", "same-site"}}, true, "same-site"},
      // A link from another site may open the page, not drive the API.
      {{{"host", "127.0.0.1:8080"}, {"sec-fetch-site", "cross-site"}}, false, std::nullopt},
      {{{"host", "127.0.0.1:8080"}, {"origin", "http://evil.example"}}, false, "Origin"},
      // A rebound name.
      {{{"host", "attacker.example:8080"}, {"origin", "http://attacker.example:8080"}},
       true,
       "the Host 'attacker.example:8080' is not a name of this server"},
      {{{"host", "attacker.example:8080"}}, false, "--allow-host"},
  };
  const SitePolicy policy(address("127.0.0.1", false, true, false), "127.0.0.1", {});
  for (const Case& c : cases) {
    const auto refusal = policy.refusal(request_with(c.headers), c.api);
    const std::string asked = c.headers.back().first + ": " + c.headers.back().second;
    ASSERT_EQ(refusal.has_value(), c.refused.has_value()) << asked;
    if (refusal) {
      EXPECT_EQ(refusal->status, 403) << asked;
      EXPECT_THAT(refusal->message, ::testing::HasSubstr(*c.refused)) << asked;
    }
  }
}

}  // namespace
}  // namespace tractus::cli
