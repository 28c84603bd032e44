#ifndef QEL_GL_GLSL_SPIRV_SCOPED_H
#define QEL_GL_GLSL_SPIRV_SCOPED_H

namespace Qel::GL::SL {

// Sets a generator field for the guard's lifetime and restores it, also when a visit
// throws.
template <typename T>
class Scoped {
public:
  Scoped(T &field, T value) : field(field), saved(field) { field = value; }
  ~Scoped() { field = saved; }
  Scoped(const Scoped &) = delete;
  Scoped &operator=(const Scoped &) = delete;

private:
  T &field;
  T saved;
};

}  // namespace Qel::GL::SL

#endif
