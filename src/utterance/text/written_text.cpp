// The words a text says and the phrases they fall into: numbers, symbols
// and abbreviations written out, punctuation made phrase boundaries.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "abbreviations.hpp"
#include "number_words.hpp"
#include "text_messages.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {

namespace {

std::string lower(std::string_view text) {
  std::string result(text);
  // The cast matters: std::tolower is undefined for a negative char other than EOF.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

bool is_upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }

// Ranks the boundaries so that end_phrase() can keep the stronger when several marks follow one
// phrase.
int strength(PhraseBoundary boundary) {
  switch (boundary) {
    case PhraseBoundary::continuation:
      return 0;
    case PhraseBoundary::clause:
      return 1;
    case PhraseBoundary::statement:
      return 2;
    case PhraseBoundary::exclamation:
      return 3;
    case PhraseBoundary::question:
      return 4;
  }
  return 0;
}

// Covers everything from the start of the first span to the end of the last, gaps included: bytes
// 4 to 6 and 7 to 10 give offset 4 and length 6. The last span must not start before the first.
TextSpan joined(const TextSpan& first, const TextSpan& last) {
  return {first.byte_offset, last.byte_offset + last.byte_length - first.byte_offset,
          first.character_offset,
          last.character_offset + last.character_length - first.character_offset};
}

// What a currency sign before a number is said as, one and more.
struct Currency {
  std::string_view one;
  std::string_view many;
  std::string_view one_hundredth;
  std::string_view hundredths;
};

std::optional<Currency> currency_of(std::string_view sign) {
  if (sign == "$") return Currency{"dollar", "dollars", "cent", "cents"};
  if (sign == "\u00a3") return Currency{"pound", "pounds", "penny", "pence"};
  if (sign == "\u20ac") return Currency{"euro", "euros", "cent", "cents"};
  return std::nullopt;
}

// Reads the tokens with one cursor, next_. Each reader takes the tokens it understands, moves
// next_ past them and adds words to words_; end_phrase() then turns the collected words into a
// phrase. A reader that returns false must leave next_ and words_ as they were, because the next
// one starts from the same token.
class TextWriter {
 public:
  explicit TextWriter(const std::vector<TextToken>& tokens) : tokens_(tokens) {}

  std::vector<WrittenPhrase> run() {
    // Every branch must move next_ by at least one token, or this loop would not end.
    while (next_ < tokens_.size()) {
      const TextToken& token = tokens_[next_];
      // The boundary is set before the token is read, so a heading without a full stop does not
      // run into the paragraph below it.
      if (token.paragraph_before) end_phrase(PhraseBoundary::statement);
      switch (token.kind) {
        case TokenKind::word:
          read_word();
          break;
        case TokenKind::number:
          read_number(next_, {}, false);
          break;
        case TokenKind::punctuation:
          read_punctuation();
          break;
      }
    }
    // Closes words left without a final mark. It also raises a weaker ending, so "Hello," ends as
    // a statement, while "Hello!" stays an exclamation. Text with marks but no words leaves no
    // phrase and is refused.
    end_phrase(PhraseBoundary::statement);
    if (phrases_.empty()) {
      throw TextError(std::string(text_messages::no_word), TextProblem::empty, {});
    }
    return std::move(phrases_);
  }

 private:
  // The token `ahead` places after the next one to read, if any.
  [[nodiscard]] const TextToken* at(std::size_t ahead) const {
    return next_ + ahead < tokens_.size() ? &tokens_[next_ + ahead] : nullptr;
  }
  // The token `ahead` places on, when it follows the one before it without
  // a space.
  [[nodiscard]] const TextToken* attached(std::size_t ahead) const {
    // Looks only at the space before this one token, not at those nearer to the cursor, so callers
    // test the nearer tokens as well.
    const TextToken* token = at(ahead);
    return token && !token->space_before ? token : nullptr;
  }
  [[nodiscard]] bool is_mark(const TextToken* token, std::string_view mark) const {
    return token && token->kind == TokenKind::punctuation && token->text == mark;
  }
  [[nodiscard]] bool starts_name(const TextToken* token) const {
    // A word after a paragraph break does not count, so an abbreviation at the end of a paragraph
    // is not tied to the next one.
    return token && token->kind == TokenKind::word && is_upper(token->text.front()) &&
           !token->paragraph_before;
  }
  // Whether a full stop after an abbreviation ends the sentence too: at
  // the end of the text or a paragraph, or before a word in capitals.
  [[nodiscard]] bool sentence_ends_after(std::size_t ahead) const {
    const TextToken* token = at(ahead);
    return !token || token->paragraph_before ||
           (token->kind == TokenKind::word && is_upper(token->text.front()));
  }

  void add(std::string spelling, const TextSpan& span, bool spelled = false,
           bool capitals = false) {
    // The spelled flag makes TextReader::pronounce() say letter names at once; the capitals flag
    // lets it do so only when the dictionary lacks the word.
    words_.push_back({std::move(spelling), span, spelled, capitals});
  }
  void add_all(const std::vector<std::string>& spellings, const TextSpan& span) {
    for (const std::string& spelling : spellings) add(spelling, span);
  }
  void add_phrase_words(std::string_view words, const TextSpan& span) {
    std::size_t start = 0;
    while (start < words.size()) {
      // When no blank is left, find() gives npos and min() turns it into the end of the text;
      // start then passes the size and the loop stops. Each word gets the span of the whole
      // abbreviation.
      const std::size_t end = std::min(words.find(' ', start), words.size());
      add(std::string(words.substr(start, end - start)), span);
      start = end + 1;
    }
  }

  void end_phrase(PhraseBoundary boundary) {
    // Without new words the mark belongs to the phrase before it, and the stronger boundary wins:
    // both "?!" and "!?" end as a question. Marks before the first word are dropped.
    if (!words_.empty()) {
      phrases_.push_back({std::move(words_), boundary});
      words_.clear();
    } else if (!phrases_.empty() && strength(boundary) > strength(phrases_.back().boundary)) {
      phrases_.back().boundary = boundary;
    }
  }

  void read_word() {
    // Initialisms come first because their single letters would otherwise be taken for initials or
    // plain words.
    if (read_initialism() || read_abbreviation()) return;
    const TextToken& token = tokens_[next_];
    // A capital and a full stop before a name: an initial (J. Smith).
    if (token.text.size() == 1 && is_upper(token.text.front()) && is_mark(attached(1), ".") &&
        starts_name(at(2))) {
      // The full stop is consumed with the letter, so it does not end the phrase between "J." and
      // "Smith".
      add(lower(token.text), joined(token.span, at(1)->span), true);
      next_ += 2;
      return;
    }
    // A single capital does not count, so "I" or an "A" that opens a sentence is not treated as an
    // acronym. An apostrophe is no small letter, so "DON'T" counts as capitals.
    const bool capitals =
        token.text.size() >= 2 && std::none_of(token.text.begin(), token.text.end(), [](char c) {
          return std::islower(static_cast<unsigned char>(c)) != 0;
        });
    add(lower(token.text), token.span, false, capitals);
    ++next_;
  }

  // Single letters each with a full stop, at least two: e.g., U.S.A.
  bool read_initialism() {
    std::size_t count = 0;
    std::string letters;
    // Letters sit at even places from the cursor and stops at odd ones. In "U.S.A." the letters
    // are at 0, 2 and 4 and the stops at 1, 3 and 5, with no space allowed between. For "J. Smith"
    // the token at place 2 has a space before it, so only one letter is found and the function
    // returns false.
    while (true) {
      const TextToken* letter = count == 0 ? at(0) : attached(2 * count);
      if (!letter || letter->kind != TokenKind::word || letter->text.size() != 1) break;
      if (count > 0 && !is_mark(at(2 * count - 1), ".")) break;
      letters += lower(letter->text);
      ++count;
      if (!is_mark(attached(2 * count - 1), ".")) break;
    }
    if (count < 2) return false;
    const bool stop_after = is_mark(attached(2 * count - 1), ".");
    // Three letters with a final stop use 6 tokens, as in "U.S.A."; without it, "U.S.A" uses 5.
    const std::size_t used = 2 * count - (stop_after ? 0 : 1);
    const TextSpan span = joined(tokens_[next_].span, tokens_[next_ + used - 1].span);
    std::string written;
    // The table is searched with stops between the letters but none at the end, so "e.g." is
    // looked up as "e.g".
    for (char c : letters) written += written.empty() ? std::string(1, c) : std::string{'.', c};
    if (const auto abbreviation = abbreviations::find(written)) {
      add_phrase_words(abbreviation->otherwise, span);
    } else {
      for (char c : letters) add(std::string(1, c), span, true);
    }
    next_ += used;
    // The final stop was consumed with the letters, so the end of the sentence has to be detected
    // here. In "the U.S. economy" the small letter that follows keeps the phrase open.
    if (stop_after && sentence_ends_after(0)) end_phrase(PhraseBoundary::statement);
    return true;
  }

  // A word of the abbreviation table with its full stop: Dr. Smith, Elm St.
  bool read_abbreviation() {
    // The index is saved because the word before the abbreviation is examined relative to it,
    // while next_ moves on below.
    const std::size_t token_index = next_;
    const TextToken& token = tokens_[token_index];
    if (!is_mark(attached(1), ".")) return false;
    const std::string written = lower(token.text);
    const TextSpan span = joined(token.span, at(1)->span);
    const TextToken* after = at(2);
    if (written == abbreviations::number_sign) {
      // Without a number after it this is an ordinary word and its stop an ordinary full stop, so
      // nothing is consumed.
      if (!after || after->kind != TokenKind::number) return false;
      add("number", span);
      next_ += 2;
      return true;
    }
    const auto abbreviation = abbreviations::find(written);
    if (!abbreviation) return false;
    // After a capitalized word, as in "Main St. Then", the abbreviation
    // ends an address rather than starts a name.
    const bool after_name = token_index > 0 && tokens_[token_index - 1].kind == TokenKind::word &&
                            is_upper(tokens_[token_index - 1].text.front());
    next_ += 2;
    // The reading before a name needs a name after the abbreviation. If the table gives two
    // different readings, it also needs no capitalized word in front; if both are the same, the
    // word in front makes no difference.
    if (!abbreviation->before_name.empty() && starts_name(after) &&
        (abbreviation->before_name == abbreviation->otherwise || !after_name)) {
      add_phrase_words(abbreviation->before_name, span);
      return true;
    }
    add_phrase_words(abbreviation->otherwise, span);
    if (sentence_ends_after(0)) end_phrase(PhraseBoundary::statement);
    return true;
  }

  // A number from the token `first` (a sign, a currency sign, a decimal
  // point or its digits) with its grouping, decimals and what follows it:
  // an ordinal ending, a plural s, a per cent sign.
  void read_number(std::size_t first, std::string_view currency_sign, bool negative) {
    // The token at `first` only opens the span. On entry next_ is at the digits, or at the point
    // of a number such as ".5", and for a sign or currency sign that is one place after `first`.
    const TextSpan start = tokens_[first].span;
    std::string integer;
    bool grouped = false;
    if (tokens_[next_].kind == TokenKind::number) {
      integer = tokens_[next_].text;
      ++next_;
      // Groups of three digits after a comma: 1,000,000.
      const bool groups_follow = integer.size() <= 3;
      while (groups_follow && is_mark(attached(0), ",") && attached(1) &&
             attached(1)->kind == TokenKind::number && attached(1)->text.size() == 3) {
        integer += attached(1)->text;
        grouped = true;
        next_ += 2;
      }
    }
    std::string fraction;
    // With no integer digits the cursor is on the point itself, which may have a space before it.
    // After digits the point must be attached, so "3 .5" is two numbers.
    if (is_mark(integer.empty() ? at(0) : attached(0), ".") && attached(1) &&
        attached(1)->kind == TokenKind::number) {
      fraction = attached(1)->text;
      next_ += 2;
    }
    const TextSpan digits_end = tokens_[next_ - 1].span;
    // The tokenizer limits each run of digits on its own, but joined groups can exceed the limit
    // together, so the length is checked again before the value is parsed.
    if (integer.size() > max_number_digits) {
      const TextSpan span = joined(start, digits_end);
      throw TextError(
          text_messages::number_too_long(integer.size(), span.character_offset, max_number_digits),
          TextProblem::number_too_long, span);
    }
    const TextToken* suffix = attached(0);
    const std::string ending = suffix && suffix->kind == TokenKind::word ? lower(suffix->text) : "";
    // The ending is not compared with the value: "2th" is read as an ordinal too. After a decimal
    // fraction these letters are left to be read as a word.
    const bool ordinal = fraction.empty() && !integer.empty() &&
                         (ending == "st" || ending == "nd" || ending == "rd" || ending == "th");
    const bool plural = ending == "s" && fraction.empty() && !integer.empty();
    if (ordinal || plural) ++next_;
    // The percent sign may stand after a space, as in "5 %", unlike the endings above.
    const bool percent = is_mark(at(0), "%");
    if (percent) ++next_;
    const TextSpan span = joined(start, tokens_[next_ - 1].span);

    std::vector<std::string> words;
    if (negative) words.emplace_back("minus");
    std::uint64_t value = 0;
    std::from_chars(integer.data(), integer.data() + integer.size(), value);
    const auto currency = currency_of(currency_sign);
    // Exactly two decimals are read as hundredths: "$5.50" gives "dollars" and then the cents,
    // while "$5.5" is read with "point" before "dollars".
    const bool cents = currency && fraction.size() == 2;
    std::vector<std::string> said;
    // The order of these cases matters. A leading zero, as in "007", is read digit by digit. A
    // bare four-digit number may be a year, but a comma, decimals, a sign, a currency or a percent
    // sign makes it a quantity, so "1,990" is a cardinal where "1990" may be a year.
    if (integer.size() > 1 && integer.front() == '0' && !grouped) {
      said = number_words::digits(integer);
    } else if (ordinal) {
      said = number_words::ordinal(value);
    } else if (!integer.empty() && integer.size() == 4 && !grouped && fraction.empty() &&
               !currency && !negative && !percent && number_words::reads_as_year(value)) {
      said = number_words::year(value);
    } else if (!integer.empty()) {
      said = number_words::cardinal(value);
    }
    words.insert(words.end(), said.begin(), said.end());
    if (!fraction.empty() && !cents) {
      words.emplace_back("point");
      const std::vector<std::string> decimals = number_words::digits(fraction);
      words.insert(words.end(), decimals.begin(), decimals.end());
    }
    // Only the last word takes the plural, so it must be changed before a currency or "percent" is
    // added after it.
    if (plural) words.back() = number_words::plural(words.back());
    if (currency) {
      // "$1.00" and "$1.05" take the singular because the cents are said apart, but "$1.5" takes
      // the plural.
      const bool one = value == 1 && (fraction.empty() || cents);
      words.emplace_back(one ? currency->one : currency->many);
      std::uint64_t hundredths = 0;
      std::from_chars(fraction.data(), fraction.data() + fraction.size(), hundredths);
      // Zero hundredths are left out, so "$5.00" says no cents. "$1.01" gives "dollar and", the
      // cardinal of 1 and then "cent".
      if (cents && hundredths > 0) {
        if (!integer.empty()) words.emplace_back("and");
        const std::vector<std::string> cent_words = number_words::cardinal(hundredths);
        words.insert(words.end(), cent_words.begin(), cent_words.end());
        words.emplace_back(hundredths == 1 ? currency->one_hundredth : currency->hundredths);
      }
    }
    if (percent) words.emplace_back("percent");
    add_all(words, span);
  }

  // The marks that belong to a number or join two words are tried first, and only what remains
  // becomes a boundary or a spoken symbol. Changing the order would let a minus sign or a decimal
  // point break the phrase.
  void read_punctuation() {
    const TextToken& token = tokens_[next_];
    const std::string& mark = token.text;
    const bool before_number = attached(1) && attached(1)->kind == TokenKind::number;
    // Tells a sign from a joining mark. In "10-5" the hyphen follows a number directly and is
    // skipped; in "at -5" it has a space before it and is read as minus.
    const bool stands_apart =
        token.space_before || next_ == 0 || tokens_[next_ - 1].kind == TokenKind::punctuation;
    // A hyphen between words or numbers is no boundary (well-known).
    if (mark == "-" && !token.space_before && !stands_apart && attached(1) &&
        attached(1)->kind != TokenKind::punctuation) {
      ++next_;
      return;
    }
    // next_ stays on the point, because read_number() takes the point and its decimals together.
    if (mark == "." && before_number && stands_apart) {
      read_number(next_, {}, false);  // .5
      return;
    }
    if (mark == "-" && before_number && stands_apart) {
      // The cursor moves past the sign first, while its index is kept so that the span of the
      // number includes it.
      const std::size_t sign = next_++;
      read_number(sign, {}, true);
      return;
    }
    if (currency_of(mark) && before_number) {
      const std::size_t sign = next_++;
      read_number(sign, mark, false);
      return;
    }
    // From here on the mark stands for itself. The `token` and `mark` references stay valid
    // because tokens_ does not change while it is read.
    ++next_;
    if (mark == "," || mark == "(" || mark == ")" || mark == "[" || mark == "]") {
      end_phrase(PhraseBoundary::continuation);
    } else if (mark == ";" || mark == ":" || mark == "..." || mark == "--" || mark == "-") {
      end_phrase(PhraseBoundary::clause);
    } else if (mark == ".") {
      end_phrase(PhraseBoundary::statement);
    } else if (mark == "!") {
      end_phrase(PhraseBoundary::exclamation);
    } else if (mark == "?") {
      end_phrase(PhraseBoundary::question);
    } else if (mark == "%") {
      add("percent", token.span);
    } else if (mark == "&") {
      add("and", token.span);
    } else if (const auto currency = currency_of(mark)) {
      // A currency sign with no number attached is said in the plural: a lone "$" is "dollars".
      add(std::string(currency->many), token.span);
    }
    // Quotes mark no boundary.
  }

  // Held by reference, so the tokens must outlive the writer. In write_out_text() the temporary
  // vector lives until the end of the full expression, which includes run().
  const std::vector<TextToken>& tokens_;
  std::size_t next_ = 0;
  std::vector<WrittenPhrase> phrases_;
  std::vector<WrittenWord> words_;
};

}  // namespace

std::vector<WrittenPhrase> write_out_text(std::string_view text) {
  return TextWriter(tokenize_text(text)).run();
}

}  // namespace tractus::utterance
