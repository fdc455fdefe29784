"""Loading libmorvane.so and declaring the C functions the binding calls.

Every function gets its argument and result types, so ctypes converts and
checks each call; the Python layer above checks sizes and ranges first, so
that nothing the engine reads or writes can fall outside a buffer.
"""

import ctypes
import ctypes.util
import os
from pathlib import Path

_I32 = ctypes.c_int32
_P = ctypes.c_void_p
_S = ctypes.c_char_p

# name: (result, [arguments])
_SIGNATURES = {
    "MRV_GetLastError": (_S, []),
    "MRV_SetLastError": (None, [_S]),
    "MRV_CreateImage": (None, [_P, _I32, _I32, _I32, _I32]),
    "MRV_DeleteImage": (None, []),
    "MRV_CreateLayer": (_I32, [_I32, _I32, _I32]),
    "MRV_SetLayer": (None, [_I32]),
    "MRV_GetLayerNum": (_I32, []),
    "MRV_SetLayerOptions": (None, [_I32, _I32, _I32, _I32, _S]),
    "MRV_LoadRGBA32Layer": (None, [_P, _I32, _I32, _I32, _I32, _I32, _I32, _I32]),
    "MRV_GetRGBA32Layer": (_I32, [_P, _I32, _I32]),
    "MRV_Merge": (None, [_P]),
    "MRV_RGBA64RectToRGBA32": (None, [_P, _I32, _I32, _I32, _I32, _I32, _I32, _P]),
    "MRV_IPLAllocSrcBuffer32": (None, []),
    "MRV_IPLAllocDstBuffer32": (None, []),
    "MRV_IPLFreeSrcBuffer32": (None, []),
    "MRV_IPLFreeDstBuffer32": (None, []),
    "MRV_IPLImageProcess": (_I32, [_I32, _S] + [_I32] * 18 + [_S]),
    "MRV_LuaFilterRun": (None, [_S] + [_I32] * 14),
    "MRV_EffectCount": (_I32, []),
    "MRV_EffectName": (_S, [_I32]),
    "MRV_ReadFromFile": (_I32, [_S]),
    "MRV_GetNewRGBAWidth": (_I32, []),
    "MRV_GetNewRGBAHeight": (_I32, []),
    "MRV_GetNewRGBA32": (None, [_P]),
    "MRV_DeleteNewRGBA": (None, []),
    "MRV_GetDPIFromFile": (_I32, [_S]),
    "MRV_WriteToFileRGBA32": (_I32, [_P, _I32, _I32, _S, _S, _I32]),
    "MRV_WriteToFileRGB24": (_I32, [_P, _I32, _I32, _S, _S, _I32]),
    "MRV_SetSize": (None, [_I32]),
    "MRV_SetAlpha": (None, [_I32]),
    "MRV_SetDensity": (None, [_I32]),
    "MRV_SetColorVary": (None, [_I32]),
    "MRV_SetPixColorVary": (None, [_I32]),
    "MRV_SetPixLumVary": (None, [_I32]),
    "MRV_SetEraseModeOn": (None, []),
    "MRV_DrawDabGrit": (None, [_I32] * 5),
    "MRV_CancelOperation": (None, []),
    "MRV_IPLResize": (None, [_I32, _I32, _S]),
    "MRV_NewSize": (None, [_P, _I32, _I32, _I32, _I32]),
}

# int32_t (*)(const char* operation, int32_t percent, void* userData)
PROGRESS_CALLBACK = ctypes.CFUNCTYPE(_I32, _S, _I32, _P)
_SIGNATURES["MRV_SetProgressCallback"] = (None, [PROGRESS_CALLBACK, _P])


class ToolRecord(ctypes.Structure):
    """The tool record of MRV_SetTool, field for field."""

    _fields_ = [
        ("shapeStrength", ctypes.c_float),
        ("gritCellSize", _I32),
        ("gritCellThreshold", _I32),
        ("gritPixelThreshold", _I32),
        ("shapeSoftness", _I32),
        ("colorVary", _I32),
        ("gritInterval", _I32),
        ("blendStrength", _I32),
        ("primaryColorStrength", _I32),
        ("blendRemix", _I32),
        ("reserved10", _I32),
        ("shapeHollow", _I32),
        ("reserved12", _I32),
        ("paperPath", _S),
        ("shapePath", _S),
        ("shapeAngle", _I32),
    ]


def _candidates():
    env = os.environ.get("MORVANE_LIBRARY")
    if env:
        yield Path(env)
        return
    here = Path(__file__).resolve().parent
    yield from sorted(here.glob("libmorvane.so*"))
    # A checkout: python/morvane/ sits two levels below the repository.
    for build in ("build", "build-asan"):
        yield here.parent.parent / build / "libmorvane.so"
    found = ctypes.util.find_library("morvane")
    if found:
        yield Path(found)


def _load():
    tried = []
    for path in _candidates():
        tried.append(str(path))
        if path.is_absolute() and not path.exists():
            continue
        try:
            return ctypes.CDLL(str(path))
        except OSError:
            continue
    raise ImportError("libmorvane.so not found (set MORVANE_LIBRARY); looked at: " + ", ".join(tried))


lib = _load()
for _name, (_result, _args) in _SIGNATURES.items():
    _f = getattr(lib, _name)
    _f.restype = _result
    _f.argtypes = _args
lib.MRV_SetTool.restype = None
lib.MRV_SetTool.argtypes = [ToolRecord]
