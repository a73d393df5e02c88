// Every text the text reader shows: the refusals of a text and the errors
// of the English data files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tractus::utterance::text_messages {

// Takes an offset from 0 and shows a position from 1: offset 0 is "at character 1".
inline std::string at_character(std::size_t character_offset) {
  return "at character " + std::to_string(character_offset + 1);
}

// Refusals of a text.
inline constexpr std::string_view no_word =
    "no word to say: the text holds no word, number or symbol read as a word";
// Both numbers count bytes, not characters, so a text with accented letters reaches the limit
// sooner.
inline std::string too_long(std::size_t bytes, std::size_t most) {
  return "the text has " + std::to_string(bytes) + " bytes; at most " + std::to_string(most) +
         " are read";
}
// Gives both places, since bytes and characters drift apart after the first character of several
// bytes. Both offsets count from 0.
inline std::string invalid_utf8(unsigned byte, std::size_t byte_offset,
                                std::size_t character_offset) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string message = "the byte 0x";
  // High half first: 0xC3 gives 'C', then '3'.
  message += hex[(byte >> 4) & 0xF];
  message += hex[byte & 0xF];
  return message + " at byte " + std::to_string(byte_offset + 1) + " (" +
         at_character(character_offset) + ") is no UTF-8 character";
}
inline std::string code_point(char32_t c) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string digits;
  // Takes the lowest hex digit each time and puts it in front, going on until four digits stand: 7
  // gives U+0007, 0xE9 gives U+00E9, and 0x1F600 keeps its five.
  for (; c > 0 || digits.size() < 4; c >>= 4) digits.insert(digits.begin(), hex[c & 0xF]);
  return "U+" + digits;
}
// For NUL as the first character this reads "control character U+0000 at character 1", followed by
// what may part words.
inline std::string control_character(char32_t c, std::size_t character_offset) {
  return "control character " + code_point(c) + " " + at_character(character_offset) +
         ": only spaces, tabs and line ends part words";
}
// Lists the marks that punctuation() in characters.cpp accepts; change the two together, or the
// message misleads.
inline constexpr std::string_view characters_read =
    "Latin letters, the digits 0-9, spaces and . , ? ! ; : ' \" ( ) [ ] - \u2013 \u2014 \u2026 % $ "
    "\u00a3 \u20ac & \u2018 \u2019 \u201c \u201d \u00ab \u00bb";
// `written` goes into the message as given, so it should hold the complete UTF-8 bytes of the
// character.
inline std::string unknown_character(std::string_view written, char32_t c,
                                     std::size_t character_offset) {
  return "the character '" + std::string(written) + "' (" + code_point(c) + ") " +
         at_character(character_offset) + " is not read; read are " + std::string(characters_read);
}
// The count comes before the offset, and all three parameters have the same type, so swapped
// arguments compile unnoticed.
inline std::string word_too_long(std::size_t letters, std::size_t character_offset,
                                 std::size_t most) {
  return "the word " + at_character(character_offset) + " has " + std::to_string(letters) +
         " letters; at most " + std::to_string(most) + " are read";
}
// Takes its arguments in the order of word_too_long. The limit is worded as holding for each side
// of the point, so `digits` should count one side.
inline std::string number_too_long(std::size_t digits, std::size_t character_offset,
                                   std::size_t most) {
  return "the number " + at_character(character_offset) + " has " + std::to_string(digits) +
         " digits; at most " + std::to_string(most) + " are read before and after its point";
}

// The English data files.
inline std::string not_found(std::string_view file, std::string_view folders) {
  return "no " + std::string(file) + " in " + std::string(folders);
}
inline std::string in_file(std::string_view path, std::string_view problem) {
  return std::string(path) + ": " + std::string(problem);
}
// The line is shown as given, with no 1 added, because both parsers already count from 1.
inline std::string at_line(std::size_t line, std::string_view problem) {
  return "line " + std::to_string(line) + ": " + std::string(problem);
}
// States the limit largest_dictionary_bytes, 64 << 20 bytes, in words; a change there needs one
// here.
inline constexpr std::string_view dictionary_too_large = "the dictionary is larger than 64 MB";
inline constexpr std::string_view dictionary_line =
    "expected a word of lower-case letters and apostrophes, one space, and ARPAbet phones "
    "apart by single spaces, every vowel with a stress digit 0, 1 or 2";
inline constexpr std::string_view dictionary_order =
    "the word does not follow the word before it in byte order";
inline constexpr std::string_view dictionary_empty = "the dictionary holds no word";
// The 8 repeats largest_context of the letter-to-sound rules and has to follow it.
inline constexpr std::string_view rules_context = "expected 'context N' with N from 1 to 8";
// Serves for a bad count line and for a bad output alike; the line number in front tells which.
inline constexpr std::string_view rules_outputs =
    "expected 'outputs N' and then N outputs: '#', '_' or phones joined by '+'";
inline constexpr std::string_view rules_tree = "expected 'tree LETTER NODES' for a letter a-z";
inline constexpr std::string_view rules_node =
    "expected a node 'QUESTION OUTPUT VALUE:CHILD ...' with the question from -1 to twice the "
    "context, a known output, and children after the node within its tree";
inline constexpr std::string_view rules_repeated_tree = "a second tree of the same letter";
// Thrown without a line number, since the text has run out and no line is at fault.
inline constexpr std::string_view rules_end = "the file ends inside its outputs or a tree";

}  // namespace tractus::utterance::text_messages
