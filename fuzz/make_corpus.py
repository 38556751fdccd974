#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a call the target would build from it: the script lays out, value by
value, what the target's decoder (libFuzzer's FuzzedDataProvider) reads, in the order
the target reads it. FuzzedDataProvider takes every integer from the end of the input,
its bytes most significant first, as many as the range needs, reduced modulo the
range; a bool is the low bit of one byte. A seed that no longer matches a changed
decoder is still a valid input, only a different call.

    python3 fuzz/make_corpus.py          # from the repository's top folder
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Input:
    """The values a target reads, in its order, as the bytes that give them."""

    def __init__(self):
        self.consumed = []

    def int(self, lo, hi, v, width=4):
        """An integer v read as ConsumeIntegralInRange<T>(lo, hi), T of `width` bytes."""
        assert lo <= v <= hi, (lo, v, hi)
        rng = hi - lo
        n = 0
        while n < width and (rng >> (8 * n)) > 0:
            n += 1
        self.consumed += list((v - lo).to_bytes(n, "big")) if n else []
        return self

    def bool(self, b):
        self.consumed.append(1 if b else 0)
        return self

    def u32(self, v):
        return self.int(0, 2**32 - 1, v)

    def bytes(self):
        return bytes(reversed(self.consumed))


# Indices in edge_double's table (fuzz_support.h), of its 26 values.
EDGE = {"0": 0, "-0": 1, "1": 2, "nan": 6, "inf": 8, "-inf": 9, "max": 10, "denorm": 13, "1e300": 16,
        "2^32": 22}
EDGE_COUNT = 26


def edge(i, name):
    return i.int(0, 3, 0).int(0, EDGE_COUNT - 1, EDGE[name], 8)


def small_whole(i, v):  # edge_double's small whole numbers
    return i.int(0, 3, 1).int(-16, 64, v)


def seeded(i, N, seed, kind, overrides=()):
    """some_sequence: a seeded signal of N samples with edge values set at positions."""
    i.bool(False).u32(seed).int(0, 5, kind).int(0, 4, len(overrides))
    for at, name in overrides:
        i.bool(False).int(0, N - 1, at)
        edge(i, name)
    return i


def explicit(i, values):
    """some_sequence: every value given, each as an edge value or a small whole number."""
    i.bool(True)
    for v in values:
        if isinstance(v, str):
            edge(i, v)
        else:
            small_whole(i, v)
    return i


# ---------------------------------------------------------------- kelvara_fuzz

def length(i, N, largest):  # some_length
    if N <= 12:
        return i.bool(True).int(0, min(largest, 12), N)
    return i.bool(False).int(0, largest, N)


def sequences(i, N, C, largest, seed, kind=0, overrides=()):
    """some_sequences: a full real double N-by-C array of seeded columns."""
    length(i, N, largest).int(0, 7, 2)
    for c in range(C):
        seeded(i, N, seed + c, kind, overrides)
    return i


def sizes_column(i, sizes, N, smallest):
    """some_sizes: a double column of exactly these whole sizes in smallest..N."""
    i.int(0, 9, 2).int(0, 10, len(sizes))
    for n in sizes:
        i.int(0, 5, 3).int(smallest, max(smallest, N), n)
    return i.int(0, 7, 1)


def settings_row(i, order, demean, layout, step, normalize, omit, threads):
    i.int(0, 9, 3).int(0, 10, order).bool(demean).int(0, 2, layout)
    if step == 1:
        i.bool(True)
    else:
        i.bool(False).int(1, 40, step)
    return i.bool(normalize).bool(omit).int(1, 6, threads)


def gateway_call(g, nlhs_ok=True, one_argument=False, C=1):
    i = Input().int(0, 3, g, 8)
    if nlhs_ok:
        i.int(0, 7, 1)
    else:
        i.int(0, 7, 0).int(0, 4, 1)
    if g == 0:
        i.bool(one_argument)
    i.int(0, 7, 1, 8)  # the usual argument count
    i.int(1, 1 if g == 0 else 3, C)
    return i


def slot(i):  # the slot takes its usual kind of argument
    return i.int(0, 9, 1)


def kelvara_seeds():
    seeds = {}
    i = gateway_call(0, one_argument=True)
    slot(i)
    seeds["core_default_sizes"] = sequences(i, 1000, 1, 4096, 7)
    i = gateway_call(0)
    slot(i)
    sequences(i, 300, 1, 4096, 8, kind=1)
    slot(i)
    seeds["core_given_sizes"] = sizes_column(i, [3, 300, 17, 17, 96], 300, 3)
    i = gateway_call(0, nlhs_ok=False)
    slot(i)
    seeds["core_one_result"] = sequences(i, 10, 1, 4096, 9)
    i = gateway_call(1, C=2)
    slot(i)
    sequences(i, 200, 2, 700, 10)
    slot(i).int(0, 9, 0)  # sizes []
    slot(i)
    seeds["engine_default_sizes"] = settings_row(i, 1, False, 0, 1, True, False, 2)
    i = gateway_call(2)
    slot(i)
    sequences(i, 150, 1, 700, 11, overrides=[(20, "nan")])
    slot(i).int(0, 9, 0)
    slot(i)
    settings_row(i, 2, True, 1, 1, False, True, 1)
    slot(i).int(0, 7, 1).int(0, 8, 3)
    for q in (-4, 0, 4):  # q = -2, 0, 2
        i.bool(True).int(-20, 20, q)
    seeds["mfdfa_gap"] = i.bool(False)
    # x a double array of 2^31 columns without data, which the count of Fq's columns
    # refuses before anything reads it.
    i = gateway_call(2)
    i.int(0, 9, 0).int(0, 3, 0).int(0, 7, 5, 8).bool(False)  # any argument: one without data
    i.int(0, 3, 1).int(0, 5, 1, 8).int(0, 3, 0).int(0, 5, 0, 8)  # 1-by-2^31
    slot(i).int(0, 9, 0)
    slot(i)
    settings_row(i, 1, False, 0, 1, True, False, 1)
    slot(i).int(0, 7, 1).int(0, 8, 1).bool(True).int(-20, 20, 4)
    seeds["mfdfa_too_many_columns"] = i.bool(False)
    i = gateway_call(3, C=2)
    slot(i)
    sequences(i, 120, 2, 700, 12)
    slot(i).int(0, 5, 1)
    for c in range(2):
        seeded(i, 120, 40 + c, 0)
    slot(i)
    sizes_column(i, [5, 120, 17], 120, 3)
    slot(i)
    seeds["dcca_sliding"] = settings_row(i, 1, True, 2, 3, True, False, 3)
    return seeds


# ---------------------------------------------------------------- paths_fuzz

def paths_seeds():
    seeds = {}
    # N from the thresholds' lengths: index 1 is VECTOR_FROM (plan.h), the default series.
    i = Input().int(0, 3, 2).int(0, 13, 1).int(-3, 3, 0)
    seeds["vector_from_default"] = seeded(i.int(0, 3, 0).int(0, 3, 0).bool(False), 256, 3, 0)
    i = Input().int(0, 3, 3).int(0, 1 << 16, 4099)
    i.int(0, 3, 1).int(0, 200, 3).int(0, 300, 197).int(0, 3, 0).bool(False)
    seeds["dense_walk"] = seeded(i, 4099, 4, 1)
    i = Input().int(0, 3, 1).int(0, 600, 600).int(0, 3, 2).int(0, 64, 5)
    for n in (600, 33, 7, 3, 49):
        i.int(0, 5, 4).int(3, 600, n)
    i.int(0, 3, 0).bool(False)
    seeds["nan_in_tail"] = seeded(i, 600, 5, 0, [(599, "nan")])
    i = Input().int(0, 3, 3).int(0, 1 << 16, 40000).int(0, 3, 2).int(0, 64, 7)
    for n in (5000, 4000, 3000, 2000, 1000, 48, 3):
        i.int(0, 5, 4).int(3, 40000, n)
    i.int(0, 3, 0).bool(False)
    seeds["free_lane"] = seeded(i, 40000, 6, 0)
    values = ["-0", "inf", "1e300", "denorm", 3, -1, "max", 0, "-0", 5, 7, 1]
    i = Input().int(0, 3, 0).int(0, 40, len(values)).int(0, 3, 2).int(0, 64, 7)
    for n in (3, 4, 5, 12, 13):
        i.int(0, 5, 4).int(3, 12, min(n, 12))
    i.int(0, 5, 2).int(0, 2, 0).int(0, 5, 2).int(0, 2, 1)
    i.int(0, 3, 1).int(0, 7, 0, 8).int(0, 6, 0, 8).bool(True)
    seeds["edge_values"] = explicit(i, values)
    return seeds


# ---------------------------------------------------------------- engine_fuzz

def engine_head(function, order, demean, layout, step, normalize, omit, threads, N, C, long_work=False):
    i = Input().int(0, 2, function).int(0, 10, order).bool(demean).int(0, 2, layout)
    i.bool(True).int(1, 8, step) if step <= 8 else i.bool(False).int(1, 2**32 - 1, step)
    i.bool(normalize).bool(omit).int(3, 9, threads)
    i.bool(False).int(0, 6000, N) if N > 64 else i.bool(True).int(0, 64, N)
    return i.int(1, 4, C).int(0, 7, 0 if long_work else 1)


def engine_seeds():
    seeds = {}
    i = engine_head(0, 1, False, 0, 1, True, False, 4, 5000, 2).bool(True)
    for c in range(2):
        seeded(i, 5000, 20 + c, 0)
    seeds["dfa_forward"] = i
    # Sliding windows laid apart, 459 of 500 samples: runs split among threads.
    i = engine_head(0, 2, True, 2, 12, False, False, 5, 6000, 1, long_work=True).bool(False).int(0, 12, 1)
    i.int(0, 3, 2).int(4, 6000, 500)
    seeds["dfa_split_runs"] = seeded(i, 6000, 21, 1)
    i = engine_head(1, 2, True, 1, 1, False, True, 3, 3000, 1).bool(True)
    seeded(i, 3000, 22, 5, [(100, "nan")])
    i.int(1, 12, 4)
    for q in (-10, -1, 0, 6):  # q = -5, -0.5, 0, 3
        i.int(0, 2, 0).int(-40, 40, q)
    seeds["mfdfa_flat_and_gap"] = i
    i = engine_head(2, 1, True, 2, 1, True, False, 4, 2000, 3).bool(True)
    for c in range(3):
        seeded(i, 2000, 23 + c, 0)
    seeds["dcca_sliding"] = i.bool(True)
    return seeds


def main():
    for target, seeds in (("kelvara_fuzz", kelvara_seeds()), ("paths_fuzz", paths_seeds()),
                          ("engine_fuzz", engine_seeds())):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, i in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(i.bytes())


if __name__ == "__main__":
    main()
