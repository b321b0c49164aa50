/*
 * Fetches one HTTPS resource through libcurl, blocking the caller, and reports failed transfers as
 * HttpError with a Spanish reason. http_get gives both callbacks the same Transfer, which lives on
 * its stack while curl runs. on_data checks status and size before bytes reach the sink, on_tick
 * enforces the limits while nothing arrives, and both ask why_stop and leave their reason in
 * `failure`. Once curl returns, that reason takes precedence over curl's own code. http_get_text
 * follows the same path with a sink that appends to a string.
 */
#include "update/http.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

namespace velmora::update {

namespace {

void init_curl() {
  static std::once_flag once;
  // Global setup must come before the first handle; call_once makes threads that arrive together
  // wait until it is done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

struct Transfer {
  CURL* curl = nullptr;
  const HttpOptions* options = nullptr;
  const Sink* sink = nullptr;
  const Progress* progress = nullptr;
  std::uint64_t received = 0;
  // Must stay declared before `last_data` and `window_start`, which copy it: members are
  // initialised in order. Starting both there makes the stall and rate limits count from the
  // beginning, even if no byte ever comes.
  Clock::time_point start = Clock::now();
  Clock::time_point last_data = start;
  // The current window of the minimum rate: when it began, bytes by then.
  Clock::time_point window_start = start;
  std::uint64_t window_received = 0;
  std::string failure;  // why a callback stopped the transfer
};

std::string duration_text(std::chrono::milliseconds ms) {
  // Whole seconds read as such: 2000 gives "2 s", 1500 gives "1500 ms".
  return ms.count() % 1000 == 0 ? std::to_string(ms.count() / 1000) + " s"
                                : std::to_string(ms.count()) + " ms";
}

std::string rate_text(std::uint64_t bytes_per_second) {
  return bytes_per_second % 1024 == 0 ? std::to_string(bytes_per_second / 1024) + " KiB/s"
                                      : std::to_string(bytes_per_second) + " B/s";
}

bool past_deadline(const Transfer& transfer) {
  const auto deadline = transfer.options->deadline;
  return deadline.count() > 0 && Clock::now() - transfer.start >= deadline;
}

std::string deadline_failure(const HttpOptions& options) {
  return "el servidor no terminó de responder en " + duration_text(options.deadline);
}

// A reason to stop now, or empty. Asked by both callbacks.
std::string why_stop(Transfer& transfer) {
  // The order decides which reason is told when several hold: cancel, deadline, stall, then rate.
  const auto& options = *transfer.options;
  if (options.cancelled && options.cancelled()) {
    return "se canceló al cerrar el programa";
  }
  if (past_deadline(transfer)) {
    return deadline_failure(options);
  }
  const auto now = Clock::now();
  if (now - transfer.last_data > std::chrono::seconds(options.stall_seconds)) {
    return "el servidor dejó de enviar datos durante " + std::to_string(options.stall_seconds) +
           " s";
  }
  const auto window = std::chrono::seconds(options.rate_window_seconds);
  if (options.min_bytes_per_second > 0 && now - transfer.window_start >= window) {
    // A minimum of 1024 B/s over 30 s asks for 30720 bytes since the window began. Windows follow
    // one another rather than slide, and a new one opens only after the last has passed.
    const auto wanted =
        options.min_bytes_per_second * static_cast<std::uint64_t>(options.rate_window_seconds);
    if (transfer.received - transfer.window_received < wanted) {
      return "la descarga va demasiado lenta: menos de " + rate_text(options.min_bytes_per_second) +
             " durante " + std::to_string(options.rate_window_seconds) + " s";
    }
    transfer.window_start = now;
    transfer.window_received = transfer.received;
  }
  return {};
}

// Called by curl often, also while nothing arrives: gives up on a server
// that has gone quiet (curl's own low-speed check averages over a window, so
// a burst before the stall would hide it) or trickles, and on a cancel.
int on_tick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  auto why = why_stop(transfer);
  if (why.empty()) {
    return 0;
  }
  transfer.failure = std::move(why);
  // Any value but zero makes curl abort the transfer.
  return 1;
}

long status_of(CURL* curl) {
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::optional<std::uint64_t> announced(CURL* curl) {
  curl_off_t length = -1;
  // curl gives -1 when the server announced no length, as with a chunked answer.
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
      length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

// curl always passes 1 as the second argument, so `size` is the byte count. Returning a different
// number, here 0, makes curl end with a write error; `failure` keeps the real reason.
std::size_t on_data(char* data, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  // Only a success carries the body we asked for: the body of a 3xx that
  // was not followed is not it.
  if (const auto status = status_of(transfer.curl); status < 200 || status > 299) {
    transfer.failure = "el servidor respondió " + std::to_string(status);
    return 0;
  }
  const auto total = announced(transfer.curl);
  if (total && *total > transfer.options->max_bytes) {
    transfer.failure = "el archivo anunciado es demasiado grande";
    return 0;
  }
  // Counted before why_stop is asked, so this piece resets the stall clock and helps meet the
  // minimum rate.
  transfer.received += size;
  transfer.last_data = Clock::now();
  if (auto why = why_stop(transfer); !why.empty()) {
    transfer.failure = std::move(why);
    return 0;
  }
  if (total && transfer.received > *total) {
    transfer.failure = "el servidor envió más datos de los anunciados";
    return 0;
  }
  // Catches what came without an announced length. As it runs before the sink, the sink never gets
  // more than `max_bytes` in total.
  if (transfer.received > transfer.options->max_bytes) {
    transfer.failure = "el archivo es demasiado grande";
    return 0;
  }
  if (!(*transfer.sink)(data, size)) {
    transfer.failure = "no se pudo guardar lo descargado";
    return 0;
  }
  // An empty function means nobody listens, which is how http_get_text calls.
  if (*transfer.progress) {
    (*transfer.progress)(transfer.received, total);
  }
  return size;
}

}  // namespace

void http_get(const std::string& url, const std::string& accept, const HttpOptions& options,
              const Sink& sink, const Progress& progress) {
  init_curl();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 &curl_easy_cleanup);
  if (!curl) {
    throw HttpError("no se pudo preparar la conexión");
  }
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, ("Accept: " + accept).c_str()), &curl_slist_free_all);
  Transfer transfer;
  transfer.curl = curl.get();
  transfer.options = &options;
  transfer.sink = &sink;
  transfer.progress = &progress;
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // Ends a status of 400 or more with CURLE_HTTP_RETURNED_ERROR instead of delivering its body; a
  // 3xx is not covered and is checked separately.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Keeps curl from using signals for its timeouts, which does not go with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connect_seconds);
  if (options.deadline.count() > 0) {
    // Also covers what comes before the first tick (name lookup, connection).
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.deadline.count()));
  }
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_tick);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // Progress calls are off by default; without this on_tick would never run.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  // Stops early on an announced length that is too large; on_data still counts the bytes for the
  // rest.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Velmora");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(c);
  const long status = status_of(c);
  if (code == CURLE_OK) {
    // A final 3xx without a body never reached the sink.
    if (status < 200 || status > 299) {
      throw HttpError("el servidor respondió " + std::to_string(status));
    }
    return;
  }
  // First, because for a stop by a callback curl knows only that it was aborted or a write failed.
  if (!transfer.failure.empty()) {
    throw HttpError(transfer.failure);
  }
  // The connect limit ends with the same code, so the clock tells whether the deadline was the
  // cause.
  if (code == CURLE_OPERATION_TIMEDOUT && past_deadline(transfer)) {
    throw HttpError(deadline_failure(options));
  }
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    throw HttpError("el servidor respondió " + std::to_string(status));
  }
  if (code == CURLE_FILESIZE_EXCEEDED) {
    throw HttpError("el archivo anunciado es demasiado grande");
  }
  // The buffer stays empty when curl has no details to add; the code's general text serves then.
  throw HttpError(error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(code)));
}

std::string http_get_text(const std::string& url, const HttpOptions& options) {
  std::string body;
  // on_data's limit also bounds `body`, and a partial body is lost when this throws.
  http_get(url, "application/json", options,
           [&body](const char* data, std::size_t size) {
             body.append(data, size);
             return true;
           },
           {});
  return body;
}

}  // namespace velmora::update
