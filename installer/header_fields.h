// The header's fourteen text fields, in the order the header carries them: the one list the
// installer's reader and the payload writer share. FIELD(name) is applied to each; the names
// are those of InstallerSettings and PayloadSettings.
#pragma once

#define TRELLIS_HEADER_TEXT_FIELDS(FIELD)                                                         \
    FIELD(application) FIELD(version) FIELD(title) FIELD(default_path) FIELD(desktop_folders)    \
    FIELD(desktop_programs) FIELD(desktop_shadows) FIELD(desktop_objects) FIELD(config_set_entries) \
    FIELD(config_path_entries) FIELD(config_lines) FIELD(ask_desktop) FIELD(ask_config)          \
    FIELD(ask_overwrite)
