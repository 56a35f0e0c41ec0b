// A core region as a QRegion, pixel for pixel.
#pragma once

#include <QRegion>

#include "Region.h"

namespace tobarin {

QRegion toQRegion(const Region& region);

}  // namespace tobarin
