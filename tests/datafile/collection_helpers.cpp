#include "tests/datafile/collection_helpers.h"

#include "datafile/argument_store.h"
#include "datafile/collection_item_type.h"
#include "datafile/keyword_definition.h"
#include "datafile/parser.h"
#include "io/memory.h"

#include <algorithm>
#include <stdexcept>

namespace QelTest {

using namespace Qel::DataFile;

void CallAction::execute(Loader &loader, const Statement &statement) const { func(loader, statement.args); }

void CallAction::execute(Loader &loader, const ArgumentStore &arguments) const {
  const std::string &letters = arguments.get_definition().signature;
  std::vector<Value> args;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (letters[i] == 'i')
      args.emplace_back('i', arguments.get<long>(i));
    else if (letters[i] == 's')
      args.emplace_back('s', arguments.get<std::string>(i));
    else
      throw std::logic_error("CallAction takes integers and strings only");
  }
  func(loader, args);
}

Widget::Loader::Loader(Widget &widget, Collection &collection) : widget(widget), collection(collection) {
  add_keyword("size", new CallAction("i", [](Qel::DataFile::Loader &l, const std::vector<Value> &args) {
                static_cast<Loader &>(l).widget.size = args[0].get<long>();
              }));
  add_keyword("ref", new CallAction("s", [](Qel::DataFile::Loader &l, const std::vector<Value> &args) {
                auto &self = static_cast<Loader &>(l);
                self.widget.ref = &self.collection.get<Widget>(args[0].get<std::string>());
              }));
  add_keyword("fail", new CallAction("", [](Qel::DataFile::Loader &, const std::vector<Value> &) {
                throw std::runtime_error("told to fail");
              }));
}

Gadget::Loader::Loader(Gadget &gadget) : gadget(gadget) {
  add_keyword("label", new CallAction("s", [](Qel::DataFile::Loader &l, const std::vector<Value> &args) {
                static_cast<Loader &>(l).gadget.label = args[0].get<std::string>();
              }));
}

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
  if (i == files.end())
    return;
  Qel::IO::Memory stream(i->second.data(), i->second.size());
  Parser parser(stream, name + "/" + item);
  type.load_item(collection, parser, item);
}

Qel::IO::Seekable *FakeSource::open(const std::string &item) {
  log.push_back(name + ".open(" + item + ")");
  auto i = files.find(item);
  return i == files.end() ? nullptr : new Qel::IO::Memory(i->second.data(), i->second.size());
}

int FakeSource::calls() const {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string &line) {
    return line.compare(0, name.size() + 1, name + ".") == 0;
  }));
}

}  // namespace QelTest
