#pragma once
#include <string>

namespace morvane {

// "desc|*.a;*.b|desc2|*.c" -> "desc (*.a *.b);;desc2 (*.c)", the form Qt's
// choosers take. Off Windows each pattern also gets its other-case twin, so
// that "*.XML" finds "base.xml", and "*.*" becomes "*".
std::string QtFileFilter(const std::string& pairs);

}  // namespace morvane
