// The fatal-error exit of the numerical layer.
#pragma once

#include <string>

// Prints, on standard output, "affichage de l'erreur", then `message`, then "... now exiting to system...",
// each on its own line, and ends the process with status 1 through the failure channel (base/failure.h, which
// flushes the streams). Never returns. A null `message` prints an empty middle line. A thread in
// FailureMode::Throw gets a korvane::Failure instead, whose what() is `message` and whose kind is Memory for the
// allocators' "allocation failure ..." messages, Argument for every other.
[[noreturn]] void Erreur_Fatale(const char* message);

namespace korvane {

// Erreur_Fatale for an allocation that failed: the same three lines and status, and a thrown Failure of kind
// Memory whatever the message's wording (the vector allocators' "allocation faillure in vector()" included).
[[noreturn]] void FailAllocation(const char* message);

// Erreur_Fatale with the core's English description: the same three lines and status; inside a core call
// (base/core_call.h) the thrown Failure says "<call>: <english>".
[[noreturn]] void FatalError(const char* message, const std::string& english);

}  // namespace korvane
