/*
 * Serves the operator's replacement sounds from disk and writes the notes that explain the folder.
 * A raw request is decoded and trimmed, matched against fixed lists of themes, cues and
 * extensions, and only then opened, one path component at a time. open() hands back a descriptor
 * for streaming, find() builds on it to read the file whole, and find_page() turns to the page
 * store when the folder gives nothing. prepare() makes the folders, with notes composed from the
 * cue and theme tables here.
 */
#include "pages/sound_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

#include "pages/content_type.h"

namespace velmora::pages {

namespace {

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Splits at the last dot and needs an exact match on both sides, case included. Since the ids hold
// no dots or slashes, "x.strike.mp3" and "x/strike.mp3" both fail.
bool valid_file(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && one_of(kSoundIds, name.substr(0, dot)) &&
         one_of(kSoundExtensions, name.substr(dot + 1));
}

// Decoded and "/"-trimmed, as the page store sees a request.
std::string page_path(std::string_view request) {
  // Decoding comes before trimming, so an escaped slash (%2F) at either end is trimmed as well. A
  // path of slashes alone becomes empty.
  const std::string path = percent_decode(request);
  const auto first = path.find_first_not_of('/');
  if (first == std::string::npos) {
    return {};
  }
  return path.substr(first, path.find_last_not_of('/') - first + 1);
}

struct Cue {
  std::string_view id;
  std::string_view label;
};

// `cues` does not own its elements; the static table in cue_groups() keeps them alive.
struct CueGroup {
  std::string_view title;
  std::initializer_list<Cue> cues;
};

// Used for the notes only. Which names are served is decided by kSoundIds, so a new cue has to be
// added in both tables.
const std::array<CueGroup, 3>& cue_groups() {
  static const std::array<CueGroup, 3> groups{{
      {"Juego",
       {{"revelar", "Respuesta revelada"},
        {"puntos", "Conteo del pool"},
        {"revelarTarde", "Revelada al final (no suma)"},
        {"strike", "Strike"},
        {"cara", "X del cara a cara (no cuenta)"},
        {"repetida", "Respuesta repetida"},
        {"especificar", "Especificar (respuesta ambigua)"},
        {"tiempo", "Se acabó el tiempo"},
        {"ronda", "Presentación de ronda"},
        {"control", "Un equipo toma el control"},
        {"robo", "Oportunidad de robo"},
        {"ganaRonda", "Un equipo gana la ronda"},
        {"ganador", "Fin del juego con ganador"},
        {"empate", "Fin del juego empatado"},
        {"tablero", "Animar tablero"},
        {"esperaOn", "Entra la pantalla de espera"},
        {"esperaOff", "Sale la pantalla de espera"},
        {"nuevaPregunta", "Cambio de pregunta"}}},
      {"Dinero rápido",
       {{"drEntra", "Entrada"},
        {"drInicio", "Arranca el reloj"},
        {"drTick", "Cada segundo"},
        {"drTickHi", "Últimos 5 segundos"},
        {"drListo", "Terminó antes (F3)"},
        {"drFin", "Se acabó el tiempo"},
        {"drTexto", "Aparece una respuesta"},
        {"drCero", "Respuesta sin puntos"},
        {"drGana", "Llegaron a la meta"},
        {"drPierde", "No llegaron"},
        {"drJugador2", "Turno del jugador 2"}}},
      {"Música",
       {{"musica-tema", "Tema principal"},
        {"musica-espera", "Pantalla de espera"},
        {"musica-fondo", "Fondo suave"},
        {"musica-victoria", "Victoria"},
        {"musica-suspenso", "Suspenso"}}},
  }};
  return groups;
}

std::string_view theme_title(std::string_view theme) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kTitles{{
      {"navidad", "Navidad"},
      {"retro", "Retro 80s"},
      {"babyshower", "Baby Shower"},
      {"halloween", "Halloween"},
      {"mexicana", "Fiesta Mexicana"},
  }};
  for (const auto& [id, title] : kTitles) {
    if (id == theme) {
      return title;
    }
  }
  // A theme without a title here appears under its id. The view is then the caller's own, valid as
  // long as the argument's text.
  return theme;
}

constexpr std::string_view kNotes = "LEEME.txt";

bool write_if_missing(const std::filesystem::path& file, const std::string& text) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone also counts as present
  // and nothing is written through it.
  if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
    return true;
  }
  std::ofstream out(file, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

// Accepts "<cue>.<ext>" or "<theme>/<cue>.<ext>" after the prefix. The split is at the first
// slash, so a deeper path such as "retro/a/strike.mp3" leaves "a/strike.mp3" as the file and is
// refused; ".." is refused as a theme because it is not in the list.
std::optional<std::string> sound_file_name(std::string_view path) {
  if (!path.starts_with(kSoundPrefix)) {
    return std::nullopt;
  }
  const std::string_view rest = path.substr(kSoundPrefix.size());
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) {
    return valid_file(rest) ? std::optional<std::string>(rest) : std::nullopt;
  }
  const std::string_view theme = rest.substr(0, slash);
  const std::string_view file = rest.substr(slash + 1);
  if (one_of(kSoundThemes, theme) && valid_file(file)) {
    return std::string(rest);
  }
  return std::nullopt;
}

void FileHandle::reset() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Marks the handle empty, so that a later reset or the destructor does not close a number the
    // system may have given to another file.
    fd_ = -1;
  }
}

// Looks at the name only: true also when the folder has no such file.
bool names_sound_file(std::string_view request) {
  return sound_file_name(page_path(request)).has_value();
}

std::optional<SoundFile> SoundFolder::open(std::string_view request) const {
  const std::string path = page_path(request);
  const auto name = sound_file_name(path);
  if (!name) {
    return std::nullopt;
  }
  // The root is ours and may lie behind a link; nothing below it may.
  FileHandle dir(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) {
    return std::nullopt;
  }
  // A view into *name, which lives to the end of the function.
  std::string_view file = *name;
  FileHandle theme_dir;
  if (const auto slash = file.find('/'); slash != std::string_view::npos) {
    const std::string theme(file.substr(0, slash));
    // O_NOFOLLOW guards only the last component of a path. Opening the theme folder and then the
    // file, each relative to a descriptor, applies it to both.
    theme_dir = FileHandle(
        ::openat(dir.get(), theme.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!theme_dir.ok()) {
      return std::nullopt;
    }
    file = file.substr(slash + 1);
  }
  const int parent = theme_dir.ok() ? theme_dir.get() : dir.get();
  // Non-blocking so that a pipe under a sound's name cannot hold the server.
  FileHandle fd(::openat(parent, std::string(file).c_str(),
                         O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  // fstat asks about the descriptor already open, so the file checked is the one that will be read
  // even if the name is replaced meanwhile. Folders, pipes and devices are turned away here.
  if (!fd.ok() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  // A regular file: its reads may block like any file's (the streams that
  // read it wait for the disk off the window thread).
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // Clears the one flag and keeps the others. If the flags cannot be read, the descriptor is left
  // as it is.
  if (flags >= 0) {
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  }
  SoundFile out;
  out.size = static_cast<std::uint64_t>(info.st_size);
  // Exactly 64 MiB (67108864 bytes) still passes; one byte more does not.
  out.too_large = out.size > kMaxSoundFile;
  out.path = path;
  out.content_type = content_type_for(path);
  // For a file that is too large `file` stays empty and fd closes on return: callers must look at
  // too_large before reading.
  if (!out.too_large) {
    out.file = std::move(fd);
  }
  return out;
}

std::optional<Page> SoundFolder::find(std::string_view request) const {
  auto sound = open(request);
  if (!sound || sound->too_large) {
    return std::nullopt;
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(sound->size));
  std::size_t done = 0;
  // read() may return less than asked, so it is repeated until the size seen at opening is
  // reached; bytes added to the file since then are left out. An end of file before that means the
  // file shrank, and the result is nothing instead of half a sound.
  while (done < bytes.size()) {
    const auto n = ::read(sound->file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return std::nullopt;
    }
    done += static_cast<std::size_t>(n);
  }
  return Page{sound->path, sound->content_type, std::move(bytes)};
}

bool SoundFolder::prepare() const {
  std::error_code ec;
  // An existing folder is no error here. The check after it also catches a path that is taken by
  // something other than a folder.
  std::filesystem::create_directories(root_, ec);
  if (ec || !std::filesystem::is_directory(root_, ec)) {
    return false;
  }
  bool ok = write_if_missing(root_ / kNotes, common_notes());
  for (const auto theme : kSoundThemes) {
    const auto dir = root_ / theme;
    std::filesystem::create_directory(dir, ec);
    // `ok` stands last so that an earlier failure does not keep this theme's notes from being
    // tried; with !ec first, nothing is written where the folder could not be made. One failed
    // theme makes the whole result false.
    ok = !ec && write_if_missing(dir / kNotes, theme_notes(theme)) && ok;
  }
  return ok;
}

std::string common_notes() {
  std::string text =
      "SONIDOS PROPIOS DE ZUMBALO\n"
      "==========================\n"
      "\n"
      "Pon en esta carpeta tus propias grabaciones para reemplazar los sonidos\n"
      "del juego. No se incluye ningún archivo: mientras no pongas ninguno,\n"
      "todos los sonidos los genera el juego.\n"
      "\n"
      "Cada archivo se llama como el sonido que reemplaza (la lista está abajo),\n"
      "seguido de una de estas extensiones, escritas en minúsculas:\n"
      ".mp3, .wav, .ogg o .m4a. Por ejemplo: strike.wav o musica-tema.mp3.\n"
      "Respeta las mayúsculas del nombre (ganaRonda, no ganaronda).\n"
      "Si hay varios archivos del mismo sonido, se usa el primero de este orden:\n"
      "mp3, wav, ogg, m4a.\n"
      "\n"
      "Los archivos de esta carpeta valen para todos los temas. Para un solo\n"
      "tema, ponlos en la carpeta de ese tema:\n";
  for (std::size_t i = 0; i < kSoundThemes.size(); ++i) {
    // Joins the ids as a Spanish list, with " o " before the last: "navidad, retro, babyshower,
    // halloween o mexicana".
    text += i == 0 ? "" : (i + 1 == kSoundThemes.size() ? " o " : ", ");
    text += kSoundThemes[i];
  }
  text +=
      ".\n"
      "El tema Clásico no tiene carpeta propia: usa los archivos de esta carpeta.\n"
      "\n"
      "El juego busca los archivos al abrir el panel de control (los de un tema,\n"
      "la primera vez que eliges ese tema). Un archivo que agregues después se\n"
      "usa cuando cierres y vuelvas a abrir el panel.\n"
      "\n"
      "ORDEN DE BÚSQUEDA\n"
      "-----------------\n"
      "Para cada sonido, con el tema que esté elegido, suena lo primero que haya:\n"
      "  1. un sonido subido desde Personalizar para este tema;\n"
      "  2. un sonido subido desde Personalizar para todos los temas;\n"
      "  3. un archivo en la carpeta del tema;\n"
      "  4. el sonido propio del tema, si el tema lo tiene;\n"
      "  5. un archivo en esta carpeta;\n"
      "  6. el sonido que genera el juego.\n"
      "Mientras especificar no tenga un sonido propio, suena igual que repetida.\n"
      "\n"
      "NOMBRES\n"
      "-------\n";
  for (const auto& group : cue_groups()) {
    text += "\n" + std::string(group.title) + "\n";
    for (const auto& cue : group.cues) {
      std::string name = "  " + std::string(cue.id);
      // Labels start at column 20, or two spaces after a longer name. "  strike" (8 characters) is
      // padded to 20; "  musica-suspenso" (17) needs 19 and so also gets 20. An id of 17 letters
      // would push its label to 21.
      name.resize(std::max<std::size_t>(name.size() + 2, 20), ' ');
      text += name + std::string(cue.label) + "\n";
    }
  }
  return text;
}

std::string theme_notes(std::string_view theme) {
  const std::string title(theme_title(theme));
  return "SONIDOS PROPIOS DEL TEMA " + title +
         "\n"
         "\n"
         "Los archivos de esta carpeta valen solo para el tema " +
         title +
         ".\n"
         "Se usan antes que los sonidos propios del tema y antes que los archivos\n"
         "de la carpeta común (la carpeta de arriba, sonidos).\n"
         "\n"
         "Los nombres son los mismos que en la carpeta común: el nombre del sonido\n"
         "seguido de .mp3, .wav, .ogg o .m4a, en minúsculas (por ejemplo\n"
         "revelar.wav). La lista completa está en el LEEME.txt de la carpeta común.\n";
}

std::optional<Page> find_page(const PageStore& store, const SoundFolder* sounds,
                              std::string_view request) {
  if (sounds != nullptr) {
    // A file that is too large or cannot be read counts as absent here, so the request goes on to
    // the store.
    if (auto page = sounds->find(request)) {
      return page;
    }
  }
  return store.find(request);
}

}  // namespace velmora::pages
