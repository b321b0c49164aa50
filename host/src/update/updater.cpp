/*
 * Looks for a newer signed release and replaces the program file with it. check() fetches the
 * manifest, and install() downloads the package into a locked temporary file beside the target,
 * verifies it and renames it into place; both hold the manifest's version and platform against the
 * signed comment. install() and remove_leftovers() share the temporary name prefix and the lock,
 * which tells a file in use from an abandoned one. A Stopper, when given, cancels transfers and
 * has the last word at the rename.
 */
#include "update/updater.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "update/version.h"

namespace velmora::update {

namespace {

// signed_comment() writes this word and check_comment() requires it, so the two must agree.
constexpr std::string_view kSignedBy = "velmora";

std::string errno_text() {
  return std::strerror(errno);
}

// A file descriptor closed on every path out.
class Fd {
 public:
  // Takes over the descriptor, even a failed one: a negative value is held but not closed, and the
  // caller tests get().
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// ".velmora.update-": the start of every temporary package name.
std::string temp_prefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".update-";
}

// The temporary file beside the target, removed unless kept. Open
// close-on-exec (programs the launcher starts must not hold it) and locked
// while in use, so that the clean-up of another start leaves it alone.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target) {
    // In the target's own folder, so that the later rename stays within one file system. mkostemp
    // fills in the six X in place, and `pattern` then holds the real name.
    auto pattern = (target.parent_path() / (temp_prefix(target) + "XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // A constructor that throws runs no destructor; at this point there is no file or descriptor
    // to release.
    if (fd < 0) {
      throw UpdateError("no se puede escribir en " + target.parent_path().string() + ": " +
                        errno_text());
    }
    fd_ = fd;
    path_ = pattern;
    ::flock(fd_, LOCK_EX | LOCK_NB);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    // Unlinked before the close, so the lock holds until the name is gone.
    if (!kept_) {
      ::unlink(path_.c_str());
    }
    ::close(fd_);
  }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  bool kept_ = false;
};

// write() may take fewer bytes than asked, so the loop moves on by what it took. On false, errno
// still holds the cause.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const auto n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Each single space separates, so "velmora  1.2.0 linux-x86_64", with two spaces, gives four
// words, one of them empty, and check_comment refuses it.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto end = text.find(' ');
    out.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return out;
}

PublicKey key_of(const Config& config) {
  try {
    return parse_public_key(config.public_key);
  } catch (const SignatureError& error) {
    throw UpdateError(error.what());
  }
}

std::string invalid(const std::string& why) {
  return "la actualización no es válida (" + why + ")";
}

// The signed comment must name the offered version, newer than ours, and
// our platform; the manifest's own fields are the server's word only.
void check_comment(const std::string& comment, const Config& config, const Release& release) {
  const auto parts = words(comment);
  if (parts.size() != 3 || parts[0] != kSignedBy) {
    throw UpdateError(invalid("la firma no dice qué versión es ni para qué sistema"));
  }
  const auto& version = parts[1];
  const auto& platform = parts[2];
  // Compared as text: "1.2" and "1.2.0" differ here, although compare_versions() finds them equal.
  if (version != release.version) {
    throw UpdateError(
        invalid("la firma es de la versión " + version + ", no de la " + release.version));
  }
  // install() takes its Release from the caller and compares no versions itself, so this is what
  // stops it from putting back an old one.
  if (compare_versions(version, config.current_version) <= 0) {
    throw UpdateError(invalid("la versión firmada " + version + " no es más nueva que la " +
                              config.current_version));
  }
  if (platform != config.platform) {
    throw UpdateError(invalid("la firma es para " + platform + ", no para " + config.platform));
  }
}

void check_signed_release(const Config& config, const Release& release, const PublicKey& key) {
  std::string comment;
  try {
    comment = verify_trusted_comment(release.signature, key);
  } catch (const SignatureError& error) {
    throw UpdateError(error.what());
  }
  check_comment(comment, config, release);
}

std::filesystem::path target_of(const Config& config) {
  // An absolute path has a parent folder for the temporary file, even when the target is a bare
  // name.
  return std::filesystem::absolute(config.target.empty() ? running_executable() : config.target);
}

// The callback keeps the pointer, so the Stopper must outlive the transfer.
HttpOptions with_stopper(HttpOptions http, const Stopper* stopper) {
  if (stopper != nullptr) {
    http.cancelled = [stopper] { return stopper->requested(); };
  }
  return http;
}

}  // namespace

std::string signed_comment(std::string_view version, std::string_view platform) {
  return std::string(kSignedBy) + " " + std::string(version) + " " + std::string(platform);
}

void Stopper::request() {
  std::lock_guard lock(mutex_);
  requested_ = true;
}

// The test and the step share one lock, so no request falls between them. The step must not call
// request() or reset() on this Stopper: the mutex is not recursive.
bool Stopper::unless_requested(const std::function<void()>& step) {
  std::lock_guard lock(mutex_);
  if (requested_) {
    return false;
  }
  step();
  return true;
}

void Stopper::reset() {
  std::lock_guard lock(mutex_);
  requested_ = false;
}

std::filesystem::path running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw UpdateError("no se encuentra el programa en ejecución: " + error.message());
  }
  return path;
}

std::optional<Release> check(const Config& config, const Stopper* stopper) {
  Release release;
  try {
    HttpOptions http = with_stopper(config.http, stopper);
    http.max_bytes = kMaxManifestBytes;
    http.deadline = config.check_deadline;
    release = parse_manifest(http_get_text(config.endpoint, http), config.platform);
    // With nothing newer on offer, neither the key nor the signature is read.
    if (compare_versions(release.version, config.current_version) <= 0) {
      return std::nullopt;
    }
    check_signed_release(config, release, key_of(config));
  } catch (const std::exception& error) {
    throw UpdateError(std::string(kCheckFailed) + error.what());
  }
  return release;
}

// A rename changes the folder's entries, hence the write and search rights on it. An error in
// finding the target counts as no.
bool can_replace(const Config& config) {
  try {
    const auto target = target_of(config);
    // The process's effective rights, as the rename will meet them.
    return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 &&
           ::faccessat(AT_FDCWD, target.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

std::filesystem::path install(const Config& config, const Release& release,
                              const Progress& progress, Stopper* stopper) {
  const auto key = key_of(config);
  // Refused before anything is fetched or written.
  check_signed_release(config, release, key);
  const auto target = target_of(config);
  // Read before the download, so a missing target fails early. The mode is used further down: 0755
  // stays 0755, and 0644 becomes 0744.
  struct stat current {};
  if (::stat(target.c_str(), &current) != 0) {
    throw UpdateError("no se encuentra " + target.string() + ": " + errno_text());
  }

  // From here on, a throw runs temp's destructor, which removes the partial download.
  TempFile temp(target);
  HttpOptions http = with_stopper(config.http, stopper);
  http.max_bytes = config.max_package_bytes;
  http.min_bytes_per_second = config.min_package_bytes_per_second;
  http.rate_window_seconds = config.package_rate_window_seconds;
  try {
    http_get(
        release.url, "application/octet-stream", http,
        [&temp](const char* data, std::size_t size) { return write_all(temp.fd(), data, size); },
        progress);
  } catch (const HttpError& error) {
    throw UpdateError(error.what());
  }
  // The data must be on disk before the rename, or a power cut could leave the program's name on
  // an incomplete file.
  if (::fsync(temp.fd()) != 0) {
    throw UpdateError("no se pudo guardar la descarga: " + errno_text());
  }

  std::string comment;
  try {
    // Reads the file back by its path, so the check covers what was stored.
    comment = verify_file(temp.path(), release.signature, key);
  } catch (const SignatureError& error) {
    throw UpdateError(error.what());
  }
  check_comment(comment, config, release);

  // The new program takes the old one's permissions (at least runnable by its owner).
  if (::fchmod(temp.fd(), (current.st_mode & 07777) | S_IRUSR | S_IXUSR) != 0) {
    throw UpdateError("no se pudo preparar el programa nuevo: " + errno_text());
  }
  int rename_error = 0;
  const auto replace = [&] {
    // errno is saved at once, before the unlock can change it. The rename swaps the name in one
    // step, so the path leads to the old program or the new one.
    rename_error = ::rename(temp.path().c_str(), target.c_str()) == 0 ? 0 : errno;
  };
  if (stopper == nullptr) {
    replace();
  } else if (!stopper->unless_requested(replace)) {
    throw UpdateError("se canceló al cerrar el programa");
  }
  // Tested here because unless_requested() returns true once the step has run, whether or not the
  // rename worked.
  if (rename_error != 0) {
    throw UpdateError(std::string("no se pudo reemplazar el programa: ") +
                      std::strerror(rename_error));
  }
  temp.keep();
  // Make the rename itself durable.
  Fd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The program is already replaced, so a folder that cannot be opened or synced is not an error.
  if (dir.get() >= 0) {
    ::fsync(dir.get());
  }
  return target;
}

int remove_leftovers(const Config& config) {
  std::filesystem::path target;
  try {
    target = target_of(config);
  } catch (const std::exception&) {
    return 0;
  }
  const auto prefix = temp_prefix(target);
  const auto folder = target.parent_path();
  int removed = 0;
  std::error_code error;
  // With an error_code the iterator does not throw: an unreadable folder gives no entries, and an
  // error midway ends the loop with the count so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const auto name = it->path().filename().string();
    std::error_code entry_error;
    // is_regular_file() follows links, so links are ruled out first.
    if (!name.starts_with(prefix) || it->is_symlink(entry_error) ||
        !it->is_regular_file(entry_error)) {
      continue;
    }
    // Held by a running install: its lock says so.
    Fd fd(::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    // The lock is kept until `fd` closes at the end of this turn, so it covers the unlink too.
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    if (::unlink(it->path().c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace velmora::update
