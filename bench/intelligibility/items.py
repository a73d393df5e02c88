"""The utterances of the intelligibility benchmark, made from its word
lists: rhyme-set words for the closed test, CVC words and sentences for the
open test, words in the carrier phrase and alone."""

import json
from dataclasses import dataclass

from scoring import differing_consonant, plain_phones

CONTEXTS = ("carrier", "alone")


@dataclass(frozen=True)
class Item:
    """One utterance: its text for the reference synthesizers, its phonemes
    for tractus say, and what the judge is asked."""
    test: str  # "closed", "word" or "sentence"
    context: str  # "carrier", "alone" or "sentence"
    text: str
    phonemes: str
    target: str = ""
    candidates: tuple = ()
    position: str = ""
    before: str = ""  # the carrier's words around the target, if any
    after: str = ""


class WordLists:
    """The lists of word_lists.json."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as source:
            lists = json.load(source)
        self.before, self.before_phonemes = lists["carrier"]["before"]
        self.after, self.after_phonemes = lists["carrier"]["after"]
        self.rhyme_sets = lists["rhyme_sets"]
        self.cvc_words = lists["cvc_words"]
        self.cvc_short = lists["cvc_short"]
        self.sentences = lists["sentences"]
        self.consonants = {
            name: tuple(features)
            for name, features in lists["consonants"].items()
        }

    def all_words(self):
        """Every word spoken, with its phonemes."""
        words = {self.before: self.before_phonemes,
                 self.after: self.after_phonemes}
        for rhyme_set in self.rhyme_sets:
            words.update(rhyme_set["words"])
        words.update(self.cvc_words)
        return words

    def problems(self, dictionary):
        """What does not fit the recognizer's dictionary or the rhyme sets'
        design, one sentence each."""
        found = []
        for word, phonemes in self.all_words().items():
            if plain_phones(phonemes) not in dictionary.get(word, []):
                found.append(f"'{word}' ({phonemes}) is not in the "
                             "recognizer's dictionary with these phonemes")
        for rhyme_set in self.rhyme_sets:
            found += self._rhyme_set_problems(rhyme_set)
        return found

    def _rhyme_set_problems(self, rhyme_set):
        name, position = rhyme_set["name"], rhyme_set["position"]
        phones = [plain_phones(p) for p in rhyme_set["words"].values()]
        found = []
        if len(phones) != 6:
            found.append(f"rhyme set {name} has {len(phones)} words, not 6")
        rest = {
            tuple(p[1:] if position == "initial" else p[:-1])
            for p in phones
        }
        if len(rest) != 1:
            found.append(f"the words of rhyme set {name} differ in more "
                         f"than their {position} consonant")
        consonants = [differing_consonant(p, position) for p in phones]
        if len(set(consonants)) != len(consonants):
            found.append(f"rhyme set {name} repeats a consonant")
        found += [
            f"rhyme set {name}: {c} is not among the consonants"
            for c in consonants if c not in self.consonants
        ]
        return found

    def items(self, form):
        """The utterances of the short or the full form, in a fixed
        order."""
        short = form == "short"
        found = []
        for rhyme_set in self.rhyme_sets:
            if short and not rhyme_set.get("short"):
                continue
            candidates = tuple(rhyme_set["words"])
            for context in CONTEXTS:
                for word, phonemes in rhyme_set["words"].items():
                    found.append(
                        self._word_item("closed", context, word, phonemes,
                                        candidates, rhyme_set["position"]))
        for context in CONTEXTS:
            for word, phonemes in self.cvc_words.items():
                if short and word not in self.cvc_short:
                    continue
                found.append(
                    self._word_item("word", context, word, phonemes))
        for sentence in self.sentences:
            if short and not sentence.get("short"):
                continue
            found.append(
                Item("sentence", "sentence", sentence["text"],
                     sentence["phonemes"]))
        return found

    def _word_item(self, test, context, word, phonemes, candidates=(),
                   position=""):
        if context != "carrier":
            return Item(test, context, word, phonemes, word, candidates,
                        position)
        return Item(test, context, f"{self.before} {word} {self.after}",
                    f"{self.before_phonemes} {phonemes} {self.after_phonemes}",
                    word, candidates, position, self.before, self.after)
