/*
 * Gives each graphics exception class an out-of-line constructor and a defaulted destructor. Each
 * constructor only passes its string to the standard base. invalid_operation, incompatible_data,
 * buffer_too_small and stack_underflow derive from std::logic_error and the rest from
 * std::runtime_error, so a handler for either base also catches the matching classes here.
 */
#include "gl/except.h"

namespace Qel::GL {

invalid_operation::invalid_operation(const std::string &what_arg) : std::logic_error(what_arg) {}
invalid_operation::~invalid_operation() = default;

incompatible_data::incompatible_data(const std::string &what_arg) : std::logic_error(what_arg) {}
incompatible_data::~incompatible_data() = default;

buffer_too_small::buffer_too_small(const std::string &what_arg) : std::logic_error(what_arg) {}
buffer_too_small::~buffer_too_small() = default;

framebuffer_incomplete::framebuffer_incomplete(const std::string &what_arg) : std::runtime_error(what_arg) {}
framebuffer_incomplete::~framebuffer_incomplete() = default;

unsupported_extension::unsupported_extension(const std::string &name) : std::runtime_error(name) {}
unsupported_extension::~unsupported_extension() = default;

compile_error::compile_error(const std::string &log) : std::runtime_error(log) {}
compile_error::~compile_error() = default;

too_many_uniforms::too_many_uniforms(const std::string &what_arg) : std::runtime_error(what_arg) {}
too_many_uniforms::~too_many_uniforms() = default;

incomplete_uniform_block::incomplete_uniform_block(const std::string &block_name) : std::runtime_error(block_name) {}
incomplete_uniform_block::~incomplete_uniform_block() = default;

// stack_underflow is defined last but, like the first three, derives from std::logic_error.
stack_underflow::stack_underflow(const std::string &what_arg) : std::logic_error(what_arg) {}
stack_underflow::~stack_underflow() = default;

}  // namespace Qel::GL
