#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pages/store.h"

namespace velmora::pages {

// Where the game asks for replacement sounds, relative to the pages' root.
inline constexpr std::string_view kSoundPrefix = "games/zbl/sonidos/";

// The cues a file may replace: the 29 effects, then the five music tracks.
inline constexpr std::array<std::string_view, 34> kSoundIds = {
    "revelar",       "puntos",       "revelarTarde",    "strike",         "cara",
    "repetida",      "especificar",  "tiempo",          "ronda",          "control",
    "robo",          "ganaRonda",    "ganador",         "empate",         "tablero",
    "esperaOn",      "esperaOff",    "nuevaPregunta",   "drEntra",        "drInicio",
    "drTick",        "drTickHi",     "drListo",         "drFin",          "drTexto",
    "drCero",        "drGana",       "drPierde",        "drJugador2",     "musica-tema",
    "musica-espera", "musica-fondo", "musica-suspenso", "musica-victoria"};

// Theme ids that have a folder of their own.
inline constexpr std::array<std::string_view, 5> kSoundThemes = {"navidad", "retro", "babyshower",
                                                                 "halloween", "mexicana"};

// In the order the game tries them. Lower case only: the game never asks
// for "strike.MP3", so such a file on disk is never served.
inline constexpr std::array<std::string_view, 4> kSoundExtensions = {"mp3", "wav", "ogg", "m4a"};

// Larger files are refused: the panel would hold the whole sound in memory.
// The servers answer them with kSoundTooLargeStatus and this text, which the
// panel shows in its audio card.
inline constexpr std::uint64_t kMaxSoundFile = 64u * 1024u * 1024u;
inline constexpr int kSoundTooLargeStatus = 413;
inline constexpr std::string_view kSoundTooLarge = "El archivo pesa más de 64 MB: no se usa";

// An open file descriptor, closed once.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { reset(); }
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Hands the descriptor on; this handle no longer closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// A sound of the folder, opened but not read: the servers stream it.
struct SoundFile {
  bool too_large = false;  // over kMaxSoundFile: not to be served
  FileHandle file;         // open for reading (blocking reads)
  std::uint64_t size = 0;
  std::string path;  // the store key it stands for
  std::string_view content_type;
};

// The folder-relative name a decoded page path stands for ("strike.mp3",
// "navidad/strike.mp3"), or nothing when the path is not one of the names
// the folder may serve. `page_path` is already percent-decoded, "/"-trimmed.
std::optional<std::string> sound_file_name(std::string_view page_path);

// The operator's folder of replacement sounds on disk. Only the names
// sound_file_name accepts are read; a symbolic link, in place of the file or
// of a theme folder, is never followed.
class SoundFolder {
 public:
  explicit SoundFolder(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  // The file a raw request path (escapes still encoded) names, opened,
  // when the folder has it (also when it is too large, so that the servers
  // can say so). Nothing is read.
  std::optional<SoundFile> open(std::string_view request) const;

  // The same file read whole; nothing for a file over kMaxSoundFile.
  std::optional<Page> find(std::string_view request) const;

  // Makes the folder and its theme folders, each with its LEEME.txt; files
  // already there are kept. False when the folder cannot be made.
  bool prepare() const;

 private:
  std::filesystem::path root_;
};

// The notes written into the common folder and into a theme's folder.
std::string common_notes();
std::string theme_notes(std::string_view theme);

// The one lookup both servers use: the sound folder first for its names,
// then the page store. The servers themselves open folder files with
// SoundFolder::open and stream them; this reads them whole.
std::optional<Page> find_page(const PageStore& store, const SoundFolder* sounds,
                              std::string_view request);

// Whether a raw request names a sound the folder may serve.
bool names_sound_file(std::string_view request);

}  // namespace velmora::pages
