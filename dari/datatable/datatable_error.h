// DARIDataTableError: the exception of TDataTable.
#pragma once

#include "dari/base/error.h"

namespace dari {

class DARIDataTableError : public DARIError {
 public:
  using DARIError::DARIError;
};

}  // namespace dari
