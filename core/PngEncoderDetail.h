#pragma once

#include "DeflateJoin.h"
#include "PngEncoder.h"
#include "PngRowFilters.h"

#include <QByteArray>
#include <QImage>

// What encode() does inside that tests need to reach: the plain loops in place of the vector
// ones, and a joiner that fails so that the fallback to a single slice runs.
namespace PngEncoder::detail {

struct Internals {
    Simd simd = Simd::whereSupported;
    bool (*makeJoinable)(DeflateJoin::Stream &) = DeflateJoin::makeJoinable;
};

QByteArray encode(const QImage &image, const Options &options, const Internals &internals);

} // namespace PngEncoder::detail
