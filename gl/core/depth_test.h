#ifndef QEL_GL_CORE_DEPTH_TEST_H
#define QEL_GL_CORE_DEPTH_TEST_H

#include "datafile/object_loader.h"
#include "gl/core/predicate.h"

namespace Qel::GL {

// Whether and how fragments are tested against the depth buffer. Depth writing follows
// `write` even when the test is off.
struct DepthTest {
  class Loader;

  bool enabled = false;
  Predicate compare = LESS;
  bool write = true;

  DepthTest() = default;
  // An enabled test.
  DepthTest(Predicate compare_, bool write_) : enabled(true), compare(compare_), write(write_) {}

  bool operator==(const DepthTest &) const = default;
};

// "compare" with a Predicate enables the test; "write" with a boolean.
class DepthTest::Loader : public DataFile::ObjectLoader<DepthTest> {
public:
  explicit Loader(DepthTest &test);

protected:
  void init_actions() override;

private:
  void compare(Predicate predicate);
};

}  // namespace Qel::GL

#endif
