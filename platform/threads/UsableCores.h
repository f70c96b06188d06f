// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cores this process may run on: fewer than the machine has under taskset or a
// container's cpuset, where a thread a machine core would only queue behind the others.
// One at the least.
unsigned usableCores();
