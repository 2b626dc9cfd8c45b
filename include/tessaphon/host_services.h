#pragma once
// Every table the host implements and the component calls, and the identifiers to find them by.
#include "tessaphon/dialog_tracker.h"
#include "tessaphon/guids.h"
#include "tessaphon/host_callback.h"
#include "tessaphon/host_setting.h"
#include "tessaphon/log_service.h"
#include "tessaphon/playback_service.h"
#include "tessaphon/playlist_service.h"
#include "tessaphon/settings_writer.h"
#include "tessaphon/title_formatter.h"
#include "tessaphon/track_handle.h"
#include "tessaphon/track_info.h"
