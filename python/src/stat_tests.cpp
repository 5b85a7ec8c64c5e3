// Python bindings: statistical tests. Results with several parts are named
// tuples; the library's negative result codes become ValueError where the
// input does not allow the test and NaN where only the p-value is undefined.
// Indices reported by the outlier tests are 0-based (None: no outlier). The
// tests sort copies of their data, which steps the library's progress counter,
// so each runs under TProgressStateLock.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>

#include "bindings.h"
#include "convert.h"
#include "dari/statis/distributions.h"
#include "dari/statis_tests/outlier_normality.h"
#include "dari/statis_tests/rank_runs_anova.h"
#include "long_call.h"
#include "result_util.h"

namespace dari::python {

namespace {

// Stands in for a statistic or p-value the library could not define, for example when a standard
// error is 0.
const double kNaN = std::nan("");

// Converts the library's 1-based index to 0-based, so 3 becomes 2. Zero or a negative value means
// no outlier and becomes None.
py::object IndexOrNone(int OneBased) { return OneBased > 0 ? py::object(py::int_(OneBased - 1)) : py::object(py::none()); }

// Maps alpha to the library's tabulated significance level by its position in levels, for example
// 0.05 to 5. The cast depends on the enumerators following the same order.
TSignifLevelEx DixonLevel(double Alpha) {
  static const double levels[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5};
  // The match is exact, so only the nine listed floats are accepted. A value such as 0.049 raises
  // a ValueError.
  for (int i = 0; i < 9; ++i)
    if (Alpha == levels[i]) return static_cast<TSignifLevelEx>(i);
  throw py::value_error("alpha must be one of 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5");
}

TtTestVersion TTestVersion(const std::string& Version) {
  // Indexed by Choice's position: "pooled" gives ttHomoScedastic, "welch" gives ttHeteroScedastic
  // and "paired" gives ttPaired.
  static constexpr TtTestVersion versions[] = {ttHomoScedastic, ttHeteroScedastic, ttPaired};
  // Version is wrapped back into a Python str, because Choice accepts only str objects.
  return versions[Choice(py::str(Version), "version", {"pooled", "welch", "paired"})];
}

}  // namespace

// Creates the result tuple types once per module. Each lambda captures the type object it returns,
// so every call builds an instance of the same named tuple.
void RegisterStatTests(py::module_& m) {
  py::object testResult = NamedTupleType(m, "TestResult", {"statistic", "pvalue"});
  py::object outlierResult = NamedTupleType(m, "OutlierResult", {"index", "statistic"});
  py::object ttestResult = NamedTupleType(
      m, "TTestResult", {"statistic", "pvalue", "df", "mean1", "std1", "mean2", "std2", "mean_diff", "std_err"});
  py::object anovaResult = NamedTupleType(m, "AnovaResult", {"statistic", "pvalue", "ss_between", "ss_within",
                                                             "ss_total", "df_between", "df_within", "df_total"});

  m.def(
      "ttest",
      [ttestResult](py::handle a, py::handle b, const std::string& version, bool two_sided) {
        // Both samples are converted, and so may raise, before the progress lock is taken.
        auto x = VectorArg(a, "a");
        auto y = VectorArg(b, "b");
        TProgressStateLock lock;
        double m1 = 0, s1 = 0, m2 = 0, s2 = 0, diff = 0, se = 0, t = 0;
        int df = 0;
        // Every output reference is filled by the library. p also carries the error codes checked
        // below.
        const double p = Perform2SampleTTest(x.get(), y.get(), TTestVersion(version), two_sided, m1, s1, m2, s2,
                                             diff, se, t, df);
        // A p of -1 means there were too few values, or paired samples of unequal size, so the
        // test cannot be run.
        if (p == -1.0)
          throw py::value_error("ttest: each sample needs at least two values (paired: samples of equal size)");
        const bool undefined = p == -2.0;  // standard error 0
        // With a zero standard error only the statistic and p-value become NaN. The means,
        // deviations and df are still returned.
        return ttestResult(undefined ? kNaN : t, undefined ? kNaN : p, df, m1, s1, m2, s2, diff, se);
      },
      py::arg("a"), py::arg("b"), py::arg("version") = "pooled", py::arg("two_sided") = true,
      "Two-sample t test of the means; version 'pooled' (equal variances), 'welch' (degrees of freedom truncated "
      "to an integer) or 'paired'. One-sided: p for mean(a) > mean(b). statistic and pvalue are NaN when the "
      "standard error is 0.");
  m.def(
      "mannwhitneyu",
      [testResult](py::handle a, py::handle b, bool two_sided) {
        auto x = VectorArg(a, "a");
        auto y = VectorArg(b, "b");
        TProgressStateLock lock;
        double u = 0;
        // u receives the U statistic. A negative p means the library refused the samples.
        const double p = PerformMannWhitneyUTest(x.get(), y.get(), two_sided, u);
        if (p < 0) throw py::value_error("mannwhitneyu: a value is NaN or the samples are too large");
        return testResult(u, p);
      },
      py::arg("a"), py::arg("b"), py::arg("two_sided") = true,
      "Mann-Whitney U test: U counts pairs with a value of a above one of b (ties 1/2); exact null distribution "
      "up to len(a) * len(b) = 40000 (without tie correction), normal approximation beyond. One-sided: p for "
      "a tending to be larger.");
  m.def(
      "anova_oneway",
      [anovaResult](py::handle data, py::handle groups) {
        auto x = VectorArg(data, "data");
        auto g = IntVectorArg(groups, "groups");
        // The lengths are compared before the lock, so a mismatch raises without touching the
        // library.
        if (g->NrOfElem() != x->NrOfElem()) throw py::value_error("anova_oneway: data and groups differ in length");
        TProgressStateLock lock;
        double ssb = 0, ssw = 0, sst = 0, f = 0;
        int dfb = 0, dfw = 0, dft = 0;
        // Returns -1 or -2 when the grouping makes the test impossible, and -3 when F is
        // undefined.
        const double p = Anova1F(x.get(), g.get(), ssb, ssw, sst, dfb, dfw, dft, f);
        if (p == -1.0) throw py::value_error("anova_oneway: fewer than two groups");
        if (p == -2.0) throw py::value_error("anova_oneway: as many groups as values");
        // Code -3 keeps the sums of squares and degrees of freedom but sets F and p to NaN.
        if (p == -3.0) return anovaResult(kNaN, kNaN, ssb, ssw, sst, dfb, dfw, dft);  // every group constant, means equal
        return anovaResult(f, p, ssb, ssw, sst, dfb, dfw, dft);
      },
      py::arg("data"), py::arg("groups"),
      "One-way analysis of variance of data labelled by the integer groups (same length).");
  m.def(
      "shapiro",
      [testResult](py::handle a, std::optional<int> n1) {
        auto x = VectorArg(a, "a");
        TProgressStateLock lock;
        double w = 0, p = 0;
        // An absent n1 is passed as 0, which the docstring describes as "all values uncensored".
        const int code = ShapiroWilkTest(x.get(), n1.value_or(0), w, p);
        if (code == -1)
          throw py::value_error("shapiro: needs 3 to 5000 finite values and 3 <= n1 <= len(a)");
        // Any other non-negative or unlisted code passes w and p through unchanged.
        if (code == -3) p = kNaN;  // W computed, no p-value for this censoring
        return testResult(w, p);
      },
      py::arg("a"), py::arg("n1") = py::none(),
      "Shapiro-Wilk test of normality (Royston's approximation); n1: number of uncensored values (the "
      "smallest), default all. Equal values give W = 1, p = 1.");
  m.def(
      "ks_normality",
      [testResult](py::handle a) {
        // Converted with ToVector rather than VectorArg, so the library works on its own copy.
        auto x = ToVector(a, "a");  // the test sorts its input
        TProgressStateLock lock;
        // The second argument is false here, as it is for the Lilliefors call below.
        const double d = PerformKSNormalityTest(x.get(), false);
        // The p-value is computed from the sample size and d with the same routine exposed as
        // ks_pvalue.
        return testResult(d, KSPValue(x->NrOfElem(), d));
      },
      py::arg("a"),
      "Kolmogorov-Smirnov test of the values (taken as standardised) against the standard normal distribution.");
  m.def(
      "lilliefors",
      [testResult](py::handle a) {
        auto x = ToVector(a, "a");  // the test sorts and standardises its input
        // Values of 5 or fewer are refused here, before the lock. This matches lilliefors_pvalue
        // returning -1 for n <= 5.
        if (x->NrOfElem() <= 5) throw py::value_error("lilliefors: needs more than 5 values");
        TProgressStateLock lock;
        const double d = PerformLillieforsTest(x.get(), false);
        return testResult(d, LillieforsPValue(x->NrOfElem(), d));
      },
      py::arg("a"), "Lilliefors test of normality (mean and variance estimated from the values).");
  m.def(
      "grubbs",
      [outlierResult](py::handle a, double alpha) {
        auto x = VectorArg(a, "a");
        TProgressStateLock lock;
        double g = 0;
        // Returns the library's 1-based index of the outlier, or a non-positive value, which
        // IndexOrNone turns into None.
        const int ix = GrubbsTest(x.get(), alpha, g);
        return outlierResult(IndexOrNone(ix), g);
      },
      py::arg("a"), py::arg("alpha") = 0.05,
      "Grubbs' two-sided outlier test: index (0-based) of the value farthest from the mean when G exceeds the "
      "critical value at level alpha, else None.");
  m.def(
      "dean_dixon",
      [outlierResult](py::handle a, double alpha) {
        auto x = VectorArg(a, "a");
        // An unlisted alpha raises in DixonLevel before the progress lock is taken.
        const TSignifLevelEx level = DixonLevel(alpha);
        TProgressStateLock lock;
        double r = 0;
        const int ix = DeanDixonTest(x.get(), level, r);
        return outlierResult(IndexOrNone(ix), r);
      },
      py::arg("a"), py::arg("alpha") = 0.05,
      "Dixon's outlier test for 3..100 values at one of the tabulated levels: index (0-based) of the suspect "
      "value when the ratio exceeds the critical value, else None.");
  m.def(
      "runs_test",
      [](py::handle a) {
        auto x = VectorArg(a, "a");
        TProgressStateLock lock;
        double p = 0;
        // Only the p-value written through the reference is returned to Python.
        RunsTestSerial(x.get(), p);
        return p;
      },
      py::arg("a"), "p-value of the runs test for randomness on the signs of the values about their median.");
  // This and the following bindings call library functions directly, with no lock and no error
  // translation, so their -1 results reach Python unchanged.
  m.def("grubbs_critical", &GrubbsCriticalValues, py::arg("n"), py::arg("alpha"), py::arg("two_sided") = true,
        "Critical value of Grubbs' G for n values (-1 for n <= 2 or alpha outside (0, 1)).");
  m.def(
      "dean_dixon_critical", [](int n, double alpha) { return DeanDixonCriticalValues(n, DixonLevel(alpha)); },
      py::arg("n"), py::arg("alpha"), "Critical value of Dixon's ratio for n values (-1 for n outside 3..100).");
  m.def("wilcoxon_critical", &WilcoxonSRQuantile, py::arg("n"), py::arg("alpha"), py::arg("two_sided") = true,
        "Critical value of Wilcoxon's signed-rank statistic (reject when T <= it); -1 outside the table's range.");
  m.def("ks_pvalue", &KSPValue, py::arg("n"), py::arg("d"), "P(D_n >= d) of the Kolmogorov distribution.");
  m.def("lilliefors_pvalue", &LillieforsPValue, py::arg("n"), py::arg("d"),
        "Approximate p-value of the Lilliefors statistic d for n values (-1 for n <= 5).");
  m.def("runs_cdf", &ExactRunsTest, py::arg("a"), py::arg("b"), py::arg("runs"),
        "P(R <= runs) for the number of runs in a random arrangement of a and b items of two kinds.");
}

}  // namespace dari::python
