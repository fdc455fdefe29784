// EngineState: the one process-wide record of the engine. It is a zero-
// initialised static object made of one plain struct per subsystem, reached
// through engine(). There are no handles: every export works on this record.
// This folder is the composition root: it is the one place that knows every
// subsystem, so the record and the canvas lifecycle that fills it live here.
#pragma once

#include "brush/brush_state.h"
#include "brush/image_brush_state.h"
#include "brush/stroke_input_state.h"
#include "compositing/view_state.h"
#include "core/core_state.h"
#include "exchange/exchange_state.h"
#include "imaging/imaging_state.h"
#include "scripting/scripting_state.h"
#include "selection/selection_state.h"
#include "undo/undo_state.h"

namespace mrv {

struct EngineState {
    CoreState core;
    ViewState view;
    BrushState brush;
    SelectionState selection;
    UndoState undo;
    ImagingState imaging;
    ScriptingState scripting;
    ExchangeState exchange;
    ImageBrushState imageBrush;
    StrokeInputState strokeInput;
};

EngineState& engine();

}  // namespace mrv
