#ifndef QEL_TESTS_SUPPORT_LIST_STORE_H
#define QEL_TESTS_SUPPORT_LIST_STORE_H

#include "core/getopt.h"

#include <string>
#include <vector>

namespace QelTest {

// An option or argument store that collects every value it is given.
class ListStore : public Qel::GetOpt::Store {
public:
  explicit ListStore(std::vector<std::string> &target) : target_(&target) {}
  ListStore *clone() const override { return new ListStore(*this); }
  bool is_list() const override { return true; }
  void store() override {}
  void store(const std::string &value) override { target_->push_back(value); }

private:
  std::vector<std::string> *target_;
};

}  // namespace QelTest

#endif
