// The global criterion's report, printed as Critere_Global prints it and returned as data (the surface's own
// building block).
#pragma once

#include <vector>

#include <korvane/surface/global_criterion.h>

namespace korvane {

// Critere_Global on images that stay the caller's: classImage is renumbered by frequency in place; the console
// report (verbose as for Critere_Global) is printed as by Critere_Global, and returned as data. Refusals as for
// Critere_Global.
GlobalCriterionReport EvaluateGlobalCriterion(const ImageGris& originalImage, const ImageGris& labelImage,
                                              ImageGris& classImage, int a, int homogeneityMode, unsigned char verbose);

}  // namespace korvane
