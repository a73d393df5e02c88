// Letter-to-sound rules: a decision tree per letter over the letters
// around it and the output of the letter before.
#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "english_data.hpp"
#include "text_messages.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {

namespace {

// Bounds the letters looked at on each side, so question numbers reach 16 at most.
constexpr int largest_context = 8;
// Marks a letter without a tree in roots_; index 0 can't, being the root of the first tree read.
constexpr std::uint32_t no_tree = std::numeric_limits<std::uint32_t>::max();

// The text's lines in turn, counting them.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  [[nodiscard]] bool done() const { return start_ >= text_.size(); }
  // The number of the line last returned, counted from 1, which is the one an error is about.
  [[nodiscard]] std::size_t number() const { return number_; }

  // Call only while done() is false. A last line without '\n' leaves start_ one past the size,
  // where substr would throw.
  std::string_view next() {
    const std::size_t end = std::min(text_.find('\n', start_), text_.size());
    std::string_view line = text_.substr(start_, end - start_);
    start_ = end + 1;
    ++number_;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  std::size_t number_ = 0;
};

// Runs of spaces leave no empty parts. The parts are views into the line's text and must not
// outlive it.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) parts.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The whole text must be the number and fit the type: "12x", an empty text, and 70000 for a 16-bit
// integer all give nothing.
template <typename Integer>
std::optional<Integer> integer_of(std::string_view text) {
  Integer value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An output: '_' no phone, else phones joined by '+' (K+S), each vowel
// with its stress digit.
std::optional<Pronunciation> output_of(std::string_view text) {
  Pronunciation phones;
  if (text == "_") return phones;
  std::size_t start = 0;
  // With <=, a '+' at the end leads to one more, empty part, so "K+" is refused and not read as
  // "K".
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('+', start), text.size());
    std::string_view phone = text.substr(start, end - start);
    if (phone.empty()) return std::nullopt;
    int stress = -1;
    if (phone.back() >= '0' && phone.back() <= '2') {
      stress = phone.back() - '0';
      phone.remove_suffix(1);
    }
    // -1 means no digit was written, so a vowel without a digit and a consonant with one are both
    // refused.
    if (!is_arpabet_phone(phone) || (stress >= 0) != is_arpabet_vowel(phone)) return std::nullopt;
    phones.push_back({std::string(phone), stress});
    start = end + 1;
  }
  return phones;
}

// The code of a letter of the context: 0 beyond the word, 1..26 for a-z.
std::optional<std::uint16_t> letter_code(std::string_view text) {
  if (text == "#") return 0;
  if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'z') {
    return static_cast<std::uint16_t>(text[0] - 'a' + 1);
  }
  return std::nullopt;
}

// One primary stress: the first vowel stressed 1 keeps it, any later 1
// becomes 2; with none, the first vowel takes it.
void keep_one_primary_stress(Pronunciation& phones) {
  bool primary = false;
  for (LexicalPhone& phone : phones) {
    if (phone.stress != 1) continue;
    // Stresses 1 0 1 become 1 0 2.
    if (primary) phone.stress = 2;
    primary = true;
  }
  if (primary) return;
  const auto vowel = std::find_if(phones.begin(), phones.end(),
                                  [](const LexicalPhone& phone) { return phone.stress >= 0; });
  // The first vowel is raised whatever its stress, so 0 2 becomes 1 2; an output without vowels
  // stays as it is.
  if (vowel != phones.end()) vowel->stress = 1;
}

}  // namespace

// Reads the context size, then the numbered outputs, then trees up to the end of the text. All
// trees share nodes_ and branches_, and roots_ gives each letter its first node. The indexes are
// checked here because pronounce follows them unchecked.
LetterToSound LetterToSound::parse(std::string_view text) {
  LetterToSound rules;
  Lines lines(text);
  // Throws, so the code after each `if (...) fail(...)` may dereference the optionals tested
  // there.
  const auto fail = [&](std::string_view problem) {
    throw EnglishDataError(text_messages::at_line(lines.number(), problem));
  };
  const auto next_line = [&] {
    if (lines.done()) throw EnglishDataError(std::string(text_messages::rules_end));
    return lines.next();
  };

  // Comments and blank lines are skipped only ahead of the context line; further on, '#' has a
  // meaning of its own.
  std::string_view line = next_line();
  while (line.empty() || line.front() == '#') line = next_line();
  std::vector<std::string_view> parts = fields(line);
  const auto context =
      parts.size() == 2 && parts[0] == "context" ? integer_of<int>(parts[1]) : std::nullopt;
  if (!context || *context < 1 || *context > largest_context) fail(text_messages::rules_context);
  rules.context_ = *context;
  // Questions below the context size ask for letters before, the next ones for letters after, and
  // this one for the previous output. With context 3, 0..2 are the letters 3, 2 and 1 back, 3..5
  // those 1, 2 and 3 ahead, and 6 the output.
  const int previous_output_question = 2 * rules.context_;

  parts = fields(next_line());
  const auto output_count = parts.size() == 2 && parts[0] == "outputs"
                                ? integer_of<std::uint16_t>(parts[1])
                                : std::nullopt;
  if (!output_count || *output_count < 1) fail(text_messages::rules_outputs);
  for (std::size_t i = 0; i < *output_count; ++i) {
    line = next_line();
    // Output 0 must be '#', the value `previous` has before any letter has given an output. Nodes
    // may not name it, so a branch on 0 can only mean that start.
    const auto phones =
        i == 0 ? (line == "#" ? std::optional<Pronunciation>(Pronunciation{}) : std::nullopt)
               : output_of(line);
    if (!phones) fail(text_messages::rules_outputs);
    rules.outputs_.push_back(*phones);
  }

  rules.roots_.assign(26, no_tree);
  while (!lines.done()) {
    line = lines.next();
    // A single empty line at the very end is allowed; an empty line between trees is refused as a
    // bad tree line.
    if (line.empty() && lines.done()) break;
    parts = fields(line);
    const auto node_count = parts.size() == 3 && parts[0] == "tree" && parts[1].size() == 1 &&
                                    parts[1][0] >= 'a' && parts[1][0] <= 'z'
                                ? integer_of<std::uint32_t>(parts[2])
                                : std::nullopt;
    if (!node_count || *node_count < 1) fail(text_messages::rules_tree);
    const auto letter = static_cast<std::size_t>(parts[1][0] - 'a');
    if (rules.roots_[letter] != no_tree) fail(text_messages::rules_repeated_tree);
    // Node numbers in the text start at 0 in each tree; adding base turns them into indexes of
    // nodes_.
    const auto base = static_cast<std::uint32_t>(rules.nodes_.size());
    rules.roots_[letter] = base;
    for (std::uint32_t id = 0; id < *node_count; ++id) {
      parts = fields(next_line());
      const auto question = parts.size() >= 2 ? integer_of<std::int16_t>(parts[0]) : std::nullopt;
      const auto output = parts.size() >= 2 ? integer_of<std::uint16_t>(parts[1]) : std::nullopt;
      // A leaf has question -1 and exactly two fields; any other node needs at least one branch.
      // Each node carries an output, leaf or not, since a walk can stop anywhere.
      if (!question || !output || *question < -1 || *question > previous_output_question ||
          *output == 0 || *output >= rules.outputs_.size() ||
          (*question == -1) != (parts.size() == 2)) {
        fail(text_messages::rules_node);
      }
      // The node's branches are pushed next, so the current size is where they begin, and its
      // count is the fields after the first two.
      Node node{*question, *output, static_cast<std::uint32_t>(rules.branches_.size()),
                static_cast<std::uint16_t>(parts.size() - 2)};
      // Starts below 0 so that value 0 can come first; values must then rise strictly, which also
      // refuses duplicates.
      int last_value = -1;
      for (std::size_t k = 2; k < parts.size(); ++k) {
        const std::size_t colon = parts[k].find(':');
        if (colon == std::string_view::npos) fail(text_messages::rules_node);
        const std::string_view value_text = parts[k].substr(0, colon);
        const auto value = *question == previous_output_question
                               ? integer_of<std::uint16_t>(value_text)
                               : letter_code(value_text);
        const auto child = integer_of<std::uint32_t>(parts[k].substr(colon + 1));
        // Children come after their node, so that every walk ends.
        if (!value || (*question == previous_output_question && *value >= rules.outputs_.size()) ||
            static_cast<int>(*value) <= last_value || !child || *child <= id ||
            *child >= *node_count) {
          fail(text_messages::rules_node);
        }
        last_value = *value;
        rules.branches_.push_back({*value, base + *child});
      }
      rules.nodes_.push_back(node);
    }
  }
  return rules;
}

// The read stands outside the try, so only errors of parse get the path put in front of them.
LetterToSound LetterToSound::load(const std::vector<std::filesystem::path>& data_folders) {
  const EnglishDataText file = read_english_data(data_folders, letter_to_sound_file);
  try {
    return parse(file.text);
  } catch (const EnglishDataError& error) {
    throw EnglishDataError(text_messages::in_file(file.path.string(), error.what()));
  }
}

// Walks one tree per letter from left to right, feeding each letter's output index to the next.
// Characters other than a-z are dropped first, so in "don't" the n and t become neighbours.
Pronunciation LetterToSound::pronounce(std::string_view letters) const {
  std::vector<std::uint16_t> codes;
  for (const char c : letters) {
    if (c >= 'a' && c <= 'z') codes.push_back(static_cast<std::uint16_t>(c - 'a' + 1));
  }
  const auto count = static_cast<std::ptrdiff_t>(codes.size());
  // Positions outside the word give 0, the code that '#' has in the rules.
  const auto code_at = [&](std::ptrdiff_t i) { return i >= 0 && i < count ? codes[i] : 0; };
  Pronunciation phones;
  std::uint16_t previous = 0;
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    std::uint32_t at = roots_[codes[i] - 1u];
    // A letter without a tree adds no phones and leaves `previous` as it was.
    if (at == no_tree) continue;
    while (nodes_[at].question >= 0) {
      const int question = nodes_[at].question;
      // Kept as it is when the question is 2 * context_; the two cases below replace it with a
      // letter code.
      std::uint16_t value = previous;
      if (question < context_) {
        value = code_at(i - context_ + question);
      } else if (question < 2 * context_) {
        value = code_at(i + 1 + (question - context_));
      }
      const auto first = branches_.begin() + nodes_[at].first_branch;
      const auto last = first + nodes_[at].branch_count;
      const auto branch =
          std::find_if(first, last, [&](const Branch& b) { return b.value == value; });
      // A value with no branch ends the walk here, and this node's own output is used.
      if (branch == last) break;
      at = branch->node;
    }
    // Set even when the output is '_', so the next letter can tell a silent letter from the start
    // of the word.
    previous = nodes_[at].output;
    const Pronunciation& output = outputs_[previous];
    phones.insert(phones.end(), output.begin(), output.end());
  }
  keep_one_primary_stress(phones);
  return phones;
}

// Picks about one word in ten by its 32-bit FNV-1a hash, so a word gets the same answer on each
// run and platform. The product is meant to wrap modulo 2^32, and the unsigned cast keeps bytes
// above 0x7F independent of the sign of char. The empty word hashes to 2166136261, whose last
// digit is 1, and is not held out.
bool is_held_out_word(std::string_view word) {
  std::uint32_t hash = 0x811C9DC5u;
  for (const char c : word) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x01000193u;
  }
  return hash % 10 == 0;
}

}  // namespace tractus::utterance
