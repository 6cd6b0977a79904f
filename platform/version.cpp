#include "platform/version.h"

namespace vesk {

const char* vesk_version() { return VESK_VERSION; }

}  // namespace vesk
