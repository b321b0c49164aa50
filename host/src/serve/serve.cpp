#include "serve/serve.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include "mandos/panel_channel.h"
#include "pages/policy.h"

namespace velmora::serve {

Reply answer(const pages::PageStore& store, std::string_view method, std::string_view target,
             const pages::SoundFolder* sounds) {
  if (method != "GET" && method != "HEAD") {
    return {405, "text/plain; charset=utf-8", "Método no permitido\n"};
  }
  const auto query = target.find_first_of("?#");
  const std::string_view path = target.substr(0, query);
  // A NUL can only arrive raw or as "%00"; the lookup decodes the rest.
  if (path.find('\0') != std::string_view::npos || path.find("%00") != std::string_view::npos) {
    return {400, "text/plain; charset=utf-8", "Solicitud no válida\n"};
  }
  auto page = pages::find_page(store, sounds, path);
  if (!page) {
    return {404, "text/plain; charset=utf-8", "No encontrado\n"};
  }
  return {200, std::string(page->content_type),
          std::string(page->bytes.begin(), page->bytes.end())};
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// Connections still sending their headers; past this the longest waiting
// goes first. Above the listen queue's size, so that a burst the queue took
// is not dropped once accepted.
constexpr std::size_t kMaxWaiting = 4096;
constexpr std::size_t kRequestsPerConnection = 100;

void close_connection(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

// Best effort, never blocking: a last word before closing.
void say_and_close(int fd, std::string_view status) {
  const std::string text =
      "HTTP/1.1 " + std::string(status) + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  [[maybe_unused]] const auto sent =
      ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  close_connection(fd);
}

// A client connection between requests: its socket and the bytes read
// from it but not yet taken by a request.
struct Connection {
  int fd = -1;
  std::string buffered;
  Clock::time_point deadline;
  std::size_t served = 0;
};

bool headers_complete(const Connection& c) {
  return c.buffered.find("\r\n\r\n") != std::string::npos;
}

bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  int rc = 0;
  do {
    rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (rc < 0 && errno == EINTR);
  return rc > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

// httplib's view of a connection: the bytes the gate read first, then the
// socket, every wait bounded.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(Connection& c, std::chrono::milliseconds timeout, Clock::time_point deadline)
      : c_(c), timeout_(timeout), deadline_(deadline) {}

  bool is_readable() const override {
    return pos_ < c_.buffered.size() || wait_for(c_.fd, POLLIN, wait());
  }
  bool is_writable() const override { return wait_for(c_.fd, POLLOUT, wait()); }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ < c_.buffered.size()) {
      const auto n = std::min(size, c_.buffered.size() - pos_);
      std::memcpy(ptr, c_.buffered.data() + pos_, n);
      pos_ += n;
      return static_cast<ssize_t>(n);
    }
    if (!wait_for(c_.fd, POLLIN, wait())) {
      return -1;
    }
    ssize_t n = 0;
    do {
      n = ::recv(c_.fd, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!wait_for(c_.fd, POLLOUT, wait())) {
      return -1;
    }
    ssize_t n = 0;
    do {
      n = ::send(c_.fd, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address(::getsockname, ip, port);
  }
  socket_t socket() const override { return c_.fd; }

  // What the gate read beyond this request: the start of the next one.
  std::string leftover() const { return c_.buffered.substr(pos_); }

 private:
  void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    ip.clear();
    port = 0;
    if (get(c_.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
      ip = text;
      port = ntohs(in->sin_port);
    }
  }

  // One wait: the timeout, or what is left of the answer's time (none once
  // it has run out, so that every wait then fails at once).
  std::chrono::milliseconds wait() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), timeout_);
  }

  Connection& c_;
  std::chrono::milliseconds timeout_;
  Clock::time_point deadline_;
  std::size_t pos_ = 0;
};

// httplib runs the accept loop and answers one request at a time; waiting
// for the headers is ours.
class HttpServer final : public httplib::Server {
 public:
  std::function<void(int)> on_accept;

  // The request whose headers are in `stream`; false when the connection
  // must close.
  bool answer_one(httplib::Stream& stream, bool last, bool& closed) {
    return process_request(stream, last, closed, nullptr);
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    on_accept(sock);
    return true;
  }
};

// Hands each accepted socket on at once, on the accept thread.
class HandOver final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// Piece by piece from the file, as the client takes them: a large sound is
// never held whole (nor copied) in memory.
constexpr std::size_t kSoundPiece = 64 * 1024;

// A GET or HEAD of a sound of the folder: streamed from disk, or refused
// with the operator's message when too large. False when the request is
// not for a file the folder has (the page store answers it).
bool stream_sound(const pages::SoundFolder& sounds, const httplib::Request& req,
                  httplib::Response& res) {
  if (req.method != "GET" && req.method != "HEAD") {
    return false;
  }
  const std::string_view target = req.target;
  const std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (path.find('\0') != std::string_view::npos || path.find("%00") != std::string_view::npos ||
      !pages::names_sound_file(path)) {
    return false;
  }
  auto sound = sounds.open(path);
  if (!sound) {
    return false;
  }
  if (sound->too_large) {
    res.status = pages::kSoundTooLargeStatus;
    res.set_content(std::string(pages::kSoundTooLarge), "text/plain; charset=utf-8");
    return true;
  }
  res.status = 200;
  auto file = std::make_shared<pages::FileHandle>(std::move(sound->file));
  res.set_content_provider(static_cast<std::size_t>(sound->size), std::string(sound->content_type),
                           [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             std::vector<char> piece(std::min(length, kSoundPiece));
                             ssize_t n = 0;
                             do {
                               n = ::pread(file->get(), piece.data(), piece.size(),
                                           static_cast<off_t>(offset));
                             } while (n < 0 && errno == EINTR);
                             return n > 0 && sink.write(piece.data(), static_cast<std::size_t>(n));
                           });
  return true;
}

constexpr std::string_view kPanelPath = "/_mandos";
constexpr std::string_view kPanelEvents = "/_mandos/events";
constexpr std::size_t kMaxPanelBody = 64 * 1024;

// The panel's line to the mandos: only with the panel's header, which a page
// of another site cannot send without a preflight that is refused (no CORS
// header is ever sent).
void answer_panel(mandos::PanelChannel* channel, const httplib::Request& req,
                  httplib::Response& res) {
  const std::string_view target = req.target;
  const std::string_view path = target.substr(0, target.find('?'));
  auto reply = [&res](int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
  };
  if (channel == nullptr || (path != kPanelPath && path != kPanelEvents)) {
    res.status = 404;
    res.set_content("No encontrado\n", "text/plain; charset=utf-8");
    return;
  }
  if (req.get_header_value_count("X-Velmora-Panel") != 1 ||
      req.get_header_value("X-Velmora-Panel") != "1") {
    reply(403, {{"ok", false}, {"error", "Solo el panel usa esta dirección"}});
    return;
  }
  if (path == kPanelPath) {
    if (req.method != "POST") {
      res.set_header("Allow", "POST");
      reply(405, {{"ok", false}, {"error", "Método no permitido"}});
      return;
    }
    if (req.body.size() > kMaxPanelBody) {
      reply(413, {{"ok", false}, {"error", "Demasiado grande"}});
      return;
    }
    reply(200, channel->command(req.body));
    return;
  }
  if (req.method != "GET") {
    res.set_header("Allow", "GET");
    reply(405, {{"ok", false}, {"error", "Método no permitido"}});
    return;
  }
  std::uint64_t after = 0;
  if (req.has_param("after")) {
    const std::string text = req.get_param_value("after");
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), after);
    if (error != std::errc() || end != text.data() + text.size()) {
      reply(400, {{"ok", false}, {"error", "Argumentos no válidos"}});
      return;
    }
  }
  reply(200, channel->events(after));
}

}  // namespace

struct Server::Impl {
  Impl(const pages::PageStore& s, Limits l, const pages::SoundFolder* f)
      : store(s), sounds(f), limits(l) {}
  const pages::PageStore& store;
  const pages::SoundFolder* sounds;
  const Limits limits;
  std::atomic<mandos::PanelChannel*> panel{nullptr};
  HttpServer http;
  std::atomic<bool> stopping{false};
  int port = 0;
  int listen_fd = -1;  // the listening socket, as httplib made it

  // The gate: connections still sending a request's headers, watched by one
  // thread with poll().
  std::mutex mutex;
  std::vector<Connection> arriving;  // from the accept and worker threads
  std::deque<Connection> ready;      // headers complete, for the workers
  std::set<int> busy;                // being answered
  std::condition_variable work;
  int wake = -1;  // eventfd: new arrivals or stop
  std::thread gate;
  std::vector<std::thread> workers;

  void admit(Connection c) {
    {
      std::lock_guard lock(mutex);
      if (stopping) {
        close_connection(c.fd);
        return;
      }
      arriving.push_back(std::move(c));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wake, &one, sizeof(one));
  }

  void accept(int fd) {
    // Small answers go out at once, without waiting for the client's
    // acknowledgement of the previous packet.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    admit(Connection{fd, {}, Clock::now() + limits.header_deadline, 0});
  }

  void run_gate() {
    std::vector<Connection> waiting;
    std::vector<pollfd> polls;
    while (!stopping) {
      {
        std::lock_guard lock(mutex);
        for (auto& c : arriving) {
          waiting.push_back(std::move(c));
        }
        arriving.clear();
      }
      while (waiting.size() > kMaxWaiting) {
        close_connection(waiting.front().fd);
        waiting.erase(waiting.begin());
      }
      // A kept-alive connection may bring its next request along.
      pass_ready(waiting);

      polls.assign(1, pollfd{wake, POLLIN, 0});
      auto next = Clock::time_point::max();
      for (const auto& c : waiting) {
        polls.push_back({c.fd, POLLIN, 0});
        next = std::min(next, c.deadline);
      }
      int timeout = -1;
      if (next != Clock::time_point::max()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
        timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
      }
      if (::poll(polls.data(), polls.size(), timeout) < 0 && errno != EINTR) {
        break;
      }
      if ((polls[0].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read(wake, &count, sizeof(count));
      }
      const auto now = Clock::now();
      std::vector<Connection> still;
      std::vector<Connection> ready_now;
      for (std::size_t i = 0; i < waiting.size(); ++i) {
        auto& c = waiting[i];
        const bool readable = (polls[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        const bool ended = readable && !take_bytes(c);
        if (ended && !headers_complete(c)) {
          close_connection(c.fd);
        } else if (ended) {
          // The client has said all it will; its request is still answered.
          ready_now.push_back(std::move(c));
        } else if (c.buffered.size() > kMaxHeaderBytes && !headers_complete(c)) {
          say_and_close(c.fd, "431 Request Header Fields Too Large");
        } else if (!headers_complete(c) && now >= c.deadline) {
          say_and_close(c.fd, "408 Request Timeout");
        } else {
          still.push_back(std::move(c));
        }
      }
      waiting.swap(still);
      pass_ready(ready_now);
      pass_ready(waiting);
    }
    for (auto& c : waiting) {
      close_connection(c.fd);
    }
  }

  // Reads what has arrived; false when the client has closed its side.
  static bool take_bytes(Connection& c) {
    char chunk[4096];
    while (c.buffered.size() <= kMaxHeaderBytes) {
      const auto n = ::recv(c.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
      if (n > 0) {
        c.buffered.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
  }

  void pass_ready(std::vector<Connection>& waiting) {
    std::size_t moved = 0;
    {
      std::lock_guard lock(mutex);
      for (auto it = waiting.begin(); it != waiting.end();) {
        if (headers_complete(*it)) {
          ready.push_back(std::move(*it));
          it = waiting.erase(it);
          ++moved;
        } else {
          ++it;
        }
      }
    }
    if (moved > 0) {
      work.notify_all();
    }
  }

  void run_worker() {
    while (true) {
      Connection c;
      {
        std::unique_lock lock(mutex);
        work.wait(lock, [this] { return stopping || !ready.empty(); });
        if (stopping) {
          return;
        }
        c = std::move(ready.front());
        ready.pop_front();
        busy.insert(c.fd);
      }
      ConnectionStream stream(c, limits.io_timeout, Clock::now() + limits.response_deadline);
      bool closed = false;
      const bool last = ++c.served >= kRequestsPerConnection;
      const bool ok = http.answer_one(stream, last, closed);
      {
        std::lock_guard lock(mutex);
        busy.erase(c.fd);
      }
      if (!ok || closed || last) {
        close_connection(c.fd);
        continue;
      }
      c.buffered = stream.leftover();
      c.deadline = Clock::now() + limits.header_deadline;
      admit(std::move(c));
    }
  }

  void start() {
    wake = ::eventfd(0, EFD_CLOEXEC);
    gate = std::thread([this] { run_gate(); });
    for (std::size_t i = 0; i < std::max<std::size_t>(1, limits.workers); ++i) {
      workers.emplace_back([this] { run_worker(); });
    }
  }

  void wake_all() {
    {
      std::lock_guard lock(mutex);
      // Answers in progress end at their next read or write.
      for (const int fd : busy) {
        ::shutdown(fd, SHUT_RDWR);
      }
    }
    work.notify_all();
    if (wake >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto n = ::write(wake, &one, sizeof(one));
    }
  }

  void finish() {
    stopping = true;
    wake_all();
    if (gate.joinable()) {
      gate.join();
    }
    for (auto& t : workers) {
      t.join();
    }
    workers.clear();
    std::lock_guard lock(mutex);
    for (auto& c : arriving) {
      close_connection(c.fd);
    }
    for (auto& c : ready) {
      close_connection(c.fd);
    }
    arriving.clear();
    ready.clear();
    if (wake >= 0) {
      ::close(wake);
      wake = -1;
    }
  }
};

bool host_allowed(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  if (port <= 0 || !host.ends_with(suffix)) {
    return false;
  }
  const auto name = host.substr(0, host.size() - suffix.size());
  constexpr std::string_view kLocalhost = "localhost";
  return name == "127.0.0.1" ||
         (name.size() == kLocalhost.size() &&
          std::equal(name.begin(), name.end(), kLocalhost.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
          }));
}

Server::Server(const pages::PageStore& store, Limits limits, const pages::SoundFolder* sounds)
    : impl_(std::make_unique<Impl>(store, limits, sounds)) {
  impl_->http.on_accept = [this](int fd) { impl_->accept(fd); };
  impl_->http.new_task_queue = [] { return new HandOver; };
  // The only bodies taken are the panel's commands (/_mandos).
  impl_->http.set_payload_max_length(kMaxPanelBody);
  // Everything goes through one pre-routing hook so that every method, known
  // to httplib or not, gets the same answer rules.
  impl_->http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Security-Policy", std::string(pages::kContentSecurityPolicy));
    if (req.get_header_value_count("Host") != 1 ||
        !host_allowed(req.get_header_value("Host"), impl_->port)) {
      res.status = 403;
      res.set_content(
          "Dirección no permitida: abre http://127.0.0.1:" + std::to_string(impl_->port) + "/\n",
          "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (std::string_view(req.target).starts_with(kPanelPath)) {
      // A command's body is read after this hook: its route answers it.
      if (req.method == "POST" && req.target == kPanelPath && impl_->panel.load() != nullptr) {
        return httplib::Server::HandlerResponse::Unhandled;
      }
      answer_panel(impl_->panel.load(), req, res);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (impl_->sounds != nullptr && stream_sound(*impl_->sounds, req, res)) {
      return httplib::Server::HandlerResponse::Handled;
    }
    const Reply reply = answer(impl_->store, req.method, req.target, impl_->sounds);
    res.status = reply.status;
    if (reply.status == 405) {
      res.set_header("Allow", "GET, HEAD");
    }
    res.set_content(reply.body, reply.content_type.c_str());
    return httplib::Server::HandlerResponse::Handled;
  });
  impl_->http.Post(std::string(kPanelPath),
                   [this](const httplib::Request& req, httplib::Response& res) {
                     answer_panel(impl_->panel.load(), req, res);
                   });
}

Server::~Server() {
  stop();
}

void Server::set_panel_channel(mandos::PanelChannel* channel) {
  impl_->panel = channel;
}

int Server::bind(int port) {
  // httplib listens with a queue of 5 connections; the socket it makes is
  // caught here and listened on again with ours (Linux takes the new size).
  impl_->listen_fd = -1;
  impl_->http.set_socket_options([impl = impl_.get()](socket_t sock) {
    httplib::default_socket_options(sock);
    impl->listen_fd = sock;
  });
  if (port == 0) {
    impl_->port = impl_->http.bind_to_any_port("127.0.0.1");
  } else {
    impl_->port = impl_->http.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (impl_->port > 0 && impl_->listen_fd >= 0) {
    ::listen(impl_->listen_fd, impl_->limits.backlog);
  }
  return impl_->port;
}

bool Server::run() {
  if (impl_->stopping) {
    return true;
  }
  impl_->start();
  const bool ok = impl_->http.listen_after_bind();
  impl_->finish();
  return ok;
}

void Server::stop() {
  impl_->stopping = true;
  if (auto* panel = impl_->panel.load()) {
    panel->close();  // waiting polls end now
  }
  impl_->http.stop();
  impl_->wake_all();
}

namespace {

// Libraries linked into the program (WebKit's allocator) start threads
// before main, with no signal blocked; a stop signal that lands on one of
// them is handed on to the waiting thread.
std::atomic<pthread_t> stop_waiter{};

void forward_stop(int signal_number) {
  const pthread_t waiter = stop_waiter.load();
  if (waiter != pthread_t{}) {
    pthread_kill(waiter, signal_number);
  }
}

}  // namespace

int run_browser_mode(const pages::PageStore& store, int port, std::ostream& out, std::ostream& err,
                     const pages::SoundFolder* sounds) {
  // Block the stop signals before any thread starts, then wait for them on
  // one thread: stopping the server from a signal handler is not safe.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  struct sigaction forward {};
  forward.sa_handler = forward_stop;
  sigemptyset(&forward.sa_mask);
  sigaction(SIGINT, &forward, nullptr);
  sigaction(SIGTERM, &forward, nullptr);

  // Every connection the queue holds becomes a descriptor once accepted:
  // take the most the system lets this process have.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  // Outlives the server, whose workers may still be in it.
  mandos::PanelChannel panel(store);
  Server server(store, {}, sounds);
  server.set_panel_channel(&panel);
  const int bound = server.bind(port);
  if (bound < 0) {
    err << "no se pudo abrir el puerto " << port << " en 127.0.0.1\n";
    return 1;
  }
  std::atomic<bool> served{false};
  std::thread waiter([&server, &served, stops] {
    int signal_number = 0;
    sigwait(&stops, &signal_number);
    // A stop that lands just before the server starts listening would be
    // lost, so repeat it until run() has returned.
    while (!served) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  stop_waiter = waiter.native_handle();
  out << "Velmora en modo navegador: abre http://127.0.0.1:" << bound << "/\n"
      << "Ctrl+C para terminar.\n"
      << std::flush;
  const bool ok = server.run();
  served = true;
  // run() also returns when the socket fails; wake the waiter so it can end.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  out << "Servidor detenido.\n";
  return ok ? 0 : 1;
}

}  // namespace velmora::serve
