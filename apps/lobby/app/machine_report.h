// The machine report and the installation id: seven best-effort probes of
// the machine, the persistent installation id under HKCU\Software\Playvane,
// and the two messages that carry them to the lobby server. The probes run
// once, on a thread of their own started early; a report that is due before
// they end waits for them without holding the UI thread. The rest is UI
// thread only. Nothing is shown or logged.
#pragma once

#include "lobby/machine.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// Posted to the window given to StartMachineProbes once the probes have ended.
constexpr UINT WM_MACHINE_PROBED = WM_APP + 0x61;

// The probes, each a text (a fixed or an empty one when it finds nothing).
std::u16string GetOsVersionText();
std::u16string GetDisplayText();
// On a hidden window of its own, released with its context afterwards.
std::u16string GetOpenGlText();
std::u16string GetDirectXText();
std::u16string GetMemoryText();
std::u16string GetCpuText();
std::u16string GetNetworkText();
// Starts the probes in the background (once a run); `notify` gets
// WM_MACHINE_PROBED when they have ended.
void StartMachineProbes(HWND notify);
// The probes' texts once they have ended; none while they run.
std::optional<lobby::MachineProbes> MachineProbes();

// The installation id as stored ("" when there is none or it cannot be read).
std::wstring LoadInstallGuid();
// True only when the value was written and the key closed.
bool SaveInstallGuid(const std::wstring& id);

// The two reports of a connection, sent once the probes have ended.
class MachineReports {
public:
    // The connection for an account login is up: the installation id (made
    // and stored on first use) with the MAC text of the connection's adapter
    // and the machine text.
    void ReportInstallGuid(const std::wstring& macText);
    // After a login: the seven probe texts and the user id.
    void SendMachineReport(std::int64_t userId);
    // WM_MACHINE_PROBED: the reports that waited go now.
    void OnProbed();
    // The connection they were for has ended: what waits is dropped.
    void Drop();

private:
    void SendDue(const lobby::MachineProbes& probes);

    std::optional<std::wstring> guidMac_;
    std::optional<std::int64_t> reportUser_;
};
