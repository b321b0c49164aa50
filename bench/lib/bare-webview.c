/* The memory benchmark's yardstick: a bare GTK 3 + WebKitGTK 4.1 program
   with the launcher's windows (same sizes) showing trivial pages.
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

static void open_window(const char *title, int width, int height, int how) {
  GtkWidget *top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget *view = webkit_web_view_new();
  char html[256];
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

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  open_window("library", 1180, 760, 0);
  if (argc > 1 && strcmp(argv[1], "game") == 0) {
    open_window("panel", 1400, 900, 1);
    open_window("broadcast", 1280, 720, 2);
  }
  gtk_main();
  return 0;
}
