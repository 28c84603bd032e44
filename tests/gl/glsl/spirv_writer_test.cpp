/*
 * Checks SpirVWriter against hand-built words: how it frames instructions, packs operands, keeps
 * blocks and functions open or closed, and assembles a module. A Writing pairs a fresh
 * SpirVContent with a writer that appends to its sections. Instructions go between begin_op and
 * end_op, and function bodies between begin_function and end_function. finalize joins the sections
 * behind a header into content.code. Each misuse must throw a std::logic_error whose text
 * message_of returns for comparison.
 */
#include "gl/glsl/spirv_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "gl/glsl/except.h"

namespace {
namespace spirv_writer_test {

namespace {

using namespace Qel::GL::SL;

// Opcodes and words as SPIR-V's own tables number them.
constexpr std::uint32_t OpName = 5, OpCapability = 17, OpLabel = 248, OpBranch = 249, OpReturn = 253,
                        OpVariable = 59, OpStore = 62, OpFunctionEnd = 56;

// Only std::logic_error is caught; any other exception escapes and fails the test. The returned
// "(no exception)" makes a mismatch show that the call went through.
std::string message_of(const std::function<void()> &call) {
  try {
    call();
  } catch (const std::logic_error &error) {
    return error.what();
  }
  return "(no exception)";
}

// content is declared first, so it exists before writer is constructed with it.
struct Writing {
  SpirVContent content;
  SpirVWriter writer{content};
};

// With no count given, end_op stores the total: opcode 43 plus three operands makes 4 words, so
// the first word is 43 | 4 << 16.
TEST(SpirVWriter, FillsInACountLeftOpenAndChecksAGivenOne) {
  Writing w;
  w.writer.begin_op(w.content.globals, 43);
  for (std::uint32_t word : {1u, 2u, 3u})
    w.writer.write(word);
  w.writer.end_op(43);
  EXPECT_EQ(w.content.globals, (SpirVWords{43 | 4 << 16, 1, 2, 3}));

  // A given count of 4 with only the opcode and two operands written makes end_op throw.
  w.writer.begin_op(w.content.globals, 43, 4);
  w.writer.write(1);
  w.writer.write(2);
  EXPECT_EQ(message_of([&] { w.writer.end_op(43); }), "incorred number of words written");
}

TEST(SpirVWriter, PacksStringsFourBytesToAWordWithATerminatingZero) {
  struct Case {
    const char *text;
    SpirVWords want;
  };
  // The terminating zero always takes a byte. A four-character string therefore needs a whole
  // extra zero word, three characters leave the zero in the last byte of their word, and the empty
  // string is one zero word.
  const Case cases[] = {
      {"main", {0x6E69616D, 0}},
      {"abc", {0x00636261}},
      {"", {0}},
      {"GLSL.std.450", {0x4C534C47, 0x6474732E, 0x3035342E, 0}},
  };
  for (const auto &c : cases) {
    Writing w;
    w.writer.begin_op(w.content.debug, OpName);
    w.writer.write_string(c.text);
    w.writer.end_op(OpName);
    // The instruction's count is the packed string's words plus the opcode word.
    SpirVWords want{static_cast<std::uint32_t>(OpName | (c.want.size() + 1) << 16)};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(w.content.debug, want) << c.text;
  }
}

TEST(SpirVWriter, WritesFloatsAsTheirSinglePrecisionBits) {
  Writing w;
  w.writer.begin_op(w.content.globals, 43);
  w.writer.write_float(1.0f);
  w.writer.write_float(-2.5f);
  w.writer.end_op(43);
  // 1.0f and -2.5f appear as their IEEE 754 single-precision bit patterns.
  EXPECT_EQ(w.content.globals, (SpirVWords{43 | 3 << 16, 0x3F800000, 0xC0200000}));
}

// Each case runs on its own fresh Writing, so one misuse leaves no state behind for the next.
TEST(SpirVWriter, RefusesMisuseOfTheInstructionProtocol) {
  struct Case {
    std::function<void(Writing &)> misuse;
    const char *want;
  };
  const Case cases[] = {
      {[](Writing &w) {
         w.writer.begin_op(w.content.globals, 19);
         w.writer.begin_op(w.content.globals, 19);
       },
       "begin_op without end_op"},
      {[](Writing &w) { w.writer.end_op(19); }, "end_op without begin_op"},
      {[](Writing &w) { w.writer.write(1); }, "write without begin_op"},
      {[](Writing &w) { w.writer.write_string("x"); }, "write without begin_op"},
      {[](Writing &w) {
         w.writer.begin_op(w.content.globals, 19);
         w.writer.end_op(20);
       },
       "opcode mismatch"},
      {[](Writing &w) { w.writer.write_op(w.content.function_body, OpReturn); }, "no open block in function"},
      {[](Writing &w) {
         w.writer.begin_function(1);
         w.writer.begin_function(2);
       },
       "begin_function without end_function"},
      {[](Writing &w) { w.writer.end_function(); }, "end_function without begin_function"},
      {[](Writing &w) {
         w.writer.begin_function(1);
         w.writer.write_label(2);
         w.writer.end_function();
       },
       "end_function with open block"},
  };
  for (const auto &c : cases) {
    Writing w;
    EXPECT_EQ(message_of([&] { c.misuse(w); }), c.want);
  }
}

TEST(SpirVWriter, TellsFunctionProtocolFaultsAsInternalErrors) {
  Writing w;
  EXPECT_THROW(w.writer.end_function(), internal_error);
}

// OpReturn ends the open block. Until write_label opens block 2, any further instruction in the
// body is refused.
TEST(SpirVWriter, ClosesTheBlockAtATerminatorUntilTheNextLabel) {
  Writing w;
  w.writer.begin_function(1);
  w.writer.write_op(w.content.function_body, OpReturn);
  EXPECT_EQ(message_of([&] { w.writer.write_op(w.content.function_body, OpReturn); }),
            "no open block in function");
  w.writer.write_label(2);
  w.writer.write_op(w.content.function_body, OpReturn);
  EXPECT_EQ(w.content.function_body, (SpirVWords{OpReturn | 1 << 16, OpLabel | 2 << 16, 2, OpReturn | 1 << 16}));
}

// A label written while block 1 is still open first gets an OpBranch to itself, so block 1 ends in
// a terminator.
TEST(SpirVWriter, FallsThroughAnOpenBlockIntoTheNextLabel) {
  Writing w;
  w.writer.begin_function(1);
  w.writer.write_label(7);
  EXPECT_EQ(w.content.function_body, (SpirVWords{OpBranch | 2 << 16, 7, OpLabel | 2 << 16, 7}));
  EXPECT_EQ(w.writer.get_current_block(), 7u);
}

// end_function moves everything into functions in a fixed order: the first label, then all locals,
// then the body, then OpFunctionEnd. The OpVariable written after the OpStore therefore lands
// before it, and both scratch sections end empty.
TEST(SpirVWriter, PutsLocalsWrittenLateRightBehindTheFirstLabel) {
  Writing w;
  w.content.functions = {0xAAAA};  // stands for OpFunction
  w.writer.begin_function(1);
  w.writer.write_op(w.content.function_body, OpStore, 5, 6);
  w.writer.write_op(w.content.locals, OpVariable, 4, 5, 7);
  w.writer.write_op(w.content.function_body, OpReturn);
  w.writer.end_function();
  EXPECT_EQ(w.content.functions,
            (SpirVWords{0xAAAA, OpLabel | 2 << 16, 1, OpVariable | 4 << 16, 4, 5, 7, OpStore | 3 << 16, 5, 6,
                        OpReturn | 1 << 16, OpFunctionEnd | 1 << 16}));
  EXPECT_TRUE(w.content.locals.empty());
  EXPECT_TRUE(w.content.function_body.empty());
}

// OpDecorate (71) and OpMemberDecorate (72) count only the literals given: 3 plus one per extra
// operand. The member name, opcode 6, goes to debug rather than decorations.
TEST(SpirVWriter, WritesDecorationsAndNamesWithTheirExactCounts) {
  Writing w;
  w.writer.write_decoration(3, 2);
  w.writer.write_decoration(3, 33, 1);
  w.writer.write_member_decoration(3, 0, 5);
  w.writer.write_member_decoration(3, 1, 35, 16);
  w.writer.write_member_name(3, 1, "abc");
  EXPECT_EQ(w.content.decorations, (SpirVWords{71 | 3 << 16, 3, 2, 71 | 4 << 16, 3, 33, 1, 72 | 4 << 16, 3, 0, 5,
                                               72 | 5 << 16, 3, 1, 35, 16}));
  EXPECT_EQ(w.content.debug, (SpirVWords{6 | 4 << 16, 3, 1, 0x00636261}));
}

TEST(SpirVWriter, AssemblesTheHeaderAndSectionsInLogicalOrder) {
  Writing w;
  w.writer.write_op(w.content.capabilities, OpCapability, 1);
  // The first argument lands in the high half of the third header word, and the second becomes the
  // fourth word. finalize adds the three-word opcode-14 instruction behind the capabilities.
  w.writer.finalize(0x514C, 1);
  EXPECT_EQ(w.content.code, (SpirVWords{0x07230203, 0x00010500, 0x514C0000, 1, 0, OpCapability | 2 << 16, 1,
                                        0x0003000E, 0, 1}));

  Writing all;
  // One marker word per section, written in reverse, comes out in section order.
  SpirVWords *sections[] = {&all.content.functions, &all.content.globals, &all.content.decorations,
                            &all.content.debug, &all.content.exec_modes, &all.content.entry_points,
                            &all.content.ext_inst_imports, &all.content.capabilities};
  // Markers run 8 down to 1 over the array, so capabilities gets 1 and functions gets 8. Ascending
  // output proves the section order, with the opcode-14 instruction between ext_inst_imports and
  // entry_points.
  std::uint32_t marker = 8;
  for (SpirVWords *section : sections)
    section->push_back(marker--);
  all.writer.finalize(0, 9);
  EXPECT_EQ(all.content.code, (SpirVWords{0x07230203, 0x00010500, 0, 9, 0, 1, 2, 0x0003000E, 0, 1, 3, 4, 5, 6, 7, 8}));
}

}  // namespace

}  // namespace spirv_writer_test
}  // namespace
