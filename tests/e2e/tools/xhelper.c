/* Small X11 helper for the end-to-end checks and measurements (built by lib/app.mjs on first use).
 *
 *   xhelper close <title>
 *       asks the top-level window named <title> to close, as a window manager's close button does
 *       (WM_DELETE_WINDOW); exit 0 when the request was sent.
 *   xhelper icon <title>
 *       prints the sizes held in the window's _NET_WM_ICON property, one "WxH" a line.
 *   xhelper click <title> <button> <count> <x> <y>
 *       moves the pointer to (x, y) inside the window named <title> and clicks mouse button <button>
 *       (1 left, 3 right) <count> times there, as a mouse does (XTEST); exit 0 when it was sent.
 *   xhelper first-frame <timeout ms> <title> <program> [arguments...]
 *       starts the program, polls the pixels of its window and prints one JSON object:
 *       {"spawn_epoch_us", "web_process_ms", "mapped_ms", "first_paint_ms", "settled_ms", "frames"}
 *       -- the moment of the start (microseconds since the epoch, to place the program's own time
 *       stamps), the time from the start to the program's web process being executed (a child named
 *       WebKitWebProcess; -1 when none was seen), to the window being mapped, to the first frame that
 *       is not one flat colour, and to the first such frame that already looks like the final one
 *       (the picture at the timeout), then stops the program with SIGTERM and adds "exit": its exit code,
 *       and "sequence": every distinct frame from the mapping on as [ms from the start, mean
 *       luminance (0 black to 1 white, Rec. 709 weights), 1 when it is one flat colour else 0].
 */
#define _DEFAULT_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <ctype.h>
#include <dirent.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1e6;
}

static double epoch_us(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (double)ts.tv_sec * 1e6 + (double)ts.tv_nsec / 1e3;
}

/* True when a child of `parent` runs WebKit's web process (its name, cut to 15 characters by the
 * kernel, is set when it executes the program). */
static int has_web_process_child(pid_t parent) {
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    int found = 0;
    struct dirent* entry;
    while (!found && (entry = readdir(proc)) != NULL) {
        if (!isdigit((unsigned char)entry->d_name[0]))
            continue;
        char path[300], text[512];
        snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        FILE* file = fopen(path, "r");
        if (!file)
            continue;
        size_t length = fread(text, 1, sizeof text - 1, file);
        fclose(file);
        text[length] = '\0';
        char *open = strchr(text, '('), *close = strrchr(text, ')');
        if (!open || !close || close < open)
            continue;
        int ppid = 0;
        char state;
        if (sscanf(close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent)
            continue;
        found = strncmp(open + 1, "WebKitWebProces", 15) == 0;
    }
    closedir(proc);
    return found;
}

static int ignore_errors(Display* display, XErrorEvent* event) {
    (void)display;
    (void)event;
    return 0;
}

static Window find_window(Display* display, const char* title, int min_width) {
    Window root = DefaultRootWindow(display), parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = NULL;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes))
            continue;
        if (attributes.width < min_width || attributes.map_state != IsViewable)
            continue;
        if (XFetchName(display, children[i], &name) && name) {
            if (strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

static int close_window(Display* display, const char* title) {
    Window window = find_window(display, title, 50);
    if (!window) {
        fprintf(stderr, "xhelper: no window named %s\n", title);
        return 1;
    }
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return 0;
}

static int click(Display* display, const char* title, unsigned int button, int count, int x, int y) {
    Window window = find_window(display, title, 50);
    if (!window) {
        fprintf(stderr, "xhelper: no window named %s\n", title);
        return 1;
    }
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
    XSync(display, False);
    usleep(20000);
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
        usleep(30000);
    }
    return 0;
}

static int print_icons(Display* display, const char* title) {
    Window window = find_window(display, title, 50);
    if (!window) {
        fprintf(stderr, "xhelper: no window named %s\n", title);
        return 1;
    }
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1L << 24, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) != Success ||
        !data) {
        return 0;
    }
    const unsigned long* values = (const unsigned long*)data;
    unsigned long at = 0;
    while (at + 2 <= items) {
        unsigned long width = values[at], height = values[at + 1];
        printf("%lux%lu\n", width, height);
        at += 2 + width * height;
    }
    XFree(data);
    return 0;
}

/* Frames are kept at a quarter of the size in each direction: enough to tell screens apart. */
enum { STEP = 4, MAX_FRAMES = 600 };

typedef struct {
    double at;
    int width, height;
    uint8_t* pixels; /* 3 bytes a sample */
} Frame;

static uint8_t* sample(XImage* image, int width, int height, int* out_width, int* out_height) {
    int w = width / STEP, h = height / STEP;
    uint8_t* pixels = malloc((size_t)w * (size_t)h * 3);
    if (!pixels)
        return NULL;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned long p = XGetPixel(image, x * STEP, y * STEP);
            uint8_t* out = pixels + ((size_t)y * (size_t)w + (size_t)x) * 3;
            out[0] = (uint8_t)((p >> 16) & 0xff);
            out[1] = (uint8_t)((p >> 8) & 0xff);
            out[2] = (uint8_t)(p & 0xff);
        }
    }
    *out_width = w;
    *out_height = h;
    return pixels;
}

static int flat(const Frame* frame) {
    size_t n = (size_t)frame->width * (size_t)frame->height * 3;
    for (size_t i = 3; i < n; ++i) {
        if (frame->pixels[i] != frame->pixels[i % 3])
            return 0;
    }
    return 1;
}

/* Share of samples that differ clearly (more than 48 levels in a channel): text and controls, not
 * the slow drift of a blurred backdrop. */
static double mean_luminance(const Frame* frame) {
    size_t n = (size_t)frame->width * (size_t)frame->height;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = frame->pixels + i * 3;
        sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    }
    return n ? sum / (255.0 * (double)n) : 0.0;
}

static double difference(const Frame* a, const Frame* b) {
    if (a->width != b->width || a->height != b->height)
        return 1.0;
    size_t n = (size_t)a->width * (size_t)a->height, differing = 0;
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            int d = (int)a->pixels[i * 3 + (size_t)c] - (int)b->pixels[i * 3 + (size_t)c];
            if (d > 48 || d < -48) {
                ++differing;
                break;
            }
        }
    }
    return n ? (double)differing / (double)n : 1.0;
}

static int first_frame(Display* display, double timeout_ms, const char* title, char** argv) {
    double start_epoch = epoch_us();
    double start = now_ms();
    pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    static Frame frames[MAX_FRAMES];
    int count = 0;
    double mapped = -1, web_process = -1;
    Window window = 0;
    uint64_t last_hash = 0;
    while (now_ms() - start < timeout_ms) {
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            printf("{\"error\": \"the program ended early\", \"exit\": %d}\n",
                   WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            return 1;
        }
        if (web_process < 0 && has_web_process_child(child))
            web_process = now_ms() - start;
        if (!window) {
            window = find_window(display, title, 200);
            if (!window) {
                usleep(2000);
                continue;
            }
            mapped = now_ms() - start;
        }
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            break;
        XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                                  (unsigned)attributes.height, AllPlanes, ZPixmap);
        double at = now_ms() - start;
        if (!image) {
            usleep(2000);
            continue;
        }
        Frame frame = {at, 0, 0, NULL};
        frame.pixels = sample(image, attributes.width, attributes.height, &frame.width, &frame.height);
        XDestroyImage(image);
        if (!frame.pixels)
            break;
        uint64_t hash = 1469598103934665603ull;
        size_t n = (size_t)frame.width * (size_t)frame.height * 3;
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ frame.pixels[i]) * 1099511628211ull;
        if (count == 0 || hash != last_hash) {
            if (count < MAX_FRAMES) {
                frames[count++] = frame;
            } else {
                free(frames[MAX_FRAMES - 1].pixels);
                frames[MAX_FRAMES - 1] = frame;
            }
            last_hash = hash;
        } else {
            free(frame.pixels);
        }
        usleep(1000);
    }
    double first_paint = -1, settled = -1;
    if (count > 0) {
        const Frame* final = &frames[count - 1];
        for (int i = 0; i < count; ++i) {
            if (first_paint < 0 && !flat(&frames[i]))
                first_paint = frames[i].at;
            /* A flat frame is no screen, however close its colour is to the final picture's. */
            if (settled < 0 && !flat(&frames[i]) && difference(&frames[i], final) <= 0.01)
                settled = frames[i].at;
        }
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    printf(
        "{\"spawn_epoch_us\": %.0f, \"web_process_ms\": %.1f, \"mapped_ms\": %.1f, \"first_paint_ms\": %.1f, "
        "\"settled_ms\": %.1f, \"frames\": %d, \"exit\": %d, \"sequence\": [",
        start_epoch, web_process, mapped, first_paint, settled, count,
        WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    for (int i = 0; i < count; ++i)
        printf("%s[%.1f, %.4f, %d]", i ? ", " : "", frames[i].at, mean_luminance(&frames[i]),
               flat(&frames[i]));
    printf("]}\n");
    for (int i = 0; i < count; ++i)
        free(frames[i].pixels);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr,
                "usage: xhelper close|icon <title> | click <title> <button> <count> <x> <y> | first-frame <timeout ms> <title> <program> [args]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xhelper: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    int result = 2;
    if (strcmp(argv[1], "close") == 0) {
        result = close_window(display, argv[2]);
    } else if (strcmp(argv[1], "click") == 0 && argc == 7) {
        result = click(display, argv[2], (unsigned int)atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
    } else if (strcmp(argv[1], "icon") == 0) {
        result = print_icons(display, argv[2]);
    } else if (strcmp(argv[1], "first-frame") == 0 && argc >= 5) {
        result = first_frame(display, atof(argv[2]), argv[3], argv + 4);
    }
    XCloseDisplay(display);
    return result;
}
