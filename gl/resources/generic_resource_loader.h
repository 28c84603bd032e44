#ifndef QEL_GL_RESOURCES_GENERIC_RESOURCE_LOADER_H
#define QEL_GL_RESOURCES_GENERIC_RESOURCE_LOADER_H

#include "gl/core/texture.h"
#include "gl/resources/resources.h"

namespace Qel::GL {

// Reads a texture description like Texture::GenericLoader and hands the texture that its
// "type" statement makes to the collection's resource manager, if it has one, so that
// its "external_data" and "external_image" files are loaded by the manager.
template <>
class Resources::GenericResourceLoader<Texture>: public Texture::GenericLoader {
public:
  explicit GenericResourceLoader(Resources &resources);

protected:
  void type(const DataFile::Symbol &name) override;

private:
  Resources &resources;
};

}  // namespace Qel::GL

#endif
