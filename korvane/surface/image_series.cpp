/*
 * Runs the series segmentation from files. The arguments are checked first. Then the n images are
 * read, each optionally multi-thresholded and read back from its "_ms" file. The core gives one
 * class label per pixel, and the last image is repainted with the class levels and written as the
 * output. ReadSeries depends on CheckSeriesArguments having run first, because its checks come
 * before any file is opened.
 */
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <korvane/image/image_gris.h>
#include <korvane/segmentation/series_steps.h>
#include <korvane/surface/console.h>
#include <korvane/surface/image_series.h>

namespace {

// Builds "./<base><i><suffix>": base "img", i 3 and ".bmp" give "./img3.bmp". The series is
// numbered from 1, so n images run from 1 to n.
std::string ImageName(const char* base, int i, const char* suffix) {
  return std::string("./") + base + std::to_string(i) + suffix;
}

// Reads the series, pre-filtered (each filtered image written to its "_ms" file and read back) or not, and checks
// its sizes.
std::vector<std::unique_ptr<ImageGris>> ReadSeries(const char* base, int n, int w, const OptionsSerie& options) {
  std::vector<std::unique_ptr<ImageGris>> table;
  for (int i = 1; i <= n; ++i) {
    const std::string name = ImageName(base, i, ".bmp");
    auto image = std::make_unique<ImageGris>(name.c_str());
    if (options.multiSeuillage != 0) {
      const std::string filtered = ImageName(base, i, "_ms.bmp");
      image->MultiSeuillage(options.rayonMultiSeuillage);
      image->WriteBmp(filtered.c_str());
      // The image kept in the table is the file read back, so later steps see what the BMP writer
      // stored, not the in-memory filtered pixels.
      image = std::make_unique<ImageGris>(filtered.c_str());
    }
    table.push_back(std::move(image));
  }
  korvane::CheckSeriesSizes(table, w, [base](int i) { return ImageName(base, i, ".bmp"); });
  return table;
}

}  // namespace

int FichierLisible(const char* name) {
  std::FILE* file = std::fopen(name, "r");
  if (file == nullptr) return 0;
  std::fclose(file);
  return 1;
}

void Segmenter_Serie(const char* base, int n, int K, int w, double b, double c, const OptionsSerie& options,
                     const char* output) {
  // Only zeros are caught here, with a message and a plain return. Every other limit is left to
  // CheckSeriesArguments, which ends the process.
  if (K == 0 || n == 0 || w == 0) {
    korvane::ReportOut() << "Données erronées !" << std::endl;
    return;
  }
  korvane::CheckSeriesArguments(n, K, w, b, c, options);
  std::vector<std::unique_ptr<ImageGris>> table = ReadSeries(base, n, w, options);
  const int width = table.front()->GetLargeur();
  const int height = table.front()->GetHauteur();
  const std::vector<int> labels = korvane::SeriesClassLabels(table, K, w, b, c, options);

  // The last image is reused as the map so that the output keeps its header and palette; its own
  // grey levels are overwritten.
  ImageGris& map = *table.back();
  for (int y = 0; y < height; ++y) {
    // labels is read row by row over the first image's width: with width 4, pixel (1, 2) is entry
    // 2 * 4 + 1 = 9.
    for (int x = 0; x < width; ++x) map.SetPixel(x, y, korvane::SeriesClassLevel(labels[y * width + x], K));
  }
  map.WriteBmp(output);
  korvane::ReportOut() << "Traitement finit. Resultat : " << output << std::endl;
}
