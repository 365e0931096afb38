#pragma once

class QLayout;

// The blocks of the window that hold nothing the window changes later.
namespace HomeBlocks {
QLayout *header();
QLayout *headline();
QLayout *shortcut();
QLayout *tools();
} // namespace HomeBlocks
