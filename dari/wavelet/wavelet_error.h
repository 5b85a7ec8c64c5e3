// DARIWaveletError: the exception of TWavelet1D.
#pragma once

#include "dari/base/error.h"

namespace dari {

class DARIWaveletError : public DARIError {
 public:
  using DARIError::DARIError;
};

}  // namespace dari
