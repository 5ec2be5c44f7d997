#pragma once

class QWidget;

// A session that ends, or a `kill`, sends SIGTERM (a terminal SIGINT or
// SIGHUP); on Windows, the session's end messages and the console's control
// events: close `window` as its close box would, so the program ends
// through its ordinary close and teardown rather than being cut off.
void closeOnTermination(QWidget* window);
