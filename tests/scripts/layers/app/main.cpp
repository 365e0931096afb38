// On top: everything is below it.
#include "Canvas.h"
#include "Toolbar.h"

int main() {}
