// The package choice that inst_packages makes.
#pragma once
#include "toolkit/platform/types.h"

// 1 when at least one package is chosen, 0 otherwise (after "No packages selected for
// installation!"); shows the "Package Selection" dialog when there is more than one package.
// Called on a script's thread.
int choose_packages();

// Shows the "Package Selection" dialog, built on the main thread, and waits until one of its
// buttons closes it: 0 for "Ok", 1 for "Cancel". Called on a script's thread.
int select_packages();

// 1 when the last choice confirmed with "Ok" holds a package, 0 when it holds none; "Cancel"
// leaves it, and the package flags, as they were.
extern ULONG any_package_selected;
