#pragma once

// The tray application: one copy per user, started by `stillmark` without a verb.
namespace StillmarkApp {

// Runs until the user quits; a second copy hands over to the first and
// returns 0 at once.
int main(int argc, char **argv);

// The request a running copy takes to start a capture.
inline constexpr const char *captureRequest = "capture";
inline constexpr const char *showRequest = "show";

} // namespace StillmarkApp
