#pragma once
// Runs a function when the scope ends, also when an exception leaves it.
#include <utility>

template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : m_action(std::move(f)) {}
  ~ScopeExit() { m_action(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F m_action;
};
