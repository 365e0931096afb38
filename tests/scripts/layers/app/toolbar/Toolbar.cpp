#include "Toolbar.h"

// Sideways: the toolbar and the canvas never include each other.
#include "Canvas.h"
