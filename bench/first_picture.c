/* first_picture: starts a program under the X display and reports how long
 * it takes, from just before exec, until its top-level window is mapped and
 * until that window first shows a pixel that is not black (the editor's
 * grid). The program is left running.
 *
 *   first_picture DIR PROGRAM [ARGUMENTS...]
 *
 * prints "pid PID", "window MS" and "picture MS WIDTHxHEIGHT". The window is
 * looked at every half millisecond. Build: cc -O2 first_picture.c -lX11 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Windows come and go while the program starts: errors about them are
 * expected and ignored. */
static int IgnoreErrors(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0;
}

static int ShowsAPicture(Display* display, Window window, int width, int height) {
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (image == NULL) return 0;
    int lit = 0;
    for (int y = 0; y < height && !lit; y += 2) {
        for (int x = 0; x < width; x += 2) {
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != 0) {
                lit = 1;
                break;
            }
        }
    }
    XDestroyImage(image);
    return lit;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: first_picture DIR PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "first_picture: no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    Window root = DefaultRootWindow(display);
    const double start = NowMs();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(argv[1]) != 0) _exit(127);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    printf("pid %d\n", (int)pid);
    fflush(stdout);
    int mapped = 0;
    while (NowMs() - start < 10000) {
        Window rootReturn, parent, *children = NULL;
        unsigned count = 0;
        XQueryTree(display, root, &rootReturn, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
            if (attributes.map_state != IsViewable || attributes.width < 100) continue;
            if (!mapped) {
                mapped = 1;
                printf("window %.1f\n", NowMs() - start);
                fflush(stdout);
            }
            if (ShowsAPicture(display, children[i], attributes.width, attributes.height)) {
                printf("picture %.1f %dx%d\n", NowMs() - start, attributes.width, attributes.height);
                XFree(children);
                return 0;
            }
        }
        if (children != NULL) XFree(children);
        usleep(500);
    }
    printf("timeout\n");
    return 1;
}
