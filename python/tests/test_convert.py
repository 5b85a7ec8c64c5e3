"""Array <-> container conversions, views and object lifetimes."""
import gc
import sys
import tracemalloc

import numpy as np
import pytest

import dari


BASE = np.arange(1.0, 13.0).reshape(3, 4)


@pytest.mark.parametrize(
    "make",
    [
        lambda: BASE.copy(),                      # C order
        lambda: np.asfortranarray(BASE),          # Fortran order
        lambda: np.stack([BASE, -BASE], axis=2)[:, :, 0],  # neither order contiguous
        lambda: BASE[::-1, ::-1][::-1, ::-1],     # negative strides twice
        lambda: BASE.tolist(),                    # nested lists
        lambda: BASE.astype(np.float32),
        lambda: BASE.astype(np.int64),
        lambda: BASE.astype(np.int16),
        lambda: BASE.astype(np.uint32),
        lambda: BASE.astype(">f8"),               # non-native byte order
    ],
)
def test_matrix_from_any_layout_and_lossless_dtype(make):
    m = dari.Matrix(make())
    assert m.shape == (3, 4) and (m.nrows, m.ncols) == (3, 4)
    np.testing.assert_array_equal(m.array, BASE)
    assert m.array.dtype == np.float64 and m.array.flags["F_CONTIGUOUS"]


def test_reversed_vector_and_int_twins():
    x = np.arange(10.0)[::-3]
    np.testing.assert_array_equal(dari.Vector(x).array, [9.0, 6.0, 3.0, 0.0])
    iv = dari.IntVector([1, -2, 2**31 - 1])
    assert iv.array.dtype == np.int32
    np.testing.assert_array_equal(iv.array, [1, -2, 2**31 - 1])
    im = dari.IntMatrix(np.array([[1, 2], [3, 4]], dtype=np.int64))
    np.testing.assert_array_equal(im.array, [[1, 2], [3, 4]])


@pytest.mark.parametrize(
    "cls, data",
    [
        (dari.Vector, np.array([1 + 2j])),                 # complex
        (dari.Vector, np.array([2**53 + 1])),              # int64 beyond exact doubles
        (dari.Vector, np.array([1.0], dtype=np.longdouble)),  # 80-bit extended on this platform
        (dari.Vector, np.array(["1.0"])),                  # strings
        (dari.Vector, np.array([object()])),               # objects
        (dari.IntVector, np.array([1.0, 2.0])),            # float to int
        (dari.IntVector, np.array([2**31])),               # beyond int32
        (dari.IntVector, np.array([2**32], dtype=np.uint64)),
        (dari.Matrix, [[1 + 0j]]),
    ],
)
def test_lossy_conversions_are_refused(cls, data):
    with pytest.raises(TypeError, match="without loss"):
        cls(data)


def test_integers_at_the_exact_limits_are_accepted():
    assert dari.Vector(np.array([2**53, -(2**53)])).array[0] == 2.0**53
    assert dari.IntVector(np.array([-(2**31), 2**31 - 1], dtype=np.int64)).array[0] == -(2**31)


@pytest.mark.parametrize(
    "cls, data, message",
    [
        (dari.Vector, [], "must not be empty"),
        (dari.Vector, [[1.0, 2.0]], "must be a 1-D array"),
        (dari.Vector, 3.0, "must be a 1-D array"),
        (dari.Matrix, [1.0, 2.0], "must be a 2-D array"),
        (dari.Matrix, np.zeros((0, 3)), "must not be empty"),
        (dari.Matrix, np.zeros((3, 0)), "must not be empty"),
    ],
)
def test_wrong_shapes_raise_value_error(cls, data, message):
    with pytest.raises(ValueError, match=message):
        cls(data)


@pytest.mark.parametrize("cls, data", [(dari.Vector, [1.0, 2.0, 3.0]), (dari.IntVector, [1, 2, 3]),
                                        (dari.Matrix, [[1.0, 2.0], [3.0, 4.0]]), (dari.IntMatrix, [[1, 2], [3, 4]])])
def test_views_share_memory_and_writes_reach_the_container(cls, data):
    c = cls(data)
    a = c.array
    assert np.shares_memory(a, c.array)
    assert np.shares_memory(a, np.asarray(c))
    assert np.shares_memory(a, memoryview(c))
    a[(0,) * a.ndim] = 42
    copied = c.copy()
    assert np.asarray(copied)[(0,) * a.ndim] == 42          # the container itself changed
    assert not np.shares_memory(copied.array, a)
    assert c.shape == a.shape and len(c) == a.shape[0]


def test_input_array_is_copied_not_aliased():
    x = np.array([1.0, 2.0, 3.0])
    v = dari.Vector(x)
    x[0] = 100.0
    assert v.array[0] == 1.0


def test_a_view_keeps_its_owner_alive():
    view = dari.Vector([1.0, 2.0, 3.0]).array
    gc.collect()
    np.testing.assert_array_equal(view, [1.0, 2.0, 3.0])
    res = dari.inv([[2.0, 0.0], [0.0, 4.0]])
    base = res.base
    del res
    gc.collect()
    assert base is not None  # the capsule still owns the matrix through this reference


def test_results_are_fortran_views_of_library_matrices():
    r = dari.inv(np.array([[4.0, 7.0], [2.0, 6.0]]))
    assert r.flags["F_CONTIGUOUS"] and r.flags["WRITEABLE"] and not r.flags["OWNDATA"]
    np.testing.assert_allclose(r, [[0.6, -0.7], [-0.2, 0.4]], rtol=1e-14)


def test_reference_counts_and_memory_stay_bounded_over_a_loop():
    x = np.linspace(0.0, 1.0, 50)
    m = np.eye(5) * 2.0
    v = dari.Vector(x)
    before = (sys.getrefcount(x), sys.getrefcount(m), sys.getrefcount(v))
    for _ in range(200):  # warm-up: caches, interned strings
        dari.mean(x); dari.inv(m); v.array; dari.percentile(v, 50)
    gc.collect()
    tracemalloc.start()
    start = tracemalloc.get_traced_memory()[0]
    for _ in range(1000):
        r1 = dari.mean(x)
        r2 = dari.inv(m)
        r3 = v.array
        r4 = dari.mean(m, axis=0)
    del r3  # a view of v holds a reference to v
    gc.collect()
    grown = tracemalloc.get_traced_memory()[0] - start
    tracemalloc.stop()
    assert (sys.getrefcount(x), sys.getrefcount(m), sys.getrefcount(v)) == before
    # Only the name and getrefcount's argument refer to each result.
    assert sys.getrefcount(r2) == 2 and sys.getrefcount(r4) == 2
    assert r1 == pytest.approx(0.5)
    assert grown < 64 * 1024


@pytest.mark.parametrize("cols", [1, 7, 8, 9, 19])
def test_wide_inputs_are_copied_column_by_column(cols):
    c_order = np.arange(5.0 * cols).reshape(5, cols)
    for source in (c_order, np.asfortranarray(c_order), np.repeat(c_order, 2, axis=1)[:, ::2]):
        m = dari.Matrix(source)
        np.testing.assert_array_equal(m.array, c_order)
        assert m.array[4, cols - 1] == 5.0 * cols - 1.0  # [i, j] is row i, column j
