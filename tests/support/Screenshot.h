#pragma once

#include <QImage>
#include <QSize>

// A synthetic but realistic desktop screenshot: window chrome and flat areas,
// lines of text, gradients and a photo-like noisy region. Deterministic for a
// given size. With `withAlpha` some regions are translucent.
QImage makeScreenshot(QSize pixels, bool withAlpha = false);
