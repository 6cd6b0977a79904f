// The version of the programs, as --version prints it.
#pragma once

namespace vesk {

const char* vesk_version();

}  // namespace vesk
