// Every message class of the lobby's three server connections (kind 0x0101).
#pragma once

#include "protocol/match_messages.h"
#include "protocol/notice_messages.h"
#include "protocol/salary_messages.h"
#include "protocol/session_messages.h"
