// The wish program's log (Granter.log). Lines never carry the login text,
// the password, its proof or the token.
#pragma once

#include "log.h"

#include <string>

void SetGranterLog(log_handle log);
// One stamped line of level 2 (UTF-8).
void GranterLog(const std::string& text);
