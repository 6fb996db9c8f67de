// The closing pause of the command-line tool.
#pragma once

namespace korvane {

// Process-wide pause switch, on from the start; nothing in the program turns it off.
extern bool pauseSwitch;

// When the switch is on: prints "Traitement effectue." and a newline, then the prompt
// "Appuyez sur Entree pour continuer" without a newline, and waits for one character on standard input (the end
// of input also ends the wait).
void Pause();

}  // namespace korvane
