# The types shipped with the package (the stub _vesqor.pyi, vesqor.types) against the compiled module
# they describe: names, parameters, what each function returns, and its help() text. About a second.
import ast
import inspect
import pydoc
import re
import types
import typing
from pathlib import Path
from typing import Any, Callable, Literal, Union

import numpy as np
import pytest

import vesqor
import vesqor._vesqor as compiled
import vesqor.types
from test_vesqor import EXAMPLE, EXAMPLE_FILE, Case, random_case

# The stub beside the module that was imported: the one shipped with it.
STUB = Path(compiled.__file__).with_name("_vesqor.pyi")


def defined_names(source: Path) -> set[str]:
    """The names a module's own top-level statements define (not those it imports)."""
    names = set()
    for node in ast.parse(source.read_text()).body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(t.id for t in node.targets if isinstance(t, ast.Name))
    return names


def stub_functions() -> dict[str, Callable[..., Any]]:
    """The stub's functions, made by running it as Python (annotations evaluated)."""
    namespace: dict[str, Any] = {"__name__": "stub"}
    exec(compile(STUB.read_text(), str(STUB), "exec"), namespace)
    return {name: f for name, f in namespace.items()
            if inspect.isfunction(f) and f.__module__ == "stub"}


def bound_signature(func: Callable[..., Any]) -> tuple[inspect.Signature, str]:
    """The parameters and return type pybind11 itself holds for a function of the module, from
    the error that a call matching no signature raises (nothing is run)."""
    with pytest.raises(TypeError) as raised:
        func(_no_such_argument_=None)
    found = re.search(r"^ +1\. (\(.*\)) -> (.+)$", str(raised.value), re.MULTILINE)
    assert found, str(raised.value)
    tree = ast.parse(f"def f{found.group(1)}: pass")
    assert isinstance(tree.body[0], ast.FunctionDef)
    args = tree.body[0].args
    defaults = [None] * (len(args.args) - len(args.defaults)) + args.defaults
    parameters = [inspect.Parameter(
        a.arg, inspect.Parameter.POSITIONAL_OR_KEYWORD,
        default=inspect.Parameter.empty if d is None else ast.literal_eval(d))
        for a, d in zip(args.args, defaults)]
    parameters += [inspect.Parameter(
        a.arg, inspect.Parameter.KEYWORD_ONLY,
        default=inspect.Parameter.empty if d is None else ast.literal_eval(d))
        for a, d in zip(args.kwonlyargs, args.kw_defaults)]
    assert not (args.posonlyargs or args.vararg or args.kwarg), found.group(1)
    return inspect.Signature(parameters), found.group(2)


def untyped(signature: inspect.Signature) -> inspect.Signature:
    """The signature without annotations: names, kinds and defaults."""
    return inspect.Signature([p.replace(annotation=inspect.Parameter.empty)
                              for p in signature.parameters.values()])


def conforms(value: Any, hint: Any) -> bool:
    """Whether value is of the type hint, as far as the types the stub uses go (no bool for int)."""
    origin, args = typing.get_origin(hint), typing.get_args(hint)
    if hint is type(None):
        return value is None
    if origin in (Union, types.UnionType):
        return any(conforms(value, a) for a in args)
    if origin is Literal:
        return any(type(value) is type(a) and value == a for a in args)
    if origin is list:
        return type(value) is list and all(conforms(v, args[0]) for v in value)
    if origin is tuple:
        return (type(value) is tuple and len(value) == len(args)
                and all(conforms(v, a) for v, a in zip(value, args)))
    if origin is np.ndarray:  # of the one dtype named
        return type(value) is np.ndarray and value.dtype == typing.get_args(args[1])[0]
    if typing.is_typeddict(hint):
        hints = typing.get_type_hints(hint, localns={"numpy": np})
        return (type(value) is dict and hint.__required_keys__ <= value.keys() <= hints.keys()
                and all(conforms(value[key], hints[key]) for key in value))
    if hint in (int, float, str):
        return type(value) is hint
    raise AssertionError(f"conforms() has no rule for {hint}")


def test_stub_and_package_name_what_the_module_has() -> None:
    public = {name for name in vars(compiled) if not name.startswith("_")}
    assert defined_names(STUB) == public | {"__version__"}
    assert isinstance(compiled.__version__, str)
    # The package hands out the module's functions themselves and every type of vesqor.types.
    assert all(getattr(vesqor, name) is getattr(compiled, name) for name in public)
    typed = defined_names(Path(vesqor.types.__file__))
    assert {"Items", "Explanation"} <= typed
    assert all(getattr(vesqor, name) is getattr(vesqor.types, name) for name in typed)


def test_signatures_of_stub_help_and_module_agree() -> None:
    help_text = pydoc.plain(pydoc.render_doc(vesqor))
    for name, stub in stub_functions().items():
        func = getattr(compiled, name)
        bound, returns = bound_signature(func)
        # help() and inspect show the docstring's signature line: it must be the real one.
        assert inspect.signature(func) == bound, name
        assert untyped(inspect.signature(stub)) == bound, name
        assert f"{name}{bound}" in help_text
        for part in ("Returns: ", "Raises: ", "Cost: "):
            assert part in (func.__doc__ or ""), (name, part)
        # pybind11 names the outer type it returns (float, dict, str, numpy.ndarray).
        annotation = inspect.signature(stub).return_annotation
        outer = dict if typing.is_typeddict(annotation) else typing.get_origin(annotation)
        returned = returns.split("[")[0].split(".")[-1].lower()
        assert (outer or annotation).__name__ == returned, (name, returns)


def test_what_the_functions_return_has_the_stubs_types(tmp_path: Path) -> None:
    rng = np.random.default_rng(5)
    cases: list[Case] = [(EXAMPLE, 2, 12)] + [random_case(rng) for _ in range(500)]
    (tmp_path / "example.in").write_text(EXAMPLE_FILE)
    calls: dict[str, list[tuple[Any, ...]]] = {
        "solve": list(cases),
        "answer_text": [(4.5,), (-1.0,), (float("nan"),), (float("-inf"),)],
        "solve_file": [(tmp_path / "example.in",), (str(tmp_path / "example.in"),)],
        "solve_many": [(cases,), ([],)],
        "solve_arrays": [([1, 0], [10], [2], [[2, 4, 5], [6, 8, 3]], [2, 1], [12, 5])],
        "explain": list(cases),
        # Offsets and None, both ways: next 24, a start guessed, none guessed.
        "solve_block": [(tmp_path / "example.in", 0, 5), (str(tmp_path / "example.in"), 3, 30),
                        (tmp_path / "example.in", 3, 10)],
    }
    stubs = stub_functions()
    assert calls.keys() == stubs.keys()
    results: dict[str, list[Any]] = {}
    for name, stub in stubs.items():
        returns = inspect.signature(stub).return_annotation
        results[name] = [getattr(vesqor, name)(*args) for args in calls[name]]
        for args, result in zip(calls[name], results[name]):
            assert conforms(result, returns), (name, args, result)
    # The explanations showed every status, every kind of step, and each key that may be absent
    # or None both ways: the TypedDicts declare nothing that never happens.
    explanations = results["explain"]
    statuses = typing.get_args(typing.get_type_hints(vesqor.Explanation)["status"])
    kinds = typing.get_args(typing.get_type_hints(vesqor.AnswerStep)["kind"])
    assert {e["status"] for e in explanations} == set(statuses)
    assert {e["step"]["kind"] for e in explanations if "step" in e} == set(kinds)
    assert {"top" in e["step"] for e in explanations if "step" in e} == {True, False}
    assert {"step" in e for e in explanations} == {True, False}
    for key in ("time", "score", "bound"):
        assert {e[key] is None for e in explanations} == {True, False}, key
