"""Where cases come from: manifests, paired folders, window lists."""

import os

import pytest

from korvane.batch.cases import CaseError, from_folders, from_manifest, parse_windows


def touch(folder, *names):
    os.makedirs(folder, exist_ok=True)
    for name in names:
        open(os.path.join(folder, name), "wb").close()


def write_manifest(path, text):
    path.write_text(text, encoding="utf-8")
    return str(path)


def test_manifest_rows_keep_free_columns_and_resolve_paths_from_the_manifest_folder(tmp_path):
    (tmp_path / "sub").mkdir()
    manifest = write_manifest(tmp_path / "sub" / "m.csv",
                              "original,algorithm,segmentation,window,note\n"
                              "a.png,slic,a_slic.png,7,first\n/abs/b.png,otsu,b_otsu.png,3,\n")
    cases, extra = from_manifest(manifest, None)
    assert extra == ["algorithm", "note"]
    assert [(c.original, c.segmentation, c.window, dict(c.extra)) for c in cases] == [
        ("a.png", "a_slic.png", "7", {"algorithm": "slic", "note": "first"}),
        ("/abs/b.png", "b_otsu.png", "3", {"algorithm": "otsu", "note": ""})]
    assert cases[0].original_path == str(tmp_path / "sub" / "a.png")
    assert cases[1].original_path == "/abs/b.png"
    assert cases[0].key() == ("a.png", "a_slic.png", "slic", "first", "7")


def test_manifest_without_window_column_is_taken_once_per_window(tmp_path):
    manifest = write_manifest(tmp_path / "m.csv", "original,segmentation\na.png,a_x.png\nb.png,b_x.png\n")
    cases, _ = from_manifest(manifest, [3, 15])
    assert [(c.original, c.window) for c in cases] == [("a.png", "3"), ("a.png", "15"), ("b.png", "3"),
                                                       ("b.png", "15")]


@pytest.mark.parametrize("text, windows, message", [
    ("original,window\na.png,3\n", None, "no 'segmentation' column"),
    ("segmentation,window\na.png,3\n", None, "no 'original' column"),
    ("original,segmentation,window\na,b,3\n", [3], "not both"),
    ("original,segmentation\na,b\n", None, "give the windows with -w"),
    ("original,segmentation,original\na,b,c\n", [3], "names a column twice"),
])
def test_manifest_refusals(tmp_path, text, windows, message):
    manifest = write_manifest(tmp_path / "m.csv", text)
    with pytest.raises(CaseError, match=message):
        from_manifest(manifest, windows)


def test_missing_manifest_is_refused(tmp_path):
    with pytest.raises(CaseError, match="cannot read the manifest"):
        from_manifest(str(tmp_path / "none.csv"), [3])


def test_folders_pair_each_segmentation_with_the_longest_matching_original(tmp_path):
    touch(tmp_path / "o", "coins.png", "coins_big.tif", "cell.bmp", "notes.txt")
    touch(tmp_path / "s", "coins_slic.png", "coins_big_slic.png", "cell_otsu_2.bmp", "stray_x.png")
    cases, extra = from_folders(str(tmp_path / "o"), str(tmp_path / "s"), [7])
    assert extra == ["algorithm"]
    found = {os.path.basename(c.segmentation): (os.path.basename(c.original), dict(c.extra)["algorithm"],
                                                bool(c.problem)) for c in cases}
    assert found == {"coins_slic.png": ("coins.png", "slic", False),
                     "coins_big_slic.png": ("coins_big.tif", "slic", False),
                     "cell_otsu_2.bmp": ("cell.bmp", "otsu_2", False),
                     "stray_x.png": ("", "", True)}  # kept as a failing case, not dropped


def test_one_folder_holds_originals_and_segmentations(tmp_path):
    touch(tmp_path, "mosaic.bmp", "mosaic_truth.bmp", "series1.bmp", "coins.bmp", "coins_slic.bmp",
          "coins_slic_v2.bmp")
    cases, _ = from_folders(str(tmp_path), str(tmp_path), [3, 7])
    pairs = sorted({(os.path.basename(c.original), os.path.basename(c.segmentation), dict(c.extra)["algorithm"])
                    for c in cases})
    assert pairs == [("coins.bmp", "coins_slic.bmp", "slic"), ("coins.bmp", "coins_slic_v2.bmp", "slic_v2"),
                     ("mosaic.bmp", "mosaic_truth.bmp", "truth")]
    assert len(cases) == 6


def test_missing_folder_is_refused(tmp_path):
    with pytest.raises(CaseError, match="cannot list the folder"):
        from_folders(str(tmp_path / "none"), str(tmp_path), [3])


@pytest.mark.parametrize("text, expected", [("3,7,15", [3, 7, 15]), (" 5 ", [5]), ("-1,0", [-1, 0])])
def test_window_lists(text, expected):
    assert parse_windows(text) == expected  # the library judges the values themselves


@pytest.mark.parametrize("text", ["", "3,,7", "3.5", "seven"])
def test_window_lists_that_are_not_integers(text):
    with pytest.raises(CaseError, match="is not an integer"):
        parse_windows(text)
