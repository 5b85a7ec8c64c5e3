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
        elif isinstance(node, ast.Assign):
            names.update(t.id for t in node.targets if isinstance(t, ast.Name))
    return {n for n in names if not n.startswith("_")}


def test_every_public_name_is_in_the_stub_and_vice_versa():
    public = {n for n in dir(dari) if not n.startswith("_")}
    stub = stub_names()
    assert set(dari.__all__) == public
    assert sorted(public - stub) == []
    assert sorted(stub - public) == []


def test_package_marks_itself_typed():
    assert pathlib.Path(dari.__file__).with_name("py.typed").exists()


def stub_functions():
    stub = pathlib.Path(dari.__file__).with_name("__init__.pyi")
    return {node.name: [a.arg for a in node.args.args + node.args.kwonlyargs]
            for node in ast.parse(stub.read_text()).body if isinstance(node, ast.FunctionDef)}


def runtime_parameters(func):
    """Parameter names from the signature line pybind11 writes into the docstring."""
    head = func.__doc__.splitlines()[0]
    inside = head[head.index("(") + 1:head.rindex(") ->")]
    return [p.split(":")[0].strip() for p in inside.split(", ") if p]


def test_stub_parameters_match_the_module():
    for name, params in stub_functions().items():
        assert runtime_parameters(getattr(dari, name)) == params, name
