// tractus serve: the page that explores and voices the model, and its API,
// over HTTP.
#include <string>

#include "commands.hpp"
#include "web_api.hpp"
#include "web_server.hpp"

namespace tractus::cli {

CLI::App* add_serve_command(CLI::App& app, ServeOptions& options) {
  CLI::App* command = app.add_subcommand(
      "serve", "Serve a page to explore and hear the model, and its JSON API, over HTTP");
  command
      ->add_option("--host", options.host,
                   "The address to listen on; anything but the loopback lets other machines in")
      ->capture_default_str();
  command->add_option("--port", options.port, "The port to listen on (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  command->footer(
      "Examples:\n"
      "  tractus serve                 then open http://127.0.0.1:8080/\n"
      "  tractus serve --port 0        any free port, printed on start");
  return command;
}

void run_serve(const ServeOptions& options, CommandContext& context) {
  const WebApi api(context.shared_data_folders);
  WebServer server(api);
  const int port = server.bind(options.host, options.port);
  context.out << "tractus serve: listening on http://" << options.host << ':' << port
              << "/ (Ctrl-C stops)" << std::endl;
  server.listen();
}

}  // namespace tractus::cli
