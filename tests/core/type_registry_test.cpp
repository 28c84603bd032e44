/*
 * Checks that a TypeRegistry maps keywords to classes and, on invoke, calls the policy's
 * create_type template for the class registered under that keyword, passing the extra argument
 * through. The Create policy builds a temporary object and logs "keyword=name" into Made, so each
 * test reads the log to see which classes were instantiated and in what order. A failed lookup or
 * a duplicate registration must surface as key_error quoting the keyword.
 */
#include "core/type_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace type_registry_test {

namespace {

// What the registry's users do: the argument collects what was created.
struct Made {
  std::vector<std::string> log;
};

struct Base {
  virtual ~Base() = default;
  virtual std::string name() const = 0;
};
struct Apple : Base {
  std::string name() const override { return "Apple"; }
};
struct Banana : Base {
  std::string name() const override { return "Banana"; }
};

// Policy passed as the registry's first template argument: the registry calls create_type<T> with
// the keyword and the Made reference given to invoke or invoke_all.
struct Create {
  template <typename T>
  static void create_type(const std::string &keyword, Made &made) {
    T object;
    made.log.push_back(keyword + "=" + object.name());
  }
};

using Registry = Qel::TypeRegistry<Create, Made &>;

TEST(TypeRegistry, CreatesObjectsOfRegisteredClassesByKeyword) {
  Registry registry;
  registry.register_type<Apple>("apple");
  registry.register_type<Banana>("banana");
  Made made;
  registry.invoke("banana", made);
  registry.invoke("apple", made);
  EXPECT_EQ(made.log, (std::vector<std::string>{"banana=Banana", "apple=Apple"}));
}

TEST(TypeRegistry, SecondRegistrationOfAKeywordFailsAndTheFirstClassStays) {
  Registry registry;
  registry.register_type<Apple>("fruit");
  try {
    registry.register_type<Banana>("fruit");
    ADD_FAILURE() << "no exception";
  } catch (const Qel::key_error &e) {
    EXPECT_STREQ(e.what(), "\"fruit\"");
  }
  Made made;
  registry.invoke("fruit", made);
  EXPECT_EQ(made.log, (std::vector<std::string>{"fruit=Apple"}));
}

TEST(TypeRegistry, UnknownKeywordIsAKeyErrorBeforeAnythingIsCreated) {
  Registry registry;
  registry.register_type<Apple>("apple");
  Made made;
  try {
    registry.invoke("pear", made);
    ADD_FAILURE() << "no exception";
  } catch (const Qel::key_error &e) {
    EXPECT_STREQ(e.what(), "\"pear\"");
  }
  EXPECT_TRUE(made.log.empty());
}

TEST(TypeRegistry, InvokeAllRunsInKeywordOrder) {
  Registry registry;
  registry.register_type<Banana>("b");
  registry.register_type<Apple>("a");
  registry.register_type<Apple>("B");
  Made made;
  // The three keywords were registered as "b", "a", "B", so the sorted log shows that invoke_all
  // ignores registration order and calls create_type once per keyword.
  registry.invoke_all(made);
  // Byte-wise order: upper-case letters before lower-case ones.
  EXPECT_EQ(made.log, (std::vector<std::string>{"B=Apple", "a=Apple", "b=Banana"}));
}

}  // namespace

}  // namespace type_registry_test
}  // namespace
