// wirepack.dll: the codec for modules that do not compile it in.
#include "wirepack/exports.h"

WIREPACK_API wirepack::IMsgReader* CreateMsgReader() { return wirepack::NewMsgReader(); }
WIREPACK_API wirepack::IMsgWriter* CreateMsgWriter() { return wirepack::NewMsgWriter(); }
WIREPACK_API wirepack::IBuffer4Read* CreateReadBuffer() { return wirepack::NewReadBuffer(); }
WIREPACK_API wirepack::IBuffer4Write* CreateWriteBuffer() { return wirepack::NewWriteBuffer(); }
