// The MICOM's identity: the radio's replies to reads of its identity fields, written to the
// log. The family's reply handling (radio/makes/framed/framed_binary_ops.cpp) hands every
// MICOM frame here; none is acknowledged.
//
// A reply to a single field's read is logged each time it comes. The whole identity block,
// read by the radio's set-up, is logged once per set-up: the MICOM's own flag, cleared by
// its set-up just before it queues the read.
#pragma once

#include <cstdint>

namespace vesk {

// Writes the identity lines that the frame carries (each line only when the frame holds every
// byte it prints).
void micom_identity_lines(const uint8_t* frame, int count);
// The next identity block is logged again (the radio's set-up, before it reads the block).
void micom_identity_reset();

}  // namespace vesk
