"""Scores of the intelligibility benchmark: edit distances, the closed
test's consonant confusions and the tallies every talker gets."""

from collections import Counter
from dataclasses import dataclass, field

# The recognizer's fillers and silences, which are no phonemes of the text.
FILLER_PREFIXES = ("+", "<", "[")
SILENCES = {"SIL", "<sil>", "<s>", "</s>"}


def edit_distance(reference, hypothesis):
    """Substitutions, deletions and insertions that turn reference into
    hypothesis, together (Levenshtein, every edit costs 1)."""
    previous = list(range(len(hypothesis) + 1))
    for row, wanted in enumerate(reference, start=1):
        current = [row]
        for column, heard in enumerate(hypothesis, start=1):
            current.append(
                min(previous[column] + 1, current[column - 1] + 1,
                    previous[column - 1] + (wanted != heard)))
        previous = current
    return previous[-1]


def spoken_phones(tokens):
    """The recognizer's phones without silences and fillers."""
    return [
        token for token in tokens
        if token not in SILENCES and not token.startswith(FILLER_PREFIXES)
    ]


def plain_phones(arpabet):
    """ARPAbet with stress digits as the recognizer writes it: no digits."""
    return [symbol.rstrip("012") for symbol in arpabet.split()]


def differing_consonant(word_phones, position):
    """The consonant that tells the words of a rhyme set apart."""
    return word_phones[0] if position == "initial" else word_phones[-1]


@dataclass
class ClosedTally:
    """The closed test of one talker: right answers by context and
    position, the consonant confusions, and how often a wrong answer still
    kept the target's place, manner or voicing."""
    features: dict
    right: Counter = field(default_factory=Counter)
    asked: Counter = field(default_factory=Counter)
    confusions: Counter = field(default_factory=Counter)
    feature_kept: Counter = field(default_factory=Counter)
    answered: int = 0

    def add(self, context, position, target, response):
        """Count one closed answer; target and response are consonants,
        response None when the recognizer gave no word."""
        correct = response == target
        for key in ("all", context, position):
            self.asked[key] += 1
            self.right[key] += correct
        self.confusions[target, response] += 1
        if response is None:
            return
        self.answered += 1
        for index, name in enumerate(("place", "manner", "voicing")):
            self.feature_kept[name] += (
                self.features[target][index] == self.features[response][index])

    def percent(self, key):
        return percent(self.right[key], self.asked[key])

    def feature_percent(self, name):
        return percent(self.feature_kept[name], self.answered)

    def consonant(self, target):
        """Right and asked for one target consonant, and what it was heard
        as (most often first, then by name, no word last)."""
        heard = Counter({
            response: count
            for (wanted, response), count in self.confusions.items()
            if wanted == target
        })
        asked = sum(heard.values())
        right = heard.pop(target, 0)
        ranked = sorted(heard.items(),
                        key=lambda pair:
                        (-pair[1], pair[0] is None, pair[0] or ""))
        return right, asked, ranked


@dataclass
class OpenTally:
    """Open test of one talker: words found, word errors and phone
    errors."""
    word_right: Counter = field(default_factory=Counter)
    word_asked: Counter = field(default_factory=Counter)
    sentence_words: int = 0
    sentence_errors: int = 0
    phones: int = 0
    phone_errors: int = 0

    def add_word(self, context, target, heard_words):
        self.word_asked[context] += 1
        self.word_right[context] += target in heard_words

    def add_sentence(self, reference_words, heard_words):
        self.sentence_words += len(reference_words)
        self.sentence_errors += edit_distance(reference_words, heard_words)

    def add_phones(self, reference_phones, heard_phones):
        self.phones += len(reference_phones)
        self.phone_errors += edit_distance(reference_phones, heard_phones)

    def word_percent(self, context):
        return percent(self.word_right[context], self.word_asked[context])

    def sentence_accuracy(self):
        """Word accuracy of the sentences, (N - S - D - I) / N."""
        if self.sentence_words == 0:
            return None
        return 100.0 * (self.sentence_words -
                        self.sentence_errors) / self.sentence_words

    def phone_error_rate(self):
        return percent(self.phone_errors, self.phones)


def percent(count, total):
    return None if total == 0 else 100.0 * count / total
