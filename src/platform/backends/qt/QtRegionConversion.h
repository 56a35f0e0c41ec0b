// A core region as a QRegion, pixel for pixel.
#pragma once

#include <QRegion>

#include "platform/base/Region.h"

namespace tobarin {

QRegion toQRegion(const Region& region);

}  // namespace tobarin
