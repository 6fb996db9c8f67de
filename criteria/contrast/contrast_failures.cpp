#include "criteria/contrast/contrast_failures.h"

#include <cinttypes>
#include <cstdio>

#include "numeric/process_exit.h"

namespace korvane {
namespace {

[[noreturn]] void Fail(const char* message) {
  std::fputs(message, stderr);
  EndProcess(1);
}

}  // namespace

void FailContrastPixelRange() { Fail("Probleme acces pixels hors limites\n"); }

void FailContrastMemory(int64_t rowLength, int64_t rows) {
  std::fprintf(stderr, "Pas assez de memoire pour (%" PRId64 " x %" PRId64 ")\n", rowLength, rows);
  EndProcess(1);
}

void FailContrastEmptySegmentation() { Fail("CritereKorvane: segmentation vide...\n"); }

void FailContrastGreyLevel() { Fail("CritereKorvaneEtiquettes: niveau de gris hors de 0..255...\n"); }

}  // namespace korvane
