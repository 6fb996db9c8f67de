// Region decomposition of a segmentation for the contrast criterion: grey levels become labels ordered by
// decreasing frequency, and each region splits into interior pixels (whole 3x3 neighbourhood inside the region,
// off the image frame) and boundary pixels (all the others).
#pragma once

#include <korvane/image/bmp_header.h>
#include <korvane/image/image_gris.h>

// Scans the 256 entries of a level table (entry v = {pixel count of level v, order number}, order number 0 meaning
// "not numbered yet") in increasing level and writes into `result` {count, level} of the entry with the largest
// count among the unnumbered ones; on equal counts the lowest level wins. With every entry numbered, writes
// {-1, -1}.
void pickMostFrequent(const int table[256][2], int result[2]);

// Sets `eroded` (width x height, all 0 on entry) to 1 exactly at the pixels (x, y) with 1 <= x <= width-2 and
// 1 <= y <= height-2 whose 3x3 block of `mask` (indexed mask[x][y], width x height) is non-zero everywhere; the
// outer frame always stays 0. Images narrower or lower than 3 pixels get no 1 at all.
void erodeMask(const int* const* mask, int width, int height, ImageGris& eroded);
