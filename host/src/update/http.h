#pragma once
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
  std::uint64_t max_bytes = 1 << 20;
};

// Called after each piece of data: bytes so far, announced size if any.
using Progress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;
// Receives each piece of data; false aborts the transfer.
using Sink = std::function<bool(const char* data, std::size_t size)>;

// GET over HTTPS (redirects only to HTTPS). Throws HttpError on any
// transport error, a status other than 2xx, more bytes than announced or
// than `max_bytes`.
void http_get(const std::string& url, const std::string& accept, const HttpOptions& options,
              const Sink& sink, const Progress& progress);

// The whole body as text.
std::string http_get_text(const std::string& url, const HttpOptions& options);

}  // namespace velmora::update
