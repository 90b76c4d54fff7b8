// pelmora-load: simulated players against pelmora-server replicas, a latency and error
// report, and the count check of what the servers stored. Exit status: 0 done (and the
// check passed when asked for), 1 the check found a loss or a duplicate, 2 bad options
// or the run or check could not be made.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "LoadLedger.h"
#include "LoadOptions.h"
#include "LoadRun.h"
#include "StoreCheck.h"
#include "online/BuildSettings.h"

int main(int argc, char** argv) {
    // A replica killed mid-run must show up as transport errors, not end the run.
    std::signal(SIGPIPE, SIG_IGN);
    LoadOptions options;
    std::string error;
    if (!options.Parse(argc, argv, error)) {
        std::cerr << "pelmora-load: " << error << "\n" << LoadOptions::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << LoadOptions::Usage();
        return 0;
    }
    if (!options.configFile.empty()) {
        BuildSettings settings;
        if (!BuildSettings::LoadFile(options.configFile, settings, error) || !settings.Validate(error)) {
            std::cerr << "pelmora-load: " << error << "\n";
            return 2;
        }
        BuildSettings::SetCurrent(settings);
    }

    LoadLedger ledger;
    nlohmann::json json;
    if (!options.targets.empty()) {
        LoadRun run(options);
        if (!run.Run(error)) {
            std::cerr << "pelmora-load: " << error << "\n";
            return 2;
        }
        std::cout << run.report().Text() << std::flush;
        json = run.report().Json();
        json["summary"] = run.report().Summary();
        ledger = run.ledger();
        if (!options.ledgerFile.empty() && !ledger.Save(options.ledgerFile, error)) {
            std::cerr << "pelmora-load: " << error << "\n";
            return 2;
        }
    } else if (!ledger.Load(options.ledgerFile, error)) {
        std::cerr << "pelmora-load: " << error << "\n";
        return 2;
    }

    int status = 0;
    std::string checkWord = "none";
    if (!options.checkDb.empty()) {
        StoreCheck check;
        if (!check.Run(options.checkDb, ledger, error)) {
            std::cerr << "pelmora-load: check: " << error << "\n";
            return 2;
        }
        std::cout << check.Text();
        checkWord = check.passed() ? "passed" : "failed";
        status = check.passed() ? 0 : 1;
        nlohmann::json findings = nlohmann::json::array();
        for (const StoreCheck::Finding& f : check.findings()) {
            findings.push_back({{"kind", f.kind}, {"answered", f.answered}, {"storedAsAnswered", f.storedOnce},
                                {"lost", f.lost}, {"duplicated", f.duplicated}, {"unexpected", f.unexpected},
                                {"storedWithoutAnswer", f.unansweredStored}});
        }
        json["check"] = {{"passed", check.passed()}, {"findings", findings}};
    }
    if (!options.targets.empty()) {
        std::cout << json["summary"].get<std::string>() << " check=" << checkWord << "\n";
    }
    if (!options.jsonFile.empty()) {
        std::ofstream out(options.jsonFile, std::ios::trunc);
        out << json.dump(2) << '\n';
        if (!out) {
            std::cerr << "pelmora-load: cannot write " << options.jsonFile << "\n";
            return 2;
        }
    }
    return status;
}
