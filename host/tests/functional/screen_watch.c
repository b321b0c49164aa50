/* Watches a rectangle of the X screen and says when a window first shows in
   it and when it first shows a picture rather than a plain colour.
     screen_watch X Y W H RRGGBB [TIMEOUT_MS]
   The rectangle's pixels at start are the desktop; "shown" is the first poll
   in which they differ from it, "drawn" the first in which some pixel is
   neither the desktop's nor the plain colour RRGGBB (the window's own
   background before its page draws). Five rows of the rectangle are read
   every millisecond or so. Prints, in ms from its start:
     mapped <t>   (the first map of a window this size, wherever it is)
     shown <t>
     drawn <t>
   and then exits; "timeout" when nothing was drawn in time. With SHOT set
   in the environment, the rectangle as it was drawn goes to that file (PPM). */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { ROWS = 5 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void shoot(Display *dpy, Window root, int x, int y, int w, int h, const char *file) {
  XImage *img = XGetImage(dpy, root, x, y, w, h, AllPlanes, ZPixmap);
  FILE *out = fopen(file, "wb");
  if (!img || !out) return;
  fprintf(out, "P6\n%d %d\n255\n", w, h);
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      const unsigned long p = XGetPixel(img, i, j);
      fputc((p >> 16) & 0xff, out);
      fputc((p >> 8) & 0xff, out);
      fputc(p & 0xff, out);
    }
  fclose(out);
  XDestroyImage(img);
}

static int near(unsigned long a, unsigned long b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = (int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff);
    if (d > 6 || d < -6) return 0;
  }
  return 1;
}

int main(int argc, char **argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: screen_watch X Y W H RRGGBB [TIMEOUT_MS]\n");
    return 2;
  }
  const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
  const unsigned long plain = strtoul(argv[5], NULL, 16);
  const double timeout = argc > 6 ? atof(argv[6]) : 30000;
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "screen_watch: no display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  const double t0 = now_ms();
  printf("ready\n");
  fflush(stdout);

  const int rows[ROWS] = {y + h / 5, y + h * 42 / 100, y + h / 2, y + h * 7 / 10, y + h * 19 / 20};
  unsigned long *desk = calloc((size_t)ROWS * w, sizeof *desk);
  for (int r = 0; r < ROWS; r++) {
    XImage *img = XGetImage(dpy, root, x, rows[r], w, 1, AllPlanes, ZPixmap);
    for (int i = 0; i < w; i++) desk[r * w + i] = XGetPixel(img, i, 0) & 0xffffff;
    XDestroyImage(img);
  }
  int mapped = 0, shown = 0;
  while (now_ms() - t0 < timeout) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == MapNotify && !mapped) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, ev.xmap.window, &a) && a.width >= w - 4 && a.height >= h - 4 &&
            a.width <= w + 40 && a.height <= h + 40) {
          mapped = 1;
          printf("mapped %.1f\n", now_ms() - t0);
          fflush(stdout);
        }
      }
    }
    int differs = 0, picture = 0;
    for (int r = 0; r < ROWS && !picture; r++) {
      XImage *img = XGetImage(dpy, root, x, rows[r], w, 1, AllPlanes, ZPixmap);
      for (int i = 0; i < w; i++) {
        const unsigned long p = XGetPixel(img, i, 0) & 0xffffff;
        if (near(p, desk[r * w + i])) continue;
        differs = 1;
        if (!near(p, plain)) {
          picture = 1;
          break;
        }
      }
      XDestroyImage(img);
    }
    const double t = now_ms() - t0;
    if ((differs || picture) && !shown) {
      shown = 1;
      printf("shown %.1f\n", t);
      fflush(stdout);
    }
    if (picture) {
      if (getenv("SHOT")) shoot(dpy, root, x, y, w, h, getenv("SHOT"));
      printf("drawn %.1f\n", t);
      return 0;
    }
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, NULL);
  }
  printf("timeout\n");
  return 1;
}
