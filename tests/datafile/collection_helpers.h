#ifndef QEL_TESTS_DATAFILE_COLLECTION_HELPERS_H
#define QEL_TESTS_DATAFILE_COLLECTION_HELPERS_H

#include "datafile/collection.h"
#include "datafile/collection_source.h"
#include "datafile/object_loader.h"

#include <map>
#include <string>
#include <vector>

namespace QelTest {

// Counts the objects alive of a class, so tests can see deletions.
template <typename T>
struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  Counted(const Counted &) { ++alive; }
  ~Counted() { --alive; }
};

// Items handed out as their base class.
struct Shape {
  virtual ~Shape() = default;
  virtual std::string kind() const = 0;
};
struct Square : Shape, Counted<Square> {
  std::string kind() const override { return "square"; }
};
struct Circle : Shape {
  std::string kind() const override { return "circle"; }
};

// A loadable item whose loader takes the collection: "size <i>", "ref <name>" (another
// Widget, got from the collection), "fail" (throws).
struct Widget : Counted<Widget> {
  long size = 0;
  Widget *ref = nullptr;

  class Loader : public Qel::DataFile::CollectionObjectLoader<Widget> {
  public:
    explicit Loader(Widget &widget);
    Loader(Widget &widget, Qel::DataFile::Collection &collection);

  protected:
    void init_actions() override;

  private:
    void fail();
  };
};

// A loadable item whose loader takes the object alone: "label <s>".
struct Gadget {
  std::string label;

  class Loader : public Qel::DataFile::ObjectLoader<Gadget> {
  public:
    explicit Loader(Gadget &gadget);

  protected:
    void init_actions() override;
  };
};

// A source over texts in memory that logs every call as "<name>.<operation>(<item>)".
class FakeSource : public Qel::DataFile::CollectionSource {
public:
  FakeSource(std::string name, std::vector<std::string> &log) : name(std::move(name)), log(log) {}

  std::map<std::string, std::string> files;

  bool is_loadable(const Qel::DataFile::CollectionItemTypeBase &type, const std::string &item) const override;
  std::list<std::string> get_names(const Qel::DataFile::CollectionItemTypeBase &type) const override;
  void load(Qel::DataFile::Collection &collection, const Qel::DataFile::CollectionItemTypeBase &type,
            const std::string &item) override;
  Qel::IO::Seekable *open(const std::string &item) override;

  // How many calls the log holds of this source.
  int calls() const;

private:
  std::string name;
  std::vector<std::string> &log;
};

}  // namespace QelTest

#endif
