// DARIComplexError: the exception of the complex-number module; no function of the module raises it.
#pragma once

#include "dari/base/error.h"

namespace dari {

class DARIComplexError : public DARIError {
 public:
  using DARIError::DARIError;
};

}  // namespace dari
