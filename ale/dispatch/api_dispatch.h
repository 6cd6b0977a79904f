// The engine's dispatcher: runs each request (ale/engine/requests.h) and timer expiry that the
// engine's worker takes from its queue by the module that owns it. It sits above every other
// ale/ folder, as it calls the link, the message queues and the transfers.
#pragma once

#include "ale/engine/requests.h"

namespace vesk {

// Runs one request by its type, on the worker.
void api_dispatch(EngineRequest& request);
// Runs the request on the worker in its turn behind everything posted before it, and returns
// once it has run: for a caller whose next step follows the action (a command's reply).
// Its reply is the request's ticket, which the worker marks once the request has run.
void engine_request_wait(EngineRequest request);
// The worker's side: runs a waited request taken from the queue and marks its ticket.
void api_run_waited(WaitedRequest& waited);
// Hands one timer expiry to its owner's handler with its number.
void api_dispatch_timer(TimerOwner owner, int event_number);

}  // namespace vesk
