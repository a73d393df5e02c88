#!/usr/bin/env python3
"""Derives the letter-to-sound rules of tractus's text reader from its
pronouncing dictionary, writes them to data/english/letter_to_sound.txt and
prints their accuracy on the words they were not made from.

    /usr/bin/python3 tools/english/make_letter_to_sound.py \
        data/english/cmudict.txt data/english/letter_to_sound.txt

1. Held out: every word whose FNV-1a hash (32 bits, of its bytes) is 0
   modulo 10. Neither the alignment nor the rules see these words; they
   only measure the rules. The C++ reader picks the same words
   (`is_held_out_word`), so its benchmark measures the committed rules on
   the same words.
2. Alignment: each letter of a word is given nothing, one phone or two
   phones (x: K S), by hard expectation-maximisation of the probability of
   a letter's output, over the training words of letters only.
3. Phones: one decision tree per letter, grown by information gain on the
   letters around it (four to each side, '#' beyond the word) and on the
   output already given to the letter before it; a leaf holds the output
   its training letters mostly had. The outputs carry the vowels' stress
   (AH0, AH1, ...), so that a reduced vowel and its stress come together.
4. Stress: the reader then keeps one primary stress per word (the first
   vowel the trees stressed 1, or the first vowel when none), and turns any
   other 1 into 2.
"""
import collections
import math
import sys

import numpy as np

VOWELS = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER", "EY", "IH", "IY", "OW", "OY", "UH", "UW"}
CONTEXT = 4  # letters to each side a tree may ask about
SMALLEST_SPLIT = 2  # a node of fewer training letters is a leaf
LETTERS = "#abcdefghijklmnopqrstuvwxyz"
PREVIOUS_OUTPUT = 2 * CONTEXT  # the feature of the output given to the letter before


def fnv1a(word):
    value = 0x811C9DC5
    for byte in word.encode("ascii"):
        value ^= byte
        value = (value * 0x01000193) & 0xFFFFFFFF
    return value


def is_held_out(word):
    return fnv1a(word) % 10 == 0


def read_dictionary(path):
    words = {}
    with open(path, encoding="ascii") as stream:
        for line in stream:
            if line.startswith("#"):
                continue
            word, *phones = line.split()
            words[word] = phones
    return words


def unstressed(phone):
    return phone[:-1] if phone[-1] in "012" else phone


# ---- Alignment --------------------------------------------------------------

EMPTY = "_"


def align(word, phones, cost):
    """The cheapest alignment of the letters to the phones, as one output per
    letter ('_', a phone, or two phones joined by '+'), or None."""
    n, m = len(word), len(phones)
    if m > 2 * n:
        return None
    inf = float("inf")
    best = [[inf] * (m + 1) for _ in range(n + 1)]
    back = [[0] * (m + 1) for _ in range(n + 1)]
    best[0][0] = 0.0
    for i in range(1, n + 1):
        letter = word[i - 1]
        row, previous = best[i], best[i - 1]
        for j in range(0, m + 1):
            c = previous[j] + cost(letter, EMPTY)
            step = 0
            if j >= 1 and previous[j - 1] < inf:
                d = previous[j - 1] + cost(letter, phones[j - 1])
                if d < c:
                    c, step = d, 1
            if j >= 2 and previous[j - 2] < inf:
                d = previous[j - 2] + cost(letter, phones[j - 2] + "+" + phones[j - 1])
                if d < c:
                    c, step = d, 2
            row[j], back[i][j] = c, step
    if best[n][m] == inf:
        return None
    outputs = []
    j = m
    for i in range(n, 0, -1):
        step = back[i][j]
        outputs.append(EMPTY if step == 0 else "+".join(phones[j - step:j]))
        j -= step
    outputs.reverse()
    return outputs


def train_alignment(pairs, iterations=6):
    """Hard EM: align with the current costs, count, repeat."""
    counts = collections.Counter()
    # Start from letters and phones that meet at about the same share of
    # their words, a pair of phones far less likely than one.
    for word, phones in pairs:
        for i, letter in enumerate(word):
            centre = (i + 0.5) / len(word) * len(phones)
            for j, phone in enumerate(phones):
                if abs(j + 0.5 - centre) <= 1.5:
                    counts[letter, phone] += 1
            counts[letter, EMPTY] += 0.3
    totals = collections.Counter()
    for (letter, _), n in counts.items():
        totals[letter] += n
    table = {key: -math.log(n / totals[key[0]]) for key, n in counts.items()}

    def first_cost(letter, output):
        if "+" in output:
            a, b = output.split("+")
            return table.get((letter, a), 20.0) + table.get((letter, b), 20.0) + 8.0
        return table.get((letter, output), 20.0)

    cost = first_cost
    for _ in range(iterations):
        counts = collections.Counter()
        for word, phones in pairs:
            outputs = align(word, phones, cost)
            if outputs:
                counts.update(zip(word, outputs))
        totals = collections.Counter()
        for (letter, _), n in counts.items():
            totals[letter] += n
        table = {key: -math.log(n / totals[key[0]]) for key, n in counts.items()}
        cost = lambda letter, output, t=table: t.get((letter, output), 30.0)
    return cost


# ---- Trees ------------------------------------------------------------------


def features(word, outputs_before):
    """Per letter: the letters at -CONTEXT..-1, +1..+CONTEXT, then the
    output before (its index in `outputs_before`'s own coding)."""
    padded = "#" * CONTEXT + word + "#" * CONTEXT
    rows = []
    for i in range(len(word)):
        centre = i + CONTEXT
        around = padded[centre - CONTEXT:centre] + padded[centre + 1:centre + 1 + CONTEXT]
        rows.append([LETTERS.index(c) for c in around] + [outputs_before[i]])
    return rows


class Node:
    __slots__ = ("question", "output", "children")

    def __init__(self, output):
        self.question = -1
        self.output = output
        self.children = {}


def entropy_of_counts(counts):
    total = counts.sum(axis=-1, keepdims=True)
    with np.errstate(divide="ignore", invalid="ignore"):
        p = np.where(total > 0, counts / np.maximum(total, 1), 0)
        logs = np.where(p > 0, np.log2(np.where(p > 0, p, 1)), 0)
    return -(p * logs).sum(axis=-1) * total[..., 0]


def grow(x, y, classes, values):
    """An ID3 tree over the rows of x (integer features, each below
    `values`) with classes y."""
    counts = np.bincount(y, minlength=classes)
    root = Node(int(counts.argmax()))
    stack = [(root, np.arange(len(y)))]
    while stack:
        node, rows = stack.pop()
        labels = y[rows]
        counts = np.bincount(labels, minlength=classes)
        node.output = int(counts.argmax())
        if len(rows) < SMALLEST_SPLIT or counts.max() == len(rows):
            continue
        here = entropy_of_counts(counts.astype(float)[None, :])[0]
        best, best_feature = here - 1e-9, -1
        for f in range(x.shape[1]):
            joint = np.bincount(x[rows, f] * classes + labels, minlength=values * classes)
            after = entropy_of_counts(joint.reshape(values, classes).astype(float)).sum()
            if after < best:
                best, best_feature = after, f
        if best_feature < 0:
            continue
        node.question = best_feature
        column = x[rows, best_feature]
        order = np.argsort(column, kind="stable")
        sorted_rows, sorted_column = rows[order], column[order]
        starts = np.flatnonzero(np.r_[True, sorted_column[1:] != sorted_column[:-1]])
        ends = np.r_[starts[1:], len(sorted_rows)]
        for s, e in zip(starts, ends):
            child = Node(node.output)
            node.children[int(sorted_column[s])] = child
            stack.append((child, sorted_rows[s:e]))
    prune(root)
    return root


def prune(node):
    """Leaves that say what their parent says are dropped: an unknown value
    falls back to the parent's output anyway."""
    for value in list(node.children):
        child = node.children[value]
        prune(child)
        if child.question < 0 and child.output == node.output:
            del node.children[value]
    if not node.children:
        node.question = -1


def count_nodes(node):
    return 1 + sum(count_nodes(c) for c in node.children.values())


def decide(node, row):
    while node.question >= 0:
        child = node.children.get(row[node.question])
        if child is None:
            break
        node = child
    return node.output


# ---- Rules as a whole ---------------------------------------------------------


class Rules:
    def __init__(self, outputs, trees):
        self.outputs = outputs  # index -> output text; 0 is '#', no letter before
        self.trees = trees  # letter -> (class list, tree)

    def pronounce(self, word):
        before = [0]
        phones = []
        padded = "#" * CONTEXT + word + "#" * CONTEXT
        for i, letter in enumerate(word):
            centre = i + CONTEXT
            around = padded[centre - CONTEXT:centre] + padded[centre + 1:centre + 1 + CONTEXT]
            row = [LETTERS.index(c) for c in around] + [before[-1]]
            classes, tree = self.trees[letter]
            output = classes[decide(tree, row)]
            before.append(output)
            text = self.outputs[output]
            if text != EMPTY:
                phones.extend(text.split("+"))
        return one_primary_stress(phones)


def one_primary_stress(phones):
    result, primary = [], False
    for p in phones:
        if p[-1] == "1":
            if primary:
                p = p[:-1] + "2"
            primary = True
        result.append(p)
    if not primary:
        for i, p in enumerate(result):
            if p[-1] in "02":
                result[i] = p[:-1] + "1"
                break
    return result


def train_rules(aligned):
    outputs = ["#"]
    index = {"#": 0}
    for _, sequence in aligned:
        for output in sequence:
            if output not in index:
                index[output] = len(outputs)
                outputs.append(output)
    rows_of = collections.defaultdict(list)
    labels_of = collections.defaultdict(list)
    for word, sequence in aligned:
        coded = [index[o] for o in sequence]
        for i, row in enumerate(features(word, [0] + coded[:-1])):
            rows_of[word[i]].append(row)
            labels_of[word[i]].append(coded[i])
    values = max(len(LETTERS), len(outputs))
    trees = {}
    for letter in sorted(rows_of):
        labels = np.array(labels_of[letter])
        classes = sorted(set(labels.tolist()))
        local = {c: k for k, c in enumerate(classes)}
        y = np.array([local[c] for c in labels.tolist()])
        x = np.array(rows_of[letter])
        trees[letter] = (classes, grow(x, y, len(classes), values))
    return Rules(outputs, trees)


def edit_distance(a, b):
    previous = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        current = [i] + [0] * len(b)
        for j in range(1, len(b) + 1):
            current[j] = min(previous[j] + 1, current[j - 1] + 1,
                             previous[j - 1] + (a[i - 1] != b[j - 1]))
        previous = current
    return previous[-1]


def measure(rules, words):
    edits = edits_stressed = phones = right = right_stressed = 0
    for word, gold in words:
        predicted = rules.pronounce(word)
        plain_gold = [unstressed(p) for p in gold]
        plain = [unstressed(p) for p in predicted]
        edits += edit_distance(plain, plain_gold)
        edits_stressed += edit_distance(predicted, gold)
        phones += len(gold)
        right += plain == plain_gold
        right_stressed += predicted == gold
    n = len(words)
    return {
        "words": n,
        "phoneme_accuracy": 1 - edits / phones,
        "phoneme_accuracy_with_stress": 1 - edits_stressed / phones,
        "word_accuracy": right / n,
        "word_accuracy_with_stress": right_stressed / n,
    }


# ---- The file -------------------------------------------------------------------


def write_rules(rules, path, figures):
    lines = [
        "# The letter-to-sound rules of tractus's text reader, made from",
        "# data/english/cmudict.txt by tools/english/make_letter_to_sound.py;",
        "# the words whose FNV-1a hash is 0 modulo 10 were held out. On them:",
        "#   phoneme accuracy %.4f (with stress %.4f), word accuracy %.4f (with stress %.4f)"
        % (figures["phoneme_accuracy"], figures["phoneme_accuracy_with_stress"],
           figures["word_accuracy"], figures["word_accuracy_with_stress"]),
        "#",
        "# 'context C': a tree asks about the C letters to each side of its letter",
        "# (questions 0..C-1 to the left, nearest last; C..2C-1 to the right,",
        "# nearest first) and, as question 2C, the output given to the letter",
        "# before. 'outputs N' then N lines: output 0 is '#', no letter before;",
        "# '_' is no phone; two phones are joined by '+'. 'tree L N': the tree of",
        "# letter L, N nodes, node 0 the root. A node line is 'QUESTION OUTPUT'",
        "# then 'VALUE:CHILD' pairs (QUESTION -1: a leaf); a value is a letter",
        "# ('#' beyond the word) or, for question 2C, an output's number; a value",
        "# the node does not list gives the node's own OUTPUT.",
        "context %d" % CONTEXT,
        "outputs %d" % len(rules.outputs),
    ]
    lines.extend(rules.outputs)
    for letter in sorted(rules.trees):
        classes, tree = rules.trees[letter]
        nodes = []
        numbers = {}

        def number(node):
            numbers[id(node)] = len(nodes)
            nodes.append(node)
            for value in sorted(node.children):
                number(node.children[value])

        number(tree)
        lines.append("tree %s %d" % (letter, len(nodes)))
        for node in nodes:
            parts = ["%d" % node.question, "%d" % classes[node.output]]
            for value in sorted(node.children):
                shown = str(value) if node.question == PREVIOUS_OUTPUT else LETTERS[value]
                parts.append("%s:%d" % (shown, numbers[id(node.children[value])]))
            lines.append(" ".join(parts))
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main(dictionary_path, rules_path):
    sys.setrecursionlimit(10000)
    words = read_dictionary(dictionary_path)
    letters_only = sorted(w for w in words if w.isalpha())
    training = [(w, words[w]) for w in letters_only if not is_held_out(w)]
    held_out = [(w, words[w]) for w in letters_only if is_held_out(w)]
    cost = train_alignment([(w, [unstressed(p) for p in ph]) for w, ph in training])
    aligned = []
    for word, phones in training:
        plain = [unstressed(p) for p in phones]
        outputs = align(word, plain, cost)
        if outputs is None:
            continue
        # Put the stress digits back on the aligned vowels.
        stressed = iter(phones)
        with_stress = []
        for output in outputs:
            if output == EMPTY:
                with_stress.append(output)
            else:
                with_stress.append("+".join(next(stressed) for _ in output.split("+")))
        aligned.append((word, with_stress))
    print("aligned %d of %d training words" % (len(aligned), len(training)))
    rules = train_rules(aligned)
    print("nodes: %d" % sum(count_nodes(t) for _, t in rules.trees.values()))
    figures = measure(rules, held_out)
    for key, value in figures.items():
        print("%s: %s" % (key, value if isinstance(value, int) else "%.4f" % value))
    write_rules(rules, rules_path, figures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_letter_to_sound.py DICTIONARY RULES")
    main(sys.argv[1], sys.argv[2])
