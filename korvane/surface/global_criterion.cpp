/*
 * Wraps the computations of criteria/global in the original console interface: each wrapper runs
 * its computation first, stores the outputs, then prints the report from the values returned.
 * PrintCount, PrintClassAnalysis and PrintDisparities format those values under the verbose
 * convention: full lines on ReportOut with verbose 1, otherwise one flushed dot per step.
 * EvaluateGlobalCriterion drives the whole report from a GlobalCriterionReport, and Critere_Global
 * only forwards its owned images to it, so they are destroyed when Critere_Global returns.
 */
#include <ostream>
#include <string>
#include <vector>

#include <korvane/criteria/global/class_numbering.h>
#include <korvane/criteria/global/class_verdicts.h>
#include <korvane/criteria/global/global_terms.h>
#include <korvane/criteria/shared/internal_contrast.h>
#include <korvane/surface/console.h>
#include <korvane/surface/global_criterion.h>
#include <korvane/surface/global_report.h>

namespace {

// verbose 1: a blank line, the label and the count, a blank line; otherwise a progress dot.
void PrintCount(const char* label, int count, unsigned char verbose) {
  if (verbose == 1) {
    korvane::ReportOut() << std::endl << label << count << std::endl << std::endl;
  } else {
    korvane::ReportOut() << "." << std::flush;
  }
}

void PrintClassAnalysis(int k, const korvane::ClassVerdict& verdict, unsigned char verbose) {
  std::ostream& out = korvane::ReportOut();
  if (verbose == 1) {
    out << std::endl << "Region " << k << " :" << std::endl << "Calcul attributs matrice cooccurrence" << std::endl;
    out << "Determination du maximum de variations region " << k << std::endl
        << "Valeur d'uniformite : " << verdict.uniformity * 100 << " % " << std::endl;
  } else {
    // Two dots stand for the two verbose statements above, each flushed.
    out << "." << std::flush << "." << std::flush;
  }
  const std::string region = std::to_string(k);
  if (!verdict.textured) {
    korvane::ReportStep(verbose, "<< Classe " + region + " consideree comme uniforme >>");
    // This message is printed whatever verbose is, whenever the verdict flags a contrast computed
    // without pixels.
    if (verdict.contrastWithoutPixels) out << korvane::kMsgNoPixelsOfLabel << std::endl;
    if (verbose == 1) {
      out << "Nombre de pixels : " << verdict.pixels << std::endl << "Homogeneite : " << verdict.intra << std::endl;
    } else {
      out << "." << std::flush;
    }
    return;
  }
  korvane::ReportStep(verbose, "<< Classe " + region + " consideree comme texturee >>");
  // A textured class with a single window prints neither the clustering banner nor its dot.
  if (verdict.windows > 1) korvane::ReportStep(verbose, ">>>>>>>> Classification methode nuees dynamiques");
  korvane::ReportStep(verbose, "Variations des statistiques de la region " + region);
  if (verbose == 1) {
    out << "Nombre de pixels : " << verdict.pixels << std::endl << "Variation : " << verdict.intra << std::endl;
  } else {
    out << "." << std::flush;
  }
}

// The disparity of each class, then the global terms and the criterion.
void PrintDisparities(const std::vector<double>& disparities, const korvane::GlobalTerms& terms,
                      unsigned char verbose) {
  std::ostream& out = korvane::ReportOut();
  if (verbose == 1) {
    out << ">>>>>>>> Calcul des variances inter-classes" << std::endl;
  } else {
    out << "." << std::flush;
  }
  // Each class gets its own line or dot; the verbose label runs straight into the index, e.g.
  // "region2 : ".
  for (size_t k = 0; k < disparities.size(); ++k) {
    if (verbose == 1) {
      out << "Homogeneite interclasse Cooccurrence region" << k << " : " << disparities[k] << std::endl;
    } else {
      out << "." << std::flush;
    }
  }
  if (verbose == 1) {
    out << std::endl << ">>>>>>>> Variance intra-classes globale : " << terms.intra << std::endl;
    out << std::endl << ">>>>>>>> Variance inter-classes globale : " << terms.inter << std::endl;
    out << std::endl << ">>>>>>>> Critere global : " << terms.value << std::endl;
  } else {
    // The dot mode still prints the criterion value, on its own line after a dot and a line end.
    out << "." << std::endl << terms.value << std::endl;
  }
}

}  // namespace

ImageGris& Renumeroter_Classes(double** table, ImageGris& classImage, int& classCountOut, unsigned char verbose) {
  classCountOut = korvane::RenumberClasses(table, classImage);
  PrintCount("Nombre de classes : ", classCountOut, verbose);
  return classImage;
}

void Lister_Niveaux(int* levelTableOut, const ImageGris& labelImage, int& levelCountOut, unsigned char verbose) {
  levelCountOut = korvane::ListLevels(levelTableOut, labelImage);
  PrintCount("Nombre de labels : ", levelCountOut, verbose);
}

void Analyser_Classes(int a, double*** windowTable, int* windowCounts, int* texturedFlags, int** pixelLists, int K,
                      int W, const ImageGris& classImage, const ImageGris& originalImage, const ImageGris& labelImage,
                      const int* levelTable, int n, double** statistics, double** signatures, int homogeneityMode,
                      unsigned char verbose) {
  (void)W;
  const std::vector<korvane::ClassVerdict> verdicts =
      korvane::AnalyseClasses(a, windowTable, windowCounts, texturedFlags, pixelLists, K, classImage, originalImage,
                              labelImage, levelTable, n, statistics, signatures, homogeneityMode);
  // All classes are analysed before any report is printed, and the reports follow in class order.
  for (size_t k = 0; k < verdicts.size(); ++k) PrintClassAnalysis(static_cast<int>(k), verdicts[k], verbose);
}

void Analyser_Classe(int k, int a, const ImageGris& classImage, const ImageGris& originalImage,
                     const ImageGris& labelImage, const int* const* pixelLists, double*** windowTable,
                     int* windowCounts, double** signatures, const int* levelTable, int n, double** statistics,
                     int* texturedFlags, int homogeneityMode, unsigned char verbose) {
  const korvane::ClassVerdict verdict =
      korvane::AnalyseClass(k, a, classImage, originalImage, labelImage, pixelLists, windowTable, windowCounts,
                            signatures, levelTable, n, statistics, texturedFlags, homogeneityMode);
  PrintClassAnalysis(k, verdict, verbose);
}

void Critere_Global_Classes(int K, double** statistics, const int* texturedFlags, const int* const* pixelLists, int W,
                            int H, const ImageGris& classImage, double* const* signatures, double& criterionOut,
                            const int* windowCounts, double*** windowTable, unsigned char verbose) {
  (void)windowTable;
  const korvane::GlobalTerms terms =
      korvane::ClassDisparities(K, statistics, texturedFlags, pixelLists, W, H, classImage, signatures, windowCounts);
  criterionOut = terms.value;
  // The disparities printed are the first K entries of statistics[5] as they stand after
  // ClassDisparities; a K of 0 or below prints none.
  PrintDisparities(std::vector<double>(statistics[5], statistics[5] + (K > 0 ? K : 0)), terms, verbose);
}

korvane::GlobalCriterionReport korvane::EvaluateGlobalCriterion(const ImageGris& originalImage,
                                                                const ImageGris& labelImage, ImageGris& classImage,
                                                                int a, int homogeneityMode, unsigned char verbose) {
  GlobalCriterionReport report = ComputeGlobalCriterion(originalImage, labelImage, classImage, a, homogeneityMode);
  // The precision is set after the computation and before the first number is printed, and it
  // stays at 20 significant digits after return.
  UseConsoleDigits();
  PrintCount("Nombre de labels : ", report.labelLevels, verbose);
  PrintCount("Nombre de classes : ", report.classCount, verbose);
  // With fewer than two classes the class analysis and the disparities are skipped, and 0 is
  // printed in either verbose mode, whatever report.value holds.
  if (report.classCount < 2) {
    ReportOut() << "Critere global : " << 0 << std::endl;
    return report;
  }
  std::vector<double> disparities;
  for (size_t k = 0; k < report.classes.size(); ++k) {
    const GlobalClassReport& c = report.classes[k];
    // The verdict is rebuilt from the class report's fields so that the printer Analyser_Classe
    // uses serves here too; the pixel count is narrowed to int.
    PrintClassAnalysis(static_cast<int>(k),
                       ClassVerdict{c.uniformity, c.textured, c.windows, static_cast<int>(c.pixels), c.intra}, verbose);
    disparities.push_back(c.disparity);
  }
  // The three values go in by GlobalTerms' member order, so this list must follow that order.
  PrintDisparities(disparities, GlobalTerms{report.inter, report.intra, report.value}, verbose);
  return report;
}

void Critere_Global(std::unique_ptr<ImageGris> originalImage, std::unique_ptr<ImageGris> labelImage,
                    std::unique_ptr<ImageGris> classImage, int a, int homogeneityMode, unsigned char verbose) {
  korvane::EvaluateGlobalCriterion(*originalImage, *labelImage, *classImage, a, homogeneityMode, verbose);
}
