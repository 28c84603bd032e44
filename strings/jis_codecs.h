#ifndef QEL_STRINGS_JIS_CODECS_H
#define QEL_STRINGS_JIS_CODECS_H

#include "strings/codec.h"

#include <memory>

namespace Qel::StringCodec {

// JIS X 0208: two bytes per character, row then cell, each 0x21 to 0x7E.
QEL_STATELESS_CODEC(JisX0208, "JIS X 0208");

// ISO-2022-JP: ASCII, the JIS X 0201 Roman set and JIS X 0208, switched by escape sequences.
class Iso2022Jp : public StandardCodec<Iso2022Jp> {
public:
  enum Mode { ASCII = 0, JISX0201 = 1, JISX0208 = 2 };

  class Encoder : public Codec::Encoder {
  public:
    explicit Encoder(ErrorMode mode = THROW) : Codec::Encoder(mode) {}
    using Codec::Encoder::encode;
    void encode_char(UnicodeChar ch, std::string &out) override;
    void sync(std::string &out) override;
    void reset() override;
    void transliterate(UnicodeChar ch, std::string &out) override;

  private:
    // Stores the mode and writes its escape sequence.
    void switch_mode(int mode, std::string &out);

    Mode mode_ = ASCII;
  };

  class Decoder : public Codec::Decoder {
  public:
    explicit Decoder(ErrorMode mode = THROW);
    ~Decoder() override;
    using Codec::Decoder::decode;
    UnicodeChar decode_char(const std::string &in, std::string::const_iterator &i) override;
    void reset() override;

  private:
    void switch_set(Mode mode);

    Mode mode_ = ASCII;
    std::unique_ptr<Codec::Decoder> set_decoder_;
  };

  explicit Iso2022Jp(ErrorMode mode = DEFAULT) : StandardCodec(mode) {}
  const char *get_name() const override { return "ISO-2022-JP"; }
};

}  // namespace Qel::StringCodec

#endif
