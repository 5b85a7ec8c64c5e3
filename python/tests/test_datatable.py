"""The data table and its delimiter-separated text form."""
import os
import pathlib

import numpy as np
import pytest

import dari

TEXT = 'name,height,"weight, kg"\nann,1.62,55\nbob,NA,81.5\n"c ""x""",1.8,\n'


@pytest.fixture
def csv_file(tmp_path):
    path = tmp_path / "people.csv"
    path.write_text(TEXT)
    return path


def test_read_csv_names_values_and_missing_cells(csv_file):
    t = dari.read_csv(csv_file, index=True)
    assert t.shape == (3, 2) and len(t) == 3
    assert t.columns == ["height", "weight, kg"]
    assert t.index == ["ann", "bob", 'c "x"']
    np.testing.assert_array_equal(t.missing, [[False, False], [True, False], [False, True]])
    np.testing.assert_array_equal(t.to_numpy(), [[1.62, 55.0], [np.nan, 81.5], [1.8, np.nan]])
    np.testing.assert_array_equal(t.values, [[1.62, 55.0], [0.0, 81.5], [1.8, 0.0]])


def test_values_view_shares_memory_and_writes_reach_the_table(csv_file):
    t = dari.read_csv(str(csv_file), index=True)
    v = t.values
    assert np.shares_memory(v, t.values) and v.flags["F_CONTIGUOUS"]
    v[0, 0] = 2.0
    assert t.to_csv(precision=3, index=True).splitlines()[1] == "ann,2,55"


def test_round_trip_keeps_values_names_and_missing(tmp_path, rng):
    values = rng.normal(size=(5, 3))
    values[2, 1] = np.nan
    t = dari.DataTable(values, columns=["a", "b", "c"], index=[f"r{i}" for i in range(5)])
    path = tmp_path / "out.csv"
    assert t.to_csv(path, index=True) is None
    back = dari.read_csv(path, index=True)
    np.testing.assert_array_equal(back.to_numpy(), values)  # shortest exact text reads back exactly
    assert back.columns == ["a", "b", "c"] and back.index == t.index
    assert path.read_bytes().count(b"\r\n") == 6


def test_delimiter_detection_and_choice(tmp_path):
    path = tmp_path / "semi.csv"
    path.write_text("x;y\n1.5;2\n3;4\n")
    for delimiter in (None, ";"):
        t = dari.read_csv(path, delimiter=delimiter)
        assert t.columns == ["x", "y"]
        np.testing.assert_array_equal(t.to_numpy(), [[1.5, 2.0], [3.0, 4.0]])
    with pytest.raises(dari.DataTableError, match='not a number: "1.5;2"'):
        dari.read_csv(path, delimiter=",")


def test_defaults_and_text_output():
    t = dari.DataTable([[1.0, 2.0], [3.0, 4.0]])
    assert t.columns == ["C-1", "C-2"] and t.index == ["R-1", "R-2"]
    assert t.to_csv(delimiter=";") == "C-1;C-2\r\n1;2\r\n3;4\r\n"
    assert t.to_csv(header=False, delimiter="\t") == "1\t2\r\n3\t4\r\n"
    t.columns = ["x" * 60, "y"]
    assert t.columns[0] == "x" * 50


@pytest.mark.parametrize(
    "text, message",
    [
        ("a,b\n1,x\n", ':2:3: not a number: "x"'),
        ('a,b\n1,"2\n', "2:"),
        ("a\n1,2\n", ":2:"),
    ],
)
def test_malformed_text_raises_with_position(tmp_path, text, message):
    path = tmp_path / "bad.csv"
    path.write_text(text)
    with pytest.raises(dari.DataTableError, match=message) as info:
        dari.read_csv(path)
    assert str(path) in str(info.value)


def test_file_errors(tmp_path):
    with pytest.raises(dari.FileOpenError) as info:
        dari.read_csv(tmp_path / "missing.csv")
    assert isinstance(info.value, OSError)
    with pytest.raises(dari.StreamError):
        dari.DataTable([[1.0]]).to_csv(tmp_path / "no" / "such" / "dir.csv")


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: dari.read_csv("x.csv", delimiter="|"), "delimiter must be one of"),
        (lambda: dari.DataTable([[1.0, 2.0]], columns=["a"]), "columns must hold 2 names"),
        (lambda: dari.DataTable([[1.0, 2.0]], index=["a", "b"]), "index must hold 1 names"),
    ],
)
def test_bad_arguments(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_paths_may_be_bytes_or_pathlike(csv_file):
    assert dari.read_csv(os.fsencode(csv_file), index=True).shape == (3, 2)
    assert dari.read_csv(pathlib.PurePath(csv_file), index=True).shape == (3, 2)


def test_path_with_embedded_null_is_refused(csv_file):
    with pytest.raises(ValueError, match="embedded null"):
        dari.read_csv(str(csv_file) + "\0.txt")
