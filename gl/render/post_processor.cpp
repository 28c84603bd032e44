#include "gl/render/post_processor.h"

#include <stdexcept>
#include "datafile/loader_actions.h"

namespace Qel::GL {

PostProcessor::~PostProcessor() = default;

PostProcessor::Template::~Template() = default;

void PostProcessor::Template::set_size_divisor(std::uint32_t divisor) {
  // A divisor of 0 would divide a sequence's size by zero when a post-processor is made.
  if (!divisor)
    throw std::invalid_argument("size_divisor");
  size_divisor = divisor;
}

PostProcessor::Template::Loader::Loader(PostProcessor::Template &tmpl):
  ObjectLoader<PostProcessor::Template>(tmpl)
{
  add_keyword("size_divisor", new DataFile::LoaderFunc1<Loader, unsigned>(&Loader::size_divisor));
}

void PostProcessor::Template::Loader::size_divisor(unsigned divisor) { obj.set_size_divisor(divisor); }

}  // namespace Qel::GL
