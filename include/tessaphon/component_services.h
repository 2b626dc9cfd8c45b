#pragma once
// Every table the component implements and the host calls.
#include "tessaphon/component_info_service.h"
#include "tessaphon/entry_point.h"
#include "tessaphon/guids.h"
#include "tessaphon/host_link.h"
#include "tessaphon/menu_command_service.h"
#include "tessaphon/playback_events.h"
#include "tessaphon/prefs_page_service.h"
#include "tessaphon/service_entry.h"
#include "tessaphon/start_stop_service.h"
