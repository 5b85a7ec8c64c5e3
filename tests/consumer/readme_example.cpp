#include <cstdio>

#include "dari/dari.h"

int main() {
  using namespace dari;
  try {
    SeedUniformRandom(2026);      // the same numbers on every run
    TVector v;                    // a new vector holds one element, 0.0
    v.Resize(1000);
    v.FillRandomGauss(0.0, 1.0);  // mean 0, standard deviation 1
    double mean = 0, variance = 0;
    v.MeanVar(0, 0, mean, variance);  // (0, 0): the whole vector
    std::printf("1000 normal deviates: mean %.3f, variance %.3f\n", mean, variance);

    TMatrix data;                 // columns are variables, rows objects
    data.Resize(3, 100);          // 3 columns, 100 rows
    data.FillRandomGauss(0.0, 1.0);
    for (int r = 1; r <= 100; ++r)  // make column 3 follow column 1
      data.SetVal(3, r, data.Elem(1, r) + 0.1 * data.Elem(3, r));
    // Columns 1..3, rows 1..100, covariance (mode 1), eigenvalues not normalised.
    if (CalcPrincComp(&data, 1, 3, 1, 100, 1, false)) {
      std::printf("first principal component: eigenvalue %.3f, loadings %.3f %.3f %.3f\n",
                  GetEigenResult(1, 0), GetEigenResult(1, 1), GetEigenResult(1, 2),
                  GetEigenResult(1, 3));
      RemoveEigenMatrix();
    }

    TFileStream file("no-such-file.dat", fmOpenRead);  // raises EFOpenError
  } catch (const Exception& e) {  // the root of every exception dari raises
    std::printf("caught: %s\n", e.what());
  }
  return 0;
}
