// Our own stable sorts under a named "comes before" test.
//
// Every ordering of the converter is a strict test `before(a, b)`; elements it
// does not separate keep the order the caller gave them. Short lists are sorted
// by insertion (the ordering's insertion step), longer ones by a merge sort
// with one scratch buffer. Neither asks more of `before` than that it is a
// strict weak order, and neither reads out of range if it is not one, unlike
// std::sort with a broken comparator.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace folioscan::common {

// Lists up to this length are sorted by insertion.
inline constexpr std::size_t kInsertionSortMax = 20;

// The insertion step: moves the last element of [first, last) left past every
// element it comes before, so [first, last) is sorted when [first, last - 1)
// was.
template <typename It, typename Before>
void insert_tail(It first, It last, Before before) {
  if (last - first < 2) return;
  It cur = last - 1;
  auto value = std::move(*cur);
  while (cur != first && before(value, *(cur - 1))) {
    *cur = std::move(*(cur - 1));
    --cur;
  }
  *cur = std::move(value);
}

template <typename It, typename Before>
void insertion_sort(It first, It last, Before before) {
  for (It i = first + (first == last ? 0 : 1); i < last; ++i) insert_tail(first, i + 1, before);
}

namespace detail {

template <typename It, typename T, typename Before>
void merge_sort_rec(It first, It last, std::vector<T>& scratch, Before& before) {
  auto n = static_cast<std::size_t>(last - first);
  if (n <= kInsertionSortMax) {
    insertion_sort(first, last, before);
    return;
  }
  It mid = first + static_cast<std::ptrdiff_t>(n / 2);
  merge_sort_rec(first, mid, scratch, before);
  merge_sort_rec(mid, last, scratch, before);
  if (!before(*mid, *(mid - 1))) return;  // already in order
  scratch.clear();
  for (It i = first; i != mid; ++i) scratch.push_back(std::move(*i));
  auto a = scratch.begin();
  It b = mid, out = first;
  // Take from the right half only when it strictly comes before: stability.
  while (a != scratch.end() && b != last) {
    if (before(*b, *a)) {
      *out++ = std::move(*b++);
    } else {
      *out++ = std::move(*a++);
    }
  }
  while (a != scratch.end()) *out++ = std::move(*a++);
}

}  // namespace detail

template <typename It, typename Before>
void stable_sort_range(It first, It last, Before before) {
  using T = typename std::iterator_traits<It>::value_type;
  if (static_cast<std::size_t>(last - first) <= kInsertionSortMax) {
    common::insertion_sort(first, last, before);
    return;
  }
  std::vector<T> scratch;
  scratch.reserve(static_cast<std::size_t>(last - first) / 2 + 1);
  detail::merge_sort_rec(first, last, scratch, before);
}

template <typename Container, typename Before>
void stable_sort(Container& c, Before before) {
  common::stable_sort_range(std::begin(c), std::end(c), before);
}

}  // namespace folioscan::common
