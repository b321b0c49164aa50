/*
 * Keeps a numbered save per game on disk and serves the commands that store and fetch it. A save
 * passes from save_game to keep(), waits in a map under the mutex, and is written by the single
 * writer thread in run(). load() follows the same path backwards: the waiting save, then the one
 * being written, then the file. wake_ tells the writer of work or of the end, and idle_ tells
 * flush() that nothing is left.
 */
#include "commands/saves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace velmora::commands {

namespace {

constexpr std::string_view kPanelSuffix = "-panel";
// The first line of a file: this tag and the save's number.
constexpr std::string_view kTag = "velmora-partida ";

std::string reason(int error) {
  return std::strerror(error);
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // write() may take only part of the text, so the loop drops what was taken and goes on with
    // the rest; a call interrupted by a signal is simply repeated.
    const auto n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A game id as the catalogue writes them: lower-case letters and digits.
bool plain_id(std::string_view id) {
  // The id becomes part of a file name, so separators, dots and an empty id must not get through.
  if (id.empty() || id.size() > 40) {
    return false;
  }
  for (const char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> game_of(std::string_view caller) {
  if (!caller.ends_with(kPanelSuffix)) {
    return std::nullopt;
  }
  // The game comes from the window's label and not from an argument, so a panel reaches its own
  // save only: "ajedrez-panel" gives "ajedrez".
  const auto id = caller.substr(0, caller.size() - kPanelSuffix.size());
  return plain_id(id) ? std::optional<std::string>(id) : std::nullopt;
}

std::atomic<SaveKeeper*> keeper{nullptr};

constexpr std::string_view kNotPanel = "Solo el panel de un juego guarda su partida";
constexpr std::string_view kBadSeq = "Número de partida no válido";

Outcome save_game(const Call& call) {
  auto* k = keeper.load();
  const auto game = game_of(call.caller);
  if (!game) {
    return Outcome::failure(std::string(kNotPanel));
  }
  const std::string& text = call.text("seq");
  std::uint64_t seq = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seq);
  // The whole text must be the number: "12x" stops early at the x and is refused, as are an empty
  // text, a value beyond 64 bits and 0.
  if (error != std::errc() || end != text.data() + text.size() || seq == 0) {
    return Outcome::failure(std::string(kBadSeq));
  }
  // Without a keeper the call still succeeds and nothing is stored.
  if (k != nullptr) {
    k->keep(*game, seq, call.text("state"));
  }
  return Outcome::success();
}

Outcome load_game(const Call& call) {
  auto* k = keeper.load();
  const auto game = game_of(call.caller);
  if (!game) {
    return Outcome::failure(std::string(kNotPanel));
  }
  const auto save = k != nullptr ? k->load(*game) : std::nullopt;
  // Having no save is not an error: the page gets null.
  if (!save) {
    return Outcome::success();
  }
  return Outcome::success({{"seq", save->seq}, {"json", save->json}});
}

// The largest 64-bit number, 18446744073709551615, has 20 digits; the state may take 16 MiB.
constexpr std::array kSaveParams = {
    Param{"seq", 20},
    Param{"state", std::size_t{16} << 20},
};

const std::array kCommands = {
    // at once: it only hands the save to the writer
    Command{"save_game", Run::kNow, kSaveParams, save_game},
    // a task: it may read the disk
    Command{"load_game", Run::kTask, {}, load_game},
};

}  // namespace

// The thread starts inside the initializer list and uses the other members at once, so writer_
// must stay the last member declared in the class.
SaveKeeper::SaveKeeper(std::filesystem::path folder)
    : folder_(std::move(folder)), writer_([this] { run(); }) {}

SaveKeeper::~SaveKeeper() {
  {
    // The flag is set under the lock so that the writer cannot miss it between testing its
    // condition and going to sleep. join() then lasts until the waiting saves are written.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

std::filesystem::path SaveKeeper::file_for(std::string_view game) const {
  return folder_ / (std::string(game) + ".partida");
}

void SaveKeeper::keep(std::string_view game, std::uint64_t seq, std::string json) {
  {
    std::lock_guard lock(mutex_);
    auto newest = newest_.find(game);
    // Equal numbers are dropped too: after 7 is taken, 6 and 7 return here and 8 replaces a 7 that
    // is still waiting. newest_ lives in memory only, so the first save of a game in each run is
    // taken whatever its number.
    if (newest != newest_.end() && newest->second >= seq) {
      return;
    }
    newest_[std::string(game)] = seq;
    waiting_[std::string(game)] = SavedGame{seq, std::move(json)};
  }
  wake_.notify_all();
}

std::optional<SavedGame> SaveKeeper::load(std::string_view game) const {
  {
    std::lock_guard lock(mutex_);
    if (const auto it = waiting_.find(game); it != waiting_.end()) {
      return it->second;
    }
    // A save being written has left waiting_ but may not be in the file yet, so it is answered
    // from memory.
    if (writing_ && writing_game_ == game) {
      return writing_save_;
    }
  }
  return read_file(file_for(game));
}

void SaveKeeper::flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void SaveKeeper::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    // Work comes before stopping: with saves waiting the loop goes on writing even when stopping_
    // is set, and ends once the map is empty.
    if (waiting_.empty()) {
      return;  // stopping, nothing left to write
    }
    auto node = waiting_.extract(waiting_.begin());
    writing_ = true;
    writing_game_ = node.key();
    writing_save_ = std::move(node.mapped());
    // The disk work runs unlocked, so keep() and load() do not wait for it.
    lock.unlock();
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // the writer alone changes writing_save_, and only under the lock
    const auto error = write_file(file_for(writing_game_), writing_save_);
    lock.lock();
    writing_ = false;
    writing_save_ = {};
    // Only the first failure of a row is reported; a write that succeeds clears failed_, so a
    // later failure is reported again.
    if (error && !failed_) {
      std::cerr << "velmora: no se pudo guardar la copia de la partida: " << *error << '\n';
    }
    failed_ = error.has_value();
    if (waiting_.empty()) {
      idle_.notify_all();
    }
  }
}

std::optional<SavedGame> SaveKeeper::read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string head;
  if (!std::getline(in, head) || !head.starts_with(kTag)) {
    return std::nullopt;
  }
  SavedGame save;
  // A file holding save 12 starts with the tag, "12" and a line break; everything after that break
  // is the JSON, returned unparsed. A wrong tag or number makes the file count as no save.
  const std::string_view digits = std::string_view(head).substr(kTag.size());
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), save.seq);
  if (error != std::errc() || end != digits.data() + digits.size() || save.seq == 0) {
    return std::nullopt;
  }
  std::ostringstream rest;
  rest << in.rdbuf();
  save.json = std::move(rest).str();
  return save;
}

std::optional<std::string> SaveKeeper::write_file(const std::filesystem::path& file,
                                                  const SavedGame& save) {
  // The temporary file sits beside the real one, as in "ajedrez.partida.nueva", because rename()
  // replaces a file in one step only within one file system.
  const auto temp = file.string() + ".nueva";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return reason(errno);
  }
  const std::string head = std::string(kTag) + std::to_string(save.seq) + "\n";
  const bool written = write_all(fd, head) && write_all(fd, save.json) && ::fsync(fd) == 0;
  // close() and unlink() may change errno, so the reason is taken first.
  const int error = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return reason(error);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int rename_error = errno;
    ::unlink(temp.c_str());
    return reason(rename_error);
  }
  // the rename itself reaches the disk with the folder
  const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place here, so a folder that cannot be opened is not reported as a
  // failure.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

void set_save_keeper(SaveKeeper* k) {
  keeper.store(k);
}

std::span<const Command> save_commands() {
  return kCommands;
}

}  // namespace velmora::commands
