#ifndef QEL_GL_RESOURCES_RESOURCES_H
#define QEL_GL_RESOURCES_RESOURCES_H

namespace Qel::DataFile {
class BuiltinSource;
}

namespace Qel::GL {

// The renderer's resource collection.
class Resources {
public:
  // The renderer's built-in texts, such as the shading language's built-in module
  // "_builtin.glsl", served by name. One source for the whole process, made on the first
  // call; every call registers the texts again, so they are there from the first call on.
  // Defined beside the texts, in the shading-language layer, which needs them without GL.
  static DataFile::BuiltinSource &get_builtins();
};

}  // namespace Qel::GL

#endif
