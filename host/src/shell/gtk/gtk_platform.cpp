/*
 * Answers the host's questions to a GTK desktop: where to save a file, how to open a link, and
 * what the computer and its system are called. A save request comes from a thread that may block:
 * it posts a task to the window thread, which opens the dialog and stores a promise under its
 * widget. The dialog's response, or the shutdown, fulfils that promise and wakes the caller. The
 * system's version comes from os-release text, parsed into fields, with fallbacks for what is
 * absent.
 */
#include "shell/gtk/gtk_platform.h"

#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <vector>

#include "shell/gtk/gobject_ptr.h"

extern char** environ;

namespace velmora::shell::gtk {

namespace {

// Single quotes keep their content as it is; double quotes drop each escaping backslash and keep
// the character after it, so "a\"b" gives a"b. A lone quote mark is too short to be a pair and
// stays.
std::string unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return std::string(value.substr(1, value.size() - 2));
  }
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    std::string out;
    value = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
      // A backslash at the very end escapes nothing and is kept.
      if (value[i] == '\\' && i + 1 < value.size()) {
        ++i;
      }
      out += value[i];
    }
    return out;
  }
  return std::string(value);
}

// Empty when uname fails, which leaves the build empty too if os-release gives none.
std::string kernel_release() {
  utsname names{};
  return ::uname(&names) == 0 ? std::string(names.release) : std::string();
}

}  // namespace

std::map<std::string, std::string> parse_os_release(std::string_view text) {
  std::map<std::string, std::string> fields;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline the last line is the whole rest, and emptying the text ends the
    // loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A trailing carriage return or blank would hide the closing quote from unquote.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      line.remove_prefix(1);
    }
    const auto eq = line.find('=');
    // The split is at the first '=', so A=b=c gives A the value b=c; a line with no key before it
    // is skipped.
    if (line.empty() || line.front() == '#' || eq == std::string_view::npos || eq == 0) {
      continue;
    }
    // A repeated key keeps its last value.
    fields[std::string(line.substr(0, eq))] = unquote(line.substr(eq + 1));
  }
  return fields;
}

// With no fields and kernel "6.1.0" the result is "Linux", an empty version and "6.1.0".
OsVersion os_version_from(const std::map<std::string, std::string>& fields,
                          std::string_view kernel) {
  auto field = [&fields](const char* key) {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  };
  OsVersion version{field("NAME"), field("VERSION_ID"), field("BUILD_ID")};
  if (version.product.empty()) {
    version.product = "Linux";
  }
  if (version.build.empty()) {
    version.build = kernel;
  }
  return version;
}

// Has no lock: entries are added and removed on the window thread.
struct GtkPlatform::Dialogs {
  std::map<GtkWidget*, std::shared_ptr<std::promise<SaveChoice>>> open;

  void finish(GtkWidget* dialog, SaveChoice choice) {
    const auto it = open.find(dialog);
    if (it == open.end()) {
      return;
    }
    // This copy keeps the promise alive past the erase. Erasing first makes a second finish for
    // the same dialog return early, since setting a promise twice throws.
    auto promise = it->second;
    open.erase(it);
    gtk_widget_destroy(dialog);
    promise->set_value(std::move(choice));
  }
};

namespace {

// Any response but accept, closing the dialog included, leaves the default choice, which means
// cancelled.
void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* dialogs = static_cast<GtkPlatform::Dialogs*>(data);
  SaveChoice choice;
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    GCharPtr path(gtk_file_chooser_get_filename(chooser));
    if (path) {
      choice = {SaveChoice::Kind::kChosen, path.get(), ""};
    } else {
      GCharPtr uri(gtk_file_chooser_get_uri(chooser));
      choice = {SaveChoice::Kind::kInvalid, "",
                (uri ? std::string(uri.get()) : std::string("?")) + " no es un archivo local"};
    }
  }
  dialogs->finish(GTK_WIDGET(dialog), std::move(choice));
}

// The signal handler gets the address of `dialogs`, so it must outlive the open widget.
void open_dialog(GtkPlatform::Dialogs& dialogs, const SaveRequest& request,
                 std::shared_ptr<std::promise<SaveChoice>> promise) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancelar",
      GTK_RESPONSE_CANCEL, "_Guardar", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (documents != nullptr && g_file_test(documents, G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, documents);
  }
  gtk_file_chooser_set_current_name(chooser, request.name.c_str());
  if (request.filter) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter->c_str());
    gtk_file_filter_add_pattern(filter, ("*." + *request.filter).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  // Stored before the dialog can respond, or finish would not find it and the caller would wait
  // on.
  dialogs.open.emplace(dialog, std::move(promise));
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), &dialogs);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

GtkPlatform::GtkPlatform(Shell& shell) : shell_(shell), dialogs_(std::make_shared<Dialogs>()) {}

GtkPlatform::~GtkPlatform() = default;

// Blocks until the dialog is answered. Called on the window thread it would wait for a task that
// only this thread can run.
SaveChoice GtkPlatform::ask_save(const SaveRequest& request) {
  auto promise = std::make_shared<std::promise<SaveChoice>>();
  auto result = promise->get_future();
  // The posted task holds the only reference: dropped unrun, it breaks the
  // promise instead of leaving this thread waiting.
  shell_.post([dialogs = dialogs_, request, promise = std::move(promise)]() mutable {
    open_dialog(*dialogs, request, std::move(promise));
  });
  try {
    return result.get();
  } catch (const std::future_error&) {
    return {};  // the program is ending: as if cancelled
  }
}

// Each finish erases its entry, so the first one is looked up anew until none is left.
void GtkPlatform::shutdown() {
  while (!dialogs_->open.empty()) {
    dialogs_->finish(dialogs_->open.begin()->first, {});
  }
}

// An empty result means xdg-open was started, not that the link opened; otherwise it is the text
// of the error.
std::optional<std::string> GtkPlatform::open_url(const std::string& url) {
  // a handful of links in a row is a person; more is a page gone wrong
  if (!links_.allow()) {
    return std::string(kTooManyLinks);
  }
  // The URL is one argument of xdg-open; no shell reads it.
  std::string program = "xdg-open";
  std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself instead of setting errno.
  const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    return std::string(std::strerror(error));
  }
  // Reaped by the main loop; the host does not wait for it.
  g_child_watch_add(
      pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return std::nullopt;
}

std::string GtkPlatform::computer_name() {
  const char* name = std::getenv("COMPUTERNAME");
  if (name != nullptr && *name != '\0') {
    return name;
  }
  const char* host = g_get_host_name();
  return host != nullptr ? std::string(host) : std::string();
}

// The first file that opens decides, even if it has no fields; with neither, the fallbacks still
// give an answer.
std::optional<OsVersion> GtkPlatform::os_version() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    if (in) {
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      return os_version_from(parse_os_release(text), kernel_release());
    }
  }
  return os_version_from({}, kernel_release());
}

}  // namespace velmora::shell::gtk
