// The labelling as operations of the segmented image: the labels computed by the core, the intermediate maps saved
// as "./ImageTmp.bmp" and "toto.bmp" (or "./RésultatTest.bmp"), put in place together once both are written, and
// the reports printed.
#include <iostream>
#include <string>

#include <korvane/criteria/regions/labelling.h>
#include <korvane/criteria/regions/labelling_stages.h>
#include <korvane/criteria/regions/region_labels.h>
#include <korvane/image/bmp_output.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>
#include <korvane/surface/refusals.h>

namespace {

void Print(const std::string& text) {
  if (!text.empty()) std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

int resolveEquivalences(const EquivalencePair* pairs, int count, int* table, int tableSize) {
  std::string trace;
  const int merged = korvane::ResolveEquivalencePairs(pairs, count, table, tableSize, trace);
  Print(trace);
  return merged;
}

void ImageGris::EtiqueterRegions(ImageCouleur& target) const { korvane::EtiqueterRegionsEtCarte(*this, target); }

korvane::RegionLabels korvane::EtiqueterRegionsEtCarte(const ImageGris& source, ImageCouleur& target) {
  LabellingStages stages(source);
  // The regions are counted before anything is printed or written: a 24-bit pixel holds labels up to 16777215,
  // so more regions cannot be told apart in the target and are refused first.
  if (stages.Regions() > 16777216) {
    RefuserEtiquetage("EtiqueterRegions: plus de 16777216 regions, etiquettes 24 bits impossibles...\n");
  }

  // The two files are put in place together, once both are written: a failure leaves neither behind.
  stages.Write(LabellingStage::Provisional, target);
  BmpOutput provisional = target.StageBmp("./ImageTmp.bmp");
  Print(stages.LargeLabelTrace());  // between the two files
  stages.Write(LabellingStage::Representative, target);
  BmpOutput representatives = target.StageBmp("toto.bmp");
  provisional.Commit();
  representatives.Commit();
  stages.Write(LabellingStage::Final, target);
  return stages.TakeFinalMap();
}

void ImageGris::EtiqueterRegions8Bits(ImageGris& target) const {
  // The target's rows are written without a range check: a smaller target is refused before anything is written.
  if (target.GetLargeur() < GetLargeur() || target.GetHauteur() < GetHauteur()) {
    korvane::RefuserEtiquetage("Probleme acces pixels hors limites\n");
  }
  const korvane::LabellingStages stages(*this);
  // The final map is right whenever its labels fit in a byte; more than 256 regions cannot, and are refused before
  // any file.
  if (stages.Regions() > 256) {
    korvane::RefuserEtiquetage("EtiqueterRegions8Bits: plus de 256 regions, etiquettes 8 bits impossibles...\n");
  }

  // The two files are put in place together, once both are written: a failure leaves neither behind.
  stages.Write(korvane::LabellingStage::Provisional, target);  // SetPixel keeps the low byte
  korvane::BmpOutput provisional = target.StageBmp("./ImageTmp.bmp");
  std::cout << "Nombre de regions : " << stages.Regions() << std::endl;
  stages.Write(korvane::LabellingStage::Final, target);
  korvane::BmpOutput labels = target.StageBmp("./R\xC3\xA9sultatTest.bmp");
  provisional.Commit();
  labels.Commit();
}
