/*
 * Finds a newer release and puts it in place of the program file. check() fetches and parses the
 * manifest and passes a release on when its version is higher than the configured one. install()
 * takes a Release, streams its package into a TempFile, then syncs, closes, verifies, sets
 * permissions and renames, in that order, so nothing reaches the target's name before its
 * signature has been checked. Failures of the download and of the signature code are rethrown as
 * UpdateError, and the destructors of TempFile and Fd clean up while it travels.
 */
#include "update/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "update/version.h"

namespace velmora::update {

namespace {

std::string errno_text() {
  return std::strerror(errno);
}

// A file descriptor closed on every path out.
class Fd {
 public:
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

// The temporary file beside the target, removed unless kept.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target) {
    // For a target /opt/app/host the pattern is /opt/app/.host.update-XXXXXX. Sharing the
    // directory keeps the later rename within one filesystem, where it is atomic; mkstemp writes
    // the chosen name back into the pattern.
    auto pattern =
        (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      throw UpdateError("no se puede escribir en " + target.parent_path().string() + ": " +
                        errno_text());
    }
    fd_ = fd;
    path_ = pattern;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!kept_) {
      ::unlink(path_.c_str());
    }
  }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  void close_checked() {
    // The member becomes -1 before the close, so the destructor does not close the same number
    // again, even when this close fails and throws.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
      throw UpdateError("no se pudo guardar la descarga: " + errno_text());
    }
  }
  void keep() { kept_ = true; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  bool kept_ = false;
};

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const auto n = ::write(fd, data, size);
    if (n < 0) {
      // An interrupted write has stored nothing, so the same range is tried again. A short write
      // moves on by n bytes and loops for the rest.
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

}  // namespace

std::filesystem::path running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw UpdateError("no se encuentra el programa en ejecución: " + error.message());
  }
  return path;
}

std::optional<Release> check(const Config& config) {
  Release release;
  try {
    HttpOptions http = config.http;
    http.max_bytes = kMaxManifestBytes;
    release = parse_manifest(http_get_text(config.endpoint, http), config.platform);
  } catch (const std::exception& error) {
    throw UpdateError(std::string(kCheckFailed) + error.what());
  }
  if (compare_versions(release.version, config.current_version) <= 0) {
    return std::nullopt;
  }
  return release;
}

std::filesystem::path install(const Config& config, const Release& release,
                              const Progress& progress) {
  // The key is parsed before anything is downloaded, so a malformed one fails without touching the
  // disk.
  const auto key = [&config] {
    try {
      return parse_public_key(config.public_key);
    } catch (const SignatureError& error) {
      throw UpdateError(error.what());
    }
  }();
  const auto target =
      std::filesystem::absolute(config.target.empty() ? running_executable() : config.target);
  struct stat current {};
  if (::stat(target.c_str(), &current) != 0) {
    throw UpdateError("no se encuentra " + target.string() + ": " + errno_text());
  }

  TempFile temp(target);
  HttpOptions http = config.http;
  http.max_bytes = config.max_package_bytes;
  try {
    http_get(
        release.url, "application/octet-stream", http,
        [&temp](const char* data, std::size_t size) { return write_all(temp.fd(), data, size); },
        progress);
  } catch (const HttpError& error) {
    throw UpdateError(error.what());
  }
  // The data must be on disk before the rename; otherwise a power cut could leave the program's
  // name pointing at an incomplete file.
  if (::fsync(temp.fd()) != 0) {
    throw UpdateError("no se pudo guardar la descarga: " + errno_text());
  }
  temp.close_checked();

  try {
    verify_file(temp.path(), release.signature, key);
  } catch (const SignatureError& error) {
    throw UpdateError(error.what());
  }

  // The new program takes the old one's permissions (at least runnable by its owner).
  if (::chmod(temp.path().c_str(), (current.st_mode & 07777) | S_IRUSR | S_IXUSR) != 0) {
    throw UpdateError("no se pudo preparar el programa nuevo: " + errno_text());
  }
  // Renaming swaps the directory entry, so a process still running the old program keeps its old
  // file.
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    throw UpdateError("no se pudo reemplazar el programa: " + errno_text());
  }
  // The temporary name no longer exists after the rename, so the destructor must not unlink it.
  temp.keep();
  // Make the rename itself durable.
  Fd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The replacement has already happened here, so a directory that can't be opened is not reported
  // as a failed install.
  if (dir.get() >= 0) {
    ::fsync(dir.get());
  }
  return target;
}

}  // namespace velmora::update
