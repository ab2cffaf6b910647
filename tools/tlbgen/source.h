// Reads the text source of a type library (see tools/typelib/rqv32.types for
// the syntax) into the model that platform/oleaut writes as a file.
#pragma once

#include <string>
#include <string_view>

#include "platform/oleaut/typelib_format.h"

namespace tlbgen {

// False with "line N: what is wrong" in error on the first fault.
bool ParseSource(std::string_view text, platform::typelib::Library& library, std::string& error);

}  // namespace tlbgen
