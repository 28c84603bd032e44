/*
 * Reads a store's values from data file statements. Scalar and vector statements go straight to
 * the store's setters. The plain "uniform" keyword is registered once per argument list, while
 * each suffixed keyword fixes one form. An array statement opens a sub-block that an ArrayLoader
 * reads; it gathers elements of one type and component count as raw bytes, and uniform_array then
 * picks the array setter that matches.
 */
#include "datafile/loader_actions.h"
#include "gl/materials/program_data.h"

#include <cstring>
#include <stdexcept>

namespace Qel::GL {

ProgramData::Loader::Loader(ProgramData &data): ObjectLoader<ProgramData>(data) {
  using namespace DataFile;
  using L = Loader;
  using S = const std::string &;
  // Registered once for each argument list, so one keyword covers single ints and floats and
  // vectors of them.
  add_keyword("uniform", new LoaderFuncN<L, S, int>(&L::uniform1i));
  add_keyword("uniform", new LoaderFuncN<L, S, float>(&L::uniform1f));
  add_keyword("uniform", new LoaderFuncN<L, S, int, int>(&L::uniform2i));
  add_keyword("uniform", new LoaderFuncN<L, S, float, float>(&L::uniform2f));
  add_keyword("uniform", new LoaderFuncN<L, S, int, int, int>(&L::uniform3i));
  add_keyword("uniform", new LoaderFuncN<L, S, float, float, float>(&L::uniform3f));
  add_keyword("uniform", new LoaderFuncN<L, S, int, int, int, int>(&L::uniform4i));
  add_keyword("uniform", new LoaderFuncN<L, S, float, float, float, float>(&L::uniform4f));
  add_keyword("uniform1i", new LoaderFuncN<L, S, int>(&L::uniform1i));
  add_keyword("uniform1f", new LoaderFuncN<L, S, float>(&L::uniform1f));
  add_keyword("uniform2i", new LoaderFuncN<L, S, int, int>(&L::uniform2i));
  add_keyword("uniform2f", new LoaderFuncN<L, S, float, float>(&L::uniform2f));
  add_keyword("uniform3i", new LoaderFuncN<L, S, int, int, int>(&L::uniform3i));
  add_keyword("uniform3f", new LoaderFuncN<L, S, float, float, float>(&L::uniform3f));
  add_keyword("uniform4i", new LoaderFuncN<L, S, int, int, int, int>(&L::uniform4i));
  add_keyword("uniform4f", new LoaderFuncN<L, S, float, float, float, float>(&L::uniform4f));
  // Each array keyword presets the element kind its sub-block must use. uniform_array presets type
  // 0 and count 0, so its first element decides.
  const struct {
    const char *keyword;
    ArrayKind kind;
  } arrays[] = {
    {"uniform1i_array", {INT, 1}},   {"uniform1f_array", {FLOAT, 1}}, {"uniform2f_array", {FLOAT, 2}},
    {"uniform3f_array", {FLOAT, 3}}, {"uniform4f_array", {FLOAT, 4}}, {"uniform_array", {DataType(0), 0}},
  };
  // The bound kind becomes the first argument of uniform_array, and the statement supplies the
  // name.
  for (const auto &a : arrays)
    add_keyword(a.keyword, new LoaderFuncNBound1<L, ArrayKind, S>(&L::uniform_array, a.kind));
}

// Each forwarder hands its values to the store's overload that has the same argument types, with
// the name converted to a Tag.
void ProgramData::Loader::uniform1i(const std::string &name, int x) { obj.uniform(name, x); }

void ProgramData::Loader::uniform1f(const std::string &name, float x) { obj.uniform(name, x); }

void ProgramData::Loader::uniform2i(const std::string &name, int x, int y) { obj.uniform(name, x, y); }

void ProgramData::Loader::uniform2f(const std::string &name, float x, float y) { obj.uniform(name, x, y); }

void ProgramData::Loader::uniform3i(const std::string &name, int x, int y, int z) { obj.uniform(name, x, y, z); }

void ProgramData::Loader::uniform3f(const std::string &name, float x, float y, float z) { obj.uniform(name, x, y, z); }

void ProgramData::Loader::uniform4i(const std::string &name, int x, int y, int z, int w) {
  obj.uniform(name, x, y, z, w);
}

void ProgramData::Loader::uniform4f(const std::string &name, float x, float y, float z, float w) {
  obj.uniform(name, x, y, z, w);
}

void ProgramData::Loader::uniform_array(ArrayKind kind, const std::string &name) {
  // Starts with the keyword's preset kind, so a typed keyword rejects elements of any other kind.
  ArrayLoader elements(kind.type, kind.components);
  load_sub(elements);
  const std::vector<unsigned char> &bytes = elements.get_values();
  const unsigned components = elements.get_component_count();
  // Checked before the division, so the untyped keyword with no elements never divides by a zero
  // component count.
  if (bytes.empty())
    throw std::logic_error("empty uniform array");
  // Each component takes four bytes. Example: six floats in a uniform3f_array block are 24 bytes,
  // and 24 / (4 * 3) gives 2 elements.
  const auto count = static_cast<unsigned>(bytes.size() / (4 * components));
  const Tag tag(name);
  // Dispatches on element type and component count. Every case returns, so leaving a switch means
  // the count has no matching setter.
  if (elements.get_element_type() == INT) {
    const auto *v = reinterpret_cast<const int *>(bytes.data());
    switch (components) {
    case 1: return obj.uniform1_array(tag, count, v);
    case 2: return obj.uniform2_array(tag, count, v);
    case 3: return obj.uniform3_array(tag, count, v);
    case 4: return obj.uniform4_array(tag, count, v);
    }
  } else if (elements.get_element_type() == FLOAT) {
    const auto *v = reinterpret_cast<const float *>(bytes.data());
    switch (components) {
    case 1: return obj.uniform1_array(tag, count, v);
    case 2: return obj.uniform2_array(tag, count, v);
    case 3: return obj.uniform3_array(tag, count, v);
    case 4: return obj.uniform4_array(tag, count, v);
    }
  } else
    throw std::logic_error("unsupported array type");
  throw std::logic_error("unsupported combination of array type and element size");
}

// The given kind may be empty, and then the first element sets it.
ProgramData::ArrayLoader::ArrayLoader(DataType type, unsigned components):
  element_type(type),
  component_count(components)
{
  // Uses the action table shared by ArrayLoader instances; init_actions registers the element
  // keywords.
  set_actions(shared_actions<ArrayLoader>());
}

void ProgramData::ArrayLoader::init_actions() {
  using namespace DataFile;
  using L = ArrayLoader;
  // An element is one int or one to four floats; "uniform" with four floats and "uniform4f" add
  // the same kind of element.
  add_keyword("uniform", new LoaderFuncN<L, int>(&L::int1));
  add_keyword("uniform", new LoaderFuncN<L, float>(&L::float1));
  add_keyword("uniform", new LoaderFuncN<L, float, float>(&L::float2));
  add_keyword("uniform", new LoaderFuncN<L, float, float, float>(&L::float3));
  add_keyword("uniform", new LoaderFuncN<L, float, float, float, float>(&L::float4));
  add_keyword("uniform1i", new LoaderFuncN<L, int>(&L::int1));
  add_keyword("uniform1f", new LoaderFuncN<L, float>(&L::float1));
  add_keyword("uniform2f", new LoaderFuncN<L, float, float>(&L::float2));
  add_keyword("uniform3f", new LoaderFuncN<L, float, float, float>(&L::float3));
  add_keyword("uniform4f", new LoaderFuncN<L, float, float, float, float>(&L::float4));
}

void ProgramData::ArrayLoader::int1(int x) { element(INT, {x}); }

void ProgramData::ArrayLoader::float1(float x) { element(FLOAT, {x}); }

void ProgramData::ArrayLoader::float2(float x, float y) { element(FLOAT, {x, y}); }

void ProgramData::ArrayLoader::float3(float x, float y, float z) { element(FLOAT, {x, y, z}); }

void ProgramData::ArrayLoader::float4(float x, float y, float z, float w) { element(FLOAT, {x, y, z, w}); }

template<typename T>
void ProgramData::ArrayLoader::element(DataType type, std::initializer_list<T> components) {
  static_assert(sizeof(T) == 4);
  // A zero element type means unset: the first element fixes the type and component count, and
  // every later one must match. Example: uniform2f 1 2 followed by uniform3f 1 2 3 throws.
  if (!element_type) {
    element_type = type;
    component_count = static_cast<std::uint32_t>(components.size());
  } else if (element_type != type || component_count != components.size())
    throw std::logic_error("heterogeneous array contents");
  // Components are appended as their raw four-byte patterns, which uniform_array later reads back
  // as ints or floats.
  const std::size_t end = values.size();
  values.resize(end + 4 * components.size());
  std::memcpy(values.data() + end, components.begin(), 4 * components.size());
}

}  // namespace Qel::GL
