// The package choice that inst_packages makes.
#pragma once

// 1 when at least one package is chosen, 0 otherwise (after "No packages selected for
// installation!"); shows the "Package Selection" dialog when there is more than one package.
// Called on a script's thread.
int choose_packages();
