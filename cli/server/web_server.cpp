#include "web_server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include "command_error.hpp"
#include "web_assets.hpp"

namespace tractus::cli {

namespace {

// The page may load nothing that the tool does not serve itself; its
// scripts may compile the core's WebAssembly, and nothing else.
constexpr const char* content_policy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: blob:; "
    "media-src 'self' blob:";

void send(const ApiAnswer& answer, httplib::Response& response) {
  response.status = answer.status;
  response.set_header("Cache-Control", "no-store");
  response.set_content(answer.body, answer.content_type);
}

}  // namespace

WebServer::WebServer(const WebApi& api) : server_(std::make_unique<httplib::Server>()) {
  httplib::Server& server = *server_;
  server.set_payload_max_length(largest_request_bytes);
  // An answer goes out in several writes (headers, then body); without this,
  // Nagle's algorithm and delayed acknowledgements hold each one ~40 ms.
  server.set_tcp_nodelay(true);
  // SO_REUSEADDR alone: a restarted server may take its port at once, but a
  // second one cannot share it unnoticed (the library's default would let
  // it, with SO_REUSEPORT).
  server.set_socket_options([this](socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    socket_ = socket;
  });

  for (const WebAsset& asset : web_assets()) {
    std::string route = "/";
    if (asset.name != "index.html") route.append(asset.name);
    server.Get(route, [&asset](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Security-Policy", content_policy);
      response.set_content(asset.body.data(), asset.body.size(), std::string(asset.type));
    });
  }

  const auto route = [&](const char* path, ApiAnswer (WebApi::*method)(std::string_view) const) {
    server.Post(path, [&api, method](const httplib::Request& request, httplib::Response& response) {
      send((api.*method)(request.body), response);
    });
  };
  route("/api/analyse", &WebApi::analyse);
  route("/api/say", &WebApi::say);
  route("/api/score", &WebApi::score);
  route("/api/synth", &WebApi::synth);
  route("/api/fit", &WebApi::fit);
  route("/api/presets", &WebApi::presets);
  // GET /api/presets?speaker=female asks as {"speaker": "female"} does.
  server.Get("/api/presets", [&api](const httplib::Request& request, httplib::Response& response) {
    nlohmann::json asked = nlohmann::json::object();
    for (const auto& [key, value] : request.params) asked[key] = value;
    send(api.presets(asked.dump()), response);
  });
  server.Get("/api/speakers", [&api](const httplib::Request&, httplib::Response& response) {
    send(api.speakers(), response);
  });

  // Statuses the library sets itself (no such route, a body too large)
  // get a message too.
  const httplib::Server::HandlerWithResponse describe = [](const httplib::Request& request,
                                                           httplib::Response& response) {
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    std::string message;
    switch (response.status) {
      case 404:
        message = "no page or API at '" + request.path + "'";
        break;
      case 413:
        message = "the request body is larger than " +
                  std::to_string(largest_request_bytes / (1 << 20)) + " MB";
        break;
      default:
        message = "the request was refused (HTTP " + std::to_string(response.status) + ")";
    }
    send(refusal(response.status, message), response);
    return httplib::Server::HandlerResponse::Handled;
  };
  server.set_error_handler(describe);
}

WebServer::~WebServer() = default;

int WebServer::bind(const std::string& host, int port) {
  const int bound =
      port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    throw CommandError(ExitCode::bad_option,
                       "cannot listen on " + host + ":" + std::to_string(port));
  }
  // The library listens with a backlog of 5, which drops connections when
  // many clients connect at once; listening again only enlarges the queue.
  ::listen(socket_, SOMAXCONN);
  return bound;
}

void WebServer::listen() { server_->listen_after_bind(); }

void WebServer::stop() { server_->stop(); }

}  // namespace tractus::cli
