#include "gl/resources/generic_resource_loader.h"

namespace Qel::GL {

Resources::GenericResourceLoader<Texture>::GenericResourceLoader(Resources &r):
  Texture::GenericLoader(r),
  resources(r)
{ }

void Resources::GenericResourceLoader<Texture>::type(const DataFile::Symbol &name) {
  Texture::GenericLoader::type(name);
  get_created_object()->set_manager(resources.get_resource_manager());
}

}  // namespace Qel::GL
