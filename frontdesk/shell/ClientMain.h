#pragma once

class QApplication;

// The program block: login, splash stages, then the message loop with the main window. Returns the
// application's exit code; a cancelled login ends the program at once.
int ClientMain(QApplication &app);
