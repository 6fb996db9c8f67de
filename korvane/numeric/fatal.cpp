#include <string>

#include <korvane/base/failure.h>
#include <korvane/numeric/fatal.h>

namespace {

[[noreturn]] void FailFatal(korvane::FailureKind kind, const char* message) {
  const std::string middle = message != nullptr ? message : "";
  korvane::FailDescribed(kind, korvane::FailureStream::Out,
                         "affichage de l'erreur\n" + middle + "\n... now exiting to system...\n", middle);
}

}  // namespace

void Erreur_Fatale(const char* message) {
  // The matrix allocators report their failures as "allocation failure ..."; everything else refuses an argument
  // (a singular matrix, a routine that does not converge on its input, a bad call).
  const bool memory = message != nullptr && std::string(message).rfind("allocation failure", 0) == 0;
  FailFatal(memory ? korvane::FailureKind::Memory : korvane::FailureKind::Argument, message);
}

namespace korvane {

void EchecAllocation(const char* message) { FailFatal(FailureKind::Memory, message); }

}  // namespace korvane
