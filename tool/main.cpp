// korvane: scores a segmentation of a grey-level image with the Korvane contrast criterion.
// Usage: korvane <original.bmp> <segmentation.bmp> <odd window size>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "pause.h"
#include "signals.h"
#include <korvane/base/failure.h>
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

// Refuses (status 1) when standard output lost what was printed since errno was last cleared: a full disk, a
// closed output. A value that was never delivered is no success.
void RequireDelivered() {
  if (std::cout.good()) return;
  const int cause = errno;
  std::string text = "Erreur d'ecriture sur la sortie standard";
  if (cause != 0) text += std::string(" (") + std::strerror(cause) + ")";
  korvane::Fail(korvane::FailureKind::File, korvane::FailureStream::Err, text + "...\n");
}

// Reads both images, prints the criterion and pauses. Unreadable files and refused inputs end the process with
// status 1 inside the library, and so does standard output that cannot be written; the returned status is 0 on
// both paths.
int Run(int argc, char** argv) {
  korvane::ReserveStandardDescriptors();
  korvane::PrepareSignals();
  errno = 0;
  if (argc != 4) {
    PrintUsage();
    RequireDelivered();
    return 0;
  }
  const ImageGris original(argv[1]);
  const ImageGris segmented(argv[2]);
  const int windowSize = ParseWindowSize(argv[3]);
  const double value = segmented.CritereKorvane(original, windowSize);
  // The criterion left std::cout at 20 significant digits (the form of printf's %.20g).
  errno = 0;
  std::cout << "Korvane = " << value << std::endl;
  RequireDelivered();
  korvane::Pause();
  RequireDelivered();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { korvane::EndProcess(Run(argc, argv)); }
