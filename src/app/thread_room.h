#pragma once

#include <string>

namespace quarvelin {

// The window needs threads of its own and Qt's (its bus connection, its drawing); where the user
// may start too few processes or threads, Qt waits for a thread that never started. These end the
// program with a clear message instead.

// Empty when this many threads can run at once; otherwise the reason, for the user.
std::string ThreadRoomProblem(int threads);

// From now on, a thread that Qt cannot start ends the program with a message on standard error.
void EndWhenQtCannotStartAThread();

// The message for a thread that cannot be started.
std::string NoThreadRoomText(const std::string& reason);

}  // namespace quarvelin
