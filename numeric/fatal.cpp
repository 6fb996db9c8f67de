#include "numeric/fatal.h"

#include <cstdio>

#include "numeric/process_exit.h"

void Erreur_Fatale(const char* message) {
  std::fputs("affichage de l'erreur\n", stdout);
  std::printf("%s\n", message != nullptr ? message : "");
  std::fputs("... now exiting to system...\n", stdout);
  korvane::EndProcess(1);
}
