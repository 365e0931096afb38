// Real pointer input for clients of a wlroots compositor that has no input
// devices (headless sway in tests): a virtual pointer that moves, presses and
// releases, so that a client sees a press, moves and a release as a drag.
//
//   wl_input COMMAND...    run the commands in order, one pointer throughout
//     move X Y             pointer to X, Y in the layout's logical points
//     down [left|right|middle], up [...]
//     drag X1 Y1 X2 Y2 [STEPS]   move, press left, STEPS moves (10), release
//     wait MS
//   wl_input hold           keep a pointer plugged in until killed
//
// Positions are absolute over the layout's extent, read from the outputs'
// logical rectangles (xdg-output), so they land on the same logical point
// whatever each output's scale. After each step the compositor is waited on
// and a few milliseconds pass, so that the client gets the events apart.
#include "virtual-pointer-client.h"
#include "xdg-output-client.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { maxOutputs = 16, stepPauseMs = 8 };

struct output {
    struct wl_output *output;
    struct zxdg_output_v1 *xdgOutput;
    int x, y, width, height;
};

static struct {
    struct wl_display *display;
    struct wl_seat *seat;
    struct zwlr_virtual_pointer_manager_v1 *manager;
    struct zxdg_output_manager_v1 *outputManager;
    struct zwlr_virtual_pointer_v1 *pointer;
    struct output outputs[maxOutputs];
    int outputCount;
    int left, top, right, bottom;
} wl;

static void fail(const char *message) {
    fprintf(stderr, "wl_input: %s\n", message);
    exit(1);
}

static uint32_t nowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static void sleepMs(int ms) {
    struct timespec span = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

static void onPosition(void *data, struct zxdg_output_v1 *xdgOutput, int32_t x, int32_t y) {
    (void)xdgOutput;
    ((struct output *)data)->x = x;
    ((struct output *)data)->y = y;
}

static void onSize(void *data, struct zxdg_output_v1 *xdgOutput, int32_t width, int32_t height) {
    (void)xdgOutput;
    ((struct output *)data)->width = width;
    ((struct output *)data)->height = height;
}

static void onDone(void *data, struct zxdg_output_v1 *xdgOutput) {
    (void)data;
    (void)xdgOutput;
}

static void onName(void *data, struct zxdg_output_v1 *xdgOutput, const char *name) {
    (void)data;
    (void)xdgOutput;
    (void)name;
}

static const struct zxdg_output_v1_listener xdgOutputListener = {
    onPosition, onSize, onDone, onName, onName,
};

static void onGlobal(void *data, struct wl_registry *registry, uint32_t name,
                     const char *interface, uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !wl.seat) {
        wl.seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        wl.manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    } else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        wl.outputManager = wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 2);
    } else if (strcmp(interface, wl_output_interface.name) == 0 && wl.outputCount < maxOutputs) {
        wl.outputs[wl.outputCount++].output = wl_registry_bind(registry, name, &wl_output_interface, 1);
    }
}

static void onGlobalRemove(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

static void connectToCompositor(void) {
    wl.display = wl_display_connect(NULL);
    if (!wl.display)
        fail("cannot connect to the Wayland display (WAYLAND_DISPLAY, XDG_RUNTIME_DIR)");
    wl_registry_add_listener(wl_display_get_registry(wl.display), &registryListener, NULL);
    wl_display_roundtrip(wl.display);
    if (!wl.manager)
        fail("the compositor offers no virtual pointer (zwlr_virtual_pointer_manager_v1)");
    if (!wl.outputManager || wl.outputCount == 0)
        fail("the compositor offers no outputs with logical rectangles (zxdg_output_v1)");
    for (int i = 0; i < wl.outputCount; i++) {
        struct output *output = &wl.outputs[i];
        output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(wl.outputManager, output->output);
        zxdg_output_v1_add_listener(output->xdgOutput, &xdgOutputListener, output);
    }
    wl_display_roundtrip(wl.display);
    wl.left = wl.top = INT_MAX;
    wl.right = wl.bottom = INT_MIN;
    for (int i = 0; i < wl.outputCount; i++) {
        const struct output *o = &wl.outputs[i];
        if (o->x < wl.left) wl.left = o->x;
        if (o->y < wl.top) wl.top = o->y;
        if (o->x + o->width > wl.right) wl.right = o->x + o->width;
        if (o->y + o->height > wl.bottom) wl.bottom = o->y + o->height;
    }
    if (wl.right <= wl.left || wl.bottom <= wl.top)
        fail("the outputs have no extent");
    wl.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(wl.manager, wl.seat);
}

// Sends what the step queued as one frame, waits until the compositor has
// handled it, then leaves the client a moment.
static void endStep(void) {
    zwlr_virtual_pointer_v1_frame(wl.pointer);
    if (wl_display_roundtrip(wl.display) < 0)
        fail("the compositor closed the connection");
    sleepMs(stepPauseMs);
}

static void moveTo(double x, double y) {
    // One unit per thousandth of a point: fractional positions survive.
    const double scale = 1000.0;
    if (x < wl.left || y < wl.top || x >= wl.right || y >= wl.bottom) {
        fprintf(stderr, "wl_input: %g,%g is outside the layout %d,%d to %d,%d\n", x, y, wl.left,
                wl.top, wl.right, wl.bottom);
        exit(2);
    }
    zwlr_virtual_pointer_v1_motion_absolute(
        wl.pointer, nowMs(), (uint32_t)((x - wl.left) * scale + 0.5),
        (uint32_t)((y - wl.top) * scale + 0.5), (uint32_t)((wl.right - wl.left) * scale),
        (uint32_t)((wl.bottom - wl.top) * scale));
    endStep();
}

static void button(uint32_t code, enum wl_pointer_button_state state) {
    zwlr_virtual_pointer_v1_button(wl.pointer, nowMs(), code, state);
    endStep();
}

static double number(const char *text) {
    char *end = NULL;
    const double value = strtod(text, &end);
    if (end == text || *end != '\0') {
        fprintf(stderr, "wl_input: not a number: %s\n", text);
        exit(2);
    }
    return value;
}

// The button a "down" or "up" names, left when the next word is no button.
static uint32_t buttonCode(char **argv, int *i) {
    static const struct { const char *name; uint32_t code; } buttons[] = {
        {"left", BTN_LEFT}, {"right", BTN_RIGHT}, {"middle", BTN_MIDDLE}};
    if (argv[*i + 1]) {
        for (size_t b = 0; b < sizeof buttons / sizeof buttons[0]; b++) {
            if (strcmp(argv[*i + 1], buttons[b].name) == 0) {
                ++*i;
                return buttons[b].code;
            }
        }
    }
    return BTN_LEFT;
}

static int argumentsLeft(int argc, int i) { return argc - i - 1; }

static void usage(void) {
    fputs("usage: wl_input COMMAND...\n"
          "  move X Y | down [left|right|middle] | up [left|right|middle]\n"
          "  drag X1 Y1 X2 Y2 [STEPS] | wait MS\n"
          "   or: wl_input hold\n",
          stderr);
    exit(2);
}

int main(int argc, char **argv) {
    if (argc < 2)
        usage();
    connectToCompositor();
    if (argc == 2 && strcmp(argv[1], "hold") == 0) {
        // A seat whose last pointer goes away stops being a pointer seat, and
        // its clients drop their pointer; the next one's first events reach
        // nobody until they have bound it again. A pointer that stays, as a
        // desktop's mouse does, keeps every run of this tool on one seat.
        while (wl_display_dispatch(wl.display) >= 0)
            ;
        return 0;
    }
    for (int i = 1; i < argc; i++) {
        const char *command = argv[i];
        if (strcmp(command, "move") == 0 && argumentsLeft(argc, i) >= 2) {
            moveTo(number(argv[i + 1]), number(argv[i + 2]));
            i += 2;
        } else if (strcmp(command, "down") == 0 || strcmp(command, "up") == 0) {
            const uint32_t code = buttonCode(argv, &i);
            button(code, command[0] == 'd' ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (strcmp(command, "drag") == 0 && argumentsLeft(argc, i) >= 4) {
            const double x1 = number(argv[i + 1]), y1 = number(argv[i + 2]);
            const double x2 = number(argv[i + 3]), y2 = number(argv[i + 4]);
            i += 4;
            int steps = 10;
            if (argumentsLeft(argc, i) >= 1 && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9')
                steps = (int)number(argv[++i]);
            if (steps < 1)
                usage();
            moveTo(x1, y1);
            button(BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            for (int s = 1; s <= steps; s++)
                moveTo(x1 + (x2 - x1) * s / steps, y1 + (y2 - y1) * s / steps);
            button(BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (strcmp(command, "wait") == 0 && argumentsLeft(argc, i) >= 1) {
            sleepMs((int)number(argv[++i]));
        } else {
            usage();
        }
    }
    zwlr_virtual_pointer_v1_destroy(wl.pointer);
    wl_display_roundtrip(wl.display);
    wl_display_disconnect(wl.display);
    return 0;
}
