/* Times when a rectangle of the X screen changes after given moments, for
   the key-to-screen bench (bench/key-latency.bench.js).
     pixel-change X Y W H
   Reads lines "at <wall ms>" on standard input, one per key, in order. For
   each it reads the rectangle 15 ms before that moment as the picture before
   the key, then polls it from the moment on until enough of it differs
   (2 % of the sampled pixels by more than 40 levels in a channel: a glyph
   of snow passing by is not a change) and prints
     changed <at> <wall ms of the first poll that differed>
   or "nochange <at>" after a second. Wall ms: CLOCK_REALTIME, the clock of
   the pages' Date.now(). Eight rows across the rectangle, every second
   pixel, are read per poll (well under a millisecond on Xvfb). */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { ROWS = 8, STEP = 2 };

static double wall_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void sleep_until(double ms) {
  for (;;) {
    const double left = ms - wall_ms();
    if (left <= 0) return;
    struct timespec t = {0, (long)((left > 1 ? 1 : left) * 1e6)};
    nanosleep(&t, NULL);
  }
}

/* The sampled pixels, ROWS rows of w / STEP. */
static void sample(Display *dpy, Window root, int x, int y, int w, int h, unsigned long *out) {
  for (int r = 0; r < ROWS; r++) {
    const int row = y + (h - 1) * r / (ROWS - 1);
    XImage *img = XGetImage(dpy, root, x, row, w, 1, AllPlanes, ZPixmap);
    for (int i = 0; i < w / STEP; i++) out[r * (w / STEP) + i] = img ? XGetPixel(img, i * STEP, 0) : 0;
    if (img) XDestroyImage(img);
  }
}

static int differs(unsigned long a, unsigned long b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = (int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff);
    if (d > 40 || d < -40) return 1;
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: pixel-change X Y W H  (then \"at <wall ms>\" lines)\n");
    return 2;
  }
  const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy || w < STEP || h < 1) {
    fprintf(stderr, "pixel-change: no display or an empty rectangle\n");
    return 1;
  }
  const Window root = DefaultRootWindow(dpy);
  const int n = ROWS * (w / STEP);
  unsigned long *before = calloc(n, sizeof *before), *now = calloc(n, sizeof *now);
  const int enough = n / 50 > 4 ? n / 50 : 4;
  char line[128];
  setvbuf(stdout, NULL, _IOLBF, 0);
  while (fgets(line, sizeof line, stdin)) {
    double at = 0;
    if (sscanf(line, "at %lf", &at) != 1) continue;
    sleep_until(at - 15);
    sample(dpy, root, x, y, w, h, before);
    sleep_until(at);
    double seen = -1;
    int most = 0;
    while (wall_ms() < at + 1000) {
      const double t = wall_ms();
      sample(dpy, root, x, y, w, h, now);
      int changed = 0;
      for (int i = 0; i < n && changed < enough; i++) changed += differs(before[i], now[i]);
      if (changed > most) most = changed;
      if (changed >= enough) {
        seen = t;
        break;
      }
    }
    if (seen < 0) printf("nochange %.1f %d of %d\n", at, most, n);
    else printf("changed %.1f %.1f\n", at, seen);
  }
  free(before);
  free(now);
  XCloseDisplay(dpy);
  return 0;
}
