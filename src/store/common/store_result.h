// The result of every store routine that can fail: a value or a StoreError. One alias
// for the whole store, so that its libraries and their callers name the same type.
#pragma once

#include "base/result.h"
#include "store/common/store_error.h"

namespace store {

template <typename T>
using Result = base::Result<T, StoreError>;

}  // namespace store
