/*
 * Reads a program description. Each "module" statement names a module in the collection and may
 * hold "specialize" statements. Their values are gathered first, then passed with the module to
 * add_stages. Specialization values map a constant's name to an integer, and booleans are stored
 * as 1 or 0.
 */
#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "gl/core/module.h"
#include "gl/core/program.h"

namespace Qel::GL {

Program::Loader::Loader(Program &program, DataFile::Collection *collection):
  CollectionObjectLoader<Program>(program, collection)
{
  set_actions(shared_actions<Loader>());
}

Program::Loader::Loader(Program &program, DataFile::Collection &collection): Loader(program, &collection) { }

void Program::Loader::init_actions() {
  add_keyword("module", new DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::module));
}

void Program::Loader::module(const std::string &name) {
  SpecializationValues values;
  SpecializationLoader values_loader(values);
  // The sub-statements are read before the module is looked up, so the values are complete when
  // add_stages receives them.
  load_sub(values_loader);
  const Module &found = get_collection().get<Module>(name);
  obj.add_stages(found, values);
}

Program::SpecializationLoader::SpecializationLoader(SpecializationValues &values): ObjectLoader(values) {
  set_actions(shared_actions<SpecializationLoader>());
}

void Program::SpecializationLoader::init_actions() {
  add_keyword("specialize",
              new DataFile::LoaderFuncN<SpecializationLoader, const std::string &, bool>(
                  &SpecializationLoader::specialize_bool));
  add_keyword("specialize",
              new DataFile::LoaderFuncN<SpecializationLoader, const std::string &, int>(
                  &SpecializationLoader::specialize_int));
}

void Program::SpecializationLoader::specialize_bool(const std::string &name, bool value) {
  // A repeated name overwrites the earlier value, as with any other assignment through the map's
  // operator[].
  obj[name] = value ? 1 : 0;
}

void Program::SpecializationLoader::specialize_int(const std::string &name, int value) {
  obj[name] = value;
}

}  // namespace Qel::GL
