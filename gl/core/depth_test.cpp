/*
 * Reads a DepthTest from data-file statements: "compare" stores a predicate and also turns the
 * test on, while "write" stores the flag straight into the object.
 */
#include "gl/core/depth_test.h"

#include "datafile/loader_actions.h"

namespace Qel::GL {

DepthTest::Loader::Loader(DepthTest &test) : ObjectLoader<DepthTest>(test) { set_actions(shared_actions<Loader>()); }

void DepthTest::Loader::init_actions() {
  add_keyword("compare", new DataFile::LoaderFunc1<Loader, Predicate>(&Loader::compare));
  add_keyword("write", new DataFile::LoadValue1<DepthTest, bool>(&DepthTest::write));
}

void DepthTest::Loader::compare(Predicate predicate) {
  obj.enabled = true;
  obj.compare = predicate;
}

}  // namespace Qel::GL
