// The global criterion as the original interface prints it: the class tables, the class analysis and the
// criterion with their console reports, over the computations of criteria/global.
//
// verbose 1 prints the full report on standard output (each line end flushes), any other value one "." per step
// (flushed). The reports are printed from what the computation returns, once it is finished.
#pragma once

#include <memory>

#include <korvane/criteria/global/class_analysis.h>
#include <korvane/criteria/global/class_tables.h>
#include <korvane/criteria/global/global_criterion.h>
#include <korvane/image/image_gris.h>

// RenumberClasses, storing K in classCountOut and returning classImage. verbose 1 prints a blank line,
// "Nombre de classes : K" and a blank line; any other value prints ".".
ImageGris& Renumeroter_Classes(double** table, ImageGris& classImage, int& classCountOut, unsigned char verbose);

// ListLevels, storing n in levelCountOut. verbose 1 prints a blank line, "Nombre de labels : n" and a blank line;
// otherwise ".".
void Lister_Niveaux(int* levelTableOut, const ImageGris& labelImage, int& levelCountOut, unsigned char verbose);

// AnalyseClasses (W is not used: the lists are indexed with the class image's own width), then the report of each
// class as Analyser_Classe prints it. A window side a larger than the width or the height of classImage is
// refused before anything is written or printed: a message on standard error and the process ends with status 1.
void Analyser_Classes(int a, double*** windowTable, int* windowCounts, int* texturedFlags, int** pixelLists, int K,
                      int W, const ImageGris& classImage, const ImageGris& originalImage, const ImageGris& labelImage,
                      const int* levelTable, int n, double** statistics, double** signatures, int homogeneityMode,
                      unsigned char verbose);

// AnalyseClass, then its report: the region's heading, the uniformity value (in %), the verdict, the clustering
// banner of a textured class with two or more windows, and the pixel count with the homogeneity (uniform) or the
// variation (textured). A window larger than the image is refused as by Analyser_Classes.
void Analyser_Classe(int k, int a, const ImageGris& classImage, const ImageGris& originalImage,
                     const ImageGris& labelImage, const int* const* pixelLists, double*** windowTable,
                     int* windowCounts, double** signatures, const int* levelTable, int n, double** statistics,
                     int* texturedFlags, int homogeneityMode, unsigned char verbose);

// ClassDisparities, storing the criterion in criterionOut (windowTable is not used: the disparities use the
// signatures drawn from it), and prints the disparity of each class, the global terms and the criterion.
void Critere_Global_Classes(int K, double** statistics, const int* texturedFlags, const int* const* pixelLists, int W,
                            int H, const ImageGris& classImage, double* const* signatures, double& criterionOut,
                            const int* windowCounts, double*** windowTable, unsigned char verbose);

// Evaluates the segmentation classImage of originalImage (ComputeGlobalCriterion) and prints the criterion on
// standard output (20 significant digits; the precision of standard output stays so) with the report of every
// step. The three images are taken over and released on every path; classImage is renumbered first. Fewer than
// two classes print "Critere global : 0". A window side larger than the width or the height of the class image
// is refused before anything is printed: a message on standard error and the process ends with status 1.
void Critere_Global(std::unique_ptr<ImageGris> originalImage, std::unique_ptr<ImageGris> labelImage,
                    std::unique_ptr<ImageGris> classImage, int a, int homogeneityMode, unsigned char verbose);
