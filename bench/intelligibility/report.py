"""The printed figures of the intelligibility benchmark."""

FEATURES = ("voicing", "place", "manner")


def figure(value, width=6):
    """A percentage with one decimal, or a dash where nothing was asked."""
    return f"{'-':>{width}}" if value is None else f"{value:{width}.1f}"


def summary(talkers, closed, opened):
    """One row per talker: the closed test by context and position, the
    open test's words and sentences, and the phone error rate."""
    rows = [
        "Summary (percent; closed: the right word of six, chance 16.7;"
        " CVC: the word found",
        "by the open recognizer; sentences: word accuracy (N-S-D-I)/N;"
        " PER: phone error rate)",
        f"{'talker':<26}{'closed':>7}{'carrier':>8}{'alone':>7}"
        f"{'initial':>8}{'final':>7}{'CVC car':>8}{'CVC alo':>8}"
        f"{'sentence':>9}{'PER':>7}",
    ]
    for talker in talkers:
        tally, words = closed[talker.label], opened[talker.label]
        rows.append(
            f"{talker.label:<26}{figure(tally.percent('all'), 7)}"
            f"{figure(tally.percent('carrier'), 8)}"
            f"{figure(tally.percent('alone'), 7)}"
            f"{figure(tally.percent('initial'), 8)}"
            f"{figure(tally.percent('final'), 7)}"
            f"{figure(words.word_percent('carrier'), 8)}"
            f"{figure(words.word_percent('alone'), 8)}"
            f"{figure(words.sentence_accuracy(), 9)}"
            f"{figure(words.phone_error_rate(), 7)}")
    return rows


def features(talkers, closed):
    """How often an answer of the closed test kept the target consonant's
    voicing, place and manner (right answers included)."""
    rows = [
        "Consonant classes in the closed test (percent of answers with the"
        " target's feature)",
        f"{'talker':<26}" + "".join(f"{name:>9}" for name in FEATURES),
    ]
    for talker in talkers:
        tally = closed[talker.label]
        rows.append(f"{talker.label:<26}" + "".join(
            figure(tally.feature_percent(name), 9) for name in FEATURES))
    return rows


def consonants(talkers, closed, consonant_features):
    """Percent right per target consonant and talker."""
    present = [
        name for name in consonant_features
        if any(closed[t.label].consonant(name)[1] for t in talkers)
    ]
    rows = [
        "Consonants in the closed test (percent right; n: times asked per"
        " talker)",
        f"{'':<4}{'n':>4}" + "".join(f"{t.code:>6}" for t in talkers),
    ]
    for name in present:
        asked = closed[talkers[0].label].consonant(name)[1]
        cells = "".join(
            figure(_consonant_percent(closed[t.label], name))
            for t in talkers)
        rows.append(f"{name:<4}{asked:>4}{cells}")
    rows.append("columns: " + ", ".join(f"{t.code} {t.label}"
                                        for t in talkers))
    return rows


def _consonant_percent(tally, name):
    right, asked, _ = tally.consonant(name)
    return None if asked == 0 else 100.0 * right / asked


def confusions(groups, closed, consonant_features, shown=4):
    """Per group of talkers, each consonant's right answers and what it was
    heard as (- for no word)."""
    rows = ["Confusions in the closed test: right/asked, then heard as"]
    for group in groups:
        tally = closed[group]
        rows.append(f"{group}:")
        for name in consonant_features:
            right, asked, heard = tally.consonant(name)
            if asked == 0:
                continue
            heard_as = ", ".join(f"{response or '-'} {count}"
                                 for response, count in heard[:shown])
            rows.append(f"  {name:<3}{right:>4}/{asked:<4}{heard_as}")
    return rows
