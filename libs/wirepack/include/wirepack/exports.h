// The C exports of wirepack.dll, for the modules that call the codec
// through the library rather than compiling it in.
#pragma once

#include "wirepack/wirepack.h"

#ifdef WIREPACK_BUILD_DLL
#define WIREPACK_API extern "C" __declspec(dllexport)
#else
#define WIREPACK_API extern "C" __declspec(dllimport)
#endif

WIREPACK_API wirepack::IMsgReader* CreateMsgReader();
WIREPACK_API wirepack::IMsgWriter* CreateMsgWriter();
WIREPACK_API wirepack::IBuffer4Read* CreateReadBuffer();
WIREPACK_API wirepack::IBuffer4Write* CreateWriteBuffer();
