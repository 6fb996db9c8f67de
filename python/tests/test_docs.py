"""The documentation of the Python API: numpydoc docstrings whose examples run (doctest), and a stub whose signatures
are those of the functions (names, order, kinds and defaults of the parameters), down to the extension's own
argument names."""

import ast
import doctest
import inspect
import pathlib
import re
import warnings

import numpy as np
import pytest

import korvane

# The package's modules by subject, each re-exported from korvane.
MODULES = [korvane._contrast, korvane._regions, korvane._texture, korvane._segmentation, korvane._tiled]
# The functions of those modules (korvane._tiled's contrast_tiled is checked beside them).
FUNCTIONS = [
    name
    for name in korvane.__all__
    if inspect.isfunction(getattr(korvane, name))
    and getattr(korvane, name).__module__ in {m.__name__ for m in MODULES[:-1]}
]
CLASSES = [name for name in korvane.__all__ if inspect.isclass(getattr(korvane, name))]


def test_every_docstring_example_runs():
    finder = doctest.DocTestFinder()
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    tests = [test for module in MODULES for test in finder.find(module, module.__name__) if test.examples]
    with np.printoptions(legacy=False):
        for test in tests:
            runner.run(test)
    results = runner.summarize(verbose=False)
    assert results.failed == 0
    documented = {test.name.split(".")[-1] for test in tests}
    assert set(FUNCTIONS) | {"contrast_tiled"} <= documented, sorted(set(FUNCTIONS) - documented)


@pytest.mark.parametrize("name", FUNCTIONS + ["contrast_tiled"])
def test_functions_have_numpydoc_sections(name):
    doc = inspect.getdoc(getattr(korvane, name))
    for section in ("Parameters", "Returns", "Raises", "Examples"):
        assert re.search(rf"^{section}\n-{{{len(section)}}}$", doc, re.MULTILINE), f"{name}: no {section} section"
    documented = set()
    for line in doc.split("Parameters\n----------\n")[1].split("\n\n")[0].splitlines():
        if line and not line.startswith(" "):
            documented.update(part.strip() for part in line.split(":")[0].split(","))
    assert documented == set(inspect.signature(getattr(korvane, name)).parameters), name


@pytest.mark.parametrize("name", FUNCTIONS + ["contrast_tiled"])
def test_the_summary_names_the_core_function(name):
    # The summary (first paragraph) names the C++ function of the core that the call makes, in its English name.
    summary = inspect.getdoc(getattr(korvane, name)).split("\n\n")[0]
    assert re.search(r"\(C\+\+:\s+``korvane::[A-Z][A-Za-z]*``", summary), f"{name}: {summary!r}"
    assert not re.search(r"ImageGris|ImageCouleur|::[A-Z][a-z]+_[A-Z]", summary), f"{name}: {summary!r}"


@pytest.mark.parametrize("name", CLASSES)
def test_report_classes_document_their_attributes(name):
    doc = inspect.getdoc(getattr(korvane, name))
    assert re.search(r"^Attributes\n----------$", doc, re.MULTILINE), name
    for field in getattr(korvane, name).__slots__:
        assert re.search(rf"^(\w+, )*{field}\b", doc, re.MULTILINE), f"{name}.{field} undocumented"


def stub_functions():
    stub = pathlib.Path(korvane.__file__).with_name("__init__.pyi").read_text()
    return {node.name: node for node in ast.parse(stub).body if isinstance(node, ast.FunctionDef)}


def stub_parameters(node):
    """(name, kind, has default) of every parameter of a stub function."""
    a = node.args
    positional = [(p.arg, "POSITIONAL_OR_KEYWORD") for p in a.args]
    defaults = [False] * (len(positional) - len(a.defaults)) + [True] * len(a.defaults)
    keyword = [(p.arg, "KEYWORD_ONLY") for p in a.kwonlyargs]
    return [(n, k, d) for (n, k), d in zip(positional, defaults)] + [
        (n, k, d is not None) for (n, k), d in zip(keyword, a.kw_defaults)
    ]


@pytest.mark.parametrize("name", FUNCTIONS + ["contrast_tiled"])
def test_the_stub_has_the_signature_of_every_function(name):
    stub = stub_functions()
    assert name in stub, f"{name} missing from __init__.pyi"
    runtime = [
        (p.name, p.kind.name, p.default is not inspect.Parameter.empty)
        for p in inspect.signature(getattr(korvane, name)).parameters.values()
    ]
    assert stub_parameters(stub[name]) == runtime
    annotated = [p.annotation for p in stub[name].args.args + stub[name].args.kwonlyargs]
    assert all(annotated) and stub[name].returns is not None, f"{name}: unannotated in the stub"


def extension_parameter_names(function):
    """The argument names of a pybind11 function, from the signature line of its docstring."""
    first = function.__doc__.splitlines()[0]
    inside = first[first.index("(") + 1 : first.rindex(") ->")]
    return [part.split(":")[0].strip() for part in inside.split(",") if part.strip() not in ("*", "")]


@pytest.mark.parametrize("name", FUNCTIONS)
def test_the_extension_names_its_arguments_as_the_package_does(name):
    extension = getattr(korvane._korvane, name, None) or getattr(korvane._korvane, f"_{name}", None)
    if extension is None:
        pytest.skip(f"{name} calls the extension through a function of another name")
    names = extension_parameter_names(extension)
    public = list(inspect.signature(getattr(korvane, name)).parameters)
    # The same names in the same order; the package may take more (threads, set around the call).
    assert set(names) <= set(public) and names == [n for n in public if n in names], (names, public)


def test_the_package_init_only_imports_and_reexports():
    # Every public name of korvane comes from a module by subject (or the extension); __init__ defines none.
    for name in korvane.__all__:
        module = getattr(getattr(korvane, name), "__module__", "korvane._korvane")
        assert module != "korvane", name


def test_former_keywords_of_segment_series_still_work_with_a_warning():
    image = np.zeros((8, 8), dtype=np.uint8)
    image[:, 4:] = 200
    expected = korvane.segment_series([image], 2, 3, 90.0, 90.0, mean=True).labels
    with pytest.warns(DeprecationWarning, match="'b' is now 'image_variance_percent'"):
        result = korvane.segment_series([image], 2, 3, b=90.0, c=90.0, mean=True)
    np.testing.assert_array_equal(result.labels, expected)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        with pytest.raises(TypeError, match="both"):
            korvane.segment_series([image], 2, 3, 90.0, b=90.0, image_variance_percent=90.0, mean=True)
