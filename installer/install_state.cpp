/*
 * Formats the installer's messages and passes each to a replaceable handler or, when none is set,
 * to the toolkit's message box. Both printf-style routines format into a local buffer first, so
 * longer text is cut there and a percent sign in the result is not interpreted again. An error
 * report also moves the shared state to Failed before its box opens, so other threads can see the
 * failure while the box waits.
 */
#include "installer/install_state.h"

#include "installer/settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "toolkit/trellis.h"

std::atomic<int> InstallState{INSTALL_IDLE};
std::atomic<bool> error_reported{false};
char final_error_message[1024] = "Error unpacking files, Installer may be corrupt!";

void set_final_error_message(const char* text) {
    std::snprintf(final_error_message, sizeof final_error_message, "%s", text);
}

static const char* message_title() {
    return installer_settings.title ? installer_settings.title : "";
}

static InstallerMessageHandler message_handler = nullptr;
static void* message_handler_data = nullptr;

void set_installer_message_handler(InstallerMessageHandler handler, void* data) {
    message_handler = handler;
    message_handler_data = data;
}

int installer_message_box(const char* title, ULONG flags, const char* text) {
    if (message_handler) return message_handler(title, flags, text, message_handler_data);
    return tl_messagebox(title, flags, "%s", text);
}

int show_message(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    installer_message_box(message_title(), INSTALLER_MB_INFO, text);
    return static_cast<int>(std::strlen(text));
}

int report_install_error(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    int expected = InstallState.load();
    while (expected != INSTALL_FAILED && !InstallState.compare_exchange_weak(expected, INSTALL_FAILED)) {
    }
    // Here expected holds the state that was replaced, such as INSTALL_RUNNING. If another thread
    // reported first, the failed exchange has reloaded expected as INSTALL_FAILED.
    if (expected != INSTALL_FAILED) error_reported = true;
    return installer_message_box(message_title(), INSTALLER_MB_ERROR, text);
}
