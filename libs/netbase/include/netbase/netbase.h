// The shared networking utilities, all at once.
#pragma once

#include "netbase/address.h"
#include "netbase/event.h"
#include "netbase/exception.h"
#include "netbase/lock.h"
#include "netbase/thread.h"
#include "netbase/use_winsock.h"
#include "netbase/version.h"
