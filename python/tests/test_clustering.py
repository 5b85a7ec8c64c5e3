"""k-means, the centre finder and agglomerative clustering against SciPy and the documented rules."""
import signal

import numpy as np
import pytest
from scipy.cluster import hierarchy, vq

import dari

CENTRES = np.array([[0.0, 0.0], [10.0, 0.0], [0.0, 10.0]])
SIZES = (20, 14, 8)


@pytest.fixture
def blobs(rng):
    """Three well-separated groups; rows 0, 1, 2 come from different groups."""
    parts = [c + rng.normal(scale=0.5, size=(n, 2)) for c, n in zip(CENTRES, SIZES)]
    data = np.vstack(parts)
    group = np.repeat([0, 1, 2], SIZES)
    order = np.concatenate([[0, SIZES[0], SIZES[0] + SIZES[1]], rng.permutation(
        np.setdiff1d(np.arange(len(data)), [0, SIZES[0], SIZES[0] + SIZES[1]]))])
    return data[order], group[order]


def test_kmeans_matches_scipy_on_separated_groups(blobs):
    data, group = blobs
    centers, labels, sizes, inertia = dari.kmeans(data, 3)
    ref_centres, ref_labels = vq.kmeans2(data, data[:3].copy(), minit="matrix")
    # Clusters are renumbered by decreasing size: 20, 14, 8 objects.
    np.testing.assert_array_equal(sizes, SIZES)
    np.testing.assert_allclose(centers, ref_centres[[0, 1, 2]], rtol=1e-12)
    np.testing.assert_array_equal(labels, group)
    np.testing.assert_array_equal(labels, ref_labels)
    assert labels.dtype == np.int32 and centers.shape == (3, 2)
    assert inertia == pytest.approx(np.sum((data - ref_centres[ref_labels]) ** 2), rel=1e-12)


def test_kmeans_leaves_out_objects_without_a_finite_distance(blobs):
    data, group = blobs
    data = data.copy()
    data[5] = np.nan
    centers, labels, sizes, _ = dari.kmeans(data, 3)
    assert labels[5] == -1
    assert sizes.sum() == len(data) - 1
    keep = np.arange(len(data)) != 5
    for j in range(3):
        np.testing.assert_allclose(centers[j], data[keep & (labels == j)].mean(axis=0), rtol=1e-12)


def test_kmeans_argument_errors(blobs):
    data, _ = blobs
    with pytest.raises(dari.Math2Error, match="kMeansClustering: number of clusters is greater than number of objects"):
        dari.kmeans(data[:2], 3)
    with pytest.raises(ValueError, match="k must be at least 1"):
        dari.kmeans(data, 0)
    with pytest.raises(ValueError, match="seed must be >= 0"):
        dari.kmeans(data, 2, seed=-1)


def test_kmeans_with_a_seed_starts_from_drawn_rows_and_is_repeatable(blobs):
    data, _ = blobs
    a = dari.kmeans(data, 3, seed=11)
    b = dari.kmeans(data, 3, seed=11)
    for u, v in zip(a, b):
        np.testing.assert_array_equal(u, v)
    assert a[2].sum() == len(data)


def test_find_centers_merges_into_group_means(blobs):
    data, group = blobs
    centers, mean_dist = dari.find_centers(data, 3)
    means = np.array([data[group == g].mean(axis=0) for g in range(3)])
    order = [int(np.argmin(np.linalg.norm(means - c, axis=1))) for c in centers]
    assert sorted(order) == [0, 1, 2]
    np.testing.assert_allclose(centers, means[order], rtol=1e-12, atol=1e-12)
    d = np.linalg.norm(means[:, None] - means[None], axis=2)
    np.fill_diagonal(d, np.inf)
    assert mean_dist == pytest.approx(d.min(axis=1).mean(), rel=1e-12)
    one, dist1 = dari.find_centers(data, 1)
    np.testing.assert_allclose(one, [data.mean(axis=0)], rtol=1e-12)
    assert dist1 == 1e5  # the nearest-centre search starts at the squared distance 1e10
    assert dari.find_centers(data, 1000)[0].shape == data.shape  # count clamped to the rows


def merged_sets(dendro, n):
    """The leaves of the two parts of every merge (step s forms cluster n + s), as pairs of frozensets."""
    members = {i: frozenset([i]) for i in range(n)}
    out = []
    for s, (a, b) in enumerate(np.asarray(dendro, dtype=int)[:, :2]):
        out.append(frozenset([members[a], members[b]]))
        members[n + s] = members[a] | members[b]
    return out


@pytest.mark.parametrize("method, scipy_method", [("single", "single"), ("complete", "complete"),
                                                  ("average", "average"), ("weighted", "weighted")])
def test_linkage_matches_scipy(rng, method, scipy_method):
    data = rng.normal(size=(25, 3))
    dendro, merge_dist, _ = dari.linkage(data, method=method)
    Z = hierarchy.linkage(data, method=scipy_method)
    np.testing.assert_allclose(merge_dist, Z[:, 2], rtol=1e-12)
    assert merged_sets(dendro, 25) == merged_sets(Z[:, :2], 25)
    np.testing.assert_array_equal(dendro[:, 2], np.arange(25, 49))


def test_ward_on_squared_distances_gives_squared_scipy_heights(rng):
    data = rng.normal(size=(20, 2))
    dendro, merge_dist, _ = dari.linkage(data, method="ward", metric="sqeuclidean")
    Z = hierarchy.linkage(data, method="ward")
    np.testing.assert_allclose(merge_dist, Z[:, 2] ** 2, rtol=1e-11)
    assert merged_sets(dendro, 20) == merged_sets(Z[:, :2], 20)


def test_flexible_with_beta_one_half_is_weighted_and_cityblock_metric(rng):
    data = rng.normal(size=(15, 3))
    flex = dari.linkage(data, method="flexible", flex_beta=0.2)  # clamped to 0.5
    weighted = dari.linkage(data, method="weighted")
    np.testing.assert_allclose(flex[1], weighted[1], rtol=1e-14)
    Z = hierarchy.linkage(data, method="complete", metric="cityblock")
    np.testing.assert_allclose(dari.linkage(data, method="complete", metric="cityblock")[1], Z[:, 2], rtol=1e-12)


def test_positions_place_leaves_in_order_and_merges_midway(rng):
    n = 12
    dendro, _, positions = dari.linkage(rng.normal(size=(n, 2)), method="average")
    assert sorted(positions[:n]) == list(range(n))
    for a, b, c in dendro:
        assert positions[c] == pytest.approx((positions[a] + positions[b]) / 2, rel=1e-15)
    # The leaves of every merged cluster sit next to each other.
    for pair in merged_sets(dendro, n):
        leaves = sorted(positions[list(frozenset.union(*pair))])
        assert leaves == list(range(int(leaves[0]), int(leaves[0]) + len(leaves)))


@pytest.mark.parametrize("kwargs, match", [(dict(method="centroid"), "method must be one of"),
                                           (dict(metric="cosine"), "metric must be one of")])
def test_linkage_argument_errors(kwargs, match):
    with pytest.raises(ValueError, match=match):
        dari.linkage(np.eye(3), **kwargs)
    with pytest.raises(ValueError, match="at least 2 objects"):
        dari.linkage([[1.0, 2.0]])


class Stop(Exception):
    pass


@pytest.mark.parametrize("call", [
    lambda d, p: dari.kmeans(d, 3, progress=p),
    lambda d, p: dari.find_centers(d, 3, progress=p),
    lambda d, p: dari.linkage(d, progress=p),
])
def test_long_calls_report_progress_and_stop_on_an_exception(blobs, call):
    data, _ = blobs
    seen = []
    call(data, seen.append)
    assert seen and all(isinstance(v, float) for v in seen)

    def stop(value):
        raise Stop(value)

    with pytest.raises(Stop):
        call(data, stop)
    with pytest.raises(KeyboardInterrupt):  # Ctrl-C while the library runs
        call(data, lambda value: signal.raise_signal(signal.SIGINT))
    assert call(data, None) is not None  # usable again
