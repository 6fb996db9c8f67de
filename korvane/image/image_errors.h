// The process-ending failures of the image layer: one helper per message family.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Writes `message` and a newline on standard error, flushes, and ends the process with status 1.
[[noreturn]] void ErreurImage(const char* message);

// Writes "Pas assez de memoire pour (rowLength x rows)\n" on standard error and ends the process with status 1.
// Values that fit in an int print exactly as the int format gives them; larger ones print in full.
[[noreturn]] void ErreurMemoire(int64_t rowLength, int64_t rows);

// Writes "WriteBmp: Erreur d'ecriture du fichier "<path>" (<cause>)..." and a newline on standard error and ends
// the process with status 1: bytes of `path` could not be written; `error` is the errno value met.
[[noreturn]] void ErreurEcriture(const std::string& path, int error);

}  // namespace korvane
