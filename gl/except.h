#ifndef QEL_GL_EXCEPT_H
#define QEL_GL_EXCEPT_H

#include <stdexcept>
#include <string>

namespace Qel::GL {

// The failures of the graphics layers. They live beside the shader compiler, which needs
// no GL, so that it and the GL layers above it throw the same classes.

// A call in a state that does not allow it: "Class::method", or a short phrase such as
// "no current device".
class invalid_operation : public std::logic_error {
public:
  explicit invalid_operation(const std::string &what_arg);
  ~invalid_operation() override;
};

// Data that does not match what already exists; the message is "Class::method".
class incompatible_data : public std::logic_error {
public:
  explicit incompatible_data(const std::string &what_arg);
  ~incompatible_data() override;
};

// A buffer smaller than its contents need: "buffer has %d bytes; %d required".
class buffer_too_small : public std::logic_error {
public:
  explicit buffer_too_small(const std::string &what_arg);
  ~buffer_too_small() override;
};

// A framebuffer the driver cannot render to; the message is the reason.
class framebuffer_incomplete : public std::runtime_error {
public:
  explicit framebuffer_incomplete(const std::string &what_arg);
  ~framebuffer_incomplete() override;
};

// An optional OpenGL feature that the context lacks; the message is its name, such as
// "GL_ARB_texture_swizzle".
class unsupported_extension : public std::runtime_error {
public:
  explicit unsupported_extension(const std::string &name);
  ~unsupported_extension() override;
};

// A shader that failed to compile or a program that failed to link; the message is the
// driver's log, its source numbers turned into file names where they are known.
class compile_error : public std::runtime_error {
public:
  explicit compile_error(const std::string &log);
  ~compile_error() override;
};

// A uniform store asked to hold more distinct uniforms than it can track; the message is
// the text form of the new tag.
class too_many_uniforms : public std::runtime_error {
public:
  explicit too_many_uniforms(const std::string &what_arg);
  ~too_many_uniforms() override;
};

// A uniform store that feeds some but not all members of a uniform block kept in a
// buffer, where the missing members would reach the shader as stale data; the message is
// the block's name.
class incomplete_uniform_block : public std::runtime_error {
public:
  explicit incomplete_uniform_block(const std::string &block_name);
  ~incomplete_uniform_block() override;
};

// A renderer asked to pop the base state of its frame; the message is "Class::method".
class stack_underflow : public std::logic_error {
public:
  explicit stack_underflow(const std::string &what_arg);
  ~stack_underflow() override;
};

}  // namespace Qel::GL

#endif
