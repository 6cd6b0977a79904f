// The data link's items on the engine's queue: see data_link_items.h.
#include "ale/engine/data_link_items.h"

#include "platform/station.h"

namespace vesk {

namespace {
struct DataLinkQueueState {
  DataLinkQueueHooks hooks;
};
}  // namespace

DataLinkQueueHooks& data_link_queue_hooks() { return station().state<DataLinkQueueState>().hooks; }

}  // namespace vesk
