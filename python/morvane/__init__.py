"""morvane: a layered 16-bit painting engine, from Python.

The engine holds one picture at a time; a Canvas is that picture. Making a
new Canvas (or opening a file into one) replaces the previous one, whose
methods then raise MorvaneError instead of touching the new picture.

    import morvane
    canvas = morvane.Canvas.open("in.png")
    canvas.effect("Basic Threshold", slider1=500)
    canvas.stroke([(10, 10), (80, 40)], size=8, color=(255, 0, 0))
    canvas.save("out.png")
"""

import ctypes
import math
import os

from ._library import PROGRESS_CALLBACK, ToolRecord, lib

try:  # NumPy is optional: arrays are offered only when it is there.
    import numpy as _np
except ImportError:  # pragma: no cover - depends on the machine
    _np = None

__all__ = ["Canvas", "Layer", "MorvaneError", "effects", "read", "write", "cancel", "on_progress"]

MAX_SIDE = 10000
LAYERS = 64
SLIDER_MAX = 1000
_RGBA_EXTENSIONS = (".png", ".tga", ".tif", ".tiff")
_RGB_EXTENSIONS = (".bmp", ".jpg", ".jpeg", ".gif", ".pcx", ".psd", ".emf")
RESIZE_METHODS = ("Area Average", "Nearest Neighbor", "Bilinear", "Bicubic", "Box", "Triangle", "Hamming",
                  "Gaussian", "Bell", "B-Spline", "Cubic 1", "Cubic 2", "Lanczos3", "Mitchell", "Sinc", "Hermite",
                  "Hanning", "Catrom")


class MorvaneError(RuntimeError):
    """A failure inside the engine; the message is the engine's own text."""


def _text(value, what):
    if isinstance(value, os.PathLike):
        value = os.fspath(value)
    if not isinstance(value, str):
        raise TypeError(f"{what} must be a str or a path, not {type(value).__name__}")
    if "\0" in value:
        raise ValueError(f"{what} contains a NUL character")
    return value.encode("utf-8")


def _int(value, what, lo, hi):
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not lo <= value <= hi:
        raise ValueError(f"{what} must be in {lo}..{hi}, not {value}")
    return value


def _colour(value, what="color"):
    try:
        parts = tuple(value)
    except TypeError:
        raise TypeError(f"{what} must be (red, green, blue)") from None
    if len(parts) != 3:
        raise ValueError(f"{what} must have three components, not {len(parts)}")
    return tuple(_int(c, what, 0, 255) for c in parts)


def _last_error():
    text = lib.MRV_GetLastError()
    return text.decode("utf-8", "replace") if text else ""


def _fail(what):
    why = _last_error()
    raise MorvaneError(f"{what}: {why}" if why else what)


def _exact_buffer(data, size, what):
    """A ctypes view of data (bytes-like, or a C-contiguous uint8 array) of exactly size bytes."""
    if _np is not None and isinstance(data, _np.ndarray):
        if data.dtype != _np.uint8:
            raise TypeError(f"{what} must hold uint8 values, not {data.dtype}")
        data = _np.ascontiguousarray(data)
    try:
        view = memoryview(data)
    except TypeError:
        raise TypeError(f"{what} must be bytes-like, not {type(data).__name__}") from None
    if view.nbytes != size:
        raise ValueError(f"{what} must be {size} bytes, not {view.nbytes}")
    return (ctypes.c_uint8 * size).from_buffer_copy(view.cast("B") if view.c_contiguous else view.tobytes())


def effects():
    """The catalogue's effect names, in the engine's order."""
    return [lib.MRV_EffectName(i).decode("utf-8") for i in range(lib.MRV_EffectCount())]


def cancel():
    """Stops the engine's running operation (callable from another thread)."""
    lib.MRV_CancelOperation()


_progress_hook = None  # the ctypes wrapper must live as long as the engine may call it


def on_progress(callback):
    """Calls callback(operation, percent) while long operations run (effects and filter
    scripts on large pictures, resizes, file reads and writes): 0 at the start, at most
    every 50 ms, 100 at a normal end. A true result (or an exception) stops the
    operation, which then raises MorvaneError("... Operation cancelled"). None removes it."""
    global _progress_hook
    if callback is None:
        lib.MRV_SetProgressCallback(PROGRESS_CALLBACK(), None)
        _progress_hook = None
        return
    if not callable(callback):
        raise TypeError(f"the progress callback must be callable, not {type(callback).__name__}")

    def hook(operation, percent, _user):
        try:
            return 1 if callback(operation.decode("utf-8", "replace"), percent) else 0
        except BaseException:  # never into the engine: stopping is the one safe answer
            return 1

    _progress_hook = PROGRESS_CALLBACK(hook)
    lib.MRV_SetProgressCallback(_progress_hook, None)


def read(path):
    """Reads a picture file: (width, height, RGBA bytes)."""
    p = _text(path, "path")
    lib.MRV_SetLastError(b"")
    if not lib.MRV_ReadFromFile(p):
        _fail(f"cannot read {os.fspath(path)}")
    w, h = lib.MRV_GetNewRGBAWidth(), lib.MRV_GetNewRGBAHeight()
    buf = (ctypes.c_uint8 * (w * h * 4))()
    lib.MRV_GetNewRGBA32(buf)
    lib.MRV_DeleteNewRGBA()
    return w, h, bytes(buf)


def _drop_alpha(rgba):
    rgba = bytes(rgba)
    rgb = bytearray(len(rgba) // 4 * 3)
    for c in range(3):
        rgb[c::3] = rgba[c::4]
    return (ctypes.c_uint8 * len(rgb)).from_buffer(rgb)


def _write_rgba(path, width, height, buf, dpi):
    """buf: a ctypes array of width * height * 4 bytes, checked by the caller."""
    p = _text(path, "path")
    ext = os.path.splitext(p.decode("utf-8"))[1].lower()
    if ext not in _RGBA_EXTENSIONS + _RGB_EXTENSIONS:
        raise ValueError(f"unknown extension {ext!r} (one of {', '.join(_RGBA_EXTENSIONS + _RGB_EXTENSIONS)})")
    lib.MRV_SetLastError(b"")
    if ext in _RGBA_EXTENSIONS:
        ok = lib.MRV_WriteToFileRGBA32(buf, width, height, p, ext.encode(), dpi)
    else:
        ok = lib.MRV_WriteToFileRGB24(_drop_alpha(buf), width, height, p, ext.encode(), dpi)
    if not ok:
        _fail(f"cannot write {os.fspath(path)}")


def write(path, width, height, data, dpi=72):
    """Writes RGBA bytes (or a (height, width, 4) uint8 array) in the format the extension names."""
    _int(width, "width", 1, 65535)
    _int(height, "height", 1, 65535)
    _int(dpi, "dpi", 1, 65535)
    _write_rgba(path, width, height, _exact_buffer(data, width * height * 4, "data"), dpi)


class Layer:
    """One layer of a Canvas; pixels cross as RGBA bytes, 8 bits a channel."""

    def __init__(self, canvas, number):
        self._canvas = canvas
        self.number = number

    def pixels(self):
        """The layer as width * height * 4 bytes of RGBA."""
        c = self._canvas._live()
        buf = (ctypes.c_uint8 * (c.width * c.height * 4))()
        if not lib.MRV_GetRGBA32Layer(buf, c.width * 4, self.number):
            _fail(f"layer {self.number} holds no pixels")
        return bytes(buf)

    def set_pixels(self, data):
        """Replaces the layer's pixels by width * height * 4 bytes of RGBA (bytes-like or array)."""
        c = self._canvas._live()
        buf = _exact_buffer(data, c.width * c.height * 4, "pixels")
        lib.MRV_LoadRGBA32Layer(buf, c.width * 4, self.number, 0, 0, c.width, c.height, 0)

    def array(self):
        """The pixels as a NumPy uint8 array of shape (height, width, 4)."""
        if _np is None:
            raise ImportError("NumPy is not installed")
        c = self._canvas._live()
        return _np.frombuffer(self.pixels(), dtype=_np.uint8).reshape(c.height, c.width, 4).copy()

    def set_array(self, array):
        """Replaces the pixels from a uint8 array of shape (height, width, 4)."""
        if _np is None:
            raise ImportError("NumPy is not installed")
        c = self._canvas._live()
        if not isinstance(array, _np.ndarray):
            raise TypeError(f"array must be a numpy.ndarray, not {type(array).__name__}")
        if array.shape != (c.height, c.width, 4):
            raise ValueError(f"array must have shape {(c.height, c.width, 4)}, not {array.shape}")
        self.set_pixels(array)


class Canvas:
    """The engine's one picture: layers 1..63 over an opaque white layer 1."""

    _current = None  # the live canvas; older ones are refused

    def __init__(self, width, height, brush_max=256):
        _int(width, "width", 1, MAX_SIDE)
        _int(height, "height", 1, MAX_SIDE)
        _int(brush_max, "brush_max", 1, 1000)
        lib.MRV_CreateImage(None, width, height, brush_max, 0)
        self.width, self.height = width, height
        self._brush_max = brush_max
        Canvas._current = self
        lib.MRV_SetLastError(b"")
        if not lib.MRV_CreateLayer(1, width, height):
            _fail("cannot create the background layer")
        lib.MRV_SetLayerOptions(1, 1, 0, 100, b"Normal")
        lib.MRV_SetLayer(1)

    @classmethod
    def open(cls, path, brush_max=256):
        """A canvas of the picture's size holding the picture in layer 1."""
        w, h, data = read(path)
        if w > MAX_SIDE or h > MAX_SIDE:
            raise ValueError(f"{os.fspath(path)}: {w} x {h} pixels exceeds {MAX_SIDE} a side")
        canvas = cls(w, h, brush_max)
        canvas.layer(1).set_pixels(data)
        return canvas

    def _live(self):
        if Canvas._current is not self:
            raise MorvaneError("this canvas was replaced by a newer one (the engine holds one picture)")
        return self

    def close(self):
        """Frees the picture; the canvas cannot be used afterwards."""
        if Canvas._current is self:
            lib.MRV_DeleteImage()
            Canvas._current = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- layers

    def layer(self, number):
        self._live()
        _int(number, "layer number", 0, LAYERS - 1)
        return Layer(self, number)

    def add_layer(self, number, mode="Normal", opacity=100, visible=True):
        """Creates (or clears) layer number, transparent, and makes it current."""
        self._live()
        _int(number, "layer number", 0, LAYERS - 1)
        _int(opacity, "opacity", 0, 100)
        m = _text(mode, "mode")
        lib.MRV_SetLastError(b"")
        if not lib.MRV_CreateLayer(number, self.width, self.height):
            _fail(f"cannot create layer {number}")
        lib.MRV_SetLayerOptions(number, 1 if visible else 0, 0, opacity, m)
        self.current = number
        return Layer(self, number)

    @property
    def current(self):
        self._live()
        return lib.MRV_GetLayerNum()

    @current.setter
    def current(self, number):
        self._live()
        _int(number, "layer number", 0, LAYERS - 1)
        lib.MRV_SetLayer(number)
        if lib.MRV_GetLayerNum() != number:
            raise ValueError(f"layer {number} holds no pixels")

    # ---- effects and scripts

    def effect(self, name, *, seed=0, style1=0, style2=0, color=(0, 0, 0), script="", **options):
        """Runs the named catalogue effect on the current layer.

        Keywords slider1..slider6 (0..1000, default 500) and flag1..flag6 (bool)."""
        self._live()
        n = _text(name, "name")
        if name not in effects():
            raise ValueError(f"unknown effect {name!r} (see morvane.effects())")
        sliders, flags = _sliders_and_flags(options, with_flags=True)
        _int(seed, "seed", -(2**31), 2**31 - 1)
        _int(style1, "style1", 0, SLIDER_MAX)
        _int(style2, "style2", 0, SLIDER_MAX)
        r, g, b = _colour(color)
        path = _text(script, "script")
        lib.MRV_IPLAllocSrcBuffer32()
        lib.MRV_IPLAllocDstBuffer32()
        try:
            lib.MRV_SetLastError(b"")
            ran = lib.MRV_IPLImageProcess(0, n, seed, *sliders, style1, style2, *flags, r, g, b, path)
        finally:
            lib.MRV_IPLFreeDstBuffer32()
            lib.MRV_IPLFreeSrcBuffer32()
        if not ran or _last_error():
            _fail(f"effect {name!r}")
        return self

    def filter(self, script, *, style1=0, style2=0, **options):
        """Runs a filter script on the current layer (slider1..6, flag1..6 as for effect)."""
        self._live()
        p = _text(script, "script")
        if not os.path.isfile(os.fsdecode(p)):
            raise FileNotFoundError(f"no filter script at {os.fsdecode(p)}")
        sliders, flags = _sliders_and_flags(options, with_flags=True)
        _int(style1, "style1", 0, SLIDER_MAX)
        _int(style2, "style2", 0, SLIDER_MAX)
        lib.MRV_IPLAllocSrcBuffer32()
        lib.MRV_IPLAllocDstBuffer32()
        try:
            lib.MRV_SetLastError(b"")
            lib.MRV_LuaFilterRun(p, *sliders, style1, style2, *flags)
        finally:
            lib.MRV_IPLFreeDstBuffer32()
            lib.MRV_IPLFreeSrcBuffer32()
        if _last_error():
            _fail(f"filter {os.fsdecode(p)}")
        return self

    def resize(self, width, height, method="Bicubic"):
        """Resamples every layer to width x height with one of RESIZE_METHODS; the canvas
        takes the new size. A cancelled resize raises and leaves everything as it was."""
        self._live()
        _int(width, "width", 1, MAX_SIDE)
        _int(height, "height", 1, MAX_SIDE)
        m = _text(method, "method")
        if method not in RESIZE_METHODS:
            raise ValueError(f"unknown resize method {method!r} (see morvane.RESIZE_METHODS)")
        lib.MRV_SetLastError(b"")
        lib.MRV_IPLResize(width, height, m)
        if _last_error():
            _fail("resize")
        lib.MRV_NewSize(None, width, height, self._brush_max, 0)
        self.width, self.height = width, height
        return self

    # ---- painting

    def stroke(self, points, size=16, color=(0, 0, 0), opacity=100, softness=128, spacing=0.25, erase=False):
        """Paints dabs of a round brush along the polyline points [(x, y), ...] on the
        current layer: one at the first point, then every spacing * size pixels."""
        self._live()
        _int(size, "size", 1, 1000)
        _int(opacity, "opacity", 0, 100)
        _int(softness, "softness", 0, 255)
        r, g, b = _colour(color)
        if isinstance(spacing, bool) or not isinstance(spacing, (int, float)) or not 0.01 <= spacing <= 10:
            raise ValueError("spacing must be a number in 0.01..10")
        pts = []
        for p in points:
            try:
                x, y = p
            except (TypeError, ValueError):
                raise TypeError("points must be (x, y) pairs") from None
            for v in (x, y):
                if isinstance(v, bool) or not isinstance(v, (int, float)) or not math.isfinite(v) or abs(v) > 1e6:
                    raise ValueError(f"a point coordinate must be a finite number, not {v!r}")
            pts.append((float(x), float(y)))
        if not pts:
            raise ValueError("a stroke needs at least one point")
        tool = ToolRecord(shapeStrength=1.0, gritCellThreshold=255, gritPixelThreshold=255,
                          shapeSoftness=softness, gritInterval=6, paperPath=b"", shapePath=b"")
        lib.MRV_SetLastError(b"")
        lib.MRV_SetSize(size)
        lib.MRV_SetTool(tool)
        lib.MRV_SetAlpha(opacity)
        lib.MRV_SetDensity(256)
        lib.MRV_SetColorVary(0)
        lib.MRV_SetPixColorVary(0)
        lib.MRV_SetPixLumVary(0)
        if _last_error():
            _fail("cannot set the brush")
        for x, y in _dabs_along(pts, max(1.0, spacing * size)):
            if erase:
                lib.MRV_SetEraseModeOn()
            lib.MRV_DrawDabGrit(x, y, r * 256, g * 256, b * 256)
        if _last_error():
            _fail("stroke")
        return self

    # ---- files

    def flattened(self):
        """The visible layers composited, as width * height * 4 bytes of RGBA."""
        self._live()
        wide = (ctypes.c_uint16 * (self.width * self.height * 4))()
        lib.MRV_Merge(wide)
        out = (ctypes.c_uint8 * (self.width * self.height * 4))()
        lib.MRV_RGBA64RectToRGBA32(wide, 0, 0, self.width, self.height, self.width, 0, out)
        return bytes(out)

    def save(self, path, dpi=72):
        """Writes the visible layers composited, in the format the extension names."""
        _int(dpi, "dpi", 1, 65535)
        data = self.flattened()
        _write_rgba(path, self.width, self.height, (ctypes.c_uint8 * len(data)).from_buffer_copy(data), dpi)
        return self


def _sliders_and_flags(options, with_flags):
    sliders = [500] * 6
    flags = [0] * 6
    for key, value in options.items():
        if key.startswith("slider") and key[6:] in ("1", "2", "3", "4", "5", "6"):
            sliders[int(key[6:]) - 1] = _int(value, key, 0, SLIDER_MAX)
        elif with_flags and key.startswith("flag") and key[4:] in ("1", "2", "3", "4", "5", "6"):
            if not isinstance(value, (bool, int)):
                raise TypeError(f"{key} must be a bool")
            flags[int(key[4:]) - 1] = 1 if value else 0
        else:
            raise TypeError(f"unknown keyword {key!r}")
    return sliders, flags


def _dabs_along(points, step):
    """Dab centres every step pixels of path length, the first at the start."""
    def rounded(x, y):
        return int(math.floor(x + 0.5)), int(math.floor(y + 0.5))

    dabs = [rounded(*points[0])]
    carried = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        at = step - carried
        while at <= length:
            dabs.append(rounded(x0 + (x1 - x0) * at / length, y0 + (y1 - y0) * at / length))
            at += step
        carried = length - (at - step)
    return dabs
