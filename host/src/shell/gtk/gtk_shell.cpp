#include "shell/gtk/gtk_shell.h"

#include <gdk/gdkx.h>
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "pages/policy.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/monitors.h"

// Bounds of courier.js, placed in the binary by velmora_courier_js.S (.incbin).
extern "C" const char velmora_courier_js_begin[];
extern "C" const char velmora_courier_js_end[];

namespace velmora::shell::gtk {

namespace {

// The script world that alone holds the bridge's message handler.
constexpr const char* kBridgeWorld = "velmora-bridge";
constexpr const char* kMessageHandler = "velmora";
// A window kept out of sight until its page draws comes on screen after
// this long in any case (a page that never loads, a view that never draws).
constexpr guint kDrawnLimitMs = 4000;

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

bool on_window_thread() {
  return g_main_context_is_owner(g_main_context_default()) != 0;
}

std::string page_uri(std::string_view page) {
  return std::string(kOrigin) + "/" + std::string(page);
}

bool from_our_origin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && inside_origin(uri);
}

// Holds a pending script-message reply; answers it once, on the window
// thread, and never leaves a page's promise hanging.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(share(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (!answered_) {
      webkit_script_message_reply_return_error_message(reply_, "Error interno: sin respuesta");
    }
    webkit_script_message_reply_unref(reply_);
  }

  void answer(const std::string& text) {
    if (answered_) {
      return;
    }
    answered_ = true;
    auto value = adopt(jsc_value_new_string(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
  bool answered_ = false;
};

}  // namespace

struct GtkShell::Window {
  Impl* impl = nullptr;
  WindowDef def;
  GtkWidget* widget = nullptr;    // the toplevel; GTK owns it until destroyed
  WebKitWebView* view = nullptr;  // its child
  GObjectPtr<WebKitUserContentManager> content;
  bool fullscreen = false;

  // The page's web process ended: a new one loads the page again (its state
  // comes back from the web view's store) and the page hears it.
  bool dead = false;
  std::string death_reason;
  gint64 died_at = 0;  // monotonic µs of the last death
  guint revive_source = 0;
  std::string recovered_reason;  // set while the page loads again

  // A window kept out of sight until its page has drawn (shown_when_drawn):
  // mapped, since an unmapped view does not draw at all, but shaped to one
  // pixel on an X screen (window managers pull a window placed off the
  // screen back onto it; without a compositor opacity does nothing), else
  // transparent.
  enum class Hidden { no, shaped, transparent } hidden = Hidden::no;
  guint reveal_source = 0;                  // the fallback
  GObjectPtr<GCancellable> drawn_question;  // the page asked for its frames
  // Waiting for the first paint after the window came on screen, and who
  // waits for it (when_on_screen).
  GObjectPtr<GdkFrameClock> paint_clock;
  gulong paint_handler = 0;
  std::vector<std::function<void()>> on_screen_waiters;

  ~Window() {
    if (revive_source != 0) {
      g_source_remove(revive_source);
    }
    if (reveal_source != 0) {
      g_source_remove(reveal_source);
    }
    if (drawn_question) {
      g_cancellable_cancel(drawn_question.get());
    }
    if (paint_handler != 0) {
      g_signal_handler_disconnect(paint_clock.get(), paint_handler);
    }
    if (content) {
      g_signal_handlers_disconnect_by_data(content.get(), this);
    }
    if (view != nullptr) {
      g_signal_handlers_disconnect_by_data(view, this);
    }
  }
};

struct GtkShell::Impl {
  ShellOptions options;
  GObjectPtr<WebKitWebContext> context;
  UserScriptPtr bridge;
  UserScriptPtr courier;
  UserScriptPtr extra;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
  std::function<void(PageMessage)> handler;
  std::function<void(std::string_view)> closed_handler;
  bool looping = false;

  std::mutex mutex;
  std::deque<std::function<void()>> queue;
  bool stopped = false;
  guint drain_source = 0;

  Window* find(std::string_view label) const {
    const auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }

  void run_posted() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(queue);
      drain_source = 0;
    }
    for (auto& task : batch) {
      task();
    }
  }

  void window_gone(Window* window) {
    const std::string reveal = window->def.reveal_on_close;
    const std::string label = window->def.label;
    const auto it = windows.find(window->def.label);
    if (it != windows.end() && it->second.get() == window) {
      windows.erase(it);
    }
    if (closed_handler) {
      closed_handler(label);
    }
    if (windows.empty() && looping) {
      looping = false;
      gtk_main_quit();
      return;
    }
    if (auto* next = reveal.empty() ? nullptr : find(reveal);
        next != nullptr && !gtk_widget_get_visible(next->widget)) {
      gtk_widget_show(next->widget);
      gtk_window_present(GTK_WINDOW(next->widget));
    }
  }

  // Pending replies live here, touched only on the window thread; an
  // answer from another thread travels through the queue.
  std::map<std::uint64_t, std::unique_ptr<PendingReply>> replies;
  std::uint64_t next_reply = 1;

  void answer(std::uint64_t id, const std::string& text) {
    const auto it = replies.find(id);
    if (it != replies.end()) {
      it->second->answer(text);
      replies.erase(it);
    }
  }

  void deliver(Window* window, const char* text, WebKitScriptMessageReply* reply,
               JSCContext* js_context) {
    const auto id = next_reply++;
    replies.emplace(id, std::make_unique<PendingReply>(reply, js_context));
    auto reply_fn = [this, id](std::string answer_text) {
      if (on_window_thread()) {
        answer(id, answer_text);
        return;
      }
      std::lock_guard lock(mutex);
      if (stopped) {
        return;
      }
      queue.push_back(
          [this, id, answer_text = std::move(answer_text)] { answer(id, answer_text); });
      schedule_locked();
    };
    if (!handler || !from_our_origin(window->view)) {
      reply_fn(R"({"ok":false,"error":"Comando desconocido"})");
      return;
    }
    handler(PageMessage{window->def.label, text, std::move(reply_fn)});
  }

  void schedule_locked() {
    if (drain_source == 0) {
      drain_source = g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            static_cast<Impl*>(data)->run_posted();
            return G_SOURCE_REMOVE;
          },
          this, nullptr);
    }
  }
};

namespace {

using Impl = GtkShell::Impl;
using Window = GtkShell::Window;

// Answers a scheme request with `stream` of `size` bytes. WebKit reads the
// stream with asynchronous reads in pieces; for a file they wait for the
// disk in GLib's worker threads, never on the window thread.
void finish_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size,
                        int status, const char* reason, std::string_view content_type) {
  auto response = adopt(webkit_uri_scheme_response_new(stream, size));
  const std::string type(content_type);
  const std::string mime = type.substr(0, type.find(';'));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  // fetch() reads the type from the headers, not from the response's type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(size).c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(pages::kContentSecurityPolicy).c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_bytes(WebKitURISchemeRequest* request, const void* data, std::size_t size,
                       int status, const char* reason, std::string_view content_type) {
  GBytes* bytes = g_bytes_new(data, size);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  finish_with_stream(request, stream.get(), static_cast<gint64>(size), status, reason,
                     content_type);
}

// A file of the sound folder, streamed from disk as the page reads it; one
// over the size limit is answered with the operator's message. False when
// the folder has no such file (the page store answers then).
bool serve_sound(WebKitURISchemeRequest* request, const pages::SoundFolder& sounds,
                 std::string_view path) {
  if (!pages::names_sound_file(path)) {
    return false;
  }
  auto sound = sounds.open(path);
  if (!sound) {
    return false;
  }
  if (sound->too_large) {
    const std::string_view text = pages::kSoundTooLarge;
    finish_with_bytes(request, text.data(), text.size(), pages::kSoundTooLargeStatus,
                      "Payload Too Large", "text/plain; charset=utf-8");
    return true;
  }
  // the stream owns the descriptor from here
  auto stream = adopt(g_unix_input_stream_new(sound->file.release(), TRUE));
  finish_with_stream(request, stream.get(), static_cast<gint64>(sound->size), 200, "OK",
                     sound->content_type);
  return true;
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  const auto* impl = static_cast<Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const std::string_view path = raw_path != nullptr ? raw_path : "";
  std::optional<pages::Page> page;
  // One origin only: another host under our scheme would get its own storage.
  const std::string origin = std::string(kOrigin) + "/";
  if (uri != nullptr &&
      (std::string_view(uri).starts_with(origin) || uri == std::string(kOrigin))) {
    if (impl->options.sounds != nullptr && serve_sound(request, *impl->options.sounds, path)) {
      return;
    }
    page = impl->options.store->find(path);
  }
  if (!page) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No encontrado"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  finish_with_bytes(request, page->bytes.data(), page->bytes.size(), 200, "OK", page->content_type);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<Window*>(data);
  GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : g_strdup(""));
  window->impl->deliver(window, text.get(), reply, jsc_value_get_context(value));
  return TRUE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
    window->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  return FALSE;
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  if (!window->def.zoom_keys || (event->state & GDK_CONTROL_MASK) == 0) {
    return FALSE;
  }
  double zoom = webkit_web_view_get_zoom_level(window->view);
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      zoom = std::min(zoom * 1.1, 3.0);
      break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      zoom = std::max(zoom / 1.1, 0.3);
      break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      zoom = 1.0;
      break;
    default:
      return FALSE;
  }
  webkit_web_view_set_zoom_level(window->view, zoom);
  return TRUE;
}

// Every window and frame stays on our pages.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri != nullptr && inside_origin(uri)) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->impl->window_gone(window);
}

// Loads the page of a window whose web process has ended, in a new one.
void revive(Window* window) {
  if (window->revive_source != 0) {
    g_source_remove(window->revive_source);
    window->revive_source = 0;
  }
  if (!window->dead) {
    return;
  }
  window->dead = false;
  window->recovered_reason = window->death_reason;
  const char* uri = webkit_web_view_get_uri(window->view);
  const std::string again =
      uri != nullptr && inside_origin(uri) ? std::string(uri) : page_uri(window->def.page);
  webkit_web_view_load_uri(window->view, again.c_str());
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto* window = static_cast<Window*>(data);
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      window->death_reason = "memory";
      break;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      window->death_reason = "terminated";
      break;
    default:
      window->death_reason = "crashed";
      break;
  }
  std::fprintf(stderr, "velmora: la página de la ventana «%s» se cerró (%s); se vuelve a cargar\n",
               window->def.label.c_str(), window->death_reason.c_str());
  // A page that dies again at once is loaded again after a pause, not in a
  // loop; showing or focusing the window loads it at once.
  const gint64 now = g_get_monotonic_time();
  const bool again_soon = window->died_at != 0 && now - window->died_at < 5 * G_USEC_PER_SEC;
  window->died_at = now;
  window->dead = true;
  if (window->revive_source == 0) {
    window->revive_source = g_timeout_add(
        again_soon ? 2000 : 0,
        [](gpointer w) -> gboolean {
          auto* self = static_cast<Window*>(w);
          self->revive_source = 0;
          revive(self);
          return G_SOURCE_REMOVE;
        },
        window);
  }
}

void tell_on_screen(Window* window) {
  for (auto& done : std::exchange(window->on_screen_waiters, {})) {
    done();
  }
}

// The window has been drawn after coming on screen: its pixels are in the
// X server before anyone waiting hears it.
void on_first_paint_shown(GdkFrameClock* clock, gpointer data) {
  auto* window = static_cast<Window*>(data);
  g_signal_handler_disconnect(clock, std::exchange(window->paint_handler, 0));
  window->paint_clock.reset();
  gdk_display_sync(gtk_widget_get_display(window->widget));
  tell_on_screen(window);
}

// Brings a window kept out of sight (shown_when_drawn) onto the screen.
void reveal(Window* window) {
  if (window->reveal_source != 0) {
    g_source_remove(window->reveal_source);
    window->reveal_source = 0;
  }
  switch (std::exchange(window->hidden, Window::Hidden::no)) {
    case Window::Hidden::transparent:
      gtk_widget_set_opacity(window->widget, 1.0);
      break;
    case Window::Hidden::shaped:
      gtk_widget_shape_combine_region(window->widget, nullptr);
      break;
    case Window::Hidden::no:
      return;
  }
  // Waiters hear of it after the next paint, which draws what was hidden.
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window->widget)) {
    window->paint_clock = adopt(GDK_FRAME_CLOCK(g_object_ref(clock)));
    window->paint_handler =
        g_signal_connect(clock, "after-paint", G_CALLBACK(on_first_paint_shown), window);
    gtk_widget_queue_draw(window->widget);
  } else {
    tell_on_screen(window);
  }
}

// The page's document has come: once it has been parsed (its style sheets
// with it) and has run two animation frames, the view has shown its first
// frame, and the window comes on screen.
void ask_for_first_frame(Window* window) {
  if (window->hidden == Window::Hidden::no || window->drawn_question) {
    return;
  }
  window->drawn_question = adopt(g_cancellable_new());
  webkit_web_view_call_async_javascript_function(
      window->view,
      "if (document.readyState === 'loading') {"
      "  await new Promise((done) => addEventListener('DOMContentLoaded', done, { once: true }));"
      "}"
      "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));",
      -1, nullptr, "velmora-shell", nullptr, window->drawn_question.get(),
      [](GObject* view, GAsyncResult* result, gpointer data) {
        GError* raw = nullptr;
        auto* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &raw);
        GErrorPtr error(raw);
        if (value != nullptr) {
          g_object_unref(value);
        }
        if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          return;  // the window is gone
        }
        reveal(static_cast<Window*>(data));
      },
      window);
}

// Once a page that died has loaded again, it hears so ("view-recovered").
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    ask_for_first_frame(window);
  }
  if (event != WEBKIT_LOAD_FINISHED || window->recovered_reason.empty()) {
    return;
  }
  const nlohmann::json payload = {{"reason", window->recovered_reason}};
  window->recovered_reason.clear();
  const auto script = window->impl->options.event_script("view-recovered", payload);
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// The window's title follows its page's (the show's name, say); a page
// without a title leaves the window's own.
void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  const char* title = webkit_web_view_get_title(view);
  if (window->widget != nullptr && title != nullptr && *title != '\0') {
    gtk_window_set_title(GTK_WINDOW(window->widget), title);
  }
}

// window.close() from the page closes its window, like the bridge's close.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  gtk_widget_destroy(window->widget);
}

// The window and its view show the page's own colour from their first frame,
// not the toolkit's light grey, however late the page's graphics start.
void paint_background(GtkWidget* widget, WebKitWebView* view, const std::string& color) {
  GdkRGBA rgba;
  if (color.empty() || gdk_rgba_parse(&rgba, color.c_str()) == FALSE) {
    return;
  }
  webkit_web_view_set_background_color(view, &rgba);
  auto provider = adopt(gtk_css_provider_new());
  const std::string css = "* { background-color: " + color + "; background-image: none; }";
  if (gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr) != FALSE) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
}

// With no GPU render node, GL is emulated on the CPU (llvmpipe): rasterising
// layers through it costs a GL texture cache and JIT-compiled shaders in every
// web process (about 100 MiB each) and paints no faster than Skia on the CPU.
// Web processes inherit the choice; one made by the user stands.
void prefer_cpu_raster_without_gpu() {
  if (std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING") != nullptr) {
    return;
  }
  GDir* dri = g_dir_open("/dev/dri", 0, nullptr);
  bool render_node = false;
  if (dri != nullptr) {
    while (const char* name = g_dir_read_name(dri)) {
      render_node = render_node || g_str_has_prefix(name, "renderD");
    }
    g_dir_close(dri);
  }
  if (!render_node) {
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  }
}

// The web processes free layer tiles and decoded pictures in blocks of about
// a megabyte; glibc's adaptive threshold then keeps them in the heap, so a
// process stays as large as its busiest moment (a broadcast held some 70 MiB
// more after one round). A fixed threshold hands such blocks back at once.
// Set before any web process starts, which inherits it; the host's own heap
// is already made and keeps the defaults.
void return_freed_blocks_in_web_processes() {
  g_setenv("MALLOC_TRIM_THRESHOLD_", "1048576", FALSE);
}

void set_window_icon(const pages::PageStore& store) {
  constexpr const char* kIcon = "img/icon.png";
  if (!store.contains(kIcon)) {
    return;
  }
  const auto page = store.find(kIcon);
  auto loader = adopt(gdk_pixbuf_loader_new());
  if (gdk_pixbuf_loader_write(loader.get(), page->bytes.data(), page->bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) {
      gtk_window_set_default_icon(pixbuf);
    }
  }
}

}  // namespace

std::unique_ptr<GtkShell> GtkShell::create(int& argc, char**& argv, ShellOptions options,
                                           std::string& error) {
  prefer_cpu_raster_without_gpu();
  return_freed_blocks_in_web_processes();
  if (gtk_init_check(&argc, &argv) == FALSE) {
    const char* display = std::getenv("DISPLAY");
    error = "no se puede abrir la pantalla";
    if (display != nullptr && *display != '\0') {
      error += " «" + std::string(display) + "»";
    }
    return nullptr;
  }
  // Every page is dark: what GTK draws for them (a select's drop-down list,
  // a context menu) takes the theme's dark variant, not white menus.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  g_set_prgname(impl->options.app_id.c_str());
  gdk_set_program_class(impl->options.app_id.c_str());  // WM_CLASS, as the .desktop file says
  gtk_window_set_default_icon_name(impl->options.app_id.c_str());
  set_window_icon(*impl->options.store);

  GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), impl->options.app_id.c_str(), nullptr));
  GCharPtr cache_dir(
      g_build_filename(g_get_user_cache_dir(), impl->options.app_id.c_str(), nullptr));
  auto manager = adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
  // A web process gives memory back once it passes a third of 1 GiB (WebKit's
  // milder release) and again at half of it (the stronger one), checked every
  // 5 s: with the default limit, from the machine's memory, a broadcast grew
  // to 1.6 GiB over a long show before anything was released.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, 1024);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 5.0);
  impl->context = adopt(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(),
                   "memory-pressure-settings", pressure, nullptr)));
  webkit_memory_pressure_settings_free(pressure);
  webkit_web_context_set_cache_model(impl->context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  const std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(impl->context.get(), scheme.c_str(), serve_page,
                                         impl.get(), nullptr);
  // Secure and CORS-enabled; never "local", which cuts BroadcastChannel
  // between views.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl->context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  const std::string allow = std::string(kOrigin) + "/*";
  const char* const allow_list[] = {allow.c_str(), nullptr};
  impl->bridge.reset(webkit_user_script_new(
      impl->options.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
  const std::string courier(
      velmora_courier_js_begin,
      static_cast<std::size_t>(velmora_courier_js_end - velmora_courier_js_begin));
  impl->courier.reset(webkit_user_script_new_for_world(
      courier.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow_list, nullptr));
  if (!impl->options.extra_script.empty()) {
    impl->extra.reset(webkit_user_script_new(
        impl->options.extra_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, allow_list, nullptr));
  }
  return std::unique_ptr<GtkShell>(new GtkShell(std::move(impl)));
}

GtkShell::GtkShell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

namespace {

// A companion window (the broadcast) opens where its placement says, and
// every window hears where it is ("window-placement").
void place_companion(GtkShell& shell, Impl& impl, GtkWindow* top, const WindowDef& def) {
  if (def.placement_file.empty()) {
    return;
  }
  keep_placement(
      top, def,
      [&impl, companion = def.companion]() -> GtkWindow* {
        const auto* w = impl.find(companion);
        return w != nullptr ? GTK_WINDOW(w->widget) : nullptr;
      },
      [&shell](const nlohmann::json& payload) { shell.emit("window-placement", payload); });
}

}  // namespace

GtkShell::~GtkShell() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopped = true;
    if (impl_->drain_source != 0) {
      g_source_remove(impl_->drain_source);
      impl_->drain_source = 0;
    }
  }
  impl_->queue.clear();
  while (!impl_->windows.empty()) {
    gtk_widget_destroy(impl_->windows.begin()->second->widget);
  }
}

std::optional<std::string> GtkShell::create_window(const WindowDef& def) {
  if (impl_->windows.contains(def.label)) {
    return "ya existe una ventana «" + def.label + "»";
  }
  auto window = std::make_unique<Window>();
  window->impl = impl_.get();
  window->def = def;

  window->content = adopt(webkit_user_content_manager_new());
  webkit_user_content_manager_add_script(window->content.get(), impl_->courier.get());
  webkit_user_content_manager_add_script(window->content.get(), impl_->bridge.get());
  if (impl_->extra) {
    webkit_user_content_manager_add_script(window->content.get(), impl_->extra.get());
  }
  // Registered in the courier's world only: pages, frames and other worlds
  // do not see the handler at all.
  if (webkit_user_content_manager_register_script_message_handler_with_reply(
          window->content.get(), kMessageHandler, kBridgeWorld) == FALSE) {
    return std::string("no se pudo preparar el puente de la página");
  }
  g_signal_connect(window->content.get(), "script-message-with-reply-received::velmora",
                   G_CALLBACK(on_script_message), window.get());

  // Media and an AudioContext start without a click.
  auto policies =
      adopt(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  auto settings = adopt(webkit_settings_new());
  webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
  if (!def.composited) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(),
                                                              impl_->options.console_to_stdout);
  window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                              impl_->context.get(), "user-content-manager",
                                              window->content.get(), "website-policies",
                                              policies.get(), "settings", settings.get(), nullptr));
  g_signal_connect(window->view, "close", G_CALLBACK(on_view_close), window.get());
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(window->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   window.get());
  g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load_changed), window.get());
  g_signal_connect(window->view, "notify::title", G_CALLBACK(on_title_changed), window.get());

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window->widget = widget;
  GtkWindow* top = GTK_WINDOW(widget);
  gtk_window_set_title(top, def.title.c_str());
  gtk_window_set_role(top, def.label.c_str());
  gtk_window_set_decorated(top, def.decorated ? TRUE : FALSE);
  gtk_window_set_keep_above(top, def.always_on_top ? TRUE : FALSE);
  gtk_window_set_resizable(top, def.resizable ? TRUE : FALSE);
  if (def.resizable) {
    gtk_window_set_default_size(top, def.size.width, def.size.height);
  } else {
    // A fixed window takes its content's size.
    gtk_widget_set_size_request(GTK_WIDGET(window->view), def.size.width, def.size.height);
  }
  if (def.min_size) {
    GdkGeometry geometry{};
    geometry.min_width = def.min_size->width;
    geometry.min_height = def.min_size->height;
    gtk_window_set_geometry_hints(top, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  // Out of sight until drawn (see Window::hidden): a window shown before
  // its page's first frame shows a plain colour for as long as the page
  // takes, most of a second on a busy PC.
  if (def.visible && def.shown_when_drawn) {
    if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget))) {
      window->hidden = Window::Hidden::shaped;
      // One pixel, not none: GTK draws no window without area, and the view
      // draws its next frame only once GTK has drawn the last.
      const cairo_rectangle_int_t corner{0, 0, 1, 1};
      cairo_region_t* pixel = cairo_region_create_rectangle(&corner);
      gtk_widget_shape_combine_region(widget, pixel);
      cairo_region_destroy(pixel);
    } else {
      window->hidden = Window::Hidden::transparent;
      gtk_widget_set_opacity(widget, 0.0);
    }
    window->reveal_source = g_timeout_add(
        kDrawnLimitMs,
        [](gpointer w) -> gboolean {
          auto* self = static_cast<Window*>(w);
          self->reveal_source = 0;
          reveal(self);
          return G_SOURCE_REMOVE;
        },
        window.get());
  }
  if (def.centered) {
    gtk_window_set_position(top, GTK_WIN_POS_CENTER);
  }
  if (def.maximized) {
    gtk_window_maximize(top);
  }
  paint_background(widget, window->view, def.background);
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(window->view));
  gtk_widget_show(GTK_WIDGET(window->view));

  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_window_state), window.get());
  g_signal_connect(widget, "key-press-event", G_CALLBACK(on_key), window.get());
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), window.get());
  place_companion(*this, *impl_, top, def);

  WebKitWebView* view = window->view;
  impl_->windows.emplace(def.label, std::move(window));
  webkit_web_view_load_uri(view, page_uri(def.page).c_str());
  if (def.visible) {
    gtk_window_present(top);
  }
  return std::nullopt;
}

bool GtkShell::has_window(std::string_view label) const {
  return impl_->find(label) != nullptr;
}

void GtkShell::show(std::string_view label) {
  if (auto* w = impl_->find(label)) {
    revive(w);
    gtk_widget_show(w->widget);
  }
}

void GtkShell::hide(std::string_view label) {
  if (auto* w = impl_->find(label)) {
    gtk_widget_hide(w->widget);
  }
}

void GtkShell::focus(std::string_view label) {
  if (auto* w = impl_->find(label)) {
    revive(w);
    gtk_window_present(GTK_WINDOW(w->widget));
  }
}

void GtkShell::restore(std::string_view label) {
  if (auto* w = impl_->find(label)) {
    gtk_window_deiconify(GTK_WINDOW(w->widget));
  }
}

void GtkShell::maximize(std::string_view label) {
  if (auto* w = impl_->find(label)) {
    gtk_window_maximize(GTK_WINDOW(w->widget));
  }
}

void GtkShell::close(std::string_view label) {
  if (auto* w = impl_->find(label)) {
    gtk_widget_destroy(w->widget);
  }
}

void GtkShell::set_fullscreen(std::string_view label, bool on) {
  if (auto* w = impl_->find(label)) {
    // Answer later questions with the request; the window manager confirms
    // it through a state event.
    w->fullscreen = on;
    if (on) {
      gtk_window_fullscreen(GTK_WINDOW(w->widget));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(w->widget));
    }
  }
}

void GtkShell::to_other_monitor(std::string_view label) {
  if (auto* w = impl_->find(label)) {
    send_to_other_monitor(GTK_WINDOW(w->widget));
  }
}

bool GtkShell::is_fullscreen(std::string_view label) const {
  const auto* w = impl_->find(label);
  return w != nullptr && w->fullscreen;
}

void GtkShell::when_on_screen(std::string_view label, std::function<void()> done) {
  auto* w = impl_->find(label);
  if (w == nullptr || (w->hidden == Window::Hidden::no && w->paint_handler == 0)) {
    done();
    return;
  }
  w->on_screen_waiters.push_back(std::move(done));
}

void GtkShell::on_message(std::function<void(PageMessage)> handler) {
  impl_->handler = std::move(handler);
}

void GtkShell::on_closed(std::function<void(std::string_view)> handler) {
  impl_->closed_handler = std::move(handler);
}

void GtkShell::run() {
  if (!impl_->windows.empty()) {
    impl_->looping = true;
    gtk_main();
    impl_->looping = false;
  }
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(impl_->mutex);
  impl_->stopped = true;
  dropped.swap(impl_->queue);
}

void GtkShell::post(std::function<void()> task) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->stopped) {
    return;
  }
  impl_->queue.push_back(std::move(task));
  impl_->schedule_locked();
}

void GtkShell::emit(std::string_view event, const nlohmann::json& payload) {
  post([this, script = impl_->options.event_script(event, payload)] {
    for (const auto& [label, window] : impl_->windows) {
      webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  });
}

void GtkShell::emit_to(std::string_view label, std::string_view event,
                       const nlohmann::json& payload) {
  post([this, label = std::string(label), script = impl_->options.event_script(event, payload)] {
    if (const auto* window = impl_->find(label)) {
      webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  });
}

}  // namespace velmora::shell::gtk
