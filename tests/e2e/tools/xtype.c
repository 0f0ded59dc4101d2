/* Types text into a top-level window as a keyboard does, through the X server's XTEST extension
 * (built by lib/app.mjs on first use).
 *
 *   xtype <title> <text> [<ms per key> [<x> <y>]]
 *       gives the window named <title> the input focus and sends a key press and release for each
 *       character of <text> (printable ASCII, and a tab or a newline for the Tab and Return keys;
 *       Shift where the keyboard map needs it; "\x1b" for Escape; any other control character, 1 to
 *       26, as Control with its letter: "\x11" is Ctrl+Q), one key every <ms per key> (default 2),
 *       then, with <x> <y>, a click of the first button at that point of the window, one key's
 *       interval after the last key, as a user who types and goes on with the mouse. Exit 0 when every event was sent.
 *
 * Text typed this way reaches the page as key events only: unlike WebDriver's typing, no copy of
 * the whole text passes through the program's own process.
 */
#define _DEFAULT_SOURCE
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static Window find_window(Display* display, Window root, const char* title) {
    Window parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; i++) {
        char* name = NULL;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name) {
            if (strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 100)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

static void send_key(Display* display, KeyCode code, KeySym modifier) {
    KeyCode modifier_code = modifier ? XKeysymToKeycode(display, modifier) : 0;
    if (modifier_code)
        XTestFakeKeyEvent(display, modifier_code, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (modifier_code)
        XTestFakeKeyEvent(display, modifier_code, False, 0);
    XSync(display, False);
}

static void click(Display* display, Window window, int x, int y) {
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display, -1, root_x, root_y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4 && argc != 6) {
        fprintf(stderr, "usage: xtype <title> <text> [<ms per key> [<x> <y>]]\n");
        return 2;
    }
    double every = argc >= 4 ? atof(argv[3]) : 2.0;
    Display* display = XOpenDisplay(NULL);
    if (!display)
        return 1;
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return 1;
    Window window = find_window(display, DefaultRootWindow(display), argv[1]);
    if (!window) {
        fprintf(stderr, "xtype: no window \"%s\"\n", argv[1]);
        return 1;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    usleep(20000);
    for (const char* c = argv[2]; *c; c++) {
        /* printable ASCII keysyms equal their code */
        int control = *c >= 1 && *c <= 26 && *c != '\t' && *c != '\n';
        KeySym symbol = *c == '\t'     ? XK_Tab
                        : *c == '\n'   ? XK_Return
                        : *c == '\x1b' ? XK_Escape
                        : control      ? (KeySym)('a' + *c - 1)
                                       : (unsigned char)*c;
        KeyCode code = XKeysymToKeycode(display, symbol);
        if (code == 0) {
            fprintf(stderr, "xtype: no key for '%c'\n", *c);
            return 1;
        }
        int shift = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
        send_key(display, code, control ? XK_Control_L : shift ? XK_Shift_L : 0);
        /* from the key before: a key sent late (a loaded machine) never brings the next one closer */
        usleep((useconds_t)(every * 1000.0));
    }
    if (argc == 6)
        click(display, window, atoi(argv[4]), atoi(argv[5]));
    XCloseDisplay(display);
    return 0;
}
