// The fatal-error exit of the numerical layer.
#pragma once

// Prints, on standard output, "affichage de l'erreur", then `message`, then "... now exiting to system...",
// each on its own line, and ends the process with status 1 through korvane::EndProcess (which flushes the
// streams). Never returns. A null `message` prints an empty middle line.
[[noreturn]] void Erreur_Fatale(const char* message);
