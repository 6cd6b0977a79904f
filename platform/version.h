// The release and build of the programs, from one place: --version, the start banner, the
// status report and the About box say these.
#pragma once

namespace vesk {

const char* vesk_release();  // "2.00"
const char* vesk_build();    // "200A6"
const char* vesk_version();  // as --version prints it: "2.00 (build 200A6)"

}  // namespace vesk
