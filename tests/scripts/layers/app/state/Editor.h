#pragma once

// Below it, from Qt, its own folder's: all allowed.
#include "Shape.h"
#include <QObject>
#include <memory>

struct Editor {
    Shape shape;
};
