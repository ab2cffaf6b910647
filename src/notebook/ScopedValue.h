// Sets a value for the length of a scope and puts the old one back.
#pragma once

template <typename T>
struct ScopedValue {
  T& ref;
  T was;
  ScopedValue(T& r, T value) : ref(r), was(r) { ref = value; }
  ~ScopedValue() { ref = was; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;
};
