// Pooled co-occurrence matrices (four directions counted together, over a whole image or over one class) and the
// uniformity test of a class.
//
// A pooled matrix numbers the grey levels present among the counted pixels 0..n-1 in increasing order and adds,
// for every counted pixel (x, y), one to [level(x, y)][level(neighbour)] for the neighbours (x, y - 1),
// (x + 1, y - 1), (x + 1, y) and (x + 1, y + 1) that lie inside the image (and, in the class forms, carry the
// class too); it is not made symmetric. Its entries are then multiplied by 1 / (number of pairs). Without any
// pair the matrix stays all zero and every attribute is that of an all-zero matrix.
//
// Attribute numbers are the attribute vector's indices plus one (1 energy ... 14 diagonal sum); the correlation
// (number 3) of a pooled matrix is Correlation_Absolue_Cooc.
#pragma once

#include <memory>
#include <vector>

#include <korvane/image/image_gris.h>

// Diagonal sum of the pooled matrix of the whole image.
double Diagonale_Cooc_Image(const ImageGris& image);

// Attribute `number` (1..14) of the pooled matrix of the whole image; 0.0 for any other number. Number 3 is 0
// when the second information measure is exactly 0 (one level only), Correlation_Absolue_Cooc otherwise.
double Attribut_Cooc_Image(const ImageGris& image, int number);

// 1.0 when class c of classImage is uniform in `image` (the absolute correlation of its pooled matrix is below
// 0.1), 0.0 when it is textured. A class without any pair of neighbouring pixels, or whose pairs show a single
// grey level on either side (no spread, undefined correlation), is textured. A class image of width below 1 or
// without any pixel of class c prints "erreur" on standard output, reads one character from standard input and
// ends the process with status 1.
double Test_Uniformite_Classe(const ImageGris& image, const ImageGris& classImage, int c);

namespace korvane {

struct ClassGrid;  // criteria/shared/class_grid.h, a building block of the library

// Test_Uniformite_Classe of class c of a class grid of the image's size, whose pixels are pixels[0..count-1]
// (y * width + x, any order, at least one): true for a uniform class.
bool IsUniformClassOf(const ImageGris& image, const ClassGrid& classes, int c, const int* pixels, int count);

// A map of the image's size where 255 marks the pixels whose centred window of side 2 (size / 2) + 1 lies inside
// the image and has an attribute 3 below 0.1, every other pixel 0. A size below 2 gives the all-zero map. An even
// size uses the odd window one larger than it.
std::unique_ptr<ImageGris> UniformityMap(const ImageGris& image, int size);

// Renumbers classImage by frequency (RenumeroterParFrequence) and returns attribute `number` of the pooled matrix
// of each class L = 0..K-1 in class order; number 3 is Correlation_Absolue_Cooc without guard, a number outside
// 1..14 gives 0.0.
std::vector<double> ClassPooledAttributes(const ImageGris& image, int number, ImageGris& classImage);

}  // namespace korvane
