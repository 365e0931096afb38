#pragma once

// The tray application: one copy per user, started by `stillmark` without a verb.
namespace StillmarkApp {

// What every process that opens our windows does first, once its
// QApplication exists: the names the desktop knows us by, our icon on every
// window, and Qt's own texts (file panels, standard buttons) in Brazilian
// Portuguese like all of ours, whatever the session's language.
void setUp();

// Runs until the user quits; a second copy hands over to the first and
// returns 0 at once.
int main(int argc, char **argv);

// The request a running copy takes to start a capture.
inline constexpr const char *captureRequest = "capture";
inline constexpr const char *showRequest = "show";

} // namespace StillmarkApp
