#pragma once
#include <array>
#include <cstddef>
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

// Larger files are left alone rather than read into memory.
inline constexpr std::size_t kMaxSoundFile = 128u * 1024u * 1024u;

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

  // The file a raw request path (escapes still encoded) names, when the
  // folder has it.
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
// then the page store.
std::optional<Page> find_page(const PageStore& store, const SoundFolder* sounds,
                              std::string_view request);

}  // namespace velmora::pages
