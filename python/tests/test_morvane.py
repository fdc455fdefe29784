"""The Python binding: round trips of pixels and files, effects, filter
scripts and strokes checked against values worked out by hand, and wrong
types, sizes and names raising Python exceptions instead of crashing."""

import os
from pathlib import Path

import pytest

import morvane

REPO = Path(__file__).resolve().parents[2]
W, H = 6, 4


def picture():
    """Pixel (x, y) = (40 x, 60 y, 250 - 40 x, 255)."""
    out = bytearray()
    for y in range(H):
        for x in range(W):
            out += bytes((40 * x, 60 * y, 250 - 40 * x, 255))
    return bytes(out)


@pytest.fixture
def canvas():
    c = morvane.Canvas(W, H)
    c.layer(1).set_pixels(picture())
    yield c
    c.close()


def test_pixels_round_trip_through_bytes_and_memoryview(canvas):
    assert canvas.layer(1).pixels() == picture()
    flipped = bytearray(picture())
    flipped[0:4] = b"\x01\x02\x03\x04"
    canvas.layer(1).set_pixels(memoryview(flipped))
    assert canvas.layer(1).pixels() == bytes(flipped)


def test_numpy_arrays_when_present(canvas):
    np = pytest.importorskip("numpy")
    a = canvas.layer(1).array()
    assert a.shape == (H, W, 4) and a.dtype == np.uint8
    assert tuple(a[2, 3]) == (120, 120, 130, 255)
    a[..., 0] = 7
    canvas.layer(1).set_array(a)
    assert canvas.layer(1).pixels()[0::4] == bytes([7] * (W * H))
    with pytest.raises(ValueError):
        canvas.layer(1).set_array(np.zeros((H, W, 3), np.uint8))
    with pytest.raises(TypeError):
        canvas.layer(1).set_pixels(np.zeros((H, W, 4), np.float32))


def test_effect_by_name_with_keyword_sliders(canvas):
    # Threshold at 0.5 * 255 on grey (r + g + b) // 3 = (250 + 60 y) // 3:
    # rows 0..2 (83, 103, 123) go black, row 3 (143) white; alpha stays.
    canvas.effect("Basic Threshold", slider1=500)
    px = canvas.layer(1).pixels()
    for y in range(H):
        v = 0 if (250 + 60 * y) // 3 < 127.5 else 255
        assert px[y * W * 4:(y + 1) * W * 4] == bytes((v, v, v, 255)) * W


def test_filter_script(canvas):
    canvas.filter(REPO / "data" / "filters" / "invert.lua")
    want = bytes(b if i % 4 == 3 else 255 - b for i, b in enumerate(picture()))
    assert canvas.layer(1).pixels() == want


def test_files_round_trip_and_save_composites(tmp_path, canvas):
    path = tmp_path / "p.png"
    canvas.save(path, dpi=300)
    w, h, data = morvane.read(path)
    assert (w, h, data) == (W, H, picture())
    # An opaque red layer 2 hides the picture in the composite.
    canvas.add_layer(2)
    canvas.layer(2).set_pixels(bytes((255, 0, 0, 255)) * (W * H))
    canvas.save(tmp_path / "q.bmp")
    w, h, data = morvane.read(tmp_path / "q.bmp")
    assert data == bytes((255, 0, 0, 255)) * (W * H)
    copy = tmp_path / "r.tga"
    morvane.write(copy, W, H, picture())
    assert morvane.read(copy)[2] == picture()


def test_stroke_lays_dabs_along_the_line():
    with morvane.Canvas(40, 20) as c:
        c.stroke([(5, 10), (35, 10)], size=6, color=(255, 0, 0), softness=0)
        px = c.layer(1).pixels()

        def at(x, y):
            return tuple(px[(y * 40 + x) * 4:(y * 40 + x) * 4 + 3])

        # Full cover under the dabs: green and blue are gone, red is 255 or
        # 254 (the dab's fixed-point mix of 65280 can land a step lower).
        for x in (5, 12, 20, 27, 35):
            r, g, b = at(x, 10)
            assert r >= 254 and g == 0 and b == 0, (x, r, g, b)
        assert at(20, 16) == (255, 255, 255) and at(0, 10) == (255, 255, 255)


def test_effect_names_are_listed():
    names = morvane.effects()
    assert "Levels" in names and "Lua Filter" in names and len(set(names)) == len(names)


def test_wrong_types_sizes_and_names_raise(tmp_path, canvas):
    layer = canvas.layer(1)
    with pytest.raises(ValueError):
        layer.set_pixels(b"\0" * (W * H * 4 - 1))
    with pytest.raises(TypeError):
        layer.set_pixels([0] * (W * H * 4))
    with pytest.raises(ValueError):
        canvas.layer(64)
    with pytest.raises(TypeError):
        canvas.layer("1")
    with pytest.raises(ValueError):
        canvas.effect("basic threshold")
    with pytest.raises(ValueError):
        canvas.effect("Basic Threshold", slider1=1001)
    with pytest.raises(TypeError):
        canvas.effect("Basic Threshold", slider1=0.5)
    with pytest.raises(TypeError):
        canvas.effect("Basic Threshold", slider7=1)
    with pytest.raises(ValueError):
        canvas.stroke([])
    with pytest.raises(ValueError):
        canvas.stroke([(float("nan"), 1)])
    with pytest.raises(ValueError):
        canvas.save(tmp_path / "x.xyz")
    with pytest.raises(ValueError):
        canvas.effect("Basic Threshold", script="a\0b")
    with pytest.raises(ValueError):
        morvane.Canvas(0, 10)
    with pytest.raises(ValueError):
        canvas.current = 9  # a layer without pixels


def test_engine_failures_carry_the_engines_text(tmp_path, canvas):
    bad = tmp_path / "bad.png"
    bad.write_bytes(b"not a picture")
    with pytest.raises(morvane.MorvaneError):
        morvane.read(bad)
    with pytest.raises(morvane.MorvaneError, match="cannot write"):
        canvas.save(tmp_path / "no" / "dir.png")
    script = tmp_path / "fails.lua"
    script.write_text("error('no luck')\n")
    with pytest.raises(morvane.MorvaneError, match="no luck"):
        canvas.filter(script)
    assert canvas.layer(1).pixels() == picture()


def test_a_replaced_canvas_refuses_work(canvas):
    newer = morvane.Canvas(3, 3)
    with pytest.raises(morvane.MorvaneError, match="replaced"):
        canvas.layer(1).pixels()
    assert len(newer.layer(1).pixels()) == 3 * 3 * 4
    newer.close()


def test_resize_samples_every_layer_and_sizes_the_canvas(canvas):
    # Nearest takes the source pixel under each new pixel's centre: 6 -> 3
    # columns reads x = 1, 3, 5, and 4 -> 2 rows reads y = 1, 3.
    canvas.resize(3, 2, method="Nearest Neighbor")
    assert (canvas.width, canvas.height) == (3, 2)
    expected = b"".join(bytes((40 * x, 60 * y, 250 - 40 * x, 255)) for y in (1, 3) for x in (1, 3, 5))
    assert canvas.layer(1).pixels() == expected
    with pytest.raises(ValueError, match="method"):
        canvas.resize(2, 2, method="bicubic")
    with pytest.raises((TypeError, ValueError)):
        canvas.resize("2", 2)
    with pytest.raises(ValueError):
        canvas.resize(0, 2)
    assert canvas.layer(1).pixels() == expected


def test_progress_reports_and_a_refusal_cancels_the_resize(canvas):
    seen = []
    morvane.on_progress(lambda op, pct: seen.append((op, pct)))
    try:
        canvas.resize(12, 8)
        assert seen[0] == ("Resize", 0) and seen[-1] == ("Resize", 100)
        assert all(a[1] <= b[1] for a, b in zip(seen, seen[1:]))
        before = canvas.layer(1).pixels()
        for stop in (lambda op, pct: True, lambda op, pct: 1 / 0):
            morvane.on_progress(stop)
            with pytest.raises(morvane.MorvaneError, match="Operation cancelled"):
                canvas.resize(3, 2)
            assert (canvas.width, canvas.height) == (12, 8)
            assert canvas.layer(1).pixels() == before
        with pytest.raises(TypeError):
            morvane.on_progress(5)
    finally:
        morvane.on_progress(None)
    canvas.resize(3, 2)
    assert (canvas.width, canvas.height) == (3, 2)
