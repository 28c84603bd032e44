#ifndef QEL_TESTS_GL_CORE_PROGRAM_GENERATOR_HELPERS_H
#define QEL_TESTS_GL_CORE_PROGRAM_GENERATOR_HELPERS_H

// Writes fragment programs for differential testing: modules in the compiler's dialect
// that are plain GLSL 4.50 once the stage markers are removed. The same seed gives the
// same program on every machine.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/gl/core/differential_drawing_helpers.h"

namespace QelTest {

// A module with a vertex stage covering the target and a fragment stage whose output
// depends on everything it computes: nested conditionals, loops with break and continue,
// functions with in, out and inout parameters called several times, a struct, arrays,
// swizzle writes, conditional operators, "&&" and "||" with effects, integer and float
// arithmetic, shifts and built-in functions. Two programs in three also declare names
// again: arrays, structs and arrays of structs under the same few names in functions and
// in blocks under "if (true)", "if (false) ... else", other conditions and loops, which
// hide the outer ones; scalars named like the variables the compiler makes ("t1_1",
// "q_0_f", "f3_1"); functions that the compiler inlines, called once, whose locals have the
// names of their callers' locals; and functions alike but for one parameter passed by
// value, inout or out, which keep their calls. Independently of that, two programs in three
// have globals named like the variables the compiler makes ("q_0", "s0_f", "_return"; see
// program_generator_globals_helpers.h): members of an anonymous block from the vertex stage,
// which may write "q_0" from a local "q[2]" that the compiler splits, members of an anonymous
// uniform block on the drawn buffer, functions and struct types; the fragment stage reads,
// calls and declares them in blocks and at the end of main.
std::string generate_program(std::uint32_t seed);

// A module whose choices are the bytes given, as far as they reach, and then those of
// seed 0: a fuzzer's changes to the bytes change single choices of the program. The
// first byte decides, by its remainder by 3, whether names are declared again (not with
// 0), and by its remainder by 9 whether globals take made names (from 3 on). With a
// remainder by 9 of 0 the bytes after it make the program they made before there were
// such choices; with 1 or 2, the one they made before there were such globals.
std::string generate_program(const std::uint8_t *choices, std::size_t size);

// The values of the uniforms every generated program may read.
const UniformValues &generated_uniform_values();

}  // namespace QelTest

#endif
