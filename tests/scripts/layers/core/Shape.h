/*
 * An empty type that Editor holds by value, including nothing itself.
 */
#pragma once

struct Shape {};
