// Small helpers of the binding files for clustering, neighbours, curve fits,
// smoothing and Fourier/wavelet transforms: fresh result containers, keyword
// choices given as strings, and argument checks that raise the usual Python
// errors. Every function here needs the GIL.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>

#include "dari/matrix/int_matrix.h"
#include "dari/matrix/matrix.h"
#include "dari/vector/int_vector.h"
#include "dari/vector/vector.h"

namespace dari::python {

namespace py = pybind11;

// A vector of N (>= 1) zeros, marked as holding data.
template <class V>
std::unique_ptr<V> NewVec(int N) {
  auto v = std::make_unique<V>(nullptr);
  v->Resize(N);
  v->SetIsEmpty(false);
  return v;
}

// A matrix of Rows x Cols (both >= 1) zeros.
template <class M>
std::unique_ptr<M> NewMat(int Rows, int Cols) {
  auto m = std::make_unique<M>(nullptr);
  m->Resize(Cols, Rows);
  return m;
}

// The position of Value (a str) among Options; ValueError naming the choices
// otherwise, TypeError for a non-string.
inline int Choice(py::handle Value, const char* Name, std::initializer_list<const char*> Options) {
  if (!py::isinstance<py::str>(Value)) throw py::type_error(std::string(Name) + " must be a str");
  const std::string s = Value.cast<std::string>();
  int i = 0;
  std::string all;
  for (const char* o : Options) {
    if (s == o) return i;
    all += (i ? ", '" : "'") + std::string(o) + "'";
    ++i;
  }
  throw py::value_error(std::string(Name) + " must be one of " + all + ", got '" + s + "'");
}

// ValueError unless A and B (element counts) are equal.
inline void SameLength(std::size_t A, std::size_t B, const char* NameA, const char* NameB) {
  if (A != B)
    throw py::value_error(std::string(NameA) + " and " + NameB + " must have the same length, got " +
                          std::to_string(A) + " and " + std::to_string(B));
}

}  // namespace dari::python
