#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmora::update {

// A transfer that failed; what() is the reason.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpOptions {
  // A CA bundle used instead of the system store (the tests' throwaway CA);
  // empty = the system store.
  // Peer and host verification are always on.
  std::string ca_file;
  long connect_seconds = 20;
  // Given up when no data arrives for this long (also before the first byte).
  long stall_seconds = 30;
  // Given up when fewer than min_bytes_per_second arrive on average over a
  // window of rate_window_seconds: a server that sends a byte now and then
  // never trips the stall limit. 0 = no minimum.
  std::uint64_t min_bytes_per_second = 0;
  long rate_window_seconds = 30;
  // The whole transfer, connection included, ends by then; 0 = no limit.
  std::chrono::milliseconds deadline{0};
  std::uint64_t max_bytes = 1 << 20;
  // Asked while the transfer runs (about once a second when nothing
  // arrives); true stops it.
  std::function<bool()> cancelled;
};

// Called after each piece of data: bytes so far, announced size if any.
using Progress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;
// Receives each piece of data; false aborts the transfer.
using Sink = std::function<bool(const char* data, std::size_t size)>;

// GET over HTTPS (redirects only to HTTPS). Throws HttpError on any
// transport error, a final status other than 2xx (a 3xx that was not
// followed included), more bytes than announced or than `max_bytes`, the
// limits above, or a cancel.
void http_get(const std::string& url, const std::string& accept, const HttpOptions& options,
              const Sink& sink, const Progress& progress);

// The whole body as text.
std::string http_get_text(const std::string& url, const HttpOptions& options);

}  // namespace velmora::update
