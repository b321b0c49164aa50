#include "serve/serve.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

namespace velmora::serve {

Reply answer(const pages::PageStore& store, std::string_view method, std::string_view target) {
  if (method != "GET" && method != "HEAD") {
    return {405, "text/plain; charset=utf-8", "Método no permitido\n"};
  }
  const auto query = target.find_first_of("?#");
  const std::string_view path = target.substr(0, query);
  // A NUL can only arrive raw or as "%00"; the lookup decodes the rest.
  if (path.find('\0') != std::string_view::npos || path.find("%00") != std::string_view::npos) {
    return {400, "text/plain; charset=utf-8", "Solicitud no válida\n"};
  }
  auto page = store.find(path);
  if (!page) {
    return {404, "text/plain; charset=utf-8", "No encontrado\n"};
  }
  return {200, std::string(page->content_type),
          std::string(page->bytes.begin(), page->bytes.end())};
}

struct Server::Impl {
  explicit Impl(const pages::PageStore& s) : store(s) {}
  const pages::PageStore& store;
  httplib::Server http;
  std::atomic<bool> stopping{false};
};

Server::Server(const pages::PageStore& store) : impl_(std::make_unique<Impl>(store)) {
  // Everything goes through one pre-routing hook so that every method, known
  // to httplib or not, gets the same answer rules.
  impl_->http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const Reply reply = answer(impl_->store, req.method, req.target);
    res.status = reply.status;
    res.set_header("Cache-Control", "no-store");
    if (reply.status == 405) {
      res.set_header("Allow", "GET, HEAD");
    }
    res.set_content(reply.body, reply.content_type.c_str());
    return httplib::Server::HandlerResponse::Handled;
  });
}

Server::~Server() {
  stop();
}

int Server::bind(int port) {
  if (port == 0) {
    return impl_->http.bind_to_any_port("127.0.0.1");
  }
  return impl_->http.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool Server::run() {
  if (impl_->stopping) {
    return true;
  }
  return impl_->http.listen_after_bind();
}

void Server::stop() {
  impl_->stopping = true;
  impl_->http.stop();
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

int run_browser_mode(const pages::PageStore& store, int port, std::ostream& out,
                     std::ostream& err) {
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

  Server server(store);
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
