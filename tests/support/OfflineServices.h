// Every test process starts with the ad, cross-promotion and remote-config SDKs on an
// offline HTTP client and the build settings' hosts on a closed port, so that no test
// reaches a server it did not start (a developer's own pelmora-server on the default port
// included) and none keeps remote values in the real data folder. Tests that talk to a
// server set their own SDKs and hosts and put these back.
#pragma once

// The discard port: nothing listens there on a test machine, so a call fails at once.
inline constexpr const char* CLOSED_HOST = "127.0.0.1:9";

void InstallOfflineServices();
