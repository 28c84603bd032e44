#ifndef QEL_STRINGS_UTF16_H
#define QEL_STRINGS_UTF16_H

#include "strings/codec.h"

namespace Qel::StringCodec {

// UTF-16 in either byte order. Every encoder starts its output with a byte-order mark;
// a decoder of unknown order takes it from a leading mark and otherwise assumes BIG.
class Utf16 : public Codec {
public:
  enum Endian { AUTO = 0, BIG = 1, LITTLE = 2 };

  class Encoder : public Codec::Encoder {
  public:
    // AUTO writes big-endian.
    explicit Encoder(ErrorMode mode = THROW, Endian endian = BIG);
    using Codec::Encoder::encode;
    void encode_char(UnicodeChar ch, std::string &out) override;
    void transliterate(UnicodeChar ch, std::string &out) override;

  private:
    void put_unit(unsigned unit, std::string &out) const;

    Endian endian_;
    bool mark_pending_ = true;
  };

  class Decoder : public Codec::Decoder {
  public:
    explicit Decoder(ErrorMode mode = THROW, Endian endian = AUTO) : Codec::Decoder(mode), endian_(endian) {}
    using Codec::Decoder::decode;
    UnicodeChar decode_char(const std::string &in, std::string::const_iterator &i) override;

  private:
    unsigned unit_at(std::string::const_iterator i) const;

    Endian endian_;
  };

  explicit Utf16(ErrorMode mode = DEFAULT, Endian endian = AUTO) : Codec(mode), endian_(endian) {}

  const char *get_name() const override;
  Codec::Encoder *create_encoder(ErrorMode mode = DEFAULT) const override;
  Codec::Decoder *create_decoder(ErrorMode mode = DEFAULT) const override;

private:
  Endian endian_;
};

}  // namespace Qel::StringCodec

#endif
