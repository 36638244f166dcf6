// Packet memory: the buffers that outgoing frames are copied into.
// A packet P has 16 bytes in front of it that belong to its block, so a
// frame's 16-byte header can be written at P - 16.
#pragma once

#include <cstdint>

#ifdef ZORV_MEM_BUILD_DLL
#define ZORV_MEM_API extern "C" __declspec(dllexport)
#else
#define ZORV_MEM_API extern "C" __declspec(dllimport)
#endif

using pa_mgr = std::uint32_t;  // opaque; every value is accepted

ZORV_MEM_API pa_mgr pa_create_mgr();
ZORV_MEM_API void pa_release_mgr(pa_mgr mgr);
ZORV_MEM_API std::uint32_t pa_choose_allocator(pa_mgr mgr, std::uint32_t n);
ZORV_MEM_API std::uint32_t pa_alloc_size(pa_mgr mgr, std::uint32_t n);
ZORV_MEM_API void* pa_alloc_packet(pa_mgr mgr, std::uint32_t size);
ZORV_MEM_API void pa_release_packet(pa_mgr mgr, void* packet);
