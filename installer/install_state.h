// The installation's state and the two routines that every installer message goes through.
#pragma once
#include "toolkit/platform/types.h"

#include <atomic>

enum InstallStateValue : int {
    INSTALL_IDLE = 0,
    INSTALL_RUNNING = 1,
    INSTALL_FAILED = 2,
    INSTALL_FINISHED = 3,
};

// Written by the installation thread, read by the main thread's progress display.
extern std::atomic<int> InstallState;
extern std::atomic<bool> error_reported;
// Shown at the end of a run that reported an error.
extern char final_error_message[1024];
void set_final_error_message(const char* text);

// Message box flags the installer uses, and the answer to a question.
constexpr ULONG INSTALLER_MB_QUESTION = 20;  // Yes and No, question icon
constexpr ULONG INSTALLER_MB_INFO = 48;      // OK, information icon
constexpr ULONG INSTALLER_MB_ERROR = 64;     // OK, error icon
constexpr int INSTALLER_ANSWER_YES = 1;

// Information box titled with the header's title; returns the text's length.
int show_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Error box; the first report of a run marks the installation Failed.
int report_install_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every installer box goes through here: the text is shown as it is, never as a format.
// Returns the toolkit's answer (1 for Yes, 0 for OK and No, 2 for Cancel).
int installer_message_box(const char* title, ULONG flags, const char* text);

// Lets a program without a screen (the packer's self-test, unit tests) take the boxes
// itself; null restores the toolkit's message box.
typedef int (*InstallerMessageHandler)(const char* title, ULONG flags, const char* text, void* data);
void set_installer_message_handler(InstallerMessageHandler handler, void* data);
