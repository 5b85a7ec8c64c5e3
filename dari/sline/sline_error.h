// EVOKSLineError: every error of TSLine; derives from the platform's general exception.
#pragma once

#include "dari/platform/exceptions.h"

namespace dari {

class EVOKSLineError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace dari
