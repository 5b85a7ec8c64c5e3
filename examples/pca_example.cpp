// Principal component analysis of the numeric columns of a CSV file; by default
// Fisher's iris measurements (150 flowers of three species, four lengths in
// centimetres). The data are read into a TMatrix (columns = variables, rows =
// objects), CalcPrincComp decomposes their covariance matrix, and the component
// scores of a few rows are computed with the matrix product of the centred data
// and the loadings. Usage: pca_example [file.csv]
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dari/dari.h"
#include "example_files.h"

namespace {

// Rows whose scores are printed: the first three of each of the first three
// labels (in order of appearance); without a label column, the first nine rows.
std::vector<int> RowsToShow(const example::CsvTable& table) {
  std::vector<int> rows;
  if (table.labels.empty()) {
    for (int r = 1; r <= table.rows && r <= 9; ++r) rows.push_back(r);
    return rows;
  }
  std::vector<std::string> seen;
  std::vector<int> count;
  for (int r = 1; r <= table.rows; ++r) {
    const std::string& label = table.labels[static_cast<size_t>(r - 1)];
    size_t g = 0;
    while (g < seen.size() && seen[g] != label) ++g;
    if (g == seen.size()) {
      if (seen.size() == 3) continue;
      seen.push_back(label);
      count.push_back(0);
    }
    if (count[g] < 3) {
      ++count[g];
      rows.push_back(r);
    }
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dari;

  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
    std::fprintf(stderr,
                 "usage: pca_example [file.csv]\n"
                 "  principal components of the numeric columns of a CSV file with a header row\n"
                 "  (one text column, such as a species name, is allowed); default: the iris data\n");
    return 2;
  }
  const std::filesystem::path path =
      argc == 2 ? std::filesystem::path(argv[1]) : example::ShippedDataFile(argv[0], "iris.csv");
  example::CsvTable table;
  const std::string error = example::ReadCsvTable(path, table);
  if (!error.empty()) {
    std::fprintf(stderr, "pca_example: %s: %s\n", path.string().c_str(), error.c_str());
    return 1;
  }
  const int vars = static_cast<int>(table.names.size());
  if (vars < 2 || table.rows < 2) {
    std::fprintf(stderr, "pca_example: %s: needs at least two numeric columns and two rows\n",
                 path.string().c_str());
    return 1;
  }
  TMatrix data;
  data.Resize(vars, table.rows);
  for (int r = 1; r <= table.rows; ++r)
    for (int c = 1; c <= vars; ++c) data.SetVal(c, r, table.Value(r - 1, c - 1));
  std::printf("%s: %d rows, %d numeric columns", path.filename().string().c_str(), data.NrOfRows(),
              data.NrOfColumns());
  if (!table.labelName.empty()) std::printf(", labels in column \"%s\"", table.labelName.c_str());
  std::printf("\n\n");

  // Principal components of the covariance matrix (mode 1) of all four
  // columns over all rows; eigenvalues not normalised, so they are the
  // variances of the components.
  if (!CalcPrincComp(&data, 1, vars, 0, 0, 1, false)) {
    std::fprintf(stderr, "the principal component analysis failed\n");
    return 1;
  }
  double total = 0;
  for (int k = 1; k <= vars; ++k) total += GetEigenResult(k, 0);
  if (!(total > 0)) {
    RemoveEigenMatrix();
    std::fprintf(stderr, "pca_example: %s: the columns do not vary\n", path.string().c_str());
    return 1;
  }
  std::printf("%-9s  %10s  %7s  %10s\n", "component", "eigenvalue", "share", "cumulative");
  double cumulative = 0;
  for (int k = 1; k <= vars; ++k) {
    const double share = GetEigenResult(k, 0) / total;
    cumulative += share;
    std::printf("PC%-7d  %10.5f  %5.1f %%  %8.1f %%\n", k, GetEigenResult(k, 0), 100 * share,
                100 * cumulative);
  }

  // Loadings: column k holds eigenvector k. An eigenvector's sign is
  // arbitrary; each is turned so that its largest element is positive.
  TMatrix loadings;
  loadings.Resize(vars, vars);
  for (int k = 1; k <= vars; ++k) {
    int big = 1;
    for (int r = 2; r <= vars; ++r)
      if (std::fabs(GetEigenResult(k, r)) > std::fabs(GetEigenResult(k, big))) big = r;
    const double sign = GetEigenResult(k, big) < 0 ? -1.0 : 1.0;
    for (int r = 1; r <= vars; ++r) loadings.SetVal(k, r, sign * GetEigenResult(k, r));
  }
  RemoveEigenMatrix();

  std::printf("\n%-13s", "loadings");
  for (int k = 1; k <= vars; ++k) std::printf("      PC%d", k);
  std::printf("\n");
  for (int r = 1; r <= vars; ++r) {
    std::printf("%-13.13s", table.names[static_cast<size_t>(r - 1)].c_str());
    for (int k = 1; k <= vars; ++k) std::printf("  %7.4f", loadings.Elem(k, r));
    std::printf("\n");
  }

  // Scores of the first two components: centred data (rows x vars) times the
  // first two loading columns (vars x 2) gives a rows x 2 matrix.
  TMatrix centred;
  centred.Assign(&data);
  TVector means;
  centred.MeanCenterColumns(&means);
  TMatrix firstTwo;
  firstTwo.Resize(2, vars);
  firstTwo.CopyFrom(&loadings, 1, 1, 2, vars, 1, 1);
  TMatrix scores;
  if (!centred.Multiply(&firstTwo, &scores)) {
    std::fprintf(stderr, "matrix sizes do not fit\n");
    return 1;
  }

  std::printf("\nscores of the first two components\n");
  std::printf("%6s  %-12.12s %7s  %7s\n", "row", table.labelName.c_str(), "PC1", "PC2");
  for (int r : RowsToShow(table)) {
    const char* label = table.labels.empty() ? "" : table.labels[static_cast<size_t>(r - 1)].c_str();
    std::printf("%6d  %-12.12s %7.3f  %7.3f\n", r, label, scores.Elem(1, r), scores.Elem(2, r));
  }

  // The scores of a component have the component's eigenvalue as variance.
  double mean = 0, variance = 0;
  scores.MeanVar(1, 1, 1, scores.NrOfRows(), mean, variance);
  std::printf("\nvariance of all %d PC1 scores: %.5f (its eigenvalue)\n", scores.NrOfRows(),
              variance);
  return 0;
}
