/*
 * Computes the criterion on an 8-bit ImageGris. It counts each grey level, ranks the levels by
 * frequency into a renumbering table, copies labels and grey levels into column-major buffers, and
 * scores them in strips. When a path is given, the padded label map is written on a background
 * task while the scoring runs. That task is joined inside the scoring block, and Finish runs only
 * after the join.
 */
#include <algorithm>
#include <memory>

#include <korvane/base/parallel_bands.h>
#include <korvane/criteria/contrast/column_layout.h>
#include <korvane/criteria/contrast/korvane_fast.h>
#include <korvane/criteria/contrast/label_ranking.h>
#include <korvane/criteria/contrast/strip_score.h>
#include <korvane/image/image_gris.h>
#include <korvane/image/label_map_writer.h>
#include <korvane/image/level_counts.h>

namespace korvane {
namespace {

// Column-major label map and grey levels of the W x H image: labels[x * H + y] = table[S(x, y)].
void BuildColumns(const ImageGris& segmentation, GreyRows grey, const int (&table)[256], int threads,
                  LargeBuffer<uint8_t>& labels, LargeBuffer<uint8_t>& greyColumns) {
  const int W = segmentation.GetLargeur();
  const int H = segmentation.GetHauteur();
  labels = LargeBuffer<uint8_t>(static_cast<size_t>(W) * H);
  greyColumns = LargeBuffer<uint8_t>(labels.size());
  uint8_t label[256];
  // Any negative table entry becomes label 0, so every byte label is 0 or more.
  for (int v = 0; v < 256; ++v) label[v] = static_cast<uint8_t>(std::max(table[v], 0));
  // The segmentation's rows are translated through label while they are turned into columns.
  BytesToColumns([&segmentation](int y) { return segmentation.Ligne(y); }, W, H, labels.data(), threads, label);
  BytesToColumns([grey](int y) { return grey.base + static_cast<size_t>(y) * grey.stride; }, W, H, greyColumns.data(),
                 threads);
}

}  // namespace

double KorvaneFast(const ImageGris& segmentation, GreyRows grey, int w, const char* labelMapPath, int threads) {
  const int W = segmentation.GetLargeur();
  const int H = segmentation.GetHauteur();
  threads = UsefulThreads(W, H, threads);
  int64_t counts[256];
  CountLevels(segmentation, threads, counts);
  int table[256];
  const int K = ClasserParFrequence(counts, table);
  // The label map is written while the window analysis runs: the writing is mostly the system's copying.
  std::unique_ptr<LabelMapWriter> writer;
  // The writer is built on the calling thread, before the background task starts.
  if (labelMapPath != nullptr) writer = std::make_unique<LabelMapWriter>(labelMapPath, segmentation, table, w);
  double value = 0.0;
  {
    // The task captures writer by reference; when no path was given, writer is empty and the task
    // does nothing.
    BackgroundTask writing([&writer] {
      if (writer) writer->Write();
    });
    LargeBuffer<uint8_t> labels, greyColumns;
    BuildColumns(segmentation, grey, table, threads, labels, greyColumns);
    value = KorvaneByStrips(labels.data(), greyColumns.data(), W, H, w, K, threads);
    // Joined inside the block, so Write has returned before Finish is called below.
    writing.Join();
  }
  if (writer) writer->Finish();
  return value;
}

}  // namespace korvane
