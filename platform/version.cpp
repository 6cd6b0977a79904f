/*
 * Hands out the build-time release and build strings, and both joined as one literal.
 */
#include "platform/version.h"

namespace vesk {

const char* vesk_release() { return VESK_RELEASE; }
const char* vesk_build() { return VESK_BUILD; }
const char* vesk_version() { return VESK_RELEASE " (build " VESK_BUILD ")"; }

}  // namespace vesk
