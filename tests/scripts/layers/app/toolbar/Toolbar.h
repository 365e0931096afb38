/*
 * Points to the state's Editor below it and does not own it.
 */
#pragma once

#include "Editor.h"

struct Toolbar {
    Editor *editor;
};
