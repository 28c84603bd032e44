/*
 * Gives the abstract item source its virtual destructor, defined out of line.
 */
#include "datafile/collection_source.h"

namespace Qel::DataFile {

CollectionSource::~CollectionSource() = default;

}  // namespace Qel::DataFile
