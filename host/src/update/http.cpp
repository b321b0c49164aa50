/*
 * Runs one blocking HTTPS download at a time per call on top of libcurl, handing the bytes to the
 * caller's sink as they arrive. http_get fills a Transfer on its own stack and lends it to two
 * callbacks: on_data counts, checks and forwards each piece, while on_tick watches for silence. A
 * callback that stops the transfer leaves its reason in the Transfer, and http_get turns that, or
 * else curl's own result, into an HttpError. http_get_text is the same path with a string as the
 * sink.
 */
#include "update/http.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace velmora::update {

namespace {

// curl's global setup has to come before the first handle; call_once keeps concurrent first
// downloads from running it twice.
void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Holds pointers to http_get's arguments and locals, which is enough because curl_easy_perform
// returns only when the transfer is over.
struct Transfer {
  CURL* curl = nullptr;
  const HttpOptions* options = nullptr;
  const Sink* sink = nullptr;
  const Progress* progress = nullptr;
  std::uint64_t received = 0;
  // Starts at construction, so the stall clock also covers connecting: with the defaults, the 20 s
  // connect limit is reached before the 30 s stall limit.
  std::chrono::steady_clock::time_point last_data = std::chrono::steady_clock::now();
  std::string failure;  // why the callback stopped the transfer
};

// Called by curl often, also while nothing arrives: gives up on a server
// that has gone quiet (curl's own low-speed check averages over a window, so
// a burst before the stall would hide it).
int on_tick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto quiet = std::chrono::steady_clock::now() - transfer.last_data;
  if (quiet > std::chrono::seconds(transfer.options->stall_seconds)) {
    transfer.failure = "el servidor dejó de enviar datos durante " +
                       std::to_string(transfer.options->stall_seconds) + " s";
    // Any non-zero value makes curl abort; the code it then returns is generic, hence the text
    // kept in `failure`.
    return 1;
  }
  return 0;
}

// curl reports -1 when the server gave no length, so unknown stays distinct from a real length of
// 0.
std::optional<std::uint64_t> announced(CURL* curl) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
      length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

// curl passes the element size as the second argument, always 1, so the third is the byte count.
// Returning anything other than that count makes curl stop with a write error.
std::size_t on_data(char* data, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto total = announced(transfer.curl);
  if (total && *total > transfer.options->max_bytes) {
    transfer.failure = "el archivo anunciado es demasiado grande";
    return 0;
  }
  // Counted before the sink sees the piece, so the sink never gets more than max_bytes in total.
  // With a limit of 1,048,576 and 1,048,000 bytes already received, a piece of 1,000 is refused
  // whole.
  transfer.received += size;
  transfer.last_data = std::chrono::steady_clock::now();
  if (total && transfer.received > *total) {
    transfer.failure = "el servidor envió más datos de los anunciados";
    return 0;
  }
  if (transfer.received > transfer.options->max_bytes) {
    transfer.failure = "el archivo es demasiado grande";
    return 0;
  }
  if (!(*transfer.sink)(data, size)) {
    transfer.failure = "no se pudo guardar lo descargado";
    return 0;
  }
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
  // curl copies the header text, so the temporary string may go, but it does not copy the list,
  // which must live until the transfer ends.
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
  // Without this, an error page sent with a status of 400 or above would reach the sink as if it
  // were the file.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Keeps curl from using signals for its timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connect_seconds);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_tick);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // curl leaves the progress callback uncalled unless this is switched off, and the stall check
  // depends on it.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  // Lets curl refuse an oversized announced length by itself; on_data's running count covers
  // responses that announce none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Velmora");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) {
    return;
  }
  // Checked first, since a callback's stop would otherwise show up as curl's vague write or abort
  // error.
  if (!transfer.failure.empty()) {
    throw HttpError(transfer.failure);
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    throw HttpError("el servidor respondió " + std::to_string(status));
  }
  if (code == CURLE_FILESIZE_EXCEEDED) {
    throw HttpError("el archivo anunciado es demasiado grande");
  }
  throw HttpError(error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(code)));
}

// The body is held in memory and so bounded by max_bytes; on an error the exception discards
// whatever part had arrived.
std::string http_get_text(const std::string& url, const HttpOptions& options) {
  std::string body;
  http_get(url, "application/json", options,
           [&body](const char* data, std::size_t size) {
             body.append(data, size);
             return true;
           },
           {});
  return body;
}

}  // namespace velmora::update
