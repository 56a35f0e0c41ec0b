// The balloon host: a borderless form with no code of its own. The kit turns it into the
// launcher's balloon, rebuilding it from its design for every balloon.
#pragma once

#include "platform/toolkit/Toolkit.h"

namespace tobarin {

class Form3Class : public Form {
public:
    Form3Class();
};

extern FormSlot<Form3Class> Form3;

}  // namespace tobarin
