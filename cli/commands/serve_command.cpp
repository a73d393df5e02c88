// tractus serve: the page that explores and voices the model, and its API,
// over HTTP.
#include <string>

#include "commands.hpp"
#include "messages.hpp"
#include "server_messages.hpp"
#include "web_api.hpp"
#include "web_server.hpp"

namespace tractus::cli {

// Registers the command; `options` is bound by reference and must outlive parsing.
CLI::App* add_serve_command(CLI::App& app, ServeOptions& options) {
  CLI::App* command = app.add_subcommand("serve", std::string(messages::serve_description));
  command
      ->add_option("--host", options.host,
                   "The address to listen on (\"\": the loopback); anything but the loopback lets "
                   "other machines in, with a warning")
      ->capture_default_str();
  // The range covers every 16-bit port number, including 0, and refuses anything else during
  // parsing.
  command->add_option("--port", options.port, "The port to listen on (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  command->add_option("--allow-host", options.allowed_hosts,
                      "A name the server answers to in a request's Host besides localhost and "
                      "its address (repeat for more); other names are refused, so that no web "
                      "page can reach the server through a name of its own");
  command->footer(
      "Examples:\n"
      "  tractus serve                 then open http://127.0.0.1:8080/\n"
      "  tractus serve --port 0        any free port, printed on start");
  return command;
}

// Binds first, then prints the address, then listens. With port 0 the real number is known only
// after binding, so the printed URL must use the returned address and not the options.
void run_serve(const ServeOptions& options, CommandContext& context) {
  // Declared before the server that is given it, so it is destroyed after the server.
  const WebApi api(context.shared_data_folders, context.installed_share_folder);
  WebServer server(api, options.allowed_hosts);
  const ListenAddress address = server.bind(options.host, options.port);
  const std::string port = std::to_string(address.port);
  if (address.every_address) {
    // An address that stands for all interfaces is not one to open in a browser, so the loopback
    // is shown instead. An IPv6 address needs brackets in a URL.
    const std::string local = address.ipv6 ? "[::1]" : "127.0.0.1";
    context.out << server_messages::listening_everywhere(address.port,
                                                         "http://" + local + ":" + port + "/");
  } else {
    context.out << server_messages::listening("http://" + address.url_host() + ":" + port + "/");
  }
  // std::endl flushes, so a program reading the output through a pipe sees the address before
  // listening starts.
  context.out << std::endl;
  // The warning goes to the error stream, apart from the address line.
  if (!address.loopback) context.err << server_messages::not_loopback(address.address) << '\n';
  server.listen();
}

}  // namespace tractus::cli
