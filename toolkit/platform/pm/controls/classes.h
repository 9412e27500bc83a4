// The registration entry of each control class, called by pm_register_system_controls.
#pragma once
#include "toolkit/platform/pm/controls/controls.h"

namespace ctl {
void register_static(HAB hab);
void register_button(HAB hab);
void register_entryfield(HAB hab);
void register_listbox(HAB hab);
void register_combobox(HAB hab);
void register_scrollbar(HAB hab);
void register_mle(HAB hab);
void register_spinbutton(HAB hab);
void register_slider(HAB hab);
void register_container(HAB hab);
void register_notebook(HAB hab);
void register_menu(HAB hab);
void register_colorwheel(HAB hab);
void register_dialog_frame(HAB hab);
}  // namespace ctl
