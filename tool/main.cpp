// korvane: scores a segmentation of a grey-level image with the Korvane contrast criterion.
// Usage: korvane <original.bmp> <segmentation.bmp> <odd window size>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "pause.h"
#include <korvane/base/process_exit.h>
#include <korvane/image/image_gris.h>

namespace {

void PrintUsage() {
  std::cout << "Mauvais nombre de parametres. La syntaxe correcte est:" << std::endl;
  std::cout << "Korvane <Nom_Image_Originale> <Nom_Image_Segmentee> <Taille_Fenetre_Analyse_Impaire>" << std::endl;
  std::cout << "Les images originales et segmentees doivent etre en format bmp 8bits en niveaux de gris." << std::endl;
}

// The window size as atoi reads it (leading blanks, optional sign, decimal digits up to the first other character,
// 0 without digits), except that a number beyond the int range saturates to INT_MIN or INT_MAX instead of wrapping
// round to an unrelated window size.
int ParseWindowSize(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Reads both images, prints the criterion and pauses. Unreadable files and refused inputs end the process with
// status 1 inside the library; the returned status is 0 on both paths.
int Run(int argc, char** argv) {
  if (argc != 4) {
    PrintUsage();
    return 0;
  }
  const ImageGris original(argv[1]);
  const ImageGris segmented(argv[2]);
  const int windowSize = ParseWindowSize(argv[3]);
  const double value = segmented.CritereKorvane(original, windowSize);
  // The criterion left std::cout at 20 significant digits (the form of printf's %.20g).
  std::cout << "Korvane = " << value << std::endl;
  korvane::Pause();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { korvane::EndProcess(Run(argc, argv)); }
