// Programs run by the tests as child processes, bounded in time and in the
// size of the files they write.  Nothing here depends on GoogleTest.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

// The status of a child that could not set itself up or start its program.
constexpr int program_not_started = 127;

// Starts argv[0] (a path, or a name looked for on PATH) with argv in a child
// that takes the tests' bounds first (files of at most 64 MiB, 60 s, no core
// file), then runs prepare in the child: its standard streams, directory,
// limits, user and environment, false where one could not be set.  The
// program is opened before prepare, so that it starts as another user even
// where the build tree is closed to that user; it gets none of the test's
// other descriptors.
pid_t start_program(const std::vector<std::string>& argv, const std::function<bool()>& prepare);

// Waits for the child: its exit status, or 128 + the signal that ended it.
int finish_program(pid_t child);
