#!/usr/bin/env python3
"""End-to-end tests of the dari program: runs it on small CSV files in a
temporary folder and checks its JSON against closed-form values, its errors
and exit codes, and that its SVG files parse as XML with a title."""
import json
import math
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
from fractions import Fraction as F

DARI = sys.argv[1] if len(sys.argv) > 1 else "dari"
SVG = "{http://www.w3.org/2000/svg}"


def run(*args):
    p = subprocess.run([DARI, *args], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


class Base(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def file(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        return path

    def json(self, *args):
        rc, out, err = run(*args, "--format", "json")
        self.assertEqual(rc, 0, err)
        return json.loads(out)

    def close(self, got, want, tol=1e-12):
        self.assertIsNotNone(got)
        self.assertLessEqual(abs(got - want), tol * max(1.0, abs(want)), (got, want))

    def svg(self, path, texts):
        """Well formed, with a title, and holding each of texts in a text element."""
        root = ET.parse(path).getroot()
        self.assertEqual(root.tag, SVG + "svg")
        self.assertTrue(root.find(SVG + "title").text)
        shown = " ".join(t.text or "" for t in root.iter(SVG + "text"))
        for t in texts:
            self.assertIn(t, shown)


# Two columns with cov [[5/3, 1], [1, 5/3]]: eigenvalues 8/3 and 2/3,
# eigenvectors (1, 1)/sqrt 2 and (1, -1)/sqrt 2, Pearson r = 0.6.
PAIR = "x;y;g\n1;2;A\n2;1;B\n3;4;A\n4;3;B\n"


class Describe(Base):
    def test_values_missing_cells_and_text_column(self):
        path = self.file("d.csv", 'a,b,label\n1,2,x\n2,,y\n  \n3,4,"z, quoted"\n4,NA,x\n5,8,y\n')
        rc, out, err = run("describe", path, "--format", "json")
        self.assertEqual(rc, 0, err)
        self.assertIn('"label" is not numeric', err)
        cols = json.loads(out)["columns"]
        self.assertEqual([c["name"] for c in cols], ["a", "b"])
        a, b = cols
        # a = 1..5: m2 = 2, m4 = 6.8, quartiles at positions 1.5, 3, 4.5.
        want_a = {"count": 5, "missing": 0, "mean": 3, "sd": math.sqrt(2.5), "min": 1, "q1": 1.5,
                  "median": 3, "q3": 4.5, "max": 5, "skewness": 0, "kurtosis": 6.8 / 4 - 3}
        for k, v in want_a.items():
            self.close(a[k], v)
        # Shapiro-Wilk of 1..5: W = 0.98676, p = 0.9672 (published value).
        self.close(a["normality_p"], 0.9672, 1e-3)
        # b = 2, 4, 8 with two missing cells (empty and NA), never read as 0.
        m = F(14, 3)
        d = [F(2) - m, F(4) - m, F(8) - m]
        m2 = sum(x * x for x in d) / 3
        m3 = sum(x ** 3 for x in d) / 3
        m4 = sum(x ** 4 for x in d) / 3
        want_b = {"count": 3, "missing": 2, "mean": float(m), "sd": math.sqrt(float(m2 * 3 / 2)), "min": 2,
                  "q1": 2, "median": 4, "q3": 8, "max": 8, "skewness": float(m3) / float(m2) ** 1.5,
                  "kurtosis": float(m4 / (m2 * m2)) - 3}
        for k, v in want_b.items():
            self.close(b[k], v)

    def test_group_labels_stay_with_their_rows(self):
        # A blank line and a quoted label with a delimiter must not shift the labels.
        path = self.file("g.csv", 'v;g\n1;"a;b"\n\t\n2;"a;b"\n3;c\n40;c\n')
        doc = self.json("test", path, "--column", "v", "--group", "g")
        self.assertEqual(doc["groups"], ["a;b", "c"])
        self.close(doc["anova"]["ss_within"], 0.5 + 684.5, 1e-12)

    def test_text_and_csv_formats(self):
        path = self.file("d.csv", "a\t b\n1\t2\n3\t4\n")
        rc, out, _ = run("describe", path)
        self.assertEqual(rc, 0)
        self.assertIn("mean", out)
        rc, out, _ = run("describe", path, "--format", "csv")
        self.assertEqual(rc, 0)
        lines = out.strip().split("\n")
        self.assertTrue(lines[0].startswith("name,count,missing,mean,sd,min,q1,median,q3,max"))
        self.assertEqual(lines[1].split(",")[:4], ["a", "2", "0", "2"])


class Errors(Base):
    def test_errors_and_exit_codes(self):
        bad = self.file("bad.csv", "a,b\n1,2\n3,oops\n")
        quote = self.file("quote.csv", 'a,b\n1,"2\n')
        cases = [
            (["describe", bad], "bad.csv:3:3", "not a number"),
            (["describe", quote], "quote.csv:2:", ""),
            (["describe", os.path.join(self.dir.name, "none.csv")], "none.csv", "cannot open"),
            (["describe", bad, "--bogus"], "--bogus", ""),
            (["regress", self.file("p.csv", PAIR), "--x", "x", "--y", "nope"], "nope", ""),
            (["pca", self.file("p.csv", PAIR), "--columns", "x,g"], '"g" is not numeric', ""),
            (["corr", self.file("p.csv", PAIR), "--method", "cosine"], "cosine", ""),
        ]
        for args, where, what in cases:
            with self.subTest(args=args):
                rc, out, err = run(*args)
                self.assertNotEqual(rc, 0)
                self.assertIn(where, err)
                self.assertIn(what, err)
                self.assertEqual(out, "")

    def test_help_on_every_command(self):
        for cmd in ["describe", "pca", "regress", "corr", "cluster", "test", "spectrum", "smooth"]:
            with self.subTest(cmd=cmd):
                rc, out, _ = run(cmd, "--help")
                self.assertEqual(rc, 0)
                self.assertIn("--format", out)


class Pca(Base):
    def test_covariance_and_correlation(self):
        path = self.file("p.csv", PAIR)
        s = 1 / math.sqrt(2)
        for extra, ev in [([], [8 / 3, 2 / 3]), (["--correlation"], [1.6, 0.4])]:
            with self.subTest(extra=extra):
                doc = self.json("pca", path, *extra)
                for got, want in zip(doc["eigenvalues"], ev):
                    self.close(got, want, 1e-10)
                for got, want in zip(doc["explained"], [0.8, 0.2]):
                    self.close(got, want, 1e-10)
                for row, want in zip(doc["loadings"], [[s, s], [s, -s]]):
                    for got, w in zip(row, want):
                        self.close(got, w, 1e-10)

    def test_scores_and_picture(self):
        path = self.file("p.csv", PAIR)
        scores = os.path.join(self.dir.name, "scores.csv")
        pic = os.path.join(self.dir.name, "pca.svg")
        rc, _, err = run("pca", path, "--scores", scores, "--svg", pic, "--group", "g")
        self.assertEqual(rc, 0, err)
        # Score of row 1 on PC1: ((1 - 2.5) + (2 - 2.5)) / sqrt 2.
        with open(scores) as f:
            rows = [r.split(",") for r in f.read().strip().split("\n")]
        self.assertEqual(rows[0], ["PC1", "PC2"])
        self.close(float(rows[1][0]), -2 / math.sqrt(2), 1e-10)
        self.close(float(rows[1][1]), (-1.5 + 0.5) / math.sqrt(2), 1e-10)
        self.svg(pic, ["PC1", "PC2", "A", "B", "x", "y"])
        self.assertFalse([f for f in os.listdir(self.dir.name) if f.endswith("~")])


class Regress(Base):
    def test_line_with_standard_errors_and_anova(self):
        xs, ys = [0, 1, 2, 3, 4], [F(1), F(7, 2), F(5), F(13, 2), F(9)]
        n = 5
        mx, my = F(sum(xs), n), sum(ys) / n
        sxx = sum((x - mx) ** 2 for x in xs)
        sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
        k = sxy / sxx
        d = my - k * mx
        sse = sum((y - d - k * x) ** 2 for x, y in zip(xs, ys))
        sst = sum((y - my) ** 2 for y in ys)
        mse = sse / (n - 2)
        se_k = math.sqrt(float(mse / sxx))
        se_d = math.sqrt(float(mse * (F(1, n) + mx * mx / sxx)))
        path = self.file("r.csv", "x,y\n" + "".join(f"{x},{float(y)}\n" for x, y in zip(xs, ys)))
        pic = os.path.join(self.dir.name, "r.svg")
        doc = self.json("regress", path, "--x", "x", "--y", "y", "--svg", pic)
        c = doc["coefficients"]
        self.close(c[0]["estimate"], float(d), 1e-12)
        self.close(c[1]["estimate"], float(k), 1e-12)
        self.close(c[0]["std_error"], se_d, 1e-9)
        self.close(c[1]["std_error"], se_k, 1e-9)
        self.close(doc["r2"], float(1 - sse / sst), 1e-12)
        a = doc["anova"]
        self.assertEqual([a["df_regression"], a["df_residual"], a["df_total"]], [1, 3, 4])
        self.close(a["ss_residual"], float(sse), 1e-9)
        self.close(a["f"], float((sst - sse) / mse), 1e-9)
        self.svg(pic, ["x", "y", "data", "fit", "residuals"])

    def test_exact_parabola(self):
        # y = 1 - x + 2 x^2 at x = -2..2, with a missing y left out.
        rows = "".join(f"{x},{1 - x + 2 * x * x}\n" for x in range(-2, 3))
        path = self.file("q.csv", "x,y\n" + rows + "7,\n")
        doc = self.json("regress", path, "--x", "x", "--y", "y", "--degree", "2")
        self.assertEqual(doc["n"], 5)
        for got, want in zip([t["estimate"] for t in doc["coefficients"]], [1, -1, 2]):
            self.close(got, want, 1e-10)
        self.close(doc["r2"], 1, 1e-12)


class Corr(Base):
    def test_methods(self):
        path = self.file("p.csv", PAIR)
        t = 0.6 * math.sqrt(2 / 0.64)
        p_t = 1 - t / math.sqrt(2 + t * t)  # two-sided, Student t with 2 degrees of freedom
        # Kendall: C = 4, D = 2; normal approximation with variance (4N + 10) / (9N(N - 1)).
        z = (1 / 3) / math.sqrt(26 / 108)
        p_k = math.erfc(z / math.sqrt(2))
        for method, r, p in [("pearson", 0.6, p_t), ("spearman", 0.6, p_t), ("kendall", 1 / 3, p_k)]:
            with self.subTest(method=method):
                doc = self.json("corr", path, "--method", method)
                self.assertEqual(doc["names"], ["x", "y"])
                self.close(doc["matrix"][0][0], 1)
                self.close(doc["matrix"][0][1], r, 1e-12)
                self.close(doc["matrix"][1][0], r, 1e-12)
                # The library's normal integral is good to about 1e-7.
                self.close(doc["p_values"][0][1], p, 1e-6)

    def test_heat_map(self):
        pic = os.path.join(self.dir.name, "c.svg")
        rc, _, err = run("corr", self.file("p.csv", PAIR), "--svg", pic)
        self.assertEqual(rc, 0, err)
        self.svg(pic, ["x", "y", "0.6"])


class Cluster(Base):
    DATA = "v,w\n0,0\n1,0\n2,0\n10,0\nNA,0\n11,0\n12,0\n"

    def check_partition(self, doc):
        m = doc["membership"]
        self.assertIsNone(m[4])  # the row with a missing cell
        self.assertEqual(len(set(m[0:3])), 1)
        self.assertEqual(len(set(m[5:7] + [m[3]])), 1)
        self.assertNotEqual(m[0], m[3])
        self.assertEqual(doc["sizes"], [3, 3])
        self.assertEqual(sorted(c[0] for c in doc["centres"]), [1, 11])

    def test_kmeans_and_linkage(self):
        path = self.file("c.csv", self.DATA)
        for extra in (["--k", "2"], ["--linkage", "single"], ["--linkage", "ward", "--k", "2"]):
            with self.subTest(extra=extra):
                pic = os.path.join(self.dir.name, "c.svg")
                out = os.path.join(self.dir.name, "m.csv")
                doc = self.json("cluster", path, *extra, "--svg", pic, "--out", out)
                self.check_partition(doc)
                self.svg(pic, [])
                with open(out) as f:
                    self.assertEqual(f.readline().strip(), "row,cluster")
        # Single linkage joins the two groups last, at distance 10 - 2.
        doc = self.json("cluster", path, "--linkage", "single")
        self.assertEqual(len(doc["merges"]), 5)
        self.close(doc["merges"][-1][2], 8)

    def test_needs_k_or_linkage(self):
        rc, _, err = run("cluster", self.file("c.csv", self.DATA))
        self.assertNotEqual(rc, 0)
        self.assertIn("--k", err)


class Tests(Base):
    def test_one_column(self):
        doc = self.json("test", self.file("t.csv", "v\n1\n2\n3\n4\n5\n"), "--column", "v")
        sw = doc["tests"][0]
        self.assertEqual(sw["test"], "shapiro-wilk")
        self.close(sw["value"], 0.98676, 1e-4)
        self.close(sw["p"], 0.9672, 1e-3)

    def test_groups(self):
        path = self.file("g.csv", "v,g\n1,A\n2,A\n3,A\n4,B\n5,B\n6,B\n")
        doc = self.json("test", path, "--column", "v", "--group", "g")
        anova = doc["tests"][0]
        # SSB = 13.5, SSW = 4, F = 13.5 on (1, 4): p from t = sqrt F with 4 degrees of freedom.
        self.close(anova["value"], 13.5, 1e-12)
        t = math.sqrt(13.5)
        x = t / math.sqrt(t * t + 4)
        self.close(anova["p"], 1 - x * (3 - x * x) / 2, 1e-9)
        self.close(doc["anova"]["ss_within"], 4, 1e-12)
        mw = doc["tests"][1]
        self.assertIn(mw["value"], [0, 9])
        self.close(mw["p"], 2 / 20, 1e-9)  # exact: 2 of the 20 ways to split 6 ranks


class Spectrum(Base):
    def test_cosine(self):
        rows = "".join(f"{math.cos(2 * math.pi * k / 8)!r}\n" for k in range(8))
        pic = os.path.join(self.dir.name, "s.svg")
        doc = self.json("spectrum", self.file("s.csv", "s\n" + rows), "--column", "s", "--dt", "0.5", "--svg", pic)
        self.assertEqual(doc["n"], 8)
        # Lines 1 and 7 hold 4 each: power (16 + 16) / 8 at 1 / (0.5 * 8) Hz.
        for got, want in zip(doc["frequency"], [0, 0.25, 0.5, 0.75, 1]):
            self.close(got, want)
        for got, want in zip(doc["power"], [0, 4, 0, 0, 0]):
            self.assertLessEqual(abs(got - want), 1e-12)
        self.svg(pic, ["frequency (Hz)", "power"])


class Smooth(Base):
    def test_methods(self):
        path = self.file("m.csv", "s\n1\n2\n4\n8\n16\n32\n")
        for method, want in [("average", [7 / 3, 7 / 3, 14 / 3, 28 / 3, 56 / 3, 56 / 3]),
                             ("median", [2, 2, 4, 8, 16, 16])]:
            with self.subTest(method=method):
                doc = self.json("smooth", path, "--column", "s", "--method", method, "--window", "3")
                for got, w in zip(doc["smoothed"], want):
                    self.close(got, w)
        rc, out, _ = run("smooth", path, "--column", "s", "--window", "3")
        self.assertEqual(rc, 0)
        lines = out.strip().split("\n")
        self.assertEqual(lines[0], "s,smoothed")
        self.close(float(lines[2].split(",")[1]), 7 / 3)


class Interrupt(Base):
    def test_ctrl_c_leaves_no_file(self):
        rows = "".join(f"{i % 97},{(i * 7) % 101},{(i * 13) % 89}\n" for i in range(200000))
        path = self.file("big.csv", "a,b,c\n" + rows)
        pic = os.path.join(self.dir.name, "big.svg")
        p = subprocess.Popen([DARI, "pca", path, "--svg", pic], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(0.05)
        p.send_signal(signal.SIGINT)
        p.communicate()
        if p.returncode == 0:  # finished before the signal: the picture is whole
            ET.parse(pic)
        else:
            self.assertEqual(p.returncode, 130)
            self.assertFalse(os.path.exists(pic))
        self.assertFalse([f for f in os.listdir(self.dir.name) if f.endswith("~")])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
