// Distribution functions: a table of upper quantiles of the standard normal,
// Student t and chi-square distributions, then the 95 % confidence interval of
// a mean (the sepal length of the setosa irises).
// Usage: distributions_example [file.csv] (default: the shipped iris data; any file
// with a "sepal_length" column and a text column naming the species will do).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dari/dari.h"
#include "example_files.h"

int main(int argc, char** argv) {
  using namespace dari;

  if (argc > 2) {
    std::fprintf(stderr, "usage: distributions_example [file.csv]\n");
    return 2;
  }
  // Read the data first, so that a bad file stops the program before any output.
  const std::filesystem::path path =
      argc == 2 ? std::filesystem::path(argv[1]) : example::ShippedDataFile(argv[0], "iris.csv");
  example::CsvTable table;
  std::string error = example::ReadCsvTable(path, table);
  int column = -1;
  for (size_t c = 0; c < table.names.size(); ++c)
    if (table.names[c] == "sepal_length") column = static_cast<int>(c);
  std::vector<double> x;  // sepal lengths of the setosa flowers
  for (int r = 0; r < table.rows && column >= 0 && !table.labels.empty(); ++r)
    if (table.labels[static_cast<size_t>(r)] == "setosa") x.push_back(table.Value(r, column));
  if (error.empty() && x.size() < 3)
    error = "needs a numeric column \"sepal_length\" and at least three rows labelled \"setosa\"";
  if (!error.empty()) {
    std::fprintf(stderr, "distributions_example: %s: %s\n", path.string().c_str(), error.c_str());
    return 1;
  }

  const double probs[] = {0.90, 0.95, 0.975, 0.99, 0.995};
  std::printf("%-16s", "quantile at p");
  for (double p : probs) std::printf("  %7.3f", p);
  std::printf("\n");
  std::printf("%-16s", "normal");
  for (double p : probs) std::printf("  %7.4f", nDistriQuantile(p));
  std::printf("\n");
  for (int df : {5, 30}) {
    std::printf("t, %2d df%8s", df, "");
    for (double p : probs) std::printf("  %7.4f", tDistriQuantile(p, df));
    std::printf("\n");
  }
  for (int df : {1, 5}) {
    std::printf("chi-square, %d df", df);
    for (double p : probs) std::printf("  %7.4f", chi2DistriQuantile(p, df));
    std::printf("\n");
  }

  const int n = static_cast<int>(x.size());
  TMatrix sample;
  sample.Resize(1, n);
  for (int r = 1; r <= n; ++r) sample.SetVal(1, r, x[static_cast<size_t>(r - 1)]);
  double mean = 0, variance = 0;
  sample.MeanVar(1, 1, 1, n, mean, variance);
  const double s = std::sqrt(variance);
  const double normalHalf = ConfidenceInterval(0.05, s, n);
  const double tHalf = tDistriQuantile(0.975, n - 1) * s / std::sqrt(static_cast<double>(n));
  std::printf("\nsepal length of %d setosa irises: mean %.3f cm, standard deviation %.4f cm\n",
              n, mean, s);
  std::printf("95 %% confidence interval of the mean (normal): %.3f .. %.3f cm\n",
              mean - normalHalf, mean + normalHalf);
  std::printf("95 %% confidence interval of the mean (t, %d df): %.3f .. %.3f cm\n", n - 1,
              mean - tHalf, mean + tHalf);
  return 0;
}
