// The tokens of a text: words, numbers and punctuation with their places.
#include <optional>

#include "characters.hpp"
#include "text_messages.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {

namespace {

namespace characters = text_characters;
using characters::Kind;

// A position in the text counted both in bytes and in characters, since the two part after the
// first character of more than one byte. Both move only through advance(), which keeps them in
// step.
struct Scanner {
  std::string_view text;
  std::size_t byte = 0;
  std::size_t character = 0;

  [[nodiscard]] bool done() const { return byte >= text.size(); }

  // The character here, refused when it is no UTF-8.
  [[nodiscard]] characters::Decoded peek() const {
    // Must not be called once done() is true, because the error message reads the byte at the
    // current position.
    const auto decoded = characters::decode(text.substr(byte));
    if (!decoded) {
      throw TextError(
          text_messages::invalid_utf8(static_cast<unsigned char>(text[byte]), byte, character),
          TextProblem::invalid_utf8, {byte, 1, character, 1});
    }
    return *decoded;
  }

  void advance(const characters::Decoded& decoded) {
    byte += decoded.bytes;
    ++character;
  }
};

// Walks the text one character at a time. Letters and digits gather in current_ until a space, a
// mark or a change of kind closes it into tokens_. Space and line ends are held in space_before_
// and line_ends_ until the next token takes them over and resets them.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : scanner_{text} {}

  std::vector<TextToken> run() {
    while (!scanner_.done()) step();
    // The last word or number has nothing after it to close it, so it is closed here. The tokens
    // are moved out, so a Tokenizer runs once.
    finish_token();
    return std::move(tokens_);
  }

 private:
  void step() {
    const characters::Decoded decoded = scanner_.peek();
    const characters::Character c = characters::classify(decoded.code_point);
    // The span is taken before the scanner moves, as the tokens and errors below need the place of
    // this character and not of the next.
    const TextSpan here{scanner_.byte, decoded.bytes, scanner_.character, 1};
    switch (c.kind) {
      case Kind::letter:
        extend(TokenKind::word, c.ascii, here);
        break;
      case Kind::digit:
        extend(TokenKind::number, std::string_view(&scanner_.text[scanner_.byte], 1), here);
        break;
      case Kind::space:
        finish_token();
        space_before_ = true;
        break;
      case Kind::line_end:
        finish_token();
        space_before_ = true;
        // Adds one line end for each character of the ASCII form. Spaces do not reset the count,
        // so two line ends with blanks between them still start a paragraph.
        line_ends_ += c.ascii.size();
        break;
      case Kind::punctuation:
        if (c.ascii == "'" && apostrophe_in_word()) {
          extend(TokenKind::word, "'", here);
        } else {
          // The open word must be stored before the mark, or the tokens would be out of order.
          finish_token();
          add_punctuation(c.ascii, here);
        }
        break;
      case Kind::control:
        throw TextError(text_messages::control_character(decoded.code_point, here.character_offset),
                        TextProblem::control_character, here);
      case Kind::unknown:
        throw TextError(
            text_messages::unknown_character(scanner_.text.substr(here.byte_offset, decoded.bytes),
                                             decoded.code_point, here.character_offset),
            TextProblem::unknown_character, here);
    }
    scanner_.advance(decoded);
  }

  // An apostrophe between two letters belongs to the word (don't, o'clock).
  [[nodiscard]] bool apostrophe_in_word() const {
    if (!current_ || current_->kind != TokenKind::word) return false;
    // Looks ahead on a copy, so the real scanner stays on the apostrophe.
    Scanner after = scanner_;
    after.advance(after.peek());
    if (after.done()) return false;
    // Malformed bytes after the apostrophe only make the answer false here; step() reports them
    // when it reaches them.
    const auto next = characters::decode(after.text.substr(after.byte));
    return next && characters::classify(next->code_point).kind == Kind::letter;
  }

  void extend(TokenKind kind, std::string_view ascii, const TextSpan& here) {
    // A change of kind splits without a space: "5th" becomes the number "5" and the word "th" with
    // space_before false, which is how read_number() finds the ending.
    if (current_ && current_->kind != kind) finish_token();
    if (!current_) {
      current_ = TextToken{kind,
                           {},
                           {here.byte_offset, 0, here.character_offset, 0},
                           space_before_,
                           line_ends_ >= 2};
      space_before_ = false;
      line_ends_ = 0;
    }
    // The text grows by the ASCII form but the span by the source bytes, so their lengths can
    // differ. The span always refers to the text as it was given.
    current_->text += ascii;
    current_->span.byte_length += here.byte_length;
    current_->span.character_length += 1;
  }

  void finish_token() {
    // With no open token this does nothing, so it can be called at every space or mark. The limits
    // count source characters, and they are checked before the token is moved out because the
    // errors use its span.
    if (!current_) return;
    const TextSpan& span = current_->span;
    if (current_->kind == TokenKind::word && span.character_length > max_word_letters) {
      throw TextError(text_messages::word_too_long(span.character_length, span.character_offset,
                                                   max_word_letters),
                      TextProblem::word_too_long, span);
    }
    if (current_->kind == TokenKind::number && span.character_length > max_number_digits) {
      throw TextError(text_messages::number_too_long(span.character_length, span.character_offset,
                                                     max_number_digits),
                      TextProblem::number_too_long, span);
    }
    tokens_.push_back(std::move(*current_));
    current_.reset();
  }

  // Runs of full stops are one ellipsis, runs of hyphens one dash.
  void add_punctuation(std::string_view mark, const TextSpan& here) {
    // Each further mark of a run is folded into the last token. For "..." the first stop is stored
    // as ".", the second turns it into "..." with length 2, and the third only raises the length
    // to 3. Two stops therefore also count as an ellipsis, and three hyphens as one "--".
    if (!tokens_.empty() && !space_before_) {
      TextToken& last = tokens_.back();
      const bool adjacent = last.kind == TokenKind::punctuation &&
                            last.span.byte_offset + last.span.byte_length == here.byte_offset;
      const bool dots = mark == "." || mark == "...";
      const bool dashes = mark == "-" || mark == "--";
      if (adjacent && ((dots && (last.text == "." || last.text == "...")) ||
                       (dashes && (last.text == "-" || last.text == "--")))) {
        last.text = dots ? "..." : "--";
        last.span.byte_length += here.byte_length;
        last.span.character_length += 1;
        return;
      }
    }
    tokens_.push_back(
        {TokenKind::punctuation, std::string(mark), here, space_before_, line_ends_ >= 2});
    space_before_ = false;
    line_ends_ = 0;
  }

  Scanner scanner_;
  std::vector<TextToken> tokens_;
  std::optional<TextToken> current_;
  // Starts true, so the first token counts as having a space before it.
  bool space_before_ = true;
  std::size_t line_ends_ = 0;
};

}  // namespace

std::vector<TextToken> tokenize_text(std::string_view text) {
  // The size is checked before anything is decoded, so the span of the error gives bytes but no
  // count of characters.
  if (text.size() > max_text_bytes) {
    throw TextError(text_messages::too_long(text.size(), max_text_bytes), TextProblem::too_long,
                    {0, text.size(), 0, 0});
  }
  return Tokenizer(text).run();
}

}  // namespace tractus::utterance
