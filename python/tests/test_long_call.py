"""Progress reporting, interruption and the GIL of long computations."""
import signal
import threading

import numpy as np
import pytest

import dari


def big_matrix(n=600):
    rng = np.random.default_rng(7)
    return rng.standard_normal((n, n)) + n * np.eye(n)


def test_progress_callable_receives_increasing_values():
    seen = []
    a = big_matrix()
    inv = dari.inv(a, progress=seen.append)
    np.testing.assert_allclose(inv @ a, np.eye(len(a)), atol=1e-10)
    assert seen, "the first progress step is always reported"
    assert all(isinstance(v, float) and v > 0 for v in seen)
    assert seen == sorted(seen)


def test_an_exception_from_the_callable_stops_the_call_and_arrives():
    class Stop(Exception):
        pass

    def progress(value):
        raise Stop(f"stopped at {value}")

    with pytest.raises(Stop, match="stopped at"):
        dari.inv(big_matrix(), progress=progress)
    # The library is usable afterwards: the abort flag was cleared.
    np.testing.assert_allclose(dari.inv([[2.0, 0.0], [0.0, 4.0]]), [[0.5, 0.0], [0.0, 0.25]])


def test_ctrl_c_gives_keyboard_interrupt_and_leaves_the_library_usable():
    def progress(value):
        signal.raise_signal(signal.SIGINT)

    with pytest.raises(KeyboardInterrupt):
        dari.inv(big_matrix(), progress=progress)
    a = big_matrix(50)
    np.testing.assert_allclose(dari.inv(a) @ a, np.eye(50), atol=1e-12)


def test_progress_must_be_callable():
    with pytest.raises(TypeError, match="progress must be a callable"):
        dari.inv(np.eye(2), progress=3)


def test_a_long_call_started_from_a_progress_callable_is_refused():
    errors = []

    def progress(value):
        try:
            dari.inv(np.eye(2))
        except RuntimeError as e:
            errors.append(str(e))
            raise

    with pytest.raises(RuntimeError, match="cannot be started from a progress callable"):
        dari.inv(big_matrix(), progress=progress)
    assert errors


def test_the_gil_is_released_while_the_library_runs():
    # Another Python thread makes progress while inverses run in this thread.
    ticks = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(1)
            stop.wait(0.001)

    t = threading.Thread(target=ticker)
    t.start()
    try:
        a = big_matrix(700)
        before = len(ticks)
        for _ in range(3):
            dari.inv(a)
        during = len(ticks) - before
    finally:
        stop.set()
        t.join()
    assert during > 10


def test_concurrent_long_calls_are_serialised_and_correct():
    a = big_matrix(300)
    expected = np.linalg.inv(a)
    results, errors = [], []

    def work():
        try:
            for _ in range(3):
                results.append(dari.inv(a, progress=lambda v: None))
        except Exception as e:  # pragma: no cover - reported below
            errors.append(e)

    threads = [threading.Thread(target=work) for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors and len(results) == 9
    for r in results:
        np.testing.assert_allclose(r, expected, rtol=1e-9, atol=1e-13)


def test_short_calls_in_other_threads_wait_for_a_running_long_call():
    # Percentiles sort, which steps the library's progress counter: they must not
    # run inside another thread's long call.
    a = big_matrix(500)
    x = np.random.default_rng(3).normal(size=2001)
    expected = np.percentile(x, 30)
    seen, results = [], []

    def long_work():
        for _ in range(3):
            dari.inv(a, progress=seen.append)

    t = threading.Thread(target=long_work)
    t.start()
    while t.is_alive():
        results.append(dari.percentile(x, 30))
    t.join()
    assert results and all(r == pytest.approx(expected, rel=1e-15) for r in results)
    assert seen


def test_short_calls_are_refused_inside_a_progress_callable():
    def progress(value):
        dari.median([1.0, 2.0, 3.0])

    with pytest.raises(RuntimeError, match="cannot be called from a progress callable"):
        dari.inv(big_matrix(), progress=progress)
