#pragma once

#include <QIcon>

// The application's own icon on every window. data/stillmark.svg is drawn
// at build time (RenderIcon.cpp) into the sizes of the desktops' icon
// themes; the program carries those pictures, so it needs no SVG support
// to run, and the same files are installed for the desktop's menus.
namespace AppIcon {

// Every size that was drawn; empty if the pictures are missing.
QIcon icon();

} // namespace AppIcon
