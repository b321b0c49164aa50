#pragma once
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "commands/command.h"

namespace velmora::commands {

// A saved game as the host keeps it: its number and the state's JSON text.
struct SavedGame {
  std::uint64_t seq = 0;
  std::string json;
};

// The host's own durable copy of each game's save, one file per game in
// `folder`: written off the window thread (write, fsync, rename, fsync of
// the folder), so that a power cut leaves the last whole save. A burst of
// saves coalesces: only the newest waiting one is written.
class SaveKeeper {
 public:
  explicit SaveKeeper(std::filesystem::path folder);
  ~SaveKeeper();  // writes what is still waiting, then stops
  SaveKeeper(const SaveKeeper&) = delete;
  SaveKeeper& operator=(const SaveKeeper&) = delete;

  // Takes a save for writing; an older number than one already taken is
  // dropped. Never waits for the disk.
  void keep(std::string_view game, std::uint64_t seq, std::string json);
  // The newest save of `game`: the one still waiting, else the file's.
  std::optional<SavedGame> load(std::string_view game) const;
  // Waits until nothing is waiting to be written (tests).
  void flush();

  static std::optional<SavedGame> read_file(const std::filesystem::path& file);
  // write → fsync → rename → fsync of the folder; the system's reason on failure.
  static std::optional<std::string> write_file(const std::filesystem::path& file,
                                               const SavedGame& save);

 private:
  void run();
  std::filesystem::path file_for(std::string_view game) const;

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<std::string, SavedGame, std::less<>> waiting_;
  std::map<std::string, std::uint64_t, std::less<>> newest_;  // taken, by game
  bool writing_ = false;
  std::string writing_game_;  // the save being written, until it is on disk
  SavedGame writing_save_;
  bool stopping_ = false;
  bool failed_ = false;  // the last write failed (said once on stderr)
  std::thread writer_;
};

// The keeper the save commands use; null turns them off (browser mode,
// tests that do not need it).
void set_save_keeper(SaveKeeper* keeper);

// save_game { seq, state } and load_game {}, for a game's panel window only:
// the game is the caller's label without "-panel".
std::span<const Command> save_commands();

}  // namespace velmora::commands
