#pragma once
#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "pages/sound_folder.h"
#include "pages/store.h"

namespace velmora::mandos {
class PanelChannel;
}

namespace velmora::serve {

inline constexpr int kDefaultPort = 8765;

struct Reply {
  int status = 200;
  std::string content_type;
  std::string body;
};

// What browser mode answers to one request line; `target` is the raw request
// target (escapes still encoded, query string allowed). Sound names are
// looked up in `sounds` first, when given.
Reply answer(const pages::PageStore& store, std::string_view method, std::string_view target,
             const pages::SoundFolder* sounds = nullptr);

// Whether a request's Host header names this server: "127.0.0.1:PORT" or
// "localhost:PORT". Anything else may be a page of another site reaching us
// through a rebound name.
bool host_allowed(std::string_view host, int port);

struct Limits {
  // From the moment a connection is ready for a request until its headers
  // are complete; a connection that takes longer is closed.
  std::chrono::milliseconds header_deadline{10000};
  // Each wait for the client while answering.
  std::chrono::milliseconds io_timeout{5000};
  // From the moment a worker takes a request until its answer is sent; a
  // client that reads slower is cut off, so that slow readers cannot hold
  // the workers (a 60 MB sound takes well under a second on this machine).
  std::chrono::milliseconds response_deadline{15000};
  // Threads answering requests whose headers are complete. Connections that
  // are still sending theirs wait without one.
  std::size_t workers = 16;
  // Connections the system may hold before they are accepted.
  int backlog = 512;
};

// Loopback-only HTTP server over a page store.
class Server {
 public:
  explicit Server(const pages::PageStore& store, Limits limits = {},
                  const pages::SoundFolder* sounds = nullptr);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The panel's line to the mandos (/_mandos); none: those paths are 404.
  // Set before run(); it must outlive the server.
  void set_panel_channel(mandos::PanelChannel* channel);

  // Binds 127.0.0.1:port (0 = any free port); returns the port, or -1.
  int bind(int port);
  // Serves until stop(); returns false when the server could not run.
  bool run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// `velmora --serve`: binds, prints the address to open, serves until SIGINT
// or SIGTERM. Returns the process exit code.
int run_browser_mode(const pages::PageStore& store, int port, std::ostream& out, std::ostream& err,
                     const pages::SoundFolder* sounds = nullptr);

}  // namespace velmora::serve
