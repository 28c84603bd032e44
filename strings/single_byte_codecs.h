#ifndef QEL_STRINGS_SINGLE_BYTE_CODECS_H
#define QEL_STRINGS_SINGLE_BYTE_CODECS_H

#include "strings/codec.h"

namespace Qel::StringCodec {

// The encodings of one byte per character.

// Declares a single-byte codec class with its encoder and decoder.
#define QEL_SINGLE_BYTE_CODEC(Class, name)                                                    \
  class Class : public StandardCodec<Class> {                                                 \
  public:                                                                                     \
    class Encoder : public Codec::Encoder {                                                   \
    public:                                                                                   \
      explicit Encoder(ErrorMode mode = THROW) : Codec::Encoder(mode) {}                     \
      using Codec::Encoder::encode;                                                           \
      void encode_char(UnicodeChar ch, std::string &out) override;                            \
      void transliterate(UnicodeChar ch, std::string &out) override;                          \
    };                                                                                        \
    class Decoder : public Codec::Decoder {                                                   \
    public:                                                                                   \
      explicit Decoder(ErrorMode mode = THROW) : Codec::Decoder(mode) {}                     \
      using Codec::Decoder::decode;                                                           \
      UnicodeChar decode_char(const std::string &in, std::string::const_iterator &i) override; \
    };                                                                                        \
    explicit Class(ErrorMode mode = DEFAULT) : StandardCodec(mode) {}                        \
    const char *get_name() const override { return name; }                                    \
  }

QEL_SINGLE_BYTE_CODEC(Ascii, "ASCII");
QEL_SINGLE_BYTE_CODEC(Iso646Fi, "ISO-646-FI");
QEL_SINGLE_BYTE_CODEC(Iso88591, "ISO-8859-1");
QEL_SINGLE_BYTE_CODEC(Iso885915, "ISO-8859-15");
QEL_SINGLE_BYTE_CODEC(Windows1252, "Windows-1252");
QEL_SINGLE_BYTE_CODEC(JisX0201, "JIS X 0201");

}  // namespace Qel::StringCodec

#endif
