// Every message text of the image readers, writers and pixel checks. Each ends the process with status 1 after
// being written on standard error followed by a newline (see image/image_errors.h).
#pragma once

namespace korvane {

// Opening, signature and depth.
inline constexpr const char kMsgOuverture[] = "ReadBmp: Erreur d'ouverture de fichier...";
inline constexpr const char kMsgNonBmp[] = "ReadBmp: Fichier non bmp...";
inline constexpr const char kMsgNon8Bits[] = "ReadBmp: Fichier non 8bits...";
inline constexpr const char kMsgNon24Bits[] = "ReadBmp: Fichier non 24bits...";

// Files whose sizes or layout cannot be trusted.
inline constexpr const char kMsgDimensions[] = "ReadBmp: Dimensions de l'image invalides...";
inline constexpr const char kMsgTronque[] = "ReadBmp: Fichier tronque...";
inline constexpr const char kMsgCompresse[] = "ReadBmp: Fichier compresse non supporte...";
inline constexpr const char kMsgEntete[] = "ReadBmp: En-tete non supporte...";
inline constexpr const char kMsgPositionPixels[] = "ReadBmp: Position des pixels invalide...";

// Writers: the 8-bit and the 24-bit writer have their own wording.
inline constexpr const char kMsgEcriture8[] = "WriteBmp: Erreur d'ecriture de fichier...";
inline constexpr const char kMsgEcriture24[] = "WriteBmp: Erreur d'ouverture de fichier...";
// Bytes that could not be written once the file was open, both writers (printf format: the file's name as given,
// control characters shown as '?', and the system's description of the cause).
inline constexpr const char kMsgEcritureFichier[] = "WriteBmp: Erreur d'ecriture du fichier \"%s\" (%s)...";

// Range check of the colour image's pixel access.
inline constexpr const char kMsgHorsLimites[] = "Probleme acces pixels hors limites";

// Allocation failure of a pixel plane (printf format: row length, rows).
inline constexpr const char kMsgMemoire[] = "Pas assez de memoire pour (%d x %d)\n";
// The same message for sizes beyond int.
inline constexpr const char kMsgMemoire64[] = "Pas assez de memoire pour (%lld x %lld)\n";

}  // namespace korvane
