/*
 * Command-line statistics over a CSV file: describe, pca, regress, corr, cluster, test, spectrum
 * and smooth. AddCommands registers one subcommand per command, and each writes its options into
 * one shared TOptions whose callback stores the chosen name in Command. Run loads the CSV once and
 * dispatches on that name to a builder, which returns a TResult holding the same result as JSON,
 * text and a CSV table. Emit prints the one that Format selects. Builders can also write an SVG
 * picture or extra CSV files, and they check gStop to abort with TStopped.
 */
#include "commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "dari/base/progress.h"
#include "dari/fourier/fourier.h"
#include "dari/math2/clustering.h"
#include "dari/math2/curve_fit.h"
#include "dari/math2/smoothing.h"
#include "dari/matrix/int_matrix.h"
#include "dari/statis_tests/rank_runs_anova.h"
#include "dari/vector/int_vector.h"
#include "dari/math2/eigen.h"
#include "dari/matrix/matrix.h"
#include "dari/statis/distributions.h"
#include "dari/statis_tests/outlier_normality.h"
#include "dari/vector/vector.h"
#include "input.h"
#include "output.h"
#include "svg.h"

namespace daricli {

using Json = nlohmann::ordered_json;
// Marks a statistic that was not computed. J turns it into JSON null.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

namespace {

// A number for JSON: null when not finite.
Json J(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

// What a command produces: the JSON document, its text form and its CSV table.
struct TResult {
  // Printed by Emit, indented by two spaces, for --format json.
  Json Doc;
  // Printed for every format other than json and csv, so it is the text output.
  std::string Text;
  // Printed through TTable::Csv for --format csv.
  TTable Csv;
};

// gStop is tested first, so an interrupted run throws TStopped and prints nothing at all.
void Emit(const TOptions& O, const TResult& R) {
  if (gStop()) throw TStopped("interrupted");
  if (O.Format == "json") std::cout << R.Doc.dump(2) << "\n";
  else if (O.Format == "csv") std::cout << R.Csv.Csv();
  else std::cout << R.Text;
}

void SaveSvg(const TOptions& O, const TSvgPlot& P, bool Axes = true) {
  // Does nothing without --svg. Corr passes Axes = false because it draws its own grid with raw
  // elements.
  if (!O.Svg.empty()) WriteFileWhole(O.Svg, P.Document(Axes));
}

// The numeric columns to use: those named in O.Columns, else every numeric one.
std::vector<int> NumericColumns(const TInput& In, const std::vector<std::string>& Names) {
  // Columns are 1-based while IsText is indexed from 0. Duplicate names in Names are kept, so a
  // column can be used twice.
  std::vector<int> cols;
  if (Names.empty()) {
    for (int c = 1; c <= In.Columns(); ++c)
      if (!In.IsText[static_cast<size_t>(c - 1)]) cols.push_back(c);
    return cols;
  }
  for (const std::string& n : Names) {
    // Find returns 0 for an unknown name. The next line turns that into an error naming the file.
    const int c = In.Find(n);
    if (c == 0) throw std::runtime_error(In.FileName + ": no column named \"" + n + "\"");
    if (In.IsText[static_cast<size_t>(c - 1)])
      throw std::runtime_error(In.FileName + ": column \"" + n + "\" is not numeric");
    cols.push_back(c);
  }
  return cols;
}

int NumericColumn(const TInput& In, const std::string& Name, const char* Option) {
  // An empty name here means the option was not given.
  if (Name.empty()) throw std::runtime_error(std::string("option ") + Option + " is required");
  return NumericColumns(In, {Name})[0];
}

// Rows where every one of Cols holds a number.
std::vector<int> CompleteRows(const TInput& In, const std::vector<int>& Cols) {
  // Row numbers are file rows, counted from 1. Callers use them to map results back to the file.
  std::vector<int> rows;
  for (int r = 1; r <= In.Rows(); ++r) {
    bool ok = true;
    // A row survives only when every listed column holds a number in it. With no columns, every
    // row is kept.
    for (int c : Cols) ok = ok && In.Table->IsNumber(c, r);
    if (ok) rows.push_back(r);
  }
  // For example, 10 rows with a blank cell in 2 of them prints "2 row(s)" and returns the other 8.
  if (static_cast<int>(rows.size()) < In.Rows())
    std::fprintf(stderr, "note: %d row(s) with missing cells left out\n",
                 In.Rows() - static_cast<int>(rows.size()));
  return rows;
}

// The group label of each row from a text or numeric column.
std::vector<std::string> GroupLabels(const TInput& In, const std::string& Name) {
  // Text columns give their label text. Numeric columns give the value formatted by Num, so 1 and
  // 1.0 both give the same label.
  const int c = In.Find(Name);
  if (c == 0) throw std::runtime_error(In.FileName + ": no column named \"" + Name + "\"");
  std::vector<std::string> g(static_cast<size_t>(In.Rows()));
  for (int r = 1; r <= In.Rows(); ++r) {
    // A missing numeric cell leaves an empty string, which Distinct and the callers treat as "no
    // group".
    if (In.IsText[static_cast<size_t>(c - 1)]) g[static_cast<size_t>(r - 1)] = In.Labels[static_cast<size_t>(c - 1)][static_cast<size_t>(r - 1)];
    else if (In.Table->IsNumber(c, r)) g[static_cast<size_t>(r - 1)] = Num(In.Table->Elem(c, r));
  }
  return g;
}

// Returns the labels in order of first appearance, skipping empty ones. For example
// {"b","","a","b"} gives {"b","a"}.
std::vector<std::string> Distinct(const std::vector<std::string>& v) {
  std::vector<std::string> d;
  for (const auto& s : v)
    if (!s.empty() && std::find(d.begin(), d.end(), s) == d.end()) d.push_back(s);
  return d;
}

// ---- describe ----

// Quartile q of the values by the rule of TDataTable::QuartilesOfNumCells:
// position (n + 1) q of the sorted values x1..xn, interpolated between its
// neighbours; before x1 it is x1, at or beyond xn it is xn. Found by selection
// (O(n)) rather than a full sort, which dominated the time on long columns.
// Values is reordered.
double Quartile(std::vector<double>& Values, double q) {
  const size_t n = Values.size();
  // Callers pass at least one value. With exactly one, every quartile is that value.
  if (n == 1) return Values[0];
  // Worked example: n = 4 and q = 0.25 give pos 1.25, so k = 1, f = 0.25 and the result is x1 +
  // 0.25 (x2 - x1).
  const double pos = (static_cast<double>(n) + 1.0) * q;
  size_t k = static_cast<size_t>(pos);  // 1-based rank
  double f = pos - static_cast<double>(k);
  // A position below 1, such as n = 2 and q = 0.25 giving pos 0.75, is pinned to x1.
  if (k == 0) k = 1, f = 0;
  // A rank of n or more cannot interpolate. For example n = 2 and q = 0.75 give pos 2.25, k = 2,
  // and the result is x2, the maximum.
  if (k > n - 1) return *std::max_element(Values.begin(), Values.end());
  // After this call, Values[k - 1] is the k-th smallest value and no later element is smaller than
  // it.
  std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(k - 1), Values.end());
  const double a = Values[k - 1];
  // The smallest element after position k - 1 is therefore the (k + 1)-th smallest value, the
  // upper neighbour for interpolation.
  const double b = *std::min_element(Values.begin() + static_cast<std::ptrdiff_t>(k), Values.end());
  return a + (b - a) * f;
}

// Builds one summary per numeric column from its valid cells, using the population moments for the
// shape statistics. Statistics a column cannot support stay NaN and become null or Num text.
TResult Describe(const TInput& In) {
  TResult R;
  R.Doc["file"] = In.FileName;
  R.Doc["rows"] = In.Rows();
  R.Doc["columns"] = Json::array();
  R.Csv.Header = {"name", "count", "missing", "mean", "sd", "min", "q1", "median", "q3", "max", "skewness",
                  "kurtosis", "normality_p"};
  for (int c : NumericColumns(In, {})) {
    // Checked once per column, so a long file stops between columns.
    if (gStop()) throw TStopped("interrupted");
    const std::vector<double> v = In.Valid(c);
    const size_t n = v.size();
    double mean = kNaN, sd = kNaN, lo = kNaN, hi = kNaN, q1 = kNaN, q2 = kNaN, q3 = kNaN, skew = kNaN, kurt = kNaN,
           p = kNaN;
    if (n > 0) {
      double s = 0;
      for (double x : v) s += x;
      mean = s / static_cast<double>(n);
      // The central sums are accumulated in a second pass, after the mean is known.
      double m2 = 0, m3 = 0, m4 = 0;
      for (double x : v) {
        const double d = x - mean, d2 = d * d;
        m2 += d2;
        m3 += d2 * d;
        m4 += d2 * d2;
      }
      // The sample sd uses the raw sum m2 over n - 1, so it must come before m2 is divided by n.
      if (n > 1) sd = std::sqrt(m2 / static_cast<double>(n - 1));
      m2 /= static_cast<double>(n);
      m3 /= static_cast<double>(n);
      m4 /= static_cast<double>(n);
      // A constant column has m2 = 0 and so keeps NaN for skewness and kurtosis, as do columns
      // with fewer than 3 values.
      if (n > 2 && m2 > 0) {
        skew = m3 / std::pow(m2, 1.5);
        kurt = m4 / (m2 * m2) - 3.0;
      }
      const auto [mn, mx] = std::minmax_element(v.begin(), v.end());
      lo = *mn;
      hi = *mx;
      // A working copy, because Quartile reorders its argument and v is const. The three calls
      // each select afresh, so the reordering does not affect their results.
      std::vector<double> work = v;
      q1 = Quartile(work, 0.25);
      q2 = Quartile(work, 0.5);
      q3 = Quartile(work, 0.75);
      // The Shapiro-Wilk test runs only for 3 to 5000 values. Outside that range p stays NaN.
      if (n >= 3 && n <= 5000) {
        dari::TVector tv;
        tv.SetNrOfElem(static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) tv.SetVal(static_cast<int>(i) + 1, v[i]);
        double w = 0, pw = 0;
        const int rc = dari::ShapiroWilkTest(&tv, 0, w, pw);
        // Return codes 0 and -2 keep the p-value. Every other code leaves p as NaN.
        if (rc == 0 || rc == -2) p = pw;
      }
    }
    Json col;
    col["name"] = In.Names[static_cast<size_t>(c - 1)];
    col["count"] = n;
    // Counts rows without a valid number in this column.
    col["missing"] = In.Rows() - static_cast<int>(n);
    col["mean"] = J(mean);
    col["sd"] = J(sd);
    col["min"] = J(lo);
    col["q1"] = J(q1);
    col["median"] = J(q2);
    col["q3"] = J(q3);
    col["max"] = J(hi);
    col["skewness"] = J(skew);
    col["kurtosis"] = J(kurt);
    col["normality_p"] = J(p);
    R.Doc["columns"].push_back(col);
    // The CSV row repeats the JSON fields in header order.
    R.Csv.Rows.push_back({col["name"].get<std::string>(), std::to_string(n), std::to_string(In.Rows() - static_cast<int>(n)),
                          Num(mean), Num(sd), Num(lo), Num(q1), Num(q2), Num(q3), Num(hi), Num(skew), Num(kurt), Num(p)});
  }
  R.Text = In.FileName + ": " + std::to_string(In.Rows()) + " rows\n" + R.Csv.Text() +
           "(sd with n - 1; skewness and excess kurtosis from the moments; normality_p: Shapiro-Wilk)\n";
  return R;
}

// ---- pca ----

TResult Pca(const TInput& In, const TOptions& O) {
  // Uses the columns named by --columns, or every numeric column. Only rows complete in all of
  // them take part.
  const std::vector<int> cols = NumericColumns(In, O.Columns);
  const int p = static_cast<int>(cols.size());
  if (p < 2) throw std::runtime_error(In.FileName + ": pca needs at least two numeric columns");
  const std::vector<int> rows = CompleteRows(In, cols);
  const int n = static_cast<int>(rows.size());
  if (n < 2) throw std::runtime_error(In.FileName + ": pca needs at least two complete rows");
  dari::TMatrix data;
  // Resize takes columns first: p variables as columns and n objects as rows.
  data.Resize(p, n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) data.SetVal(k + 1, i + 1, In.Table->Elem(cols[static_cast<size_t>(k)], rows[static_cast<size_t>(i)]));
  // Mode 2 uses the correlation matrix and mode 1 the covariance matrix. On failure the eigen
  // results are removed before throwing, and gStop tells an interruption from a real failure.
  if (!dari::CalcPrincComp(&data, 1, p, 0, 0, O.Correlation ? 2 : 1, false)) {
    dari::RemoveEigenMatrix();
    if (gStop()) throw TStopped("interrupted");
    throw std::runtime_error(In.FileName + ": the principal component analysis failed");
  }
  std::vector<double> ev(static_cast<size_t>(p));
  std::vector<std::vector<double>> load(static_cast<size_t>(p), std::vector<double>(static_cast<size_t>(p)));
  double total = 0;
  for (int k = 1; k <= p; ++k) {
    // Index 0 of GetEigenResult is the eigenvalue of component k, and indices 1..p are its
    // loadings on the variables.
    ev[static_cast<size_t>(k - 1)] = dari::GetEigenResult(k, 0);
    // The absolute eigenvalues are summed, so the shares below divide by a total that is never
    // negative.
    total += std::fabs(ev[static_cast<size_t>(k - 1)]);
    // Sign convention: the largest loading of each component is positive.
    int big = 1;
    for (int r = 2; r <= p; ++r)
      if (std::fabs(dari::GetEigenResult(k, r)) > std::fabs(dari::GetEigenResult(k, big))) big = r;
    // Flips the whole component when its largest loading is negative, so signs are stable from run
    // to run.
    const double sign = dari::GetEigenResult(k, big) < 0 ? -1.0 : 1.0;
    // load is indexed [variable][component].
    for (int r = 1; r <= p; ++r) load[static_cast<size_t>(r - 1)][static_cast<size_t>(k - 1)] = sign * dari::GetEigenResult(k, r);
  }
  // Every value needed from GetEigenResult has been copied into ev and load by this point.
  dari::RemoveEigenMatrix();

  // Scores: centred (and with --correlation standardised) data times the loadings.
  std::vector<double> mean(static_cast<size_t>(p), 0), scale(static_cast<size_t>(p), 1);
  // Centres each column. With --correlation it also divides by the sample sd; otherwise scale
  // stays 1 and dividing by it changes nothing.
  for (int k = 0; k < p; ++k) {
    double s = 0, ss = 0;
    for (int i = 1; i <= n; ++i) s += data.Elem(k + 1, i);
    mean[static_cast<size_t>(k)] = s / n;
    for (int i = 1; i <= n; ++i) ss += (data.Elem(k + 1, i) - mean[static_cast<size_t>(k)]) * (data.Elem(k + 1, i) - mean[static_cast<size_t>(k)]);
    // A constant column (ss = 0) keeps scale 1, which avoids dividing by zero.
    if (O.Correlation && ss > 0) scale[static_cast<size_t>(k)] = std::sqrt(ss / (n - 1));
  }
  std::vector<std::vector<double>> scores(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(p), 0));
  // Score (i, k) is the sum over variables r of the standardised value times the loading of r on
  // k.
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < p; ++k) {
      double s = 0;
      for (int r = 0; r < p; ++r)
        s += (data.Elem(r + 1, i + 1) - mean[static_cast<size_t>(r)]) / scale[static_cast<size_t>(r)] * load[static_cast<size_t>(r)][static_cast<size_t>(k)];
      scores[static_cast<size_t>(i)][static_cast<size_t>(k)] = s;
    }

  TResult R;
  R.Doc["columns"] = Json::array();
  for (int c : cols) R.Doc["columns"].push_back(In.Names[static_cast<size_t>(c - 1)]);
  R.Doc["rows_used"] = n;
  R.Doc["matrix"] = O.Correlation ? "correlation" : "covariance";
  R.Doc["eigenvalues"] = Json::array();
  R.Doc["explained"] = Json::array();
  R.Doc["loadings"] = Json::array();
  for (int k = 0; k < p; ++k) {
    R.Doc["eigenvalues"].push_back(J(ev[static_cast<size_t>(k)]));
    // A zero total makes every share NaN instead of dividing by zero.
    R.Doc["explained"].push_back(J(total > 0 ? ev[static_cast<size_t>(k)] / total : kNaN));
  }
  for (int r = 0; r < p; ++r) {
    Json row = Json::array();
    for (int k = 0; k < p; ++k) row.push_back(J(load[static_cast<size_t>(r)][static_cast<size_t>(k)]));
    R.Doc["loadings"].push_back(row);
  }
  TTable comp;
  comp.Header = {"component", "eigenvalue", "explained", "cumulative"};
  double cum = 0;
  for (int k = 0; k < p; ++k) {
    const double sh = total > 0 ? ev[static_cast<size_t>(k)] / total : kNaN;
    // cumulative adds each component's share to those before it, so with shares 0.7 and 0.2 the
    // second row shows 0.9.
    cum += sh;
    comp.Rows.push_back({"PC" + std::to_string(k + 1), Num(ev[static_cast<size_t>(k)]), Num(sh), Num(cum)});
  }
  R.Csv.Header = {"variable"};
  for (int k = 0; k < p; ++k) R.Csv.Header.push_back("PC" + std::to_string(k + 1));
  for (int r = 0; r < p; ++r) {
    std::vector<std::string> row = {In.Names[static_cast<size_t>(cols[static_cast<size_t>(r)] - 1)]};
    for (int k = 0; k < p; ++k) row.push_back(Num(load[static_cast<size_t>(r)][static_cast<size_t>(k)]));
    R.Csv.Rows.push_back(row);
  }
  R.Text = "principal components of the " + std::string(O.Correlation ? "correlation" : "covariance") +
           " matrix, " + std::to_string(n) + " rows\n" + comp.Text() + "\nloadings\n" + R.Csv.Text();

  // The scores file has one row per complete row, in file order. Rows left out by CompleteRows
  // have no line.
  if (!O.Scores.empty()) {
    TTable sc;
    for (int k = 0; k < p; ++k) sc.Header.push_back("PC" + std::to_string(k + 1));
    for (int i = 0; i < n; ++i) {
      std::vector<std::string> row;
      for (int k = 0; k < p; ++k) row.push_back(Num(scores[static_cast<size_t>(i)][static_cast<size_t>(k)]));
      sc.Rows.push_back(row);
    }
    WriteFileWhole(O.Scores, sc.Csv());
  }
  if (!O.Svg.empty()) {
    TSvgPlot P;
    P.Title = "Principal component scores" + std::string(O.Group.empty() ? "" : " by " + O.Group);
    char lx[64], ly[64];
    // p is at least 2, so ev[0] and ev[1] exist. The axis labels show their percentage shares.
    std::snprintf(lx, sizeof lx, "PC1 (%.1f %%)", total > 0 ? 100 * ev[0] / total : 0.0);
    std::snprintf(ly, sizeof ly, "PC2 (%.1f %%)", total > 0 ? 100 * ev[1] / total : 0.0);
    P.XLabel = lx;
    P.YLabel = ly;
    std::vector<double> xs, ys;
    for (const auto& s : scores) xs.push_back(s[0]), ys.push_back(s[1]);
    // Arrows: loadings scaled to the spread of the scores.
    double reach = 0, lreach = 0;
    // reach is the largest distance of any score from the origin in the PC1/PC2 plane.
    for (size_t i = 0; i < xs.size(); ++i) reach = std::max(reach, std::hypot(xs[i], ys[i]));
    for (int r = 0; r < p; ++r) lreach = std::max(lreach, std::hypot(load[static_cast<size_t>(r)][0], load[static_cast<size_t>(r)][1]));
    // Scales the arrows so the longest reaches 80 % of the farthest score. For example, reach 4
    // and lreach 0.5 give f = 6.4, so that loading is drawn with length 3.2.
    const double f = lreach > 0 ? 0.8 * reach / lreach : 1;
    // The arrow tips are added to the range so they are not clipped.
    std::vector<double> ax = xs, ay = ys;
    for (int r = 0; r < p; ++r) ax.push_back(f * load[static_cast<size_t>(r)][0]), ay.push_back(f * load[static_cast<size_t>(r)][1]);
    P.Range(ax, ay);
    if (O.Group.empty()) {
      P.Points(xs, ys, SeriesColour(0), "");
    } else {
      // g is indexed by file row, so each score i looks up the label of rows[i]. Rows with an
      // empty label appear in no series.
      const std::vector<std::string> g = GroupLabels(In, O.Group);
      const std::vector<std::string> names = Distinct(g);
      for (size_t k = 0; k < names.size(); ++k) {
        std::vector<double> gx, gy;
        for (int i = 0; i < n; ++i)
          if (g[static_cast<size_t>(rows[static_cast<size_t>(i)] - 1)] == names[k]) gx.push_back(xs[static_cast<size_t>(i)]), gy.push_back(ys[static_cast<size_t>(i)]);
        P.Points(gx, gy, SeriesColour(k), names[k]);
      }
    }
    // Each arrow is labelled with the name of its variable's column.
    for (int r = 0; r < p; ++r)
      P.Arrow(f * load[static_cast<size_t>(r)][0], f * load[static_cast<size_t>(r)][1], In.Names[static_cast<size_t>(cols[static_cast<size_t>(r)] - 1)]);
    SaveSvg(O, P);
  }
  return R;
}

// Solves the symmetric positive system A x = b by Gauss-Jordan with partial
// pivoting and returns the inverse of A; empty when A is singular.
std::vector<std::vector<double>> Inverse(std::vector<std::vector<double>> A) {
  const size_t m = A.size();
  std::vector<std::vector<double>> I(m, std::vector<double>(m, 0));
  for (size_t i = 0; i < m; ++i) I[i][i] = 1;
  for (size_t c = 0; c < m; ++c) {
    size_t piv = c;
    for (size_t r = c + 1; r < m; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
    // The negated test also treats a NaN pivot as singular.
    if (!(std::fabs(A[piv][c]) > 0)) return {};
    std::swap(A[c], A[piv]);
    std::swap(I[c], I[piv]);
    const double d = A[c][c];
    // Scales the pivot row so that A[c][c] becomes 1.
    for (size_t k = 0; k < m; ++k) A[c][k] /= d, I[c][k] /= d;
    for (size_t r = 0; r < m; ++r)
      if (r != c) {
        const double f = A[r][c];
        for (size_t k = 0; k < m; ++k) A[r][k] -= f * A[c][k], I[r][k] -= f * I[c][k];
      }
  }
  return I;
}

// ---- regress ----

TResult Regress(const TInput& In, const TOptions& O) {
  // Both columns are looked up and must be numeric before the degree is checked.
  const int cx = NumericColumn(In, O.X, "--x"), cy = NumericColumn(In, O.Y, "--y");
  if (O.Degree < 1 || O.Degree > 10) throw std::runtime_error("--degree must be 1..10");
  const std::vector<int> rows = CompleteRows(In, {cx, cy});
  const int n = static_cast<int>(rows.size()), m = O.Degree + 1;
  // m coefficients need more than m rows to leave residual degrees of freedom. For example, degree
  // 2 needs at least 4 complete rows.
  if (n <= m) throw std::runtime_error(In.FileName + ": a degree " + std::to_string(O.Degree) +
                                       " fit needs more than " + std::to_string(m) + " complete rows");
  dari::TCurveFit fit;
  std::vector<double> xs, ys;
  for (int r : rows) {
    xs.push_back(In.Table->Elem(cx, r));
    ys.push_back(In.Table->Elem(cy, r));
    fit.EnterStatValue(xs.back(), ys.back());
  }
  std::vector<double> k(static_cast<size_t>(m), 0.0);
  double q = 0;
  bool nearSingular = false;
  // Fills k with the m coefficients, k[j] belonging to x^j. nearSingular reports a poorly
  // conditioned system.
  if (!fit.CalcPolyFit(static_cast<uint8_t>(O.Degree), k, q, nearSingular)) {
    if (gStop()) throw TStopped("interrupted");
    throw std::runtime_error(In.FileName + ": the polynomial fit failed");
  }
  if (nearSingular) std::fprintf(stderr, "note: the fit is nearly singular (too few distinct x values?)\n");
  // Evaluates the polynomial by Horner's rule: for m = 3, y = (k2 x + k1) x + k0.
  auto model = [&](double x) {
    double y = 0;
    for (int j = m - 1; j >= 0; --j) y = y * x + k[static_cast<size_t>(j)];
    return y;
  };
  // Observed and fitted values are given to a second fit object, whose CalcAnovaReg call with
  // O.Degree produces the analysis of variance reported below.
  dari::TCurveFit obsModel;
  std::vector<double> res;
  for (size_t i = 0; i < xs.size(); ++i) {
    obsModel.EnterStatValue(ys[i], model(xs[i]));
    res.push_back(ys[i] - model(xs[i]));
  }
  int dfreg = 0, dfres = 0, dftot = 0;
  double sse = 0, ssr = 0, sst = 0, mse = 0, msr = 0, F = 0;
  obsModel.CalcAnovaReg(O.Degree, true, dfreg, dfres, dftot, sse, ssr, sst, mse, msr, F);
  // R² is NaN when y is constant (sst = 0).
  const double r2 = sst > 0 ? 1 - sse / sst : kNaN;
  // The F test's p is NaN without residual degrees of freedom or with an exact fit (mse = 0).
  const double pF = dfres > 0 && mse > 0 ? 1 - dari::FDistriIntegral(F, dfreg, dfres) : kNaN;
  // Standard errors: sqrt of the diagonal of MSE (X'X)^-1 with columns 1, x, x^2, ...
  std::vector<std::vector<double>> xtx(static_cast<size_t>(m), std::vector<double>(static_cast<size_t>(m), 0));
  // X'X for the columns 1, x, x^2, ... has entry (a, b) equal to the sum of x^(a+b). pw holds the
  // powers 0..2m-2. For m = 2 the matrix is [[n, Σx], [Σx, Σx²]].
  for (double x : xs) {
    std::vector<double> pw(static_cast<size_t>(2 * m - 1), 1.0);
    for (size_t j = 1; j < pw.size(); ++j) pw[j] = pw[j - 1] * x;
    for (int a = 0; a < m; ++a)
      for (int b = 0; b < m; ++b) xtx[static_cast<size_t>(a)][static_cast<size_t>(b)] += pw[static_cast<size_t>(a + b)];
  }
  // An empty result means X'X was singular, and every standard error becomes NaN.
  const auto inv = Inverse(xtx);
  TResult R;
  R.Doc["x"] = O.X;
  R.Doc["y"] = O.Y;
  R.Doc["n"] = n;
  R.Doc["degree"] = O.Degree;
  R.Doc["coefficients"] = Json::array();
  R.Csv.Header = {"term", "estimate", "std_error", "t", "p"};
  for (int j = 0; j < m; ++j) {
    const double se = inv.empty() ? kNaN : std::sqrt(mse * inv[static_cast<size_t>(j)][static_cast<size_t>(j)]);
    // t and its p are NaN when the standard error is zero or NaN.
    const double t = se > 0 ? k[static_cast<size_t>(j)] / se : kNaN;
    // Two-sided p from the t distribution with the residual degrees of freedom.
    const double pt = std::isfinite(t) ? 2 * (1 - dari::tDistriIntegral(std::fabs(t), dfres)) : kNaN;
    // Term names: j = 0 is "intercept", j = 1 is "x", and j = 3 is "x^3".
    const std::string term = j == 0 ? "intercept" : j == 1 ? "x" : "x^" + std::to_string(j);
    R.Doc["coefficients"].push_back({{"term", term}, {"estimate", J(k[static_cast<size_t>(j)])}, {"std_error", J(se)}, {"t", J(t)}, {"p", J(pt)}});
    R.Csv.Rows.push_back({term, Num(k[static_cast<size_t>(j)]), Num(se), Num(t), Num(pt)});
  }
  R.Doc["r2"] = J(r2);
  R.Doc["anova"] = {{"df_regression", dfreg}, {"df_residual", dfres}, {"df_total", dftot}, {"ss_regression", J(ssr)},
                    {"ss_residual", J(sse)}, {"ss_total", J(sst)}, {"ms_regression", J(msr)},
                    {"ms_residual", J(mse)}, {"f", J(F)}, {"p", J(pF)}};
  TTable an;
  an.Header = {"source", "df", "SS", "MS", "F", "p"};
  // The residual and total rows leave the cells that do not apply empty.
  an.Rows = {{"regression", std::to_string(dfreg), Num(ssr), Num(msr), Num(F), Num(pF)},
             {"residual", std::to_string(dfres), Num(sse), Num(mse), "", ""},
             {"total", std::to_string(dftot), Num(sst), "", "", ""}};
  R.Text = O.Y + " on " + O.X + ", degree " + std::to_string(O.Degree) + ", " + std::to_string(n) + " rows\n" +
           R.Csv.Text() + "R^2 = " + Num(r2) + "\n\nanalysis of variance\n" + an.Text();
  if (!O.Svg.empty()) {
    TSvgPlot P;
    // A taller picture, because data, fit and residuals share one y axis.
    P.H = 560;
    P.Title = O.Y + " against " + O.X + " (degree " + std::to_string(O.Degree) + " fit, residuals)";
    P.XLabel = O.X;
    P.YLabel = O.Y + " / residual";
    std::vector<double> cx2, cy2;
    const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
    // The fitted curve is sampled at 201 evenly spaced x values from the smallest to the largest
    // observed x.
    for (int i = 0; i <= 200; ++i) {
      const double x = *lo + (*hi - *lo) * i / 200.0;
      cx2.push_back(x);
      cy2.push_back(model(x));
    }
    // The y range covers the data, the curve and the residuals together.
    std::vector<double> all = ys;
    all.insert(all.end(), cy2.begin(), cy2.end());
    all.insert(all.end(), res.begin(), res.end());
    P.Range(xs, all);
    P.Points(xs, ys, SeriesColour(0), "data");
    P.Line(cx2, cy2, SeriesColour(1), "fit");
    P.Points(xs, res, SeriesColour(2), "residuals");
    SaveSvg(O, P);
  }
  return R;
}

// ---- corr ----

// Correlation of two columns over their complete pairs and its two-sided p-value.
void Correlate(const std::vector<double>& x, const std::vector<double>& y, const std::string& method, double& r,
               double& p, int& n) {
  dari::TCurveFit f;
  n = 0;
  // Only pairs where both values are finite count, so n can differ from pair to pair of columns.
  for (size_t i = 0; i < x.size(); ++i)
    if (std::isfinite(x[i]) && std::isfinite(y[i])) f.EnterStatValue(x[i], y[i]), ++n;
  r = p = kNaN;
  // With fewer than 3 pairs, r and p stay NaN.
  if (n < 3) return;
  if (method == "kendall") {
    // The library computes Kendall's p itself, so the t step below is skipped.
    r = f.KendallsTau(p);
    return;
  }
  r = method == "spearman" ? f.SpearmanRankCorr() : f.CorrCoeff();
  // A perfect correlation gets p = 0, which also avoids dividing by zero in t.
  if (std::fabs(r) >= 1) {
    p = 0;
    return;
  }
  // For example, r = 0.6 and n = 11 give t = 0.6 × sqrt(9 / 0.64) = 2.25 with 9 degrees of
  // freedom.
  const double t = r * std::sqrt((n - 2) / (1 - r * r));
  p = 2 * (1 - dari::tDistriIntegral(std::fabs(t), n - 2));
}

TResult Corr(const TInput& In, const TOptions& O) {
  // The method is checked again here, so the function does not rely on the CLI check.
  const std::string method = O.Method.empty() ? "pearson" : O.Method;
  if (method != "pearson" && method != "spearman" && method != "kendall")
    throw std::runtime_error("--method must be pearson, spearman or kendall");
  const std::vector<int> cols = NumericColumns(In, O.Columns);
  const size_t p = cols.size();
  if (p < 2) throw std::runtime_error(In.FileName + ": corr needs at least two numeric columns");
  std::vector<std::vector<double>> v(p);
  for (size_t k = 0; k < p; ++k)
    for (int r = 1; r <= In.Rows(); ++r) v[k].push_back(In.Value(cols[k], r));
  std::vector<std::vector<double>> rm(p, std::vector<double>(p, 1)), pm(p, std::vector<double>(p, 0));
  std::vector<std::vector<int>> nm(p, std::vector<int>(p, 0));
  // Only the upper triangle is computed, including the diagonal, and each result is mirrored into
  // both halves.
  for (size_t a = 0; a < p; ++a)
    for (size_t b = a; b < p; ++b) {
      if (gStop()) throw TStopped("interrupted");
      double r = 0, pv = 0;
      int n = 0;
      Correlate(v[a], v[b], method, r, pv, n);
      // The diagonal is set to 1 with p 0 when the column has at least 3 values, and to NaN
      // otherwise.
      if (a == b) r = n >= 3 ? 1 : kNaN, pv = n >= 3 ? 0 : kNaN;
      rm[a][b] = rm[b][a] = r;
      pm[a][b] = pm[b][a] = pv;
      nm[a][b] = nm[b][a] = n;
    }
  TResult R;
  R.Doc["method"] = method;
  R.Doc["names"] = Json::array();
  for (int c : cols) R.Doc["names"].push_back(In.Names[static_cast<size_t>(c - 1)]);
  R.Doc["matrix"] = Json::array();
  R.Doc["p_values"] = Json::array();
  R.Doc["n"] = Json::array();
  TTable tr, tp;
  tr.Header = tp.Header = {""};
  // The CSV form has one line per pair of distinct columns (b > a), not the square matrix.
  R.Csv.Header = {"name1", "name2", "r", "p", "n"};
  for (int c : cols) tr.Header.push_back(In.Names[static_cast<size_t>(c - 1)]), tp.Header.push_back(In.Names[static_cast<size_t>(c - 1)]);
  for (size_t a = 0; a < p; ++a) {
    Json jr = Json::array(), jp = Json::array(), jn = Json::array();
    std::vector<std::string> rr = {In.Names[static_cast<size_t>(cols[a] - 1)]}, rp = rr;
    for (size_t b = 0; b < p; ++b) {
      jr.push_back(J(rm[a][b]));
      jp.push_back(J(pm[a][b]));
      jn.push_back(nm[a][b]);
      char s[32];
      std::snprintf(s, sizeof s, "%.4f", rm[a][b]);
      rr.push_back(s);
      std::snprintf(s, sizeof s, "%.4g", pm[a][b]);
      rp.push_back(s);
      // rr[0] is the name of row a's column.
      if (b > a) R.Csv.Rows.push_back({rr[0], In.Names[static_cast<size_t>(cols[b] - 1)], Num(rm[a][b]), Num(pm[a][b]), std::to_string(nm[a][b])});
    }
    R.Doc["matrix"].push_back(jr);
    R.Doc["p_values"].push_back(jp);
    R.Doc["n"].push_back(jn);
    tr.Rows.push_back(rr);
    tp.Rows.push_back(rp);
  }
  R.Text = method + " correlation\n" + tr.Text() + "\ntwo-sided p-values\n" + tp.Text();
  if (!O.Svg.empty()) {
    TSvgPlot P;
    // Each cell is 48 pixels. The left margin leaves room for row names, and the width and height
    // grow with the number of columns.
    const double cell = 48;
    P.L = 140;
    P.T = 50;
    P.W = P.L + cell * static_cast<double>(p) + 150;
    P.H = P.T + cell * static_cast<double>(p) + 120;
    P.Title = method + " correlation matrix";
    std::string b;
    for (size_t i = 0; i < p; ++i) {
      // Column names are escaped before they go into the SVG text.
      const std::string name = XmlEscape(In.Names[static_cast<size_t>(cols[i] - 1)]);
      b += "<text x=\"" + Fmt(P.L - 6) + "\" y=\"" + Fmt(P.T + cell * (i + 0.5) + 4) + "\" text-anchor=\"end\" font-size=\"12\">" + name + "</text>\n";
      const double tx = P.L + cell * (i + 0.5), ty = P.T + cell * p + 10;
      // Column names go below the grid, rotated 45 degrees about their anchor so long names do not
      // overlap.
      b += "<text x=\"" + Fmt(tx) + "\" y=\"" + Fmt(ty) + "\" text-anchor=\"end\" font-size=\"12\" transform=\"rotate(-45 " + Fmt(tx) + " " + Fmt(ty) + ")\">" + name + "</text>\n";
      for (size_t j = 0; j < p; ++j) {
        // A NaN coefficient is coloured as 0 (white), while its cell text still shows the value.
        const double r = std::isfinite(rm[i][j]) ? std::clamp(rm[i][j], -1.0, 1.0) : 0;
        // Blue for negative, red for positive, white at 0.
        const int fade = static_cast<int>(255 * (1 - std::fabs(r)));
        char col[16];
        // For example, r = 0.5 gives fade 127 and "#ff7f7f", a light red, while r = -1 gives fade
        // 0 and "#0000ff".
        std::snprintf(col, sizeof col, r >= 0 ? "#ff%02x%02x" : "#%02x%02xff", fade, fade);
        b += "<rect x=\"" + Fmt(P.L + cell * j) + "\" y=\"" + Fmt(P.T + cell * i) + "\" width=\"" + Fmt(cell) + "\" height=\"" + Fmt(cell) + "\" fill=\"" + col + "\" stroke=\"white\"/>\n";
        b += "<text x=\"" + Fmt(P.L + cell * (j + 0.5)) + "\" y=\"" + Fmt(P.T + cell * (i + 0.5) + 4) + "\" text-anchor=\"middle\" font-size=\"11\">" + Fmt(rm[i][j]) + "</text>\n";
      }
    }
    // Colour scale as the legend of the one series.
    const double lx = P.L + cell * p + 30;
    // Eleven swatches run from r = 1 down to r = -1 in steps of 0.2. Labels are written only at 1,
    // 0 and -1 (k = 0, 5, 10).
    for (int k = 0; k <= 10; ++k) {
      const double r = 1 - k / 5.0;
      const int fade = static_cast<int>(255 * (1 - std::fabs(r)));
      char col[16];
      std::snprintf(col, sizeof col, r >= 0 ? "#ff%02x%02x" : "#%02x%02xff", fade, fade);
      b += "<rect x=\"" + Fmt(lx) + "\" y=\"" + Fmt(P.T + 14 * k) + "\" width=\"14\" height=\"14\" fill=\"" + col + "\"/>";
      if (k % 5 == 0) b += "<text x=\"" + Fmt(lx + 20) + "\" y=\"" + Fmt(P.T + 14 * k + 11) + "\" font-size=\"11\">" + Fmt(r) + "</text>";
      b += "\n";
    }
    b += "<text x=\"" + Fmt(lx) + "\" y=\"" + Fmt(P.T - 6) + "\" font-size=\"11\">r</text>\n";
    P.Raw(b);
    // No axes are drawn, because the heat map supplies its own labels.
    SaveSvg(O, P, false);
  }
  return R;
}


// ---- cluster ----

// Principal component scores (PC1, PC2) of the rows of Data, for pictures.
void FirstTwoScores(const dari::TMatrix& Data, std::vector<double>& xs, std::vector<double>& ys) {
  // xs and ys have one entry per row of Data, starting at zero.
  const int p = Data.NrOfColumns(), n = Data.NrOfRows();
  xs.assign(static_cast<size_t>(n), 0);
  ys.assign(static_cast<size_t>(n), 0);
  // With fewer than two columns, or a failed analysis, the raw first two columns are plotted
  // instead; a single column gets y = 0. The eigen results are removed on both paths.
  if (p < 2 || !dari::CalcPrincComp(&Data, 1, p, 0, 0, 1, false)) {
    dari::RemoveEigenMatrix();
    for (int i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = Data.Elem(1, i + 1), ys[static_cast<size_t>(i)] = p > 1 ? Data.Elem(2, i + 1) : 0;
    return;
  }
  // Each score adds the centred value times the column's loading on components 1 and 2. Unlike
  // Pca, no sign convention is applied.
  for (int k = 1; k <= p; ++k) {
    double m = 0;
    for (int i = 1; i <= n; ++i) m += Data.Elem(k, i);
    m /= n;
    for (int i = 1; i <= n; ++i) {
      xs[static_cast<size_t>(i - 1)] += (Data.Elem(k, i) - m) * dari::GetEigenResult(1, k);
      ys[static_cast<size_t>(i - 1)] += (Data.Elem(k, i) - m) * dari::GetEigenResult(2, k);
    }
  }
  dari::RemoveEigenMatrix();
}

// Cluster numbers 1..k of the n objects after the first n - k merges of the
// dendrogram, numbered in order of first appearance.
std::vector<int> CutTree(const dari::TIntMatrix& Dend, int n, int k) {
  // Node numbers: 1..n are the objects and n + s is the cluster formed by merge s. Index 0 is
  // unused.
  std::vector<int> parent(static_cast<size_t>(2 * n), 0);
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
  // Follows parent links up to the root, the largest cluster containing a.
  auto find = [&](int a) {
    while (parent[static_cast<size_t>(a)] != a) a = parent[static_cast<size_t>(a)];
    return a;
  };
  // Joins the roots of the two nodes merged at step s under node n + s. For example, n = 4 and k =
  // 2 apply merges 1 and 2 only.
  for (int s = 1; s <= n - k; ++s) {
    parent[static_cast<size_t>(find(Dend.Elem(1, s)))] = n + s;
    parent[static_cast<size_t>(find(Dend.Elem(2, s)))] = n + s;
  }
  std::map<int, int> number;
  std::vector<int> m(static_cast<size_t>(n));
  // Clusters are numbered in the order their first object appears, so object 1 is always in
  // cluster 1.
  for (int i = 1; i <= n; ++i) {
    const int root = find(i);
    if (!number.count(root)) {
      const int next = static_cast<int>(number.size()) + 1;
      number[root] = next;
    }
    m[static_cast<size_t>(i - 1)] = number[root];
  }
  return m;
}

TResult Cluster(const TInput& In, const TOptions& O) {
  // Maps each --linkage name to the library's linkage rule.
  static const std::map<std::string, dari::TClusterMethod> rules = {
      {"single", dari::cmSingleLink}, {"complete", dari::cmCompleteLink}, {"ward", dari::cmWard},
      {"average", dari::cmAvgLink},   {"flexible", dari::cmFlexLink},     {"upgma", dari::cmUpgma}};
  // --k or --linkage must be given.
  if (O.Linkage.empty() && O.K < 1) throw std::runtime_error("cluster needs --k N (k-means) or --linkage RULE");
  const std::vector<int> cols = NumericColumns(In, O.Columns);
  if (cols.empty()) throw std::runtime_error(In.FileName + ": no numeric column");
  const std::vector<int> rows = CompleteRows(In, cols);
  const int n = static_cast<int>(rows.size()), p = static_cast<int>(cols.size());
  // Hierarchical clustering without --k cuts the tree into 2 clusters.
  const int k = O.K > 0 ? O.K : 2;
  if (n < k || n < 2) throw std::runtime_error(In.FileName + ": fewer complete rows than clusters");
  dari::TMatrix data;
  data.Resize(p, n);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < p; ++c) data.SetVal(c + 1, i + 1, In.Table->Elem(cols[static_cast<size_t>(c)], rows[static_cast<size_t>(i)]));
  std::vector<int> member(static_cast<size_t>(n));
  dari::TIntMatrix dend;
  dari::TVector mergeDist, positions;
  TResult R;
  if (O.Linkage.empty()) {
    dari::TMatrix centres;
    dari::TIntVector memb, sizes;
    // The two 0 arguments and O.Seed go to the library. With seed 0 the help text says rows 1..k
    // are the start centres.
    dari::kMeansClustering(&data, 0, 0, k, O.Seed, &centres, &memb, &sizes);
    if (gStop()) throw TStopped("interrupted");
    // memb holds 1-based cluster numbers, one per complete row.
    for (int i = 0; i < n; ++i) member[static_cast<size_t>(i)] = memb.Elem(i + 1);
    R.Doc["method"] = "k-means";
  } else {
    const auto it = rules.find(O.Linkage);
    if (it == rules.end()) throw std::runtime_error("unknown --linkage \"" + O.Linkage + "\" (single, complete, ward, average, flexible, upgma)");
    // The callback forwards the library's percentage to the terminal progress bar.
    const int rc = dari::AgglomClustering(nullptr, &data, dari::dmEuclid, it->second, 0.625, &dend, &mergeDist, &positions,
                                          [](dari::TObject*, double percent, double) { ProgressBar(percent); }, nullptr);
    ProgressBar(100);
    // Any nonzero return code is reported as an interruption.
    if (rc != 0 || gStop()) throw TStopped("interrupted");
    member = CutTree(dend, n, k);
    R.Doc["method"] = O.Linkage + " linkage";
    R.Doc["merges"] = Json::array();
    // One entry per merge (n - 1 in all): the two node numbers joined and the distance at which
    // they merged.
    for (int s = 1; s < n; ++s) R.Doc["merges"].push_back({dend.Elem(1, s), dend.Elem(2, s), J(mergeDist.Elem(s))});
  }
  // Sizes and centres (means of the members) per cluster 1..k.
  std::vector<int> size(static_cast<size_t>(k), 0);
  std::vector<std::vector<double>> centre(static_cast<size_t>(k), std::vector<double>(static_cast<size_t>(p), 0));
  for (int i = 0; i < n; ++i) {
    const int m = member[static_cast<size_t>(i)];
    // Cluster numbers outside 1..k are not counted.
    if (m < 1 || m > k) continue;
    ++size[static_cast<size_t>(m - 1)];
    for (int c = 0; c < p; ++c) centre[static_cast<size_t>(m - 1)][static_cast<size_t>(c)] += data.Elem(c + 1, i + 1);
  }
  for (int m = 0; m < k; ++m)
    for (int c = 0; c < p; ++c)
      if (size[static_cast<size_t>(m)] > 0) centre[static_cast<size_t>(m)][static_cast<size_t>(c)] /= size[static_cast<size_t>(m)];
  // Membership per row of the file; null for rows left out.
  Json jm = Json::array();
  TTable mt;
  mt.Header = {"row", "cluster"};
  // byRow stays 0 for rows left out, which become null in JSON and "NA" in the --out file.
  std::vector<int> byRow(static_cast<size_t>(In.Rows()), 0);
  for (int i = 0; i < n; ++i) byRow[static_cast<size_t>(rows[static_cast<size_t>(i)] - 1)] = member[static_cast<size_t>(i)];
  for (int r = 0; r < In.Rows(); ++r) {
    jm.push_back(byRow[static_cast<size_t>(r)] > 0 ? Json(byRow[static_cast<size_t>(r)]) : Json(nullptr));
    mt.Rows.push_back({std::to_string(r + 1), byRow[static_cast<size_t>(r)] > 0 ? std::to_string(byRow[static_cast<size_t>(r)]) : "NA"});
  }
  R.Doc["columns"] = Json::array();
  for (int c : cols) R.Doc["columns"].push_back(In.Names[static_cast<size_t>(c - 1)]);
  R.Doc["membership"] = jm;
  R.Doc["sizes"] = size;
  R.Doc["centres"] = Json::array();
  R.Csv.Header = {"cluster", "size"};
  for (int c : cols) R.Csv.Header.push_back(In.Names[static_cast<size_t>(c - 1)]);
  for (int m = 0; m < k; ++m) {
    Json jc = Json::array();
    std::vector<std::string> row = {std::to_string(m + 1), std::to_string(size[static_cast<size_t>(m)])};
    for (int c = 0; c < p; ++c) jc.push_back(J(centre[static_cast<size_t>(m)][static_cast<size_t>(c)])), row.push_back(Num(centre[static_cast<size_t>(m)][static_cast<size_t>(c)]));
    R.Doc["centres"].push_back(jc);
    R.Csv.Rows.push_back(row);
  }
  R.Text = R.Doc["method"].get<std::string>() + ", " + std::to_string(k) + " clusters of " + std::to_string(n) +
           " rows (centres are member means)\n" + R.Csv.Text();
  // The membership file lists every file row, not only the clustered ones.
  if (!O.Out.empty()) WriteFileWhole(O.Out, mt.Csv());
  if (!O.Svg.empty()) {
    TSvgPlot P;
    if (O.Linkage.empty()) {
      std::vector<double> xs, ys;
      FirstTwoScores(data, xs, ys);
      P.Title = "k-means clusters on the first two principal components";
      P.XLabel = "PC1";
      P.YLabel = "PC2";
      P.Range(xs, ys);
      for (int m = 1; m <= k; ++m) {
        std::vector<double> gx, gy;
        for (int i = 0; i < n; ++i)
          if (member[static_cast<size_t>(i)] == m) gx.push_back(xs[static_cast<size_t>(i)]), gy.push_back(ys[static_cast<size_t>(i)]);
        P.Points(gx, gy, SeriesColour(static_cast<size_t>(m - 1)), "cluster " + std::to_string(m));
      }
    } else {
      // Dendrogram: leaves along x at their positions, merges at their distance.
      P.Title = "Dendrogram (" + O.Linkage + " linkage)";
      P.XLabel = "rows (leaf order)";
      P.YLabel = "merge distance";
      // Indexed by node number: objects stay at height 0 and node n + s sits at the distance of
      // merge s. positions gives each node's horizontal place.
      std::vector<double> h(static_cast<size_t>(2 * n), 0.0), x(static_cast<size_t>(2 * n), 0.0);
      for (int c = 1; c < 2 * n; ++c) x[static_cast<size_t>(c)] = positions.Elem(c);
      for (int s = 1; s < n; ++s) h[static_cast<size_t>(n + s)] = mergeDist.Elem(s);
      // Index 0 is unused, so it is kept out of the x range.
      P.Range({x.begin() + 1, x.end()}, h);
      // The y axis starts at 0, the height of the leaves.
      P.Y0 = 0;
      std::string b;
      for (int s = 1; s < n; ++s) {
        const int a = dend.Elem(1, s), c = dend.Elem(2, s);
        const double top = P.Py(h[static_cast<size_t>(n + s)]);
        // Draws a vertical line from each merged node's own height up to the height of this merge.
        for (int e : {a, c})
          b += "<line x1=\"" + Fmt(P.Px(x[static_cast<size_t>(e)])) + "\" y1=\"" + Fmt(P.Py(h[static_cast<size_t>(e)])) + "\" x2=\"" +
               Fmt(P.Px(x[static_cast<size_t>(e)])) + "\" y2=\"" + Fmt(top) + "\" stroke=\"#1f77b4\"/>\n";
        // A horizontal bar joins the two nodes at the merge height.
        b += "<line x1=\"" + Fmt(P.Px(x[static_cast<size_t>(a)])) + "\" y1=\"" + Fmt(top) + "\" x2=\"" + Fmt(P.Px(x[static_cast<size_t>(c)])) +
             "\" y2=\"" + Fmt(top) + "\" stroke=\"#1f77b4\"/>\n";
      }
      P.Raw(b);
    }
    SaveSvg(O, P);
  }
  return R;
}

// ---- test ----

void Fill(dari::TVector& t, const std::vector<double>& v) {
  // Resizes t to v's length and copies v into it, 1-based.
  t.SetNrOfElem(static_cast<int>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) t.SetVal(static_cast<int>(i) + 1, v[i]);
}

TResult Test(const TInput& In, const TOptions& O) {
  // The column is looked up and must be numeric before either branch runs.
  const int c = NumericColumn(In, O.Column, "--column");
  TResult R;
  R.Doc["column"] = O.Column;
  R.Csv.Header = {"test", "statistic", "value", "p"};
  auto add = [&R](const std::string& name, const std::string& stat, double v, double p) {
    R.Doc["tests"].push_back({{"test", name}, {"statistic", stat}, {"value", J(v)}, {"p", J(p)}});
    R.Csv.Rows.push_back({name, stat, Num(v), Num(p)});
  };
  R.Doc["tests"] = Json::array();
  // Without --group, the column's valid values are tested as a single sample.
  if (O.Group.empty()) {
    const std::vector<double> v = In.Valid(c);
    R.Doc["n"] = v.size();
    dari::TVector tv;
    Fill(tv, v);
    double w = kNaN, pw = kNaN;
    // A failed test whose p-value is negative reports NaN. W keeps whatever the library wrote.
    if (dari::ShapiroWilkTest(&tv, 0, w, pw) < 0 && pw < 0) pw = kNaN;
    add("shapiro-wilk", "W", w, pw);
    if (v.size() >= 5) {
      dari::TVector lv;
      Fill(lv, v);
      const double d = dari::PerformLillieforsTest(&lv, false);
      add("lilliefors", "D", d, dari::LillieforsPValue(static_cast<int>(v.size()), d));
    }
    // Grubbs gives a decision but no p-value, so its p is NaN. The JSON reports the outlier's
    // value, not its position.
    if (v.size() > 3) {
      double g = 0;
      const int at = dari::GrubbsTest(&tv, 0.05, g);
      add("grubbs", "G", g, kNaN);
      R.Doc["grubbs_outlier"] = at > 0 ? Json(v[static_cast<size_t>(at - 1)]) : Json(nullptr);
    }
  } else {
    const std::vector<std::string> g = GroupLabels(In, O.Group);
    const std::vector<std::string> names = Distinct(g);
    std::vector<double> all;
    std::vector<int> gi;
    std::vector<std::vector<double>> per(names.size());
    for (int r = 1; r <= In.Rows(); ++r) {
      const std::string& lab = g[static_cast<size_t>(r - 1)];
      // Rows with no label or no number in the column are skipped.
      if (lab.empty() || !In.Table->IsNumber(c, r)) continue;
      // Finds the label's position in names. gi stores that position plus 1, so groups are coded
      // from 1.
      const size_t k = static_cast<size_t>(std::find(names.begin(), names.end(), lab) - names.begin());
      all.push_back(In.Table->Elem(c, r));
      gi.push_back(static_cast<int>(k) + 1);
      per[k].push_back(all.back());
    }
    // The group count is checked only after collecting, because labels are known only once every
    // row has been read.
    if (names.size() < 2) throw std::runtime_error(In.FileName + ": --group column \"" + O.Group + "\" holds fewer than two groups");
    R.Doc["groups"] = names;
    dari::TVector tv;
    Fill(tv, all);
    dari::TIntVector ti;
    ti.SetNrOfElem(static_cast<int>(gi.size()));
    for (size_t i = 0; i < gi.size(); ++i) ti.SetVal(static_cast<int>(i) + 1, gi[i]);
    double ssb = 0, ssw = 0, sst = 0, f = 0;
    int dfb = 0, dfw = 0, dft = 0;
    const double pa = dari::Anova1F(&tv, &ti, ssb, ssw, sst, dfb, dfw, dft, f);
    // A negative result code becomes NaN for p, while F and the sums of squares are still
    // reported.
    add("anova", "F", f, pa >= 0 ? pa : kNaN);
    R.Doc["anova"] = {{"ss_between", J(ssb)}, {"ss_within", J(ssw)}, {"ss_total", J(sst)}, {"df_between", dfb},
                      {"df_within", dfw}, {"df_total", dft}};
    // Runs a two-sided Mann-Whitney test on every pair of groups, in the order they first appear.
    for (size_t a = 0; a < names.size(); ++a)
      for (size_t b = a + 1; b < names.size(); ++b) {
        dari::TVector va, vb;
        Fill(va, per[a]);
        Fill(vb, per[b]);
        double u = 0;
        const double pu = dari::PerformMannWhitneyUTest(&va, &vb, true, u);
        add("mann-whitney " + names[a] + " vs " + names[b], "U", u, pu >= 0 ? pu : kNaN);
      }
  }
  R.Text = "tests of column " + O.Column + (O.Group.empty() ? "" : " between the groups of " + O.Group) + "\n" + R.Csv.Text();
  return R;
}

// ---- spectrum ----

TResult Spectrum(const TInput& In, const TOptions& O) {
  // Maps each --window name to the library's weighting window.
  static const std::map<std::string, dari::TFastFourierWgtWin> windows = {
      {"rectangle", dari::fwRectangle}, {"triangle", dari::fwTriangle},       {"cos2", dari::fwCos2},
      {"gauss", dari::fwGauss},         {"hamming", dari::fwHamming},         {"blackman", dari::fwBlackman},
      {"blackman-harris", dari::fwBlkmHarris}, {"blackman-nuttall", dari::fwBlkmNuttall}};
  const int c = NumericColumn(In, O.Column, "--column");
  const std::string wname = O.Window.empty() ? "rectangle" : O.Window;
  const auto w = windows.find(wname);
  if (w == windows.end()) throw std::runtime_error("unknown --window \"" + wname + "\"");
  // The negated test also rejects NaN.
  if (!(O.Dt > 0) || !std::isfinite(O.Dt)) throw std::runtime_error("--dt must be a positive number of seconds");
  const std::vector<double> v = In.Valid(c);
  int n = 1;
  while (n * 2 <= static_cast<int>(v.size()) && n < (1 << 23)) n *= 2;
  if (v.size() < 2) throw std::runtime_error(In.FileName + ": the spectrum needs at least two values");
  if (static_cast<int>(v.size()) != n)
    std::fprintf(stderr, "note: the first %d of %zu values are used (a power of two)\n", n, v.size());
  dari::TFastFourier fft;
  fft.SetNumData(n);
  // Only the first n values are loaded, 1-based.
  for (int i = 1; i <= n; ++i) fft.SetRealVal(i, v[static_cast<size_t>(i - 1)]);
  fft.SetWgtWin(w->second);
  fft.Transform();
  TResult R;
  R.Doc["column"] = O.Column;
  R.Doc["n"] = n;
  R.Doc["window"] = wname;
  R.Csv.Header = {"frequency", "power"};
  std::vector<double> fs, ps;
  // Bin l has frequency l / (dt n), from 0 up to the Nyquist frequency at l = n / 2. For example,
  // dt = 0.01 and n = 512 give steps of about 0.195 Hz, ending at 50 Hz.
  for (int l = 0; l <= n / 2; ++l) {
    fs.push_back(l / (O.Dt * n));
    ps.push_back(fft.PowerSpec(l));
    R.Csv.Rows.push_back({Num(fs.back()), Num(ps.back())});
  }
  R.Doc["frequency"] = fs;
  R.Doc["power"] = ps;
  R.Text = "power spectrum of " + O.Column + ", " + std::to_string(n) + " samples, " + wname + " window\n" + R.Csv.Text();
  if (!O.Svg.empty()) {
    TSvgPlot P;
    P.Title = "Power spectrum of " + O.Column;
    P.XLabel = "frequency (Hz)";
    P.YLabel = "power";
    P.Range(fs, ps);
    P.Line(fs, ps, SeriesColour(0), "");
    SaveSvg(O, P);
  }
  return R;
}

// ---- smooth ----

TResult Smooth(const TInput& In, const TOptions& O) {
  const int c = NumericColumn(In, O.Column, "--column");
  // Defaults to average. An unknown name is rejected only after the checks below.
  const std::string m = O.Method.empty() ? "average" : O.Method;
  const std::vector<double> v = In.Valid(c);
  // The window must be odd and at least 3.
  if (O.WindowSize < 3 || O.WindowSize % 2 == 0) throw std::runtime_error("--window must be odd and at least 3");
  // The column needs more values than the window length.
  if (static_cast<int>(v.size()) <= O.WindowSize)
    throw std::runtime_error(In.FileName + ": the column holds no more values than the window");
  dari::TVector src;
  Fill(src, v);
  dari::TVector dst;
  dst.SetNrOfElem(static_cast<int>(v.size()));
  const int last = static_cast<int>(v.size());
  // Each method is applied to the whole column, elements 1 through last.
  if (m == "average") dari::MovingAverageSmooth(&src, 1, last, &dst, O.WindowSize);
  else if (m == "median") dari::MovingMedianSmooth(&src, 1, last, &dst, O.WindowSize);
  else if (m == "weighted") dari::WeightedAverageSmooth(&src, 1, last, &dst, O.WindowSize);
  else if (m == "polynomial") dari::PolynomialSmooth(&src, 1, last, &dst, O.WindowSize);
  else throw std::runtime_error("unknown --method \"" + m + "\" (average, median, weighted, polynomial)");
  TResult R;
  R.Doc["column"] = O.Column;
  R.Doc["method"] = m;
  R.Doc["window"] = O.WindowSize;
  R.Csv.Header = {O.Column, "smoothed"};
  std::vector<double> s, idx;
  for (int i = 1; i <= last; ++i) {
    s.push_back(dst.Elem(i));
    idx.push_back(i);
    // Each CSV line pairs an original value with its smoothed value.
    R.Csv.Rows.push_back({Num(v[static_cast<size_t>(i - 1)]), Num(s.back())});
  }
  R.Doc["smoothed"] = s;
  // The text form is the same CSV table.
  R.Text = R.Csv.Csv();
  if (!O.Svg.empty()) {
    TSvgPlot P;
    P.Title = O.Column + ", " + m + " smoothing over " + std::to_string(O.WindowSize);
    P.XLabel = "index";
    P.YLabel = O.Column;
    std::vector<double> both = v;
    both.insert(both.end(), s.begin(), s.end());
    // The y range covers the data and the smoothed values together.
    P.Range(idx, both);
    P.Points(idx, v, SeriesColour(0), "data");
    P.Line(idx, s, SeriesColour(1), "smoothed");
    SaveSvg(O, P);
  }
  return R;
}

}  // namespace

void AddCommands(CLI::App& App, TOptions& O) {
  // Adds the options every subcommand shares. Its callback records the subcommand's name in
  // O.Command, which is what Run dispatches on.
  auto common = [&O](CLI::App* c) {
    c->add_option("file", O.File, "CSV file with a header row of column names")->required();
    c->add_option("--format", O.Format, "output: text, json or csv")->check(CLI::IsMember({"text", "json", "csv"}));
    c->add_option("--delimiter", O.Delimiter, "cell delimiter: , ; : or tab (default: detected)");
    c->callback([&O, c] { O.Command = c->get_name(); });
  };
  CLI::App* d = App.add_subcommand("describe", "count, missing, mean, sd, quartiles, skewness, kurtosis, normality p per numeric column");
  common(d);
  CLI::App* p = App.add_subcommand("pca", "principal components: eigenvalues, explained shares, loadings");
  common(p);
  // All subcommands write into the same TOptions, so fields such as Svg, Columns, Method and Group
  // are read differently by each command.
  p->add_option("--columns", O.Columns, "columns to use (default: every numeric one)")->delimiter(',');
  p->add_flag("--correlation", O.Correlation, "use the correlation matrix instead of the covariance matrix");
  p->add_option("--scores", O.Scores, "write the scores of every row as CSV to this file");
  p->add_option("--svg", O.Svg, "draw the scores of PC1 and PC2 with the loadings as arrows");
  p->add_option("--group", O.Group, "colour the scores by the values of this column");
  CLI::App* r = App.add_subcommand("regress", "polynomial least-squares fit of one column on another");
  common(r);
  r->add_option("--x", O.X, "column of the independent variable")->required();
  r->add_option("--y", O.Y, "column of the dependent variable")->required();
  r->add_option("--degree", O.Degree, "degree of the polynomial (1..10, default 1)");
  r->add_option("--svg", O.Svg, "draw data, fitted curve and residuals");
  CLI::App* c = App.add_subcommand("corr", "correlation matrix with two-sided p-values");
  common(c);
  c->add_option("--method", O.Method, "pearson (default), spearman or kendall")
      ->check(CLI::IsMember({"pearson", "spearman", "kendall"}));
  c->add_option("--columns", O.Columns, "columns to use (default: every numeric one)")->delimiter(',');
  c->add_option("--svg", O.Svg, "draw the matrix as a heat map");
  CLI::App* k = App.add_subcommand("cluster", "k-means (--k N) or hierarchical (--linkage RULE) clustering of the rows");
  common(k);
  // --k serves both methods. With --linkage it sets where the tree is cut.
  k->add_option("--k", O.K, "number of clusters (k-means; with --linkage where the tree is cut, default 2)");
  k->add_option("--linkage", O.Linkage, "single, complete, ward, average, flexible or upgma (Euclidean distances)");
  k->add_option("--seed", O.Seed, "k-means start: 0 takes rows 1..k as centres, else random rows from this seed");
  k->add_option("--columns", O.Columns, "columns to use (default: every numeric one)")->delimiter(',');
  k->add_option("--out", O.Out, "write the membership of every row as CSV to this file");
  k->add_option("--svg", O.Svg, "draw the dendrogram (--linkage) or the clusters on PC1/PC2 (--k)");
  CLI::App* t = App.add_subcommand("test", "normality and outlier tests of a column, or analysis of variance and rank tests between groups");
  common(t);
  t->add_option("--column", O.Column, "the numeric column to test")->required();
  t->add_option("--group", O.Group, "column of group labels: one-way analysis of variance and Mann-Whitney tests");
  CLI::App* s = App.add_subcommand("spectrum", "power spectrum of a column (the first 2^m values)");
  common(s);
  s->add_option("--column", O.Column, "the numeric column")->required();
  s->add_option("--dt", O.Dt, "seconds between samples (default 1)");
  s->add_option("--window", O.Window, "rectangle, triangle, cos2, gauss, hamming, blackman, blackman-harris, blackman-nuttall");
  s->add_option("--svg", O.Svg, "draw the spectrum");
  CLI::App* m = App.add_subcommand("smooth", "smoothed column, as CSV by default");
  common(m);
  m->add_option("--column", O.Column, "the numeric column")->required();
  m->add_option("--method", O.Method, "average, median, weighted or polynomial (default average)");
  // Writes WindowSize, which is separate from the spectrum's Window field.
  m->add_option("--window", O.WindowSize, "window length, odd, at least 3 (default 5)");
  m->add_option("--svg", O.Svg, "draw data and smoothed curve");
}

int Run(const TOptions& O) {
  // The whole CSV file is loaded once, before dispatching.
  const TInput in = LoadCsv(O.File, O.Delimiter);
  TResult r;
  // An unmatched Command leaves r default-constructed, and Emit prints that empty result.
  if (O.Command == "describe") r = Describe(in);
  else if (O.Command == "pca") r = Pca(in, O);
  else if (O.Command == "regress") r = Regress(in, O);
  else if (O.Command == "corr") r = Corr(in, O);
  else if (O.Command == "cluster") r = Cluster(in, O);
  else if (O.Command == "test") r = Test(in, O);
  else if (O.Command == "spectrum") r = Spectrum(in, O);
  else if (O.Command == "smooth") r = Smooth(in, O);
  Emit(O, r);
  return 0;
}

}  // namespace daricli
