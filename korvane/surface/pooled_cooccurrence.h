// The pooled co-occurrence reports of the original interface: the uniformity map written to a file and the
// attribute of every class printed as it goes.
#pragma once

#include <korvane/criteria/global/pooled_cooccurrence.h>
#include <korvane/image/image_gris.h>

// Writes UniformityMap(image, size) to `path` and returns the result of WriteBmp. A size below 2 prints "erreur"
// on standard error and writes the all-zero map.
int Carte_Uniformite(const ImageGris& image, const char* path, int size);

// ClassPooledAttributes, printing "C", L and " " on standard output for each class L = 0..K-1. Returns the last
// class's value (0.0 without class or for a number outside 1..14).
double Attribut_Cooc_Regions(const ImageGris& image, int number, ImageGris& classImage);
