#ifndef QEL_STRINGS_UTF8_H
#define QEL_STRINGS_UTF8_H

#include "strings/codec.h"

namespace Qel::StringCodec {

// Whether a code point is a Unicode scalar value that may be interchanged: no
// surrogate, nothing above U+10FFFF, no noncharacter U+xxFFFE or U+xxFFFF.
bool is_valid_code_point(UnicodeChar ch);

class Utf8 : public StandardCodec<Utf8> {
public:
  class Encoder : public Codec::Encoder {
  public:
    explicit Encoder(ErrorMode mode = THROW) : Codec::Encoder(mode) {}
    using Codec::Encoder::encode;
    void encode_char(UnicodeChar ch, std::string &out) override;
    void encode(const UnicodeString &text, std::string &out) override;
    void transliterate(UnicodeChar ch, std::string &out) override;
  };

  class Decoder : public Codec::Decoder {
  public:
    explicit Decoder(ErrorMode mode = THROW) : Codec::Decoder(mode) {}
    using Codec::Decoder::decode;
    UnicodeChar decode_char(const std::string &in, std::string::const_iterator &i) override;
    void decode(const std::string &in, UnicodeString &out) override;
  };

  explicit Utf8(ErrorMode mode = DEFAULT) : StandardCodec(mode) {}
  const char *get_name() const override { return "UTF-8"; }
};

}  // namespace Qel::StringCodec

#endif
