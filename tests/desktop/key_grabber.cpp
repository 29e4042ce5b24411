// Holds one key combination on an X display the way another program would, for tests:
//   key_grabber KEYSYM MODIFIERS     e.g. key_grabber 0x67 12   (g with Ctrl+Alt = 4|8)
// The combination is grabbed on the root window without lock states; "grabbed" is written once
// it is held, and it is held until stdin closes.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: key_grabber KEYSYM MODIFIERS\n");
        return 64;
    }
    const unsigned long keysym = std::strtoul(argv[1], nullptr, 0);
    const auto modifiers = static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 0));
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
    if (!mapping)
        return 1;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    int keycode = 0;
    for (int i = 0; i < count && keycode == 0; ++i)
        if (syms[i * mapping->keysyms_per_keycode] == keysym)
            keycode = setup->min_keycode + i;
    if (keycode == 0)
        return 2;
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_grab_key_checked(connection, 1, root, modifiers, static_cast<xcb_keycode_t>(keycode),
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error)
        return 3;
    std::puts("grabbed");
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    xcb_disconnect(connection);
    return 0;
}
