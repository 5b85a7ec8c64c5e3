"""Reference counts and memory stay stable over repeated calls of the clustering, neighbour,
curve-fit, smoothing and Fourier wrappers (each of their ways of building a result)."""
import gc
import sys
import tracemalloc

import numpy as np
import pytest

import dari

RNG = np.random.default_rng(3)
DATA = RNG.normal(size=(40, 3))
SIGNAL = RNG.normal(size=64)
RESP = RNG.normal(size=40)


@pytest.mark.parametrize("call, args", [
    (lambda d: dari.kmeans(d, 3), (DATA,)),
    (lambda d: dari.linkage(d, method="average"), (DATA,)),
    (lambda d: dari.find_centers(d, 4), (DATA,)),
    (lambda d, q: dari.nearest_neighbors(d, q, k=3), (DATA, DATA[0])),  # a row view of the result
    (lambda d, r, q: dari.knn_estimate(d, r, q, 5), (DATA, RESP, DATA[:4])),
    (lambda x, y: dari.polyfit(x, y, 2), (SIGNAL, SIGNAL ** 2)),
    (lambda x, y: dari.kendall_tau(x, y), (SIGNAL, -SIGNAL)),
    (lambda d, r: dari.ridge_regression_std(d, r, 0.5), (DATA, RESP)),
    (lambda d, r: dari.pls_regression(d, r, 2), (DATA, RESP)),
    (lambda x: dari.savgol_smooth(x, 7), (SIGNAL,)),
    (lambda x: dari.cheb_filter(x, *dari.cheb_design(4, 0.1)), (SIGNAL,)),
    (lambda x: dari.fft(x, window="hamming"), (SIGNAL,)),
    (lambda x: dari.fourier_series(x), (SIGNAL,)),
    (lambda x: dari.idwt(dari.dwt(x, level=3), level=3), (SIGNAL,)),
])
def test_repeated_calls_keep_reference_counts_and_memory(call, args):
    before = [sys.getrefcount(a) for a in args]
    for _ in range(100):  # warm-up: caches, interned strings
        call(*args)
    gc.collect()
    tracemalloc.start()
    start = tracemalloc.get_traced_memory()[0]
    for _ in range(1000):
        result = call(*args)
    gc.collect()
    grown = tracemalloc.get_traced_memory()[0] - start
    tracemalloc.stop()
    assert [sys.getrefcount(a) for a in args] == before
    parts = result if isinstance(result, tuple) else (result,)
    del result
    for part in parts:
        if isinstance(part, np.ndarray):
            assert sys.getrefcount(part) == 3  # `parts`, `part` and getrefcount's argument
    assert grown < 64 * 1024
