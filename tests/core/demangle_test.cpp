/*
 * Checks that Qel::Debug::demangle turns typeid names and "_Z" symbol names into c++filt's text,
 * and hands any other text back unchanged.
 */
#include "core/demangle.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "core/except.h"

namespace {
namespace demangle_test {

namespace {

TEST(Demangle, TypeAndSymbolNames) {
  struct Case { std::string mangled, want; };
  // Expected texts as c++filt prints them.
  const Case cases[] = {
    {typeid(Qel::type_mismatch).name(), "Qel::type_mismatch"},
    {"N3Qel13type_mismatchE", "Qel::type_mismatch"},
    {"i", "int"},
    {"_Z3foov", "foo()"},
    {"_ZN3Qel5Debug8demangleEPKc", "Qel::Debug::demangle(char const*)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Qel::Debug::demangle(c.mangled), c.want) << c.mangled;
}

TEST(Demangle, GivesBackWhatIsNotAMangledName) {
  // A bare "_Z" and a name led by '*' both count as not mangled, so demangle does not strip the
  // '*' itself.
  for (const char *text : {"hello", "", "_Z", "*N3Qel13type_mismatchE"})
    EXPECT_EQ(Qel::Debug::demangle(text), text);
}

}  // namespace

}  // namespace demangle_test
}  // namespace
