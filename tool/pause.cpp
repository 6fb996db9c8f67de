/*
 * Shows the closing message and prompt, then waits for one character unless pauseSwitch is off.
 */
#include "pause.h"

#include <iostream>

namespace korvane {

bool pauseSwitch = true;

void Pause() {
  if (!pauseSwitch) return;
  std::cout << "Traitement effectue." << std::endl;
  // Flushed without a newline so the prompt appears before the read blocks.
  std::cout << "Appuyez sur Entree pour continuer" << std::flush;
  std::cin.get();
}

}  // namespace korvane
