// The machine report and the installation id: seven best-effort probes of
// the machine, the persistent installation id under HKCU\Software\Playvane,
// and the two messages that carry them to the lobby server. The probes run
// once, on a thread of their own started early (under Wine the two of the
// display driver on the starting thread, from its message loop, before any
// login can start); a report that is due before they end waits for them
// a bounded time without holding the UI thread. Nothing waits for the
// probes' thread at exit. The rest is UI thread only. Nothing is shown or logged.
#pragma once

#include "lobby/machine.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The probes, each a text (a fixed or an empty one when it finds nothing).
std::u16string GetOsVersionText();
std::u16string GetDisplayText();
// On a hidden window of its own, released with its context afterwards.
std::u16string GetOpenGlText();
std::u16string GetDirectXText();
std::u16string GetMemoryText();
std::u16string GetCpuText();
std::u16string GetNetworkText();
// Starts the probes in the background (once a run). Under Wine the display
// and OpenGL probes run on the calling thread, from its message loop, after
// what is posted to it by then (or at the first wait, if that comes first).
void StartMachineProbes();
// Whether every probe has ended (the wait would neither block nor probe).
bool MachineProbesEnded();
// The probes' texts, waiting for them (and starting them) when they have
// not ended yet; after 10 s the texts of the probes still running are empty.
const lobby::MachineProbes& WaitForMachineProbes();
// Tests only: one more probe, run on the probes' thread after the others.
void SetExtraMachineProbe(void (*probe)());

// The installation id as stored ("" when there is none or it cannot be read).
std::wstring LoadInstallGuid();
// True only when the value was written and the key closed.
bool SaveInstallGuid(const std::wstring& id);

// The connection for an account login is up: the installation id (made and
// stored on first use) with the MAC text of the connection's adapter and the
// machine text.
void ReportInstallGuid(const std::wstring& macText);
// After a login: the seven probe texts and the user id.
void SendMachineReport(std::int64_t userId);
