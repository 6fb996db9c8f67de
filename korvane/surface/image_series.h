// The segmentation of an image series as the original interface runs it: the series read from its files, the
// class map written to a file, the closing line printed.
#pragma once

#include <korvane/segmentation/image_series.h>

// Segments the series "./<base>1.bmp" .. "./<base><n>.bmp" into at most K classes and writes the class map as an
// 8-bit BMP file named `output`: the pixels of class l take the grey level (l - 1) x s (the last class
// (K - 1) x (s - 1)), s = 256 / (K - 1), in the header and palette of the last image of the series. With
// pre-filtering, image i is simplified and written to "./<base><i>_ms.bmp", and that file is read back and used.
// b and c are percentages of the eigenvalue mass that the kept images, and the kept feature components, must
// reach. w is the odd side of the feature window. Prints "Traitement finit. Resultat : <output>" at the end.
// Bad input: K, n or w equal to 0 prints "Données erronées !" and does nothing else. The other limits end the
// process with a "Segmenter_Serie : ..." message (Erreur_Fatale) before any image is read or any table
// overflows: n outside 1..74, K outside 2..19, w even or negative, b or c not above 0, no feature switched on,
// the co-occurrence with a window of side 1, images of unequal sizes, a window larger than the images. A missing
// or unreadable image ends the process through the BMP reader.
// Open points, answered here: the images used are the first v images as read (not their projections); when the
// analysis keeps no image or no feature component (all eigenvalues 0) one is kept.
void Segmenter_Serie(const char* base, int n, int K, int w, double b, double c, const OptionsSerie& options,
                     const char* output);

// 1 when the file can be opened for reading (it is closed again), else 0.
int FichierLisible(const char* name);
