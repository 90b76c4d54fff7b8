// Every test process starts with the ad, cross-promotion and remote-config SDKs on an
// offline HTTP client, so that no test reaches a server it did not start (a developer's
// own pelmora-server on the default port included) and none keeps remote values in the
// real data folder. Tests that talk to a server set their own SDKs and put these back.
#pragma once

void InstallOfflineServices();
