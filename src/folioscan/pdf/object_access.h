// Object::Access: the bridge between Object and the reader's handle, for the
// adapter's implementation files only (it pulls in the reader's headers).
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <new>

#include "folioscan/pdf/object.h"

namespace folioscan::pdf {

struct Object::Access {
  static_assert(sizeof(QPDFObjectHandle) <= sizeof(Object::storage_));
  static_assert(alignof(QPDFObjectHandle) <= alignof(void*));

  static QPDFObjectHandle& handle(Object& o) {
    return *std::launder(reinterpret_cast<QPDFObjectHandle*>(o.storage_));
  }
  // The reader's handles are not const-correct (they resolve lazily), so a
  // const Object still hands out a usable handle.
  static QPDFObjectHandle& handle(const Object& o) {
    return *std::launder(reinterpret_cast<QPDFObjectHandle*>(o.storage_));
  }
  // A value read from a container: a stored reference stays a reference.
  static Object stored(QPDFObjectHandle h) {
    Object o;
    handle(o) = h;
    o.as_reference_ = h.isIndirect();
    return o;
  }
  // The object itself (a top-level indirect object, or a resolved value).
  static Object direct(QPDFObjectHandle h) {
    Object o;
    handle(o) = h;
    o.as_reference_ = false;
    return o;
  }
};

}  // namespace folioscan::pdf
