"""scripts/check_core_names.py: the core's public headers hold no original name, and the check finds one that
comes back."""

import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check_core_names.py"


def run_check(root):
    return subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True)


def test_the_core_headers_hold_no_original_name():
    done = run_check(ROOT)
    assert (done.returncode, done.stdout) == (0, ""), done.stdout + done.stderr


def copy_of_the_layers(tmp_path):
    copy = tmp_path / "repo"
    shutil.copytree(ROOT / "korvane", copy / "korvane", ignore=shutil.ignore_patterns("*.cpp"))
    return copy


def test_an_original_name_in_the_core_is_listed_with_its_line(tmp_path):
    copy = copy_of_the_layers(tmp_path)
    header = copy / "korvane" / "criteria" / "global" / "global_operations.h"
    text = header.read_text().replace("kCooccurrenceAttributeCount", "kNombreAttributsCooc")
    header.write_text(text)
    line = 1 + text[:text.index("kNombreAttributsCooc")].count("\n")
    done = run_check(copy)
    assert done.returncode == 1
    assert done.stdout == (f"korvane/criteria/global/global_operations.h:{line}: kNombreAttributsCooc "
                           "(nombre, attributs)\n")
    assert "1 original names" in done.stderr


def test_the_surface_comments_strings_and_global_scope_are_not_the_core(tmp_path):
    copy = copy_of_the_layers(tmp_path)
    header = copy / "korvane" / "criteria" / "global" / "global_operations.h"
    header.write_text(header.read_text() + "\n// korvane::Critere_Global\nvoid Critere_Global_Etape();\n"
                      "namespace korvane {\ninline const char* Text() { return \"fenetre\"; }  // Fenetre\n}\n")
    surface = copy / "korvane" / "surface" / "global_criterion.h"
    surface.write_text(surface.read_text() + "\nnamespace korvane {\nvoid CritereEnPlus();\n}\n")
    # A header that is not installed (LIBRARY, INTERNAL) is not examined either.
    internal = copy / "korvane" / "criteria" / "global" / "class_windows.h"
    internal.write_text(internal.read_text() + "\nnamespace korvane {\nvoid FenetreInterne();\n}\n")
    done = run_check(copy)
    assert (done.returncode, done.stdout) == (0, ""), done.stdout
