// Names the cases of a parameterised test: in test lists (`ctest -N`, --gtest_list_tests) and in
// failure messages, a case is known by its Name field; what the case holds is left to each test.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace test_names {
// A parameter type that carries its own case name.
template <class T>
concept TNamedCase = requires(const T& Case) {
  {std::string(Case.Name)};
};
}  // namespace test_names

// The name of a case for INSTANTIATE_TEST_SUITE_P:
//   INSTANTIATE_TEST_SUITE_P(Cases, DragTest, ::testing::ValuesIn(DragCases), CaseName());
struct CaseName {
  template <test_names::TNamedCase T>
  std::string operator()(const ::testing::TestParamInfo<T>& Info) const {
    return std::string(Info.param.Name);
  }
};

// How GoogleTest prints a case in a failure message: by its name, never as raw bytes. Found by
// argument-dependent lookup for case types declared at namespace scope outside any namespace.
template <test_names::TNamedCase T>
void PrintTo(const T& Case, std::ostream* Out) {
  *Out << Case.Name;
}
