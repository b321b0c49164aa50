/*
 * Runs an HTTP and WebSocket server on one libwebsockets thread and carries messages between its
 * sockets and a hub. Other threads reach it only through the link's locked queue, the stopping
 * flag and the wake function, which cancels the service wait so that drain() runs on the
 * listener's thread. drain() moves queued items into per-connection queues, and the writable
 * callbacks send them one at a time. Incoming fragments are joined in receive() and handed to the
 * hub, followed by another drain(). The connection maps have no lock because only that thread uses
 * them.
 */
#include "mandos/listener.h"

#include <arpa/inet.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

#include "pages/content_type.h"

namespace velmora::mandos {

// --- Link ---

void Link::push(Item item) {
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(item));
  // Under the lock: once set_wake(nullptr) has returned, the listener's
  // context is never woken again (it may be gone).
  if (wake_) {
    // Runs with mutex_ held, so the wake function must not call back into the link: std::mutex is
    // not recursive.
    wake_();
  }
}

// Wakes the listener without queueing anything; the drain() that follows still checks the stopping
// flag and rearms the hub's timer.
void Link::wake() {
  std::lock_guard lock(mutex_);
  if (wake_) {
    wake_();
  }
}

// Code 0 marks the item as a message, so an empty text sent here is still a message and not a
// close.
void Link::send(ConnId conn, std::string text) {
  push({conn, std::move(text), 0});
}

// Shares the queue with send(), so texts queued earlier for the connection are handled first. The
// code must not be 0, which drain() reads as a message.
void Link::close(ConnId conn, int code) {
  push({conn, {}, code});
}

// Runs the handler on the caller's thread and without mutex_, so nothing is queued or reordered
// here.
void Link::event(nlohmann::json record) {
  if (events_) {
    events_(std::move(record));
  }
}

void Link::log(std::string line) {
  std::cerr << "velmora: mandos: " + line + "\n" << std::flush;
}

void Link::set_wake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

// Swapping the whole queue out keeps the lock short and the order intact. Items pushed while the
// result is being processed wait for the next take().
std::deque<Link::Item> Link::take() {
  std::lock_guard lock(mutex_);
  std::deque<Item> out;
  out.swap(items_);
  return out;
}

// --- what the listener serves ---

namespace {

constexpr std::string_view kFolder = "games/zbl/mandos/";
constexpr std::string_view kPhoneCsp =
    "default-src 'self'; connect-src 'self' ws: ; img-src 'self' data:";
constexpr std::string_view kTextType = "text/plain; charset=utf-8";

// [a-z0-9-]+\.(js|css|svg|png)
bool plain_name(std::string_view name) {
  // Splits at the first dot, so "a.min.js" has the extension "min.js" and is refused. A slash
  // before the dot fails the character check below.
  const auto dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0) {
    return false;
  }
  for (std::size_t i = 0; i < dot; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
      return false;
    }
  }
  const auto ext = name.substr(dot + 1);
  return ext == "js" || ext == "css" || ext == "svg" || ext == "png";
}

// Sizes are compared first because std::equal reads as many characters from b as a has. The casts
// matter: std::tolower is undefined for negative char values.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Builds the key from the fixed folder and a checked name, so a path cannot climb out of it:
// "/app.js" becomes "games/zbl/mandos/app.js". HTML is reached only through the two fixed paths,
// since plain_name() refuses that extension.
std::optional<std::string> phone_page_path(const pages::PageStore& store, std::string_view path) {
  std::string key;
  if (path == "/") {
    key = std::string(kFolder) + "pulsador.html";
  } else if (path == "/mando") {
    key = std::string(kFolder) + "mando.html";
  } else if (path.size() > 1 && path[0] == '/' && plain_name(path.substr(1))) {
    key = std::string(kFolder) + std::string(path.substr(1));
  } else {
    return std::nullopt;
  }
  if (!store.contains(key)) {
    return std::nullopt;
  }
  return key;
}

bool phone_host_allowed(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  // With port 8780, "localhost:8780" leaves "localhost" to check, while "localhost" without a port
  // and ":8780" without a name are both refused.
  if (port <= 0 || host.size() <= suffix.size() || !host.ends_with(suffix)) {
    return false;
  }
  const std::string name(host.substr(0, host.size() - suffix.size()));
  if (equal_ignoring_case(name, "localhost")) {
    return true;
  }
  // Large enough for either address family; only inet_pton's verdict is used, not the bytes.
  unsigned char addr[sizeof(in6_addr)];
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
    return ::inet_pton(AF_INET6, name.substr(1, name.size() - 2).c_str(), addr) == 1;
  }
  return ::inet_pton(AF_INET, name.c_str(), addr) == 1;
}

// --- the server ---

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kHttpPiece = 4096;
// Time the closes have to go out after a stop begins; past it run() destroys the context with
// whatever is still connected.
constexpr auto kStopGrace = std::chrono::milliseconds(300);

// Created in confirm_upgrade(), before the handshake ends, and removed in destroyed().
// `established` records that the hub has been told of the connection, so hub.closed() follows only
// a hub.open().
struct WsConn {
  ConnId id = 0;
  std::string peer;
  bool established = false;
  std::string rx;
  bool rx_binary = false;
  std::deque<std::string> out;
  // Once nonzero, drain() accepts no more texts for this connection.
  int close = 0;
};

struct HttpReply {
  std::string body;
  std::size_t sent = 0;
};

// A header that is absent, longer than 2048 bytes or unreadable comes back empty, so the callers'
// checks on it simply fail.
std::string header(lws* wsi, lws_token_indexes token) {
  const int len = lws_hdr_total_length(wsi, token);
  if (len <= 0 || len > 2048) {
    return {};
  }
  // One byte more than the value, for the terminating null that lws_hdr_copy writes; the resize
  // below trims it.
  std::string value(static_cast<std::size_t>(len) + 1, '\0');
  const int n = lws_hdr_copy(wsi, value.data(), len + 1, token);
  if (n < 0) {
    return {};
  }
  value.resize(static_cast<std::size_t>(n));
  return value;
}

// The result is the key of per_peer, so a mapped IPv4 client must count under the same text as its
// plain form.
std::string peer_of(lws* wsi) {
  char name[INET6_ADDRSTRLEN + 8] = {};
  lws_get_peer_simple(wsi, name, sizeof(name));
  std::string_view peer(name);
  // An IPv4 client of a dual-stack socket.
  if (peer.starts_with("::ffff:")) {
    peer.remove_prefix(7);
  }
  return std::string(peer);
}

// Whether the address is free to listen on now; the reason when not.
std::optional<std::string> probe(const std::string& bind, int port) {
  // Binds a throwaway socket to learn the exact errno for the operator's message. The port is free
  // again on return and could be taken meanwhile, so start() still checks that the context was
  // created.
  sockaddr_storage addr{};
  socklen_t len = 0;
  int family = AF_INET;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (::inet_pton(AF_INET, bind.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    len = sizeof(sockaddr_in);
  } else if (::inet_pton(AF_INET6, bind.c_str(), &v6->sin6_addr) == 1) {
    family = AF_INET6;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    len = sizeof(sockaddr_in6);
  } else {
    return "la dirección " + bind + " no es válida";
  }
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return std::string(std::strerror(errno));
  }
  // Without this, connections of a previous run lingering in TIME_WAIT could make a quick restart
  // look like a busy port.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  std::optional<std::string> error;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    // errno is read before the socket is closed, since close() may overwrite it.
    if (errno == EADDRINUSE) {
      error = "el puerto " + std::to_string(port) + " ya está en uso";
    } else if (errno == EACCES) {
      error = "sin permiso para el puerto " + std::to_string(port);
    } else if (errno == EADDRNOTAVAIL) {
      error = "la dirección " + bind + " no es de este equipo";
    } else {
      error = std::string(std::strerror(errno));
    }
  }
  ::close(fd);
  return error;
}

void lws_log_line(int level, const char* line) {
  if ((level & LLL_ERR) != 0) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
      text.pop_back();
    }
    std::cerr << "velmora: mandos: " + text + "\n" << std::flush;
  }
}

}  // namespace

// Its address goes to the context as user data and to the thread, so it must stay put and outlive
// both.
struct Listener::Impl {
  struct Timer {
    lws_sorted_usec_list_t sul;  // first: the callback gets its address
    Impl* self;
  };

  Impl(const pages::PageStore& s, Hub& h, Link& l, ListenerConfig c,
       std::function<void(std::string)> f)
      : store(s), hub(h), link(l), config(std::move(c)), on_failure(std::move(f)) {}

  const pages::PageStore& store;
  Hub& hub;
  Link& link;
  // Constant after construction, which lets port() read it from another thread without a lock.
  const ListenerConfig config;
  std::function<void(std::string)> on_failure;

  lws_context* ctx = nullptr;
  // The second entry stays zeroed: it is the terminator libwebsockets looks for at the end of the
  // list.
  lws_protocols protocols[2] = {};
  std::thread thread;
  std::atomic<bool> stopping{false};
  // Serializes callers of stop(), so the thread is joined once and a later caller finds it no
  // longer joinable.
  std::mutex stop_mutex;

  // Touched on the listener's thread only.
  std::map<lws*, WsConn> ws;
  // Queued items carry only an id; this leads back to the socket. Entries go as soon as the
  // connection closes, earlier than those in ws.
  std::map<ConnId, lws*> by_id;
  std::map<std::string, std::size_t> per_peer;
  std::map<lws*, HttpReply> http;
  // Ids only rise, so a late item for a closed connection cannot reach a newer one.
  ConnId next_id = 1;
  Timer timer{};
  Timer stop_timer{};
  bool closing_all = false;
  SteadyClock::time_point stop_deadline{};

  static Impl* of(lws* wsi) { return static_cast<Impl*>(lws_context_user(lws_get_context(wsi))); }

  static int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in,
                      std::size_t len) {
    (void)user;
    Impl* self = of(wsi);
    if (self == nullptr) {
      return 0;
    }
    switch (reason) {
      case LWS_CALLBACK_HTTP:
        return self->on_http(wsi, static_cast<const char*>(in));
      case LWS_CALLBACK_HTTP_BODY:
        return 0;  // a body is never read: such requests get 405
      case LWS_CALLBACK_HTTP_WRITEABLE:
        return self->on_http_writeable(wsi);
      case LWS_CALLBACK_CLOSED_HTTP:
        // The client left before its whole body was sent.
        self->http.erase(wsi);
        return 0;
      case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
        return self->confirm_upgrade(wsi, static_cast<const char*>(in));
      case LWS_CALLBACK_ESTABLISHED:
        return self->established(wsi);
      case LWS_CALLBACK_RECEIVE:
        return self->receive(wsi, static_cast<const char*>(in), len);
      case LWS_CALLBACK_SERVER_WRITEABLE:
        return self->writeable(wsi);
      case LWS_CALLBACK_CLOSED:
        self->ws_closed(wsi);
        return 0;
      case LWS_CALLBACK_WSI_DESTROY:
        self->destroyed(wsi);
        return 0;
      // The result of lws_cancel_service: here a wake from another thread arrives on the
      // listener's thread.
      case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        self->drain();
        return 0;
      default:
        return 0;
    }
  }

  // Headers (and for GET the body, piece by piece from on_http_writeable).
  int respond(lws* wsi, unsigned status, std::string_view type, std::string body, bool head_only) {
    // libwebsockets needs LWS_PRE writable bytes in front of the data for its own framing.
    unsigned char buf[LWS_PRE + 2048];
    unsigned char* start = buf + LWS_PRE;
    unsigned char* p = start;
    unsigned char* end = buf + sizeof(buf) - 1;
    const std::string content_type(type);
    auto add = [&](const char* name, std::string_view value) {
      return lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>(name),
                                         reinterpret_cast<const unsigned char*>(value.data()),
                                         static_cast<int>(value.size()), &p, end) == 0;
    };
    // Each call advances p, and the first failure ends the chain and the connection. The length
    // given is that of the body even for HEAD, which thus reports what a GET would send.
    if (lws_add_http_common_headers(wsi, status, content_type.c_str(), body.size(), &p, end) != 0 ||
        !add("cache-control:", "no-store") || !add("x-content-type-options:", "nosniff") ||
        !add("content-security-policy:", kPhoneCsp) ||
        (status == 405 && !add("allow:", "GET, HEAD")) ||
        lws_finalize_write_http_header(wsi, start, &p, end) != 0) {
      return -1;
    }
    // Nothing is left to write, so the transaction ends here and the connection can take its next
    // request.
    if (head_only || body.empty()) {
      return lws_http_transaction_completed(wsi) != 0 ? -1 : 0;
    }
    http[wsi] = HttpReply{std::move(body), 0};
    lws_callback_on_writable(wsi);
    return 0;
  }

  // Checks the host, then the method, then the page, so a wrong host gets 403 whatever it asks
  // for. libwebsockets files the path under a token named after the method, which is how GET and
  // HEAD are told apart.
  int on_http(lws* wsi, const char* uri) {
    const bool get = lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) > 0;
    const bool head = !get && lws_hdr_total_length(wsi, WSI_TOKEN_HEAD_URI) > 0;
    if (!phone_host_allowed(header(wsi, WSI_TOKEN_HOST), config.port)) {
      return respond(wsi, 403, kTextType, "Dirección no permitida\n", head);
    }
    if (!get && !head) {
      return respond(wsi, 405, kTextType, "Método no permitido\n", false);
    }
    const auto key = phone_page_path(store, uri == nullptr ? "" : uri);
    const auto page = key ? store.find(*key) : std::nullopt;
    // Only an entry stored under exactly this key is served; one that carries another path counts
    // as not found.
    if (!page || page->path != *key) {
      return respond(wsi, 404, kTextType, "No encontrado\n", head);
    }
    return respond(wsi, 200, pages::content_type_for(*key),
                   std::string(page->bytes.begin(), page->bytes.end()), head);
  }

  int on_http_writeable(lws* wsi) {
    const auto it = http.find(wsi);
    if (it == http.end()) {
      return 0;
    }
    HttpReply& reply = it->second;
    // A body of 10000 bytes goes out as 4096, 4096 and 1808, one piece per writable callback; the
    // last one carries the final flag.
    const std::size_t n = std::min(kHttpPiece, reply.body.size() - reply.sent);
    const bool last = reply.sent + n == reply.body.size();
    std::vector<unsigned char> buf(LWS_PRE + n);
    std::memcpy(buf.data() + LWS_PRE, reply.body.data() + reply.sent, n);
    if (lws_write(wsi, buf.data() + LWS_PRE, n, last ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP) <
        static_cast<int>(n)) {
      return -1;
    }
    reply.sent += n;
    if (!last) {
      lws_callback_on_writable(wsi);
      return 0;
    }
    // Dropped before the connection is readied for its next request, which stores a reply under
    // the same wsi.
    http.erase(it);
    return lws_http_transaction_completed(wsi) != 0 ? -1 : 0;
  }

  // Refuses a WebSocket handshake with a bare status.
  int refuse(lws* wsi, unsigned status) {
    unsigned char buf[LWS_PRE + 512];
    unsigned char* start = buf + LWS_PRE;
    unsigned char* p = start;
    unsigned char* end = buf + sizeof(buf) - 1;
    if (lws_add_http_common_headers(wsi, status, "text/plain; charset=utf-8", 0, &p, end) != 0 ||
        lws_finalize_write_http_header(wsi, start, &p, end) != 0) {
      return -1;
    }
    // A positive value tells libwebsockets that a response was already sent; 0 would let the
    // upgrade go ahead and a negative value would just hang up.
    return 1;
  }

  int confirm_upgrade(lws* wsi, const char* what) {
    if (what == nullptr || std::strcmp(what, "websocket") != 0) {
      return refuse(wsi, 400);
    }
    if (header(wsi, WSI_TOKEN_GET_URI) != "/ws") {
      return refuse(wsi, 404);
    }
    const std::string host = header(wsi, WSI_TOKEN_HOST);
    if (!phone_host_allowed(host, config.port)) {
      return refuse(wsi, 403);
    }
    // Only a page we served may open the socket.
    if (header(wsi, WSI_TOKEN_ORIGIN) != "http://" + host) {
      return refuse(wsi, 403);
    }
    const std::string peer = peer_of(wsi);
    // Handshakes still under way count too, as they are registered below. With max_per_peer at 8,
    // a ninth connection from one address gets 503.
    if (stopping || ws.size() >= config.max_connections || per_peer[peer] >= config.max_per_peer) {
      return refuse(wsi, 503);
    }
    // Registered now rather than in established(), so that parallel handshakes cannot slip past
    // the limits; destroyed() gives the place back even if the handshake never completes.
    WsConn c;
    c.id = next_id++;
    c.peer = peer;
    ++per_peer[peer];
    by_id[c.id] = wsi;
    ws[wsi] = std::move(c);
    return 0;
  }

  int established(lws* wsi) {
    const auto it = ws.find(wsi);
    if (it == ws.end()) {
      return -1;
    }
    it->second.established = true;
    // The hub first hears of a connection here, so refused or broken handshakes never reach it.
    hub.open(it->second.id, it->second.peer);
    drain();
    return 0;
  }

  int receive(lws* wsi, const char* in, std::size_t len) {
    const auto it = ws.find(wsi);
    if (it == ws.end() || !it->second.established) {
      return -1;
    }
    WsConn& c = it->second;
    // Continuation frames do not say whether a message is text or binary, so the kind is noted
    // only at its start.
    if (lws_is_first_fragment(wsi) != 0 && c.rx.empty()) {
      c.rx_binary = lws_frame_is_binary(wsi) != 0;
    }
    // Tested before appending, so rx never exceeds the limit: with 8192 allowed, 8000 bytes held
    // and 200 arriving close the connection.
    if (c.rx.size() + len > config.max_frame) {
      link.log("conexión de " + c.peer + " cerrada: mensaje de más de " +
               std::to_string(config.max_frame) + " bytes");
      lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
      return -1;
    }
    c.rx.append(in, len);
    // A frame can arrive in several chunks and a message in several frames; it is whole only when
    // the final frame has no payload left.
    if (lws_is_final_fragment(wsi) == 0 || lws_remaining_packet_payload(wsi) != 0) {
      return 0;
    }
    std::string whole;
    whole.swap(c.rx);
    // For binary messages the hub gets only the size; the bytes are discarded.
    if (c.rx_binary) {
      hub.binary(c.id, whole.size());
    } else {
      hub.message(c.id, whole);
    }
    drain();
    return 0;
  }

  int writeable(lws* wsi) {
    const auto it = ws.find(wsi);
    if (it == ws.end()) {
      return -1;
    }
    WsConn& c = it->second;
    // One write per writable callback, as libwebsockets expects. The text leaves the queue only
    // after it was accepted.
    if (!c.out.empty()) {
      const std::string& text = c.out.front();
      std::vector<unsigned char> buf(LWS_PRE + text.size());
      std::memcpy(buf.data() + LWS_PRE, text.data(), text.size());
      if (lws_write(wsi, buf.data() + LWS_PRE, text.size(), LWS_WRITE_TEXT) <
          static_cast<int>(text.size())) {
        return -1;
      }
      c.out.pop_front();
      // Asks for another callback for the next text, or for the close that waits behind the last
      // one.
      if (!c.out.empty() || c.close != 0) {
        lws_callback_on_writable(wsi);
      }
      return 0;
    }
    if (c.close != 0) {
      lws_close_reason(wsi, static_cast<lws_close_status>(c.close), nullptr, 0);
      return -1;
    }
    return 0;
  }

  // Leaves the entry in ws, so the connection holds its place in the limits until destroyed().
  // Clearing `established` keeps destroyed() from reporting the close a second time.
  void ws_closed(lws* wsi) {
    const auto it = ws.find(wsi);
    if (it == ws.end()) {
      return;
    }
    by_id.erase(it->second.id);
    if (it->second.established) {
      it->second.established = false;
      hub.closed(it->second.id);
    }
    drain();
  }

  // Also runs for plain HTTP connections, which have no entry in ws. The per-address count is
  // given back here and nowhere else.
  void destroyed(lws* wsi) {
    http.erase(wsi);
    const auto it = ws.find(wsi);
    if (it == ws.end()) {
      return;
    }
    by_id.erase(it->second.id);
    if (it->second.established) {
      hub.closed(it->second.id);
    }
    if (auto p = per_peer.find(it->second.peer); p != per_peer.end() && --p->second == 0) {
      per_peer.erase(p);
    }
    ws.erase(it);
  }

  // Carries out what the hub queued, then sets the timer for its next due.
  void drain() {
    // An item whose connection has closed since it was queued finds no id and is dropped.
    for (auto& item : link.take()) {
      const auto it = by_id.find(item.conn);
      if (it == by_id.end()) {
        continue;
      }
      WsConn& c = ws[it->second];
      if (item.close != 0) {
        // The first close code wins, and texts already in `out` are still sent before it.
        if (c.close == 0) {
          c.close = item.close;
        }
      } else if (c.close == 0) {
        // With max_queued at 256, the 257th waiting text empties the queue and sets the close.
        // Later texts are then ignored, so this is logged once.
        if (c.out.size() >= config.max_queued) {
          // A phone that reads nothing: let it go rather than hold its backlog.
          link.log("conexión de " + c.peer + " cerrada: no lee sus mensajes");
          c.out.clear();
          c.close = kClosePolicy;
        } else {
          c.out.push_back(std::move(item.text));
        }
      }
      lws_callback_on_writable(it->second);
    }
    // Happens once per listener. Unsent texts are discarded and a pending close code is replaced,
    // so each remaining connection needs just one more callback.
    if (stopping && !closing_all) {
      closing_all = true;
      stop_deadline = SteadyClock::now() + kStopGrace;
      for (auto& [wsi, c] : ws) {
        c.out.clear();
        c.close = kCloseGoingAway;
        lws_callback_on_writable(wsi);
      }
      stop_timer.self = this;
      lws_sul_schedule(ctx, 0, &stop_timer.sul, on_stop_timer,
                       std::chrono::duration_cast<std::chrono::microseconds>(kStopGrace).count());
    }
    // Whatever led here may have changed the hub's next due time, so the timer is set anew on
    // every pass.
    schedule();
  }

  void schedule() {
    const auto due = hub.next_due();
    if (!due) {
      lws_sul_cancel(&timer.sul);
      return;
    }
    // A due time already past gives 0 instead of a negative wait.
    const double wait_ms = std::max(0.0, *due - hub.now());
    timer.self = this;
    // Milliseconds become microseconds, plus half a millisecond so the callback lands after the
    // due time: 12.5 ms gives 13000. Scheduling again replaces the earlier setting.
    lws_sul_schedule(ctx, 0, &timer.sul, on_timer, static_cast<lws_usec_t>(wait_ms * 1000) + 500);
  }

  static void on_timer(lws_sorted_usec_list_t* sul) {
    auto* t = reinterpret_cast<Timer*>(sul);
    t->self->hub.tick();
    t->self->drain();
  }

  static void on_stop_timer(lws_sorted_usec_list_t* sul) {
    (void)sul;  // only wakes the loop, which sees the deadline passed
  }

  void run() {
    std::string failure;
    while (true) {
      if (lws_service(ctx, 0) < 0) {
        failure = "el servidor de mandos se detuvo";
        break;
      }
      // Leaves once the last WebSocket is gone, or at the deadline if some client does not finish
      // closing.
      if (closing_all && (ws.empty() || SteadyClock::now() >= stop_deadline)) {
        break;
      }
    }
    // The order matters: the wake function holds ctx, so it is cleared before the context is
    // destroyed. Destruction can still run callbacks, which need the maps alive.
    link.set_wake(nullptr);
    lws_sul_cancel(&timer.sul);
    lws_sul_cancel(&stop_timer.sul);
    lws_context_destroy(ctx);
    ctx = nullptr;
    // Called with the context already gone, and only when nobody asked for a stop. It runs on the
    // thread that stop() joins, so it must not call stop() itself.
    if (!failure.empty() && !stopping && on_failure) {
      on_failure(failure);
    }
  }
};

Listener::Listener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Listener> Listener::start(const pages::PageStore& store, Hub& hub, Link& link,
                                          ListenerConfig config,
                                          std::function<void(std::string)> on_failure,
                                          std::string& error) {
  if (config.port < 1 || config.port > 65535) {
    error = "puerto no válido";
    return nullptr;
  }
  if (auto busy = probe(config.bind, config.port)) {
    error = std::move(*busy);
    return nullptr;
  }
  lws_set_log_level(LLL_ERR, lws_log_line);
  auto impl = std::make_unique<Impl>(store, hub, link, std::move(config), std::move(on_failure));
  // Refers to the heap object, so it stays valid for the thread after the unique_ptr moves into
  // the Listener.
  Impl& self = *impl;
  self.protocols[0].name = "mandos";
  self.protocols[0].callback = &Impl::callback;
  self.protocols[0].per_session_data_size = 0;
  self.protocols[0].rx_buffer_size = 1024;

  lws_context_creation_info info{};
  info.port = self.config.port;
  const bool any = self.config.bind == "0.0.0.0";
  // A null interface means all of them. Otherwise the pointer is into config, which lives as long
  // as the Impl.
  info.iface = any ? nullptr : self.config.bind.c_str();
  info.protocols = self.protocols;
  info.user = impl.get();
  info.gid = static_cast<gid_t>(-1);
  info.uid = static_cast<uid_t>(-1);
  // Invalid UTF-8 in text messages is rejected by the library, and a failed bind makes context
  // creation return null.
  info.options = LWS_SERVER_OPTION_VALIDATE_UTF8 | LWS_SERVER_OPTION_FAIL_UPON_UNABLE_TO_BIND |
                 LWS_SERVER_OPTION_NO_LWS_SYSTEM_STATES;
  // probe() accepted the address as a literal, so a colon can only mean IPv6.
  if (self.config.bind.find(':') == std::string::npos) {
    info.options |= LWS_SERVER_OPTION_DISABLE_IPV6;
  }
  // Connections of every kind the one thread holds; the phones' own limit is
  // lower (max_connections).
  info.fd_limit_per_thread = 512;
  info.count_threads = 1;
  info.max_http_header_pool = 64;
  info.timeout_secs = 10;
  info.keepalive_timeout = 5;
  self.ctx = lws_create_context(&info);
  if (self.ctx == nullptr) {
    error = "no se pudo escuchar en " + self.config.bind + ":" + std::to_string(self.config.port);
    return nullptr;
  }
  // Set before the thread starts, so items queued from then on wake it. lws_cancel_service may be
  // called from other threads.
  link.set_wake([ctx = self.ctx] { lws_cancel_service(ctx); });
  self.thread = std::thread([&self] { self.run(); });
  return std::unique_ptr<Listener>(new Listener(std::move(impl)));
}

void Listener::wake() {
  impl_->link.wake();
}

int Listener::port() const {
  return impl_->config.port;
}

void Listener::stop() {
  std::lock_guard lock(impl_->stop_mutex);
  if (!impl_->thread.joinable()) {
    return;
  }
  // Set before the wake, so the drain() it triggers sees the flag; the other way round the loop
  // could go back to waiting.
  impl_->stopping = true;
  impl_->link.wake();
  impl_->thread.join();
}

// The thread uses impl_, so it must be joined before the members are destroyed.
Listener::~Listener() {
  stop();
}

}  // namespace velmora::mandos
