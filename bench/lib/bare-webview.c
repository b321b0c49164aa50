/* The memory benchmark's yardstick: a bare GTK 3 + WebKitGTK 4.1 program
   with the launcher's windows (same sizes) showing trivial pages, painted
   the way the launcher paints them: the library and the panel without the
   compositor, the broadcast composited, and on the CPU where there is no
   GPU render node. Nothing else of the launcher's memory settings.
     bare-webview library   one window, 1180×760
     bare-webview game      that one, a maximised 1400×900 one and a
                            full-screen one (the broadcast's)
   Prints "ready" once every page has loaded; runs until killed. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static int pending;

static void on_load(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event == WEBKIT_LOAD_FINISHED && --pending == 0) {
    printf("ready\n");
    fflush(stdout);
  }
}

static void open_window(const char *title, int width, int height, int how, gboolean composited) {
  GtkWidget *top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WebKitSettings *settings = webkit_settings_new();
  GtkWidget *view;
  char html[256];
  if (!composited)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  gtk_window_set_title(GTK_WINDOW(top), title);
  gtk_window_set_default_size(GTK_WINDOW(top), width, height);
  if (how == 1) gtk_window_maximize(GTK_WINDOW(top));
  if (how == 2) gtk_window_fullscreen(GTK_WINDOW(top));
  gtk_container_add(GTK_CONTAINER(top), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
  snprintf(html, sizeof html, "<!doctype html><title>%s</title><h1>%s</h1>", title, title);
  pending++;
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html, "about:blank");
  gtk_widget_show_all(top);
}

/* As the launcher: without a GPU render node, Skia rasterises on the CPU. */
static void cpu_raster_without_gpu(void) {
  GDir *dri = g_dir_open("/dev/dri", 0, NULL);
  gboolean render_node = FALSE;
  const char *name;
  if (dri) {
    while ((name = g_dir_read_name(dri)))
      render_node = render_node || g_str_has_prefix(name, "renderD");
    g_dir_close(dri);
  }
  if (!render_node) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

int main(int argc, char **argv) {
  cpu_raster_without_gpu();
  gtk_init(&argc, &argv);
  open_window("library", 1180, 760, 0, FALSE);
  if (argc > 1 && strcmp(argv[1], "game") == 0) {
    open_window("panel", 1400, 900, 1, FALSE);
    open_window("broadcast", 1280, 720, 2, TRUE);
  }
  gtk_main();
  return 0;
}
