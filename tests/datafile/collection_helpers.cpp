/*
 * Implements the types shared by the collection tests: loaders for Widget and Gadget, whose
 * keyword actions come from shared_actions, and FakeSource, an in-memory source keyed by file
 * name. FakeSource logs each call prefixed with its own name, so tests can check which source was
 * asked for what. load parses a stored file through the item type, naming the parser's source
 * "name/item", and open hands out a Memory stream over the stored text.
 */
#include "tests/datafile/collection_helpers.h"

#include "datafile/collection_item_type.h"
#include "datafile/loader_actions.h"
#include "datafile/parser.h"
#include "io/memory.h"

#include <algorithm>
#include <stdexcept>

namespace QelTest {

using namespace Qel::DataFile;

Widget::Loader::Loader(Widget &widget) : CollectionObjectLoader(widget) { set_actions(shared_actions<Loader>()); }

// Both constructors install the same shared actions, so a Widget loaded with or without a
// collection accepts the same keywords.
Widget::Loader::Loader(Widget &widget, Collection &collection) : CollectionObjectLoader(widget, collection) {
  set_actions(shared_actions<Loader>());
}

void Widget::Loader::init_actions() {
  add_keyword("size", new LoadValue1<Widget, long>(&Widget::size));
  add_keyword("ref", new LoadValue1<Widget, Widget *>(&Widget::ref));
  add_keyword("fail", new LoaderFunc0<Loader>(&Loader::fail));
}

void Widget::Loader::fail() { throw std::runtime_error("told to fail"); }

Gadget::Loader::Loader(Gadget &gadget) : ObjectLoader(gadget) { set_actions(shared_actions<Loader>()); }

void Gadget::Loader::init_actions() { add_keyword("label", new LoadValue1<Gadget, std::string>(&Gadget::label)); }

bool FakeSource::is_loadable(const CollectionItemTypeBase &, const std::string &item) const {
  log.push_back(name + ".is_loadable(" + item + ")");
  return files.count(item) != 0;
}

std::list<std::string> FakeSource::get_names(const CollectionItemTypeBase &type) const {
  log.push_back(name + ".get_names(" + type.get_keyword() + ")");
  std::list<std::string> names;
  for (const auto &[file, text] : files)
    if (type.match_name(file))
      names.push_back(file);
  return names;
}

void FakeSource::load(Collection &collection, const CollectionItemTypeBase &type, const std::string &item) {
  log.push_back(name + ".load(" + item + ")");
  auto i = files.find(item);
  // An unknown item is logged but loads nothing and raises no error.
  if (i == files.end())
    return;
  Qel::IO::Memory stream(i->second.data(), i->second.size());
  Parser parser(stream, name + "/" + item);
  type.load_item(collection, parser, item);
}

Qel::IO::Seekable *FakeSource::open(const std::string &item) {
  log.push_back(name + ".open(" + item + ")");
  auto i = files.find(item);
  // The caller owns the returned stream. It reads the stored string directly, so that text must
  // stay unchanged and alive while the stream is used.
  return i == files.end() ? nullptr : new Qel::IO::Memory(i->second.data(), i->second.size());
}

int FakeSource::calls() const {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string &line) {
    // Counts only lines starting with this source's name and a dot: for name "a", "a.load(x)"
    // counts but "ab.load(x)" does not, since its first two characters are "ab", not "a.".
    return line.compare(0, name.size() + 1, name + ".") == 0;
  }));
}

}  // namespace QelTest
