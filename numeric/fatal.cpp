#include <string>

#include <korvane/base/failure.h>
#include <korvane/numeric/fatal.h>

void Erreur_Fatale(const char* message) {
  const std::string middle = message != nullptr ? message : "";
  // The vector and matrix allocators report their failures as "allocation failure ..."; everything else refuses
  // an argument (a singular matrix, a routine that does not converge on its input, a bad call).
  const bool memory = middle.rfind("allocation failure", 0) == 0;
  korvane::FailDescribed(memory ? korvane::FailureKind::Memory : korvane::FailureKind::Argument,
                         korvane::FailureStream::Out,
                         "affichage de l'erreur\n" + middle + "\n... now exiting to system...\n", middle);
}
