/*
 * Gives StencilOp a text form in both directions through one shared name table, and loads a
 * StencilTest from data-file statements. Each loader statement writes straight into the loaded
 * object's fields, so statements may come in any order and a repeated statement overwrites the
 * earlier one.
 */
#include "gl/core/stencil_test.h"

#include "datafile/loader_actions.h"
#include "gl/core/enum_text.h"

namespace Qel::GL {

namespace {

const EnumName stencil_op_names[] = {
    {"KEEP", KEEP},           {"SET_ZERO", SET_ZERO}, {"REPLACE", REPLACE},     {"INCR_CLAMP", INCR_CLAMP},
    {"DECR_CLAMP", DECR_CLAMP}, {"INVERT", INVERT},   {"INCR_WRAP", INCR_WRAP}, {"DECR_WRAP", DECR_WRAP},
};

}  // namespace

void operator<<(LexicalBuffer &buffer, StencilOp op) { write_enum(buffer, op, stencil_op_names, "StencilOp"); }

void operator>>(const LexicalBuffer &buffer, StencilOp &op) {
  // read_enum yields an integer that comes from the same table write_enum uses, so casting it back
  // to StencilOp gives one of the eight listed values.
  op = static_cast<StencilOp>(read_enum(buffer, stencil_op_names, "StencilOp"));
}

StencilTest::Loader::Loader(StencilTest &test) : ObjectLoader<StencilTest>(test) {
  set_actions(shared_actions<Loader>());
}

void StencilTest::Loader::init_actions() {
  add_keyword("compare", new DataFile::LoaderFunc1<Loader, Predicate>(&Loader::compare));
  add_keyword("actions", new DataFile::LoaderFuncN<Loader, StencilOp, StencilOp, StencilOp>(&Loader::actions));
  add_keyword("reference", new DataFile::LoaderFunc1<Loader, std::int64_t>(&Loader::reference));
}

void StencilTest::Loader::compare(Predicate predicate) {
  // Only this statement sets enabled; a file with just "actions" or "reference" leaves the test
  // disabled.
  obj.enabled = true;
  obj.compare = predicate;
}

void StencilTest::Loader::actions(StencilOp stencil_fail, StencilOp depth_fail, StencilOp depth_pass) {
  obj.stencil_fail_op = stencil_fail;
  obj.depth_fail_op = depth_fail;
  obj.depth_pass_op = depth_pass;
}

// Narrowing keeps the low 32 bits: -1 becomes 4294967295 and 4294967296 becomes 0.
void StencilTest::Loader::reference(std::int64_t value) { obj.reference = static_cast<std::uint32_t>(value); }

}  // namespace Qel::GL
