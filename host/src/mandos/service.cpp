/*
 * Starts, stops and feeds the phones' listener for a panel. A command enters through run(), which
 * takes the mutex, checks the arguments and acts on the hub. A start builds link, hub and listener
 * in that order, since the later ones refer to the earlier, and stop_locked() takes them down in
 * reverse. Teams and mirror stay in the service itself, so what a panel sends before a start
 * reaches the next hub. The listener's thread reports its own end through a shared flag and the
 * events callback, without the mutex.
 */
#include "mandos/service.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sodium.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "mandos/qr.h"

namespace velmora::mandos {

namespace {

using nlohmann::json;

// No look-alikes (0/O, 1/I/L, 2/Z, 5/S, 6/G, 8/B).
constexpr std::string_view kAlphabet = "ACDEFHJKMNPRTUVWXY3479";
constexpr std::size_t kCodeLength = 4;
constexpr std::size_t kSecretLength = 16;
constexpr int kMinPort = 1024;
constexpr int kMaxPort = 65535;

// run() does not consult this list: a new command needs an entry here and a branch there.
const std::array<std::string_view, 8> kCommands = {
    "mandos_start", "mandos_stop", "mandos_teams",  "mandos_mirror",
    "mandos_reset", "mandos_move", "mandos_remove", "mandos_press",
};

bool is_private(std::uint32_t host_order) {
  return (host_order >> 24) == 10 || (host_order >> 20) == ((172U << 4) | 1U) ||
         (host_order >> 16) == ((192U << 8) | 168U);
}

std::optional<int> port_of(const json& args) {
  const auto it = args.find("port");
  if (it == args.end()) {
    return std::nullopt;
  }
  // A port sent as a string or as 8080.0 is refused, and a missing one has no default: start()
  // fails alike for both.
  if (it->is_number_integer()) {
    const auto v = it->get<long long>();
    if (v >= kMinPort && v <= kMaxPort) {
      return static_cast<int>(v);
    }
  }
  return std::nullopt;
}

std::optional<char> team_arg(const json& args) {
  const auto it = args.find("team");
  if (it != args.end() && it->is_string() && (*it == "A" || *it == "B")) {
    return it->get_ref<const std::string&>()[0];
  }
  return std::nullopt;
}

std::optional<std::string> phone_arg(const json& args) {
  const auto it = args.find("phone");
  if (it != args.end() && it->is_string() && !it->get_ref<const std::string&>().empty() &&
      it->get_ref<const std::string&>().size() <= 32) {
    return it->get<std::string>();
  }
  return std::nullopt;
}

Service::Result failure(std::string text) {
  return {false, nullptr, std::move(text)};
}

}  // namespace

std::string random_code(std::size_t count) {
  if (sodium_init() < 0) {
    throw std::runtime_error("libsodium no arrancó");
  }
  std::string code;
  for (std::size_t i = 0; i < count; ++i) {
    // randombytes_uniform favours no character, though 22 is not a power of two. A join code of 4
    // is one of 22^4 = 234256.
    code += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  }
  return code;
}

std::string shown_address(const std::string& bind) {
  if (bind != "0.0.0.0") {
    // An IPv6 address needs brackets in a URL, or its colons would run into the port: ::1 becomes
    // [::1].
    return bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
  }
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    return "127.0.0.1";
  }
  std::string best;
  bool best_private = false;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET ||
        (a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    const bool priv = is_private(ntohl(in->sin_addr.s_addr));
    if (!best.empty() && (best_private || !priv)) {
      continue;
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    best = text;
    best_private = priv;
  }
  ::freeifaddrs(list);
  return best.empty() ? "127.0.0.1" : best;
}

Service::Service(const pages::PageStore& store, Events events)
    : store_(store), events_(std::move(events)) {}

Service::~Service() {
  stop();
}

bool Service::is_command(std::string_view name) {
  for (const auto c : kCommands) {
    if (c == name) {
      return true;
    }
  }
  return false;
}

bool Service::running() const {
  std::lock_guard lock(mutex_);
  // listener_ stays set when the listener ends by itself, so the pointer alone would still say it
  // runs.
  return listener_ != nullptr && !(failed_ && *failed_);
}

void Service::stop() {
  std::lock_guard lock(mutex_);
  stop_locked();
}

// Call with mutex_ held. The listener has references to the hub and the link, and the hub to the
// link, so they must go in this order. Does nothing when nothing is on.
void Service::stop_locked() {
  if (listener_) {
    listener_->stop();
  }
  listener_.reset();
  hub_.reset();
  link_.reset();
  failed_.reset();
}

Service::Result Service::start(const json& args) {
  // The old listener goes first, so that the same port can be bound again. This also comes before
  // the port check: a start with a bad port still ends the one running.
  stop_locked();
  const auto port = port_of(args);
  if (!port) {
    return failure(std::string(kStartFailed) + "puerto no válido");
  }
  const char* env = std::getenv("VELMORA_MANDOS_BIND");
  ListenerConfig config;
  config.bind = env != nullptr && *env != '\0' ? env : "0.0.0.0";
  config.port = *port;

  const std::string code = random_code(kCodeLength);
  const std::string secret = random_code(kSecretLength);
  auto link = std::make_unique<Link>(events_);
  // Milliseconds since this start on the steady clock, so a change of the system's time does not
  // move the hub's deadlines.
  const auto origin = std::chrono::steady_clock::now();
  auto clock = [origin] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin)
        .count();
  };
  auto hub = std::make_unique<Hub>(code, secret, clock, *link);
  if (teams_.is_object()) {
    hub->set_teams(teams_);
  }
  if (!mirror_.is_null()) {
    hub->set_mirror(mirror_);
  }
  // Shared with the callback below, which holds copies of the flag and of events_ instead of
  // `this`; it can therefore run without the mutex or the service's members.
  auto failed = std::make_shared<std::atomic<bool>>(false);
  std::string error;
  // Link and hub are still locals here, so a failed start leaves the members empty. Moving the
  // pointers afterwards leaves the objects where they are, and the listener's references stay
  // valid.
  auto listener = Listener::start(
      store_, *hub, *link, config,
      [failed, events = events_](std::string reason) {
        *failed = true;
        if (events) {
          events(
              json{{"type", "stopped"}, {"reason", "La conexión para mandos se cerró: " + reason}});
        }
      },
      error);
  if (!listener) {
    return failure(std::string(kStartFailed) + error);
  }
  link_ = std::move(link);
  hub_ = std::move(hub);
  listener_ = std::move(listener);
  failed_ = std::move(failed);

  const std::string base = "http://" + shown_address(config.bind) + ":" + std::to_string(*port);
  // The code and the secret follow a '#': browsers keep that part to themselves and do not send it
  // in the request.
  const std::string url = base + "/#" + code;
  const std::string remote = base + "/mando#" + secret;
  return {true,
          json{{"url", url},
               {"address", base + "/"},
               {"remoteUrl", remote},
               {"code", code},
               {"secret", secret},
               {"port", *port},
               {"qr", qr_matrix(url)},
               {"remoteQr", qr_matrix(remote)}},
          {}};
}

Service::Result Service::run(std::string_view name, const json& raw) {
  static const json kEmpty = json::object();
  const json& args = raw.is_object() ? raw : kEmpty;
  if (!raw.is_null() && !raw.is_object()) {
    return failure("Argumentos no válidos");
  }
  // Held for the whole command, so commands run one at a time. It is not recursive, which is why
  // nothing below may call stop() or running().
  std::lock_guard lock(mutex_);
  if (name == "mandos_start") {
    return start(args);
  }
  if (name == "mandos_stop") {
    stop_locked();
    return {};
  }
  Result result;
  if (name == "mandos_teams") {
    const auto teams = args.find("teams");
    const auto clean = teams == args.end() ? std::nullopt : clean_teams(*teams);
    if (!clean) {
      return failure("Equipos no válidos");
    }
    // Stored even with no hub; start() hands it to the next one.
    teams_ = *clean;
    if (hub_) {
      hub_->set_teams(teams_);
    }
  } else if (name == "mandos_mirror") {
    const auto data = args.find("data");
    if (data == args.end() || !data->is_object()) {
      return failure("Espejo no válido");
    }
    // Measured as compact JSON text in bytes: 16384 pass, 16385 do not.
    if (data->dump().size() > kMaxMirror) {
      return failure("El espejo del panel es demasiado grande");
    }
    mirror_ = *data;
    if (hub_) {
      hub_->set_mirror(mirror_);
    }
  } else if (name == "mandos_reset") {
    if (hub_) {
      hub_->reset();
    }
  } else if (name == "mandos_move" || name == "mandos_remove") {
    const auto phone = phone_arg(args);
    const auto team = team_arg(args);
    if (!phone || (name == "mandos_move" && !team)) {
      return failure("Argumentos no válidos");
    }
    // With no hub the answer is the same as for a phone that has left.
    const bool found =
        hub_ && (name == "mandos_move" ? hub_->move(*phone, *team) : hub_->remove(*phone));
    if (!found) {
      return failure("Ese teléfono ya no está conectado");
    }
  } else if (name == "mandos_press") {
    const auto team = team_arg(args);
    if (!team) {
      return failure("Argumentos no válidos");
    }
    // With nothing running the press is dropped and the command still succeeds.
    if (hub_) {
      hub_->press_local(*team);
    }
  } else {
    return failure("Comando desconocido");
  }
  // The hub may now have a deadline (a local press opens the window).
  if (listener_) {
    listener_->wake();
  }
  return result;
}

}  // namespace velmora::mandos
