#!/usr/bin/env python3
"""Timings of the Python module dari against NumPy/SciPy, as ratios.

Run from a build tree:  PYTHONPATH=<build>/python /usr/bin/python3 python/bench/bench_dari.py
Options: --quick (smaller repeat counts). Every baseline runs on one thread, as dari
does. The machine may be shared: the figures are noisy; each is the median of
several runs.
"""
import os

for var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(var, "1")

import argparse  # noqa: E402
import statistics  # noqa: E402
import time  # noqa: E402

import numpy as np  # noqa: E402
import scipy.linalg  # noqa: E402

import dari  # noqa: E402


def median_time(func, repeats, inner=1):
    """Median over repeats of the time of one call (inner calls per sample)."""
    samples = []
    for _ in range(repeats):
        start = time.perf_counter()
        for _ in range(inner):
            func()
        samples.append((time.perf_counter() - start) / inner)
    return statistics.median(samples)


def numpy_pca(x):
    centred = x - x.mean(axis=0)
    values, vectors = np.linalg.eigh(centred.T @ centred / (len(x) - 1))
    order = np.argsort(values)[::-1]
    return values[order], vectors[:, order], centred @ vectors[:, order]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer repetitions")
    args = parser.parse_args()
    big = 3 if args.quick else 5
    rng = np.random.default_rng(2026)

    rows = []  # (case, dari seconds, baseline name, baseline seconds)

    small = rng.normal(size=10)
    small_list = small.tolist()
    dari.mean(small), np.mean(small)  # warm-up
    inner = 20000
    rows.append(("mean of 10 values (ndarray)", median_time(lambda: dari.mean(small), 7, inner),
                 "numpy.mean", median_time(lambda: np.mean(small), 7, inner)))
    rows.append(("mean of 10 values (list)", median_time(lambda: dari.mean(small_list), 7, inner),
                 "numpy.mean", median_time(lambda: np.mean(small_list), 7, inner)))
    m5 = rng.normal(size=(5, 5)) + 5 * np.eye(5)
    rows.append(("inverse 5 x 5", median_time(lambda: dari.inv(m5), 7, 2000),
                 "numpy.linalg.inv", median_time(lambda: np.linalg.inv(m5), 7, 2000)))

    data = rng.normal(size=(100_000, 50))
    rows.append(("copy 100000 x 50 C-order into dari.Matrix", median_time(lambda: dari.Matrix(data), big),
                 "numpy.asfortranarray", median_time(lambda: np.asfortranarray(data), big)))
    held = dari.Matrix(data)
    rows.append(("covariance 100000 x 50 of a dari.Matrix", median_time(lambda: dari.cov(held), big),
                 "numpy.cov", median_time(lambda: np.cov(data, rowvar=False), big)))
    rows.append(("covariance 100000 x 50", median_time(lambda: dari.cov(data), big),
                 "numpy.cov", median_time(lambda: np.cov(data, rowvar=False), big)))
    rows.append(("PCA 100000 x 50 (values, loadings, scores)", median_time(lambda: dari.pca(data), big),
                 "numpy eigh + scores", median_time(lambda: numpy_pca(data), big)))
    rows.append(("PCA 100000 x 50 with progress=", median_time(lambda: dari.pca(data, progress=lambda v: None), big),
                 "numpy eigh + scores", median_time(lambda: numpy_pca(data), big)))

    if hasattr(dari, "fft"):
        signal = rng.normal(size=2**20)
        rows.append(("FFT 2^20 (real input)", median_time(lambda: dari.fft(signal), big),
                     "numpy.fft.fft", median_time(lambda: np.fft.fft(signal), big)))
    else:
        print("dari.fft is not in this build: FFT skipped")

    square = rng.normal(size=(1000, 1000)) + 30 * np.eye(1000)
    dari_inv = median_time(lambda: dari.inv(square), big)
    rows.append(("inverse 1000 x 1000", dari_inv, "numpy.linalg.inv", median_time(lambda: np.linalg.inv(square), big)))
    rows.append(("inverse 1000 x 1000", dari_inv, "scipy.linalg.inv",
                 median_time(lambda: scipy.linalg.inv(square), big)))

    width = max(len(r[0]) for r in rows)
    bwidth = max(len(r[2]) for r in rows)
    print(f"{'case':<{width}}  {'dari':>10}  {'baseline':<{bwidth}}  {'time':>10}  {'ratio':>6}")
    for case, t_dari, base, t_base in rows:
        print(f"{case:<{width}}  {fmt(t_dari):>10}  {base:<{bwidth}}  {fmt(t_base):>10}  {t_dari / t_base:6.2f}")
    print("ratio = dari time / baseline time (below 1: dari is faster); one thread each; noisy on a shared machine")


def fmt(seconds):
    if seconds < 1e-3:
        return f"{seconds * 1e6:.2f} us"
    if seconds < 1:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds:.2f} s"


if __name__ == "__main__":
    main()
