// The one place where the library ends the process.
//
// Every fatal path of the library (Erreur_Fatale, the BMP readers and writers, the pixel range checks) ends in
// EndProcess, which by default flushes the console streams and calls std::exit. A fuzz harness or a test may
// install another handler (for instance one that throws) so that it survives these paths; the handler must not
// return.
#pragma once

namespace korvane {

using ExitHandler = void (*)(int status);

// Installs `handler` (nullptr restores the default) and returns the previous one.
ExitHandler SetExitHandler(ExitHandler handler);

// Flushes std::cout, std::cerr, stdout and stderr, then calls the installed handler with `status`.
[[noreturn]] void EndProcess(int status);

}  // namespace korvane
