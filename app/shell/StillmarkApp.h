#pragma once

// The tray application: one copy per user, started by `stillmark` without a verb.
namespace StillmarkApp {

// What every process that opens our windows does first, once its
// QApplication exists: the names the desktop knows us by, our icon on every
// window, and Qt's own texts (file panels, standard buttons) in Brazilian
// Portuguese like all of ours, whatever the session's language.
void setUp();

// How the tray copy comes up: with the home window, as when the user starts
// it, or without, as at login (`--background`).
enum class Start { home, background };

// Runs until the user quits; a second copy hands over to the first and
// returns 0 at once. A second plain start brings the first copy's home
// window forward; a second background start asks for nothing.
int main(char **argv, Start start);

// The request a running copy takes to start a capture.
inline constexpr const char *captureRequest = "capture";
inline constexpr const char *showRequest = "show";
// What a background start hands a running copy: nothing to do, it is there.
inline constexpr const char *backgroundRequest = "background";

} // namespace StillmarkApp
