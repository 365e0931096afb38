#include "Editor.h"

// Upward: the canvas sits above the state.
#include "Canvas.h"
