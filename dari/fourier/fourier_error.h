// DARIFourierError: the exception of TFastFourier.
#pragma once

#include "dari/base/error.h"

namespace dari {

class DARIFourierError : public DARIError {
 public:
  using DARIError::DARIError;
};

}  // namespace dari
