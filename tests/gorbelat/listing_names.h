// The listing files' own entries as the README's routine names them, for
// the suites and the fuzz target alike.
#pragma once

#include "dir_layout.h"

inline const own_entries old_and_new = own_entries_of("old.lst", "new.lst");
