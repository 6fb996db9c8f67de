#include <string>

#include <korvane/base/failure.h>
#include <korvane/numeric/fatal.h>

namespace {

[[noreturn]] void FailFatal(korvane::FailureKind kind, const char* message, const std::string& english) {
  const std::string middle = message != nullptr ? message : "";
  korvane::FailDescribed(kind, korvane::FailureStream::Out,
                         "affichage de l'erreur\n" + middle + "\n... now exiting to system...\n", middle,
                         korvane::English(english.empty() ? middle : english));
}

bool IsAllocationFailure(const char* message) {
  return message != nullptr && std::string(message).rfind("allocation failure", 0) == 0;
}

}  // namespace

void Erreur_Fatale(const char* message) {
  // The matrix allocators report their failures as "allocation failure ..."; everything else refuses an argument
  // (a singular matrix, a routine that does not converge on its input, a bad call).
  const bool memory = IsAllocationFailure(message);
  FailFatal(memory ? korvane::FailureKind::Memory : korvane::FailureKind::Argument, message,
            memory ? "not enough memory for a working table" : "");
}

namespace korvane {

void FailAllocation(const char* message) {
  FailFatal(FailureKind::Memory, message, "not enough memory for a working table");
}

void FatalError(const char* message, const std::string& english) {
  FailFatal(IsAllocationFailure(message) ? FailureKind::Memory : FailureKind::Argument, message, english);
}

}  // namespace korvane
