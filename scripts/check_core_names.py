#!/usr/bin/env python3
"""Lists the original (French) names found in the core's public headers; fails when there is any.

The rule it enforces (docs/DEVELOPING.md, "The naming rule"):

- The headers examined are the installed ones (`HEADERS` in a layer's CMakeLists.txt) of every layer below
  korvane/surface/: what a user of the installed library reads.
- The core is what those headers declare inside `namespace korvane`. The original surface's own classes and free
  functions (ImageGris and its members, Alloc_Matrice_Double, Critere_Global's steps ...) are declared at global
  scope by the layer that computes them, as the classes' interface requires: they are not examined.
- Inside `namespace korvane`, no identifier (declared or used, comments and string literals left out) may contain
  a word of the original's vocabulary (ORIGINAL_WORDS: the French words that the original's names are made of,
  split at underscores and capitals). The one exception is ALLOWED: the original image classes, which the core's
  building blocks take as their working images.

Usage: scripts/check_core_names.py [repository root]. Prints one line per finding (file:line: name (word)) and exits
with status 1 when there is any, 0 otherwise.
"""

import pathlib
import re
import sys

# French words of the original's names (lower case). English words that the original also uses (analysis,
# classification, correlation, matrix ...) are not listed: only words that cannot be English.
ORIGINAL_WORDS = frozenset("""
    absolue adaptative adaptatives affectation afficher aleatoire apparier appliquer attribut attributs bloc blocs
    boite capacite carree carte cellule cercle classe classement colonne colonnes colorier comparer composantes
    compter confondus conjugue contraste convertir copier coeur creuses critere croises cumuler dedans deplacement
    diagonale distinctes donnees dynamiques ecart echec effacer effectif egales egaux englobante entete entrees
    entropie erreur etape etiquete etiqueter etiquette etiquettes euclidienne fatale fenetre fichier fonction
    generateur gris hauteur heterogeneite histogramme histogrammes indice interne jour largeur ligne lignes lire
    lisible lisser liste lister listes longueur marquer matrice membre mise moyen moyenne moyennes niveau niveaux
    nombre nomme normalisee norme nouveaux nuees octets oppose par passe pics plages poids polynome polynomiale
    pondere portee premiere principales probabiliste proche produit produits profil propres qualite racine rapport
    rayon recolorer recouvrement reel refuser renumeroter rouge sauver scalaire segmenter separabilite serie
    seuillage seuils signe singulier somme standardiser statistiques sur tampons taille tirage transposee
    tridiagonale trouver uniforme uniformite utile valeur valeurs vecteur vecteurs verifier voisinage voisines
    voisins
""".split())

# The original surface's classes that the core's building blocks take as working images.
ALLOWED = frozenset({"ImageGris", "ImageCouleur"})

LAYERS_BELOW_SURFACE = ("base", "image", "numeric", "clustering", "criteria/shared", "criteria/contrast",
                        "criteria/regions", "criteria/global", "segmentation")


def installed_headers(root):
    """The HEADERS of every layer below the surface, as paths."""
    for layer in LAYERS_BELOW_SURFACE:
        folder = root / "korvane" / layer
        text = (folder / "CMakeLists.txt").read_text()
        match = re.search(r"\bHEADERS\b(.*?)(?:\bLIBRARY\b|\bINTERNAL\b|\bSOURCES\b|\))", text, re.S)
        for name in (match.group(1).split() if match else []):
            yield folder / name


def blanked(code):
    """The code with comments, string and character literals replaced by spaces (line breaks kept)."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), code)


def korvane_spans(code):
    """(start, end) of the body of every top-level `namespace korvane { ... }` block."""
    spans = []
    for match in re.finditer(r"\bnamespace\s+korvane\s*\{", code):
        if spans and match.start() < spans[-1][1]:
            continue
        depth, i = 1, match.end()
        while depth and i < len(code):
            depth += {"{": 1, "}": -1}.get(code[i], 0)
            i += 1
        spans.append((match.end(), i - 1))
    return spans


def words_of(identifier):
    """The words of an identifier: split at underscores, digits and capitals (kNombreAttributsCooc -> k, nombre ...)."""
    return [w.lower() for w in re.findall(r"[A-Z]?[a-z]+|[A-Z]+(?![a-z])", identifier)]


def findings(root):
    for header in installed_headers(root):
        code = blanked(header.read_text())
        for start, end in korvane_spans(code):
            for match in re.finditer(r"\b[A-Za-z_]\w*\b", code[start:end]):
                name = match.group(0)
                if name in ALLOWED:
                    continue
                french = [w for w in words_of(name) if w in ORIGINAL_WORDS]
                if french:
                    line = code.count("\n", 0, start + match.start()) + 1
                    yield f"{header.relative_to(root)}:{line}: {name} ({', '.join(french)})"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = sorted(set(findings(root)))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} original names in the core's public headers (namespace korvane); "
              "keep them in the surface or at global scope (docs/DEVELOPING.md, the naming rule)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
