// Multi-thresholding as the original interface runs it: the grouping routines and ImageGris::MultiSeuillage with
// their messages on standard output.
#pragma once

#include <korvane/segmentation/multi_thresholding.h>

// GroupHistogram; returns 0. Prints "histoCentroid: valeur de m incorrecte: <m>" for a radius outside 1..127,
// "histoCentroid: methode non devloppee: <method>" for a method outside 0..1, and "thresMlCentroid: groupement
// non fini!" when 99 passes did not settle the histogram, each on a line of its own.
int histoCentroid(const int* in, int* out, int m, int method);

// MultiLevelThresholds, printing the messages of each grouping as histoCentroid does; returns 0.
int thresMlCentroid(const int* h, int* thresholds, int m, int method, int* count, float* modes);
