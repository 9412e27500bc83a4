// The newer-file question the installer asks before it replaces a file that is newer than the
// archive's copy: a small modal dialog on the calling thread.
#pragma once
#include "ace/extract_core.h"

// Control ids of the dialog's buttons; Cancel shares No's id, as it always has.
constexpr unsigned long OVERWRITE_ID_YES = 1001;
constexpr unsigned long OVERWRITE_ID_NO = 1002;
constexpr unsigned long OVERWRITE_ID_ALL = 1003;
constexpr unsigned long OVERWRITE_ID_CANCEL = 1002;

// All at once when the setting ask_overwrite is "no" (any case); otherwise the message,
// formatted like printf into 1024 bytes, in a dialog titled with the header's title at
// prompt_x, prompt_y, and the button the user pressed.
AceAnswer overwrite_prompt(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Answers in place of the dialog when set (an installation without a person); it gets the
// formatted message. Null shows the dialog.
extern AceAnswer (*overwrite_prompt_override)(const char* message);
