#ifndef QEL_STRINGS_CODEC_H
#define QEL_STRINGS_CODEC_H

#include "core/noncopyable.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Qel::StringCodec {

// Converts between Unicode code points and the bytes of a character encoding, one
// character at a time on caller-owned strings. Malformed input and unrepresentable
// characters are thrown, dropped or replaced, as the error mode says.

// A code point; -1 stands for no character (end of input, or an error dropped).
using UnicodeChar = std::int32_t;
using UnicodeString = std::basic_string<UnicodeChar>;

enum ErrorMode : std::int32_t {
  DEFAULT = 0,  // take the codec's mode (THROW when that is DEFAULT too)
  THROW = 1,
  IGNORE = 2,
  TRANSLITERATE = 3,
};

constexpr UnicodeChar replacement_character = 0xFFFD;

class codec_error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  ~codec_error() override;
};

// A code point the encoding cannot represent: "U+%04X (<encoding>)".
class invalid_character : public codec_error {
public:
  invalid_character(UnicodeChar ch, const std::string &encoding);
  ~invalid_character() override;
};

// Bytes that are no character: the bytes in hexadecimal, then the description in parentheses.
class invalid_sequence : public codec_error {
public:
  invalid_sequence(std::string::const_iterator begin, std::string::const_iterator end,
                   const std::string &description);
  ~invalid_sequence() override;
};

class Codec : private NonCopyable {
public:
  class Encoder : private NonCopyable {
  public:
    virtual ~Encoder();

    // Appends the bytes of one code point.
    virtual void encode_char(UnicodeChar ch, std::string &out) = 0;
    virtual void encode(const UnicodeString &text, std::string &out);
    // Appends whatever returns the output to the encoding's initial state.
    virtual void sync(std::string &out);
    // Returns to the initial state without output.
    virtual void reset();
    // Appends a stand-in for a code point the encoding cannot represent.
    virtual void transliterate(UnicodeChar ch, std::string &out) = 0;

    // The whole text, synced.
    std::string encode(const UnicodeString &text);

  protected:
    explicit Encoder(ErrorMode mode) : mode_(mode) {}
    // What the mode says for a code point this encoding lacks.
    void error(UnicodeChar ch, const char *encoding, std::string &out);

  private:
    ErrorMode mode_;
  };

  class Decoder : private NonCopyable {
  public:
    virtual ~Decoder();

    // Decodes the character at the cursor and moves the cursor past it; -1 without
    // moving at the end of the input.
    virtual UnicodeChar decode_char(const std::string &in, std::string::const_iterator &i) = 0;
    // Decodes the whole input, skipping dropped characters.
    virtual void decode(const std::string &in, UnicodeString &out);
    virtual void reset();

    UnicodeString decode(const std::string &in);

    ErrorMode get_error_mode() const { return mode_; }

  protected:
    explicit Decoder(ErrorMode mode) : mode_(mode) {}
    // What the mode says for the length bytes at i that are no character: throws with
    // the cursor left at i, or moves past them and returns U+FFFD or -1.
    UnicodeChar error(std::string::const_iterator &i, std::size_t length, const char *description);

  private:
    ErrorMode mode_;
  };

  virtual ~Codec();

  virtual const char *get_name() const = 0;
  virtual Encoder *create_encoder(ErrorMode mode = DEFAULT) const = 0;
  virtual Decoder *create_decoder(ErrorMode mode = DEFAULT) const = 0;
  // Whether the bytes decode without an error.
  virtual bool detect(const std::string &bytes) const;

  ErrorMode get_error_mode() const { return mode_; }

protected:
  explicit Codec(ErrorMode mode) : mode_(mode) {}
  // The mode an encoder or decoder gets when it is asked for mode.
  ErrorMode resolve_mode(ErrorMode mode) const;

private:
  ErrorMode mode_;
};

// A codec over an encoding class C that declares nested Encoder and Decoder classes,
// each constructible from an error mode.
template <typename C>
class StandardCodec : public Codec {
public:
  Codec::Encoder *create_encoder(ErrorMode mode = DEFAULT) const override {
    return new typename C::Encoder(resolve_mode(mode));
  }
  Codec::Decoder *create_decoder(ErrorMode mode = DEFAULT) const override {
    return new typename C::Decoder(resolve_mode(mode));
  }

protected:
  explicit StandardCodec(ErrorMode mode) : Codec(mode) {}
};

// Declares a codec class whose encoder and decoder hold nothing but their error mode.
#define QEL_STATELESS_CODEC(Class, name)                                                    \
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

// A new codec by name ("UTF-8", "latin1:ignore", "cp1252:trans"); the caller owns it.
Codec *create_codec(const std::string &name);

// A new codec, in THROW mode, chosen by the bytes' patterns: ASCII, UTF-8, ISO-8859-1
// or Windows-1252.
Codec *guess_codec(const std::string &bytes);

// Looks a value up in (code point, byte) pairs: pairs[i][0] is the code point and
// pairs[i][1] its byte. From code point to byte when to_byte, else the other way.
// The first pair holding the value decides: its partner, or -1 when the value appears
// on the other side; a value in no pair comes back unchanged.
int translate_pair(const int (*pairs)[2], unsigned count, int value, bool to_byte);

}  // namespace Qel::StringCodec

#endif
