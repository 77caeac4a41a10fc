// zuvirtualpointer <width> <height>: a pointer device for a wlroots
// compositor that has none (a headless one), driven through standard
// input, one command a line:
//   move <x> <y>   the pointer to that point of the <width> x <height> layout
//   press | release | click   the left button
// Each command is answered with "ok" on standard output once the
// compositor has taken it (a round trip), or "error ..." for a command it
// does not know. The device lives as long as the program: it ends at the
// end of its input. Exit 1 when the compositor (WAYLAND_DISPLAY) cannot be
// reached or offers no virtual pointers.
#include "virtual-pointer-unstable-v1-client-protocol.h"
// The protocol's interface descriptions, which wayland-scanner writes in
// C: after the header, whose declarations give them C linkage. Their
// visibility, which an executable does not need, comes after those
// declarations, which GCC warns about in C++.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#include "virtual-pointer-unstable-v1-protocol.c"
#pragma GCC diagnostic pop

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

const char Usage[] = "usage: zuvirtualpointer <width> <height>  (commands on standard input: "
                     "move X Y, press, release, click)\n";

struct Globals
{
    wl_seat *pSeat = nullptr;
    zwlr_virtual_pointer_manager_v1 *pManager = nullptr;
};

void globalAdded(void *pData, wl_registry *pRegistry, uint32_t nName, const char *pszInterface, uint32_t)
{
    Globals *pGlobals = static_cast<Globals *>(pData);
    if (std::strcmp(pszInterface, wl_seat_interface.name) == 0 && !pGlobals->pSeat) {
        pGlobals->pSeat = static_cast<wl_seat *>(wl_registry_bind(pRegistry, nName, &wl_seat_interface, 1));
    } else if (std::strcmp(pszInterface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        pGlobals->pManager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(pRegistry, nName, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void globalRemoved(void *, wl_registry *, uint32_t) {}

const wl_registry_listener RegistryListener = {globalAdded, globalRemoved};

// Milliseconds of a clock that only goes forward, as input events carry.
uint32_t now()
{
    timespec time = {};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return uint32_t(time.tv_sec * 1000 + time.tv_nsec / 1000000);
}

bool parseSize(const char *pszText, unsigned *pValue)
{
    char *pEnd = nullptr;
    const unsigned long nValue = std::strtoul(pszText, &pEnd, 10);
    if (!*pszText || *pEnd || nValue < 1 || nValue > 65535)
        return false;
    *pValue = unsigned(nValue);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    unsigned nWidth = 0, nHeight = 0;
    if (argc != 3 || !parseSize(argv[1], &nWidth) || !parseSize(argv[2], &nHeight)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    wl_display *pDisplay = wl_display_connect(nullptr);
    if (!pDisplay) {
        std::fprintf(stderr, "zuvirtualpointer: no compositor answers at WAYLAND_DISPLAY '%s'\n",
                     std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "");
        return 1;
    }
    Globals globals;
    wl_registry *pRegistry = wl_display_get_registry(pDisplay);
    wl_registry_add_listener(pRegistry, &RegistryListener, &globals);
    wl_display_roundtrip(pDisplay);
    if (!globals.pManager) {
        std::fputs("zuvirtualpointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1 *pPointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pManager, globals.pSeat);
    if (wl_display_roundtrip(pDisplay) < 0) {
        std::fputs("zuvirtualpointer: the compositor refused the pointer\n", stderr);
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::fputs("ready\n", stdout);

    char szLine[256];
    while (std::fgets(szLine, sizeof szLine, stdin)) {
        unsigned nX = 0, nY = 0;
        char szExtra = 0;
        const std::string strLine(szLine, std::strcspn(szLine, "\r\n"));
        if (std::sscanf(strLine.c_str(), "move %u %u %c", &nX, &nY, &szExtra) == 2 && nX < nWidth && nY < nHeight) {
            zwlr_virtual_pointer_v1_motion_absolute(pPointer, now(), nX, nY, nWidth, nHeight);
            zwlr_virtual_pointer_v1_frame(pPointer);
        } else if (strLine == "press" || strLine == "release" || strLine == "click") {
            if (strLine != "release") {
                zwlr_virtual_pointer_v1_button(pPointer, now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
                zwlr_virtual_pointer_v1_frame(pPointer);
            }
            if (strLine != "press") {
                zwlr_virtual_pointer_v1_button(pPointer, now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
                zwlr_virtual_pointer_v1_frame(pPointer);
            }
        } else {
            std::printf("error: not a command: %s\n", strLine.c_str());
            continue;
        }
        if (wl_display_roundtrip(pDisplay) < 0) {
            std::fputs("zuvirtualpointer: the compositor went away\n", stderr);
            return 1;
        }
        std::fputs("ok\n", stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pPointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.pManager);
    if (globals.pSeat)
        wl_seat_destroy(globals.pSeat);
    wl_registry_destroy(pRegistry);
    wl_display_roundtrip(pDisplay);
    wl_display_disconnect(pDisplay);
    return 0;
}
