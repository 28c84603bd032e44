#ifndef QEL_STRINGS_SINGLE_BYTE_CODECS_H
#define QEL_STRINGS_SINGLE_BYTE_CODECS_H

#include "strings/codec.h"

namespace Qel::StringCodec {

// The encodings of one byte per character.

QEL_STATELESS_CODEC(Ascii, "ASCII");
QEL_STATELESS_CODEC(Iso646Fi, "ISO-646-FI");
QEL_STATELESS_CODEC(Iso88591, "ISO-8859-1");
QEL_STATELESS_CODEC(Iso885915, "ISO-8859-15");
QEL_STATELESS_CODEC(Windows1252, "Windows-1252");
QEL_STATELESS_CODEC(JisX0201, "JIS X 0201");

}  // namespace Qel::StringCodec

#endif
