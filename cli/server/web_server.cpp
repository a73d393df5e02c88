#include "web_server.hpp"

#include <array>
#include <cerrno>
#include <string_view>

#include "api_request_checks.hpp"
#include "ascii_text.hpp"
#include "command_error.hpp"
#include "server_messages.hpp"
#include "utf8_text.hpp"
#include "web_assets.hpp"

namespace tractus::cli {

namespace {

namespace text = server_messages;

// The page may load nothing that the tool does not serve itself, its
// scripts may compile the core's WebAssembly and nothing else, and no other
// site may show it in a frame.
constexpr std::string_view content_policy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: blob:; "
    "media-src 'self' blob:; frame-ancestors 'none'";

constexpr std::string_view get_methods = "GET, HEAD";
constexpr std::string_view post_method = "POST";
constexpr std::string_view every_method = "GET, HEAD, POST";

// Headers of every answer: no answer is read as another type than it says,
// and no other site's page may embed one (as an image or a script).
HttpResponse with_common_headers(HttpResponse response) {
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  return response;
}

HttpResponse api_response(const ApiAnswer& answer) {
  HttpResponse response;
  response.status = answer.status;
  response.headers = {{"Content-Type", answer.content_type}, {"Cache-Control", "no-store"}};
  response.body = answer.body;
  return with_common_headers(std::move(response));
}

HttpResponse refusal_response(int status, std::string_view message) {
  return api_response(refusal(status, valid_utf8(message)));
}

const WebAsset* asset_at(std::string_view path) {
  for (const WebAsset& asset : web_assets()) {
    if ((asset.name == "index.html" && path == "/") ||
        (path.size() == asset.name.size() + 1 && path.substr(1) == asset.name)) {
      return &asset;
    }
  }
  return nullptr;
}

using PostEndpoint = ApiAnswer (WebApi::*)(std::string_view) const;
using GetEndpoint = ApiAnswer (*)(const WebApi&, const HttpRequest&);

// GET /api/presets?speaker=female asks as {"speaker": "female"} does.
std::string query_as_json(const HttpRequest& request) {
  nlohmann::json asked = nlohmann::json::object();
  for (const auto& [key, value] : request.query) asked[key] = value;
  return asked.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ApiAnswer get_presets(const WebApi& api, const HttpRequest& request) {
  return api.presets(query_as_json(request));
}

ApiAnswer get_speakers(const WebApi& api, const HttpRequest& /*request*/) { return api.speakers(); }

struct ApiRoute {
  std::string_view path;
  PostEndpoint post;  // the answer to a POST, or null
  GetEndpoint get;    // the answer to a GET or HEAD, or null

  [[nodiscard]] std::string_view allow() const {
    return post != nullptr && get != nullptr ? every_method
           : post != nullptr                 ? post_method
                                             : get_methods;
  }
};

constexpr std::array<ApiRoute, 8> api_routes{{
    {"/api/analyse", &WebApi::analyse, nullptr},
    {"/api/say", &WebApi::say, nullptr},
    {"/api/score", &WebApi::score, nullptr},
    {"/api/synth", &WebApi::synth, nullptr},
    {"/api/fit", &WebApi::fit, nullptr},
    {"/api/copy", &WebApi::copy, nullptr},
    {"/api/presets", &WebApi::presets, get_presets},
    {"/api/speakers", nullptr, get_speakers},
}};

const ApiRoute* api_route_at(std::string_view path) {
  for (const ApiRoute& route : api_routes) {
    if (route.path == path) return &route;
  }
  return nullptr;
}

bool answers(std::string_view allow, std::string_view method) {
  return (method == "POST" && allow.find("POST") != std::string_view::npos) ||
         ((method == "GET" || method == "HEAD") && allow.find("GET") != std::string_view::npos);
}

HttpResponse method_refusal(const HttpRequest& request, std::string_view allow) {
  HttpResponse response =
      refusal_response(405, text::method_not_allowed(request.path, request.method, allow));
  response.headers.emplace_back("Allow", allow);
  return response;
}

// The media type of a request's body, without its parameters.
std::string_view media_type(const HttpRequest& request) {
  const std::string* type = request.header("content-type");
  return type == nullptr ? std::string_view()
                         : trim_blanks(std::string_view(*type).substr(0, type->find(';')));
}

// A POST body must be JSON text, declared so: a page of another site can
// send text/plain or a form without asking first, but a browser sends
// application/json to another site only once this server has agreed
// (which it never does).
std::optional<HttpResponse> body_refusal(const HttpRequest& request) {
  if (!ascii_iequals(media_type(request), "application/json")) {
    const std::string* type = request.header("content-type");
    const std::string_view given = type == nullptr ? std::string_view() : *type;
    return refusal_response(
        415, request.path == "/api/copy" ? text::not_json_or_wav(given) : text::not_json(given));
  }
  if (const auto fault = json_text_fault(request.body)) return refusal_response(400, *fault);
  return std::nullopt;
}

// A recording to copy may come as a WAV body too, under one of the names
// its type goes by; a browser, too, sends such a body to another site only
// once this server has agreed.
bool is_wav_body(const HttpRequest& request) {
  const std::string_view media = media_type(request);
  for (const std::string_view name : {"audio/wav", "audio/x-wav", "audio/wave", "audio/vnd.wave"}) {
    if (ascii_iequals(media, name)) return true;
  }
  return false;
}

std::string listen_failure(const ListenError& error) {
  switch (error.error_number()) {
    case 0:
      return text::unknown_host(error.what());
    case EADDRINUSE:
      return std::string(text::port_in_use);
    case EACCES:
      return std::string(text::port_forbidden);
    case EADDRNOTAVAIL:
      return std::string(text::address_not_here);
    default:
      return error.what();
  }
}

HttpServerSettings with_body_limit(const HttpServerSettings& settings) {
  HttpServerSettings limited = settings;
  limited.limits.body_bytes = largest_request_bytes;
  limited.limits.larger_bodies = {{"/api/copy", largest_copy_request_bytes}};
  return limited;
}

}  // namespace

WebServer::WebServer(const WebApi& api, std::vector<std::string> allowed_hosts,
                     const HttpServerSettings& settings)
    : api_(api),
      allowed_hosts_(std::move(allowed_hosts)),
      server_([this](const HttpRequest& request) { return answer(request); }, refusal_response,
              with_body_limit(settings)) {}

ListenAddress WebServer::bind(const std::string& host, int port) {
  try {
    ListenAddress address = server_.bind(host, port);
    policy_.emplace(address, host, allowed_hosts_);
    return address;
  } catch (const ListenError& error) {
    throw CommandError(ExitCode::bad_option,
                       text::cannot_listen(host, port, listen_failure(error)));
  }
}

void WebServer::listen() { server_.run(); }

void WebServer::stop() { server_.stop(); }

HttpResponse WebServer::answer(const HttpRequest& request) const {
  const WebAsset* asset = asset_at(request.path);
  const ApiRoute* route = asset == nullptr ? api_route_at(request.path) : nullptr;
  if (!policy_) return refusal_response(500, text::internal_failure);
  if (const auto refused = policy_->refusal(request, route != nullptr)) {
    return refusal_response(refused->status, refused->message);
  }
  if (asset == nullptr && route == nullptr) {
    return refusal_response(404, text::not_found(request.path));
  }
  const std::string_view allow = asset != nullptr ? get_methods : route->allow();
  if (!answers(allow, request.method)) return method_refusal(request, allow);

  if (asset != nullptr) {
    HttpResponse response;
    response.headers = {{"Content-Type", std::string(asset->type)},
                        {"Content-Security-Policy", std::string(content_policy)}};
    response.body = asset->body;
    return with_common_headers(std::move(response));
  }
  if (request.method == "POST") {
    if (request.path == "/api/copy" && is_wav_body(request)) {
      return api_response(api_.copy_wav(request.body, query_as_json(request)));
    }
    if (auto refused = body_refusal(request)) return std::move(*refused);
    return api_response((api_.*(route->post))(request.body));
  }
  return api_response(route->get(api_, request));
}

}  // namespace tractus::cli
