"""ZuProcessorSet against Python's own set: a random differential over the
operators and methods, the list text both ways, and what it accepts."""

import operator
import random

import pytest

from conftest import zucpuinfo

S = zucpuinfo.ZuProcessorSet
MAX_ID = 65535 * 64 + 63


def list_text(ids):
    """The list text made independently: runs of consecutive ids as a-b."""
    parts = []
    run = []
    for i in sorted(ids):
        if run and i == run[-1] + 1:
            run.append(i)
            continue
        if run:
            parts.append(str(run[0]) if len(run) == 1 else "%d-%d" % (run[0], run[-1]))
        run = [i]
    if run:
        parts.append(str(run[0]) if len(run) == 1 else "%d-%d" % (run[0], run[-1]))
    return ",".join(parts)


def random_ids(rng):
    """Small ids mostly, with runs, and now and then ids at the top."""
    ids = set()
    for _ in range(rng.randrange(0, 6)):
        first = rng.randrange(0, 80)
        ids.update(range(first, first + rng.randrange(1, 12)))
    for _ in range(rng.randrange(0, 4)):
        ids.add(rng.randrange(0, 80))
    if rng.random() < 0.2:
        ids.add(MAX_ID - rng.randrange(0, 3))
    return ids


BINARY = [operator.or_, operator.and_, operator.sub, operator.xor]
INPLACE = [(operator.ior, operator.or_), (operator.iand, operator.and_),
           (operator.isub, operator.sub), (operator.ixor, operator.xor)]
COMPARE = [operator.eq, operator.ne, operator.le, operator.lt, operator.ge, operator.gt]
METHODS = ["union", "intersection", "difference", "symmetric_difference",
           "issubset", "issuperset", "isdisjoint"]


@pytest.mark.parametrize("seed", range(8))
def test_differential_against_python_set(seed):
    rng = random.Random(seed)
    for _ in range(150):
        a, b = random_ids(rng), random_ids(rng)
        if rng.random() < 0.15:
            b = set(a)
        za, zb = S(a), S(b)
        assert len(za) == len(a) == za.count()
        assert list(za) == sorted(a) == za.toVector()
        assert bool(za) == bool(a) and za.isEmpty() == (not a)
        assert za.first() == (min(a) if a else -1) and za.last() == (max(a) if a else -1)
        assert str(za) == list_text(a)
        for probe in (-1, 0, 5, 79, MAX_ID, MAX_ID + 1, 2 ** 70, "1", 1.0, None):
            assert (probe in za) == (isinstance(probe, int) and probe in a), probe
        for op in BINARY:
            expected = op(a, b)
            assert set(op(za, zb)) == expected, op
            assert set(op(za, b)) == expected, op
            assert set(op(a, zb)) == expected, op
            assert isinstance(op(a, zb), S)
        for iop, op in INPLACE:
            target = za.copy()
            kept = target
            target = iop(target, zb)
            assert target is kept and set(target) == op(a, b), iop
            assert set(za) == a, "copy() shares with the original"
        for op in COMPARE:
            assert op(za, zb) == op(a, b), op
            assert op(za, b) == op(a, b), op
        for name in METHODS:
            expected = getattr(a, name)(b)
            got = getattr(za, name)(b)
            assert (set(got) if isinstance(got, S) else got) == expected, name
        assert S.fromListText(str(za)) == za
        assert eval(repr(za), {"ZuProcessorSet": S}) == za


def test_mutators_follow_python_set():
    rng = random.Random(99)
    model, zset = set(), S()
    for _ in range(2000):
        i = rng.randrange(0, 40)
        action = rng.randrange(3)
        if action == 0:
            model.add(i)
            zset.add(i)
        elif action == 1:
            model.discard(i)
            zset.discard(i)
        else:
            if i in model:
                model.remove(i)
                zset.remove(i)
            else:
                with pytest.raises(KeyError):
                    zset.remove(i)
        assert set(zset) == model
    zset.clear()
    assert not zset and len(zset) == 0


@pytest.mark.parametrize("ids, text", [
    ([], ""),
    ([0], "0"),
    ([0, 1], "0-1"),
    ([1, 3, 5], "1,3,5"),
    ([0, 1, 2, 3, 8, 10, 11], "0-3,8,10-11"),
    (range(64, 128), "64-127"),
    ([MAX_ID], str(MAX_ID)),
    ([0, MAX_ID - 1, MAX_ID], "0,%d-%d" % (MAX_ID - 1, MAX_ID)),
])
def test_list_text(ids, text):
    assert str(S(ids)) == text == S(ids).toListText()
    assert S.fromListText(text) == S(ids)


def test_list_text_keeps_a_final_line_feed():
    assert S.fromListText("0-3,8\n") == S([0, 1, 2, 3, 8])


@pytest.mark.parametrize("text, why", [
    ("1,,2", "empty element"),
    (",1", "empty element"),
    ("1,", "empty element"),
    ("3-1", "reversed range"),
    ("1,a", "unexpected character at offset 2"),
    (" 1", "unexpected character"),
    ("-1", ""),
    ("1-2-3", "unexpected character"),
    ("99999999999", "too large"),
    (str(MAX_ID + 1), "above the maximum"),
])
def test_refused_list_text_raises_with_the_reason(text, why):
    with pytest.raises(ValueError, match=why):
        S.fromListText(text)


def test_list_text_maximum():
    assert S.fromListText("0-4", 4) == S(range(5))
    with pytest.raises(ValueError, match="above the maximum"):
        S.fromListText("0-5", 4)


def test_built_from_any_iterable_of_ints():
    assert S(range(3)) == S([0, 1, 2]) == S((2, 1, 0, 1)) == S(i for i in (0, 1, 2)) == {0, 1, 2}
    assert S({4: "x"}) == {4}
    assert S(S([7])) == {7}
    assert S.range(2, 5) == {2, 3, 4, 5} and not S.range(5, 2)


@pytest.mark.parametrize("bad, error", [
    ("012", TypeError),
    (b"\x01", TypeError),
    ([1.0], TypeError),
    ([True], TypeError),
    ([None], TypeError),
    (5, TypeError),
    ([-1], ValueError),
    ([MAX_ID + 1], ValueError),
    ([2 ** 70], (ValueError, OverflowError)),
])
def test_refused_items(bad, error):
    with pytest.raises(error):
        S(bad)
    if isinstance(bad, list):
        with pytest.raises(error):
            S().add(bad[0])


def test_a_set_argument_takes_any_iterable():
    # Wherever the library takes a set, a Python set or a range does.
    assert zucpuinfo.ZuProcessorSet().union_(range(2)) == {0, 1}


def test_unhashable_like_set():
    with pytest.raises(TypeError):
        hash(S([1]))
    with pytest.raises(TypeError):
        {S([1]): 1}


def test_ranges_and_large_sets_stay_cheap():
    whole = S.range(0, MAX_ID)
    assert len(whole) == MAX_ID + 1
    assert whole.ranges() == [(0, MAX_ID)]
    assert str(whole) == "0-%d" % MAX_ID
    iterator = iter(whole)
    assert [next(iterator) for _ in range(3)] == [0, 1, 2]
