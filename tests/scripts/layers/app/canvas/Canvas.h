/*
 * Reaches down to the state's Editor through a pointer, without owning it.
 */
#pragma once

#include "Editor.h"

struct Canvas {
    Editor *editor;
};
