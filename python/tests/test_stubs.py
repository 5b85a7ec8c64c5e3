"""The type stub covers exactly the public names of the module."""
import ast
import pathlib

import dari


def stub_names():
    stub = pathlib.Path(dari.__file__).with_name("__init__.pyi")
    tree = ast.parse(stub.read_text())
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
    return names


# Helpers of the stub itself (type aliases), not names of the module.
STUB_ALIASES = {"ArrayLike", "FloatArray", "IntArray", "Progress"}


def test_every_public_name_is_in_the_stub_and_vice_versa():
    public = {n for n in dir(dari) if not n.startswith("_")}
    stub = stub_names() - STUB_ALIASES
    assert set(dari.__all__) == public
    assert sorted(public - stub) == []
    assert sorted(stub - public - {"__version__"}) == []


def test_package_marks_itself_typed():
    assert pathlib.Path(dari.__file__).with_name("py.typed").exists()
