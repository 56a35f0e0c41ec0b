// Built without libwayland-client: no compositor is asked directly, the portal takes the picture.
#include "platform/backends/qt/wayland/WlrScreenCopy.h"

namespace tobarin {

WlrScreenCopy::Outcome WlrScreenCopy::take(Image&, int, int, std::string&) { return Outcome::NotOffered; }

}  // namespace tobarin
