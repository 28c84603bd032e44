#ifndef QEL_GL_CORE_STENCIL_TEST_H
#define QEL_GL_CORE_STENCIL_TEST_H

#include "datafile/object_loader.h"
#include "gl/core/predicate.h"
#include "strings/lexical.h"

#include <cstdint>

namespace Qel::GL {

// What a stencil test does to the stored value.
enum StencilOp : std::uint8_t {
  KEEP = 0,
  SET_ZERO = 1,
  REPLACE = 2,
  INCR_CLAMP = 3,
  DECR_CLAMP = 4,
  INVERT = 5,
  INCR_WRAP = 6,
  DECR_WRAP = 7,
};

void operator<<(LexicalBuffer &buffer, StencilOp op);
void operator>>(const LexicalBuffer &buffer, StencilOp &op);

// Whether and how fragments are tested against the stencil buffer; the comparison mask is
// all ones.
struct StencilTest {
  class Loader;

  bool enabled = false;
  Predicate compare = ALWAYS;
  StencilOp stencil_fail_op = KEEP;  // the comparison fails
  StencilOp depth_fail_op = KEEP;    // it passes, the depth test fails
  StencilOp depth_pass_op = KEEP;    // both pass
  std::uint32_t reference = 0;

  bool operator==(const StencilTest &) const = default;
};

// "compare" with a Predicate enables the test; "actions" with three StencilOps in the order
// of the fields; "reference" with an integer, taken modulo 2^32.
class StencilTest::Loader : public DataFile::ObjectLoader<StencilTest> {
public:
  explicit Loader(StencilTest &test);

protected:
  void init_actions() override;

private:
  void compare(Predicate predicate);
  void actions(StencilOp stencil_fail, StencilOp depth_fail, StencilOp depth_pass);
  void reference(std::int64_t value);
};

}  // namespace Qel::GL

#endif
