// The count check after a load run: opens the database the servers wrote (the same --db
// text they were given) through db::Database and compares it with the run's ledger.
// Every event and ad event answered 200 must be stored exactly once, nothing twice; each
// identity's stored grade must be the highest one answered 200 for it; anonymous uploads
// must not be stored; every filled ad must be stored. Requests that got no answer may be
// stored once or not at all.
#pragma once

#include <string>
#include <vector>

#include "LoadLedger.h"

class StoreCheck {
public:
    // One line of the finding, per kind of record.
    struct Finding {
        std::string kind;
        long long answered = 0;         // answered 200 (for grades: identities with one)
        long long storedOnce = 0;        // of those, stored exactly once (grades: equal)
        long long lost = 0;              // answered 200 and not stored (grades: lower)
        long long duplicated = 0;        // stored more than once, answered or not
        long long unansweredStored = 0;  // not answered 200 yet stored (allowed once)
        long long unexpected = 0;        // stored though never sent, or not to be stored
    };

    // False with a message (never a password) when the database cannot be read.
    bool Run(const std::string& dbTarget, const LoadLedger& ledger, std::string& error);

    bool passed() const;
    const std::vector<Finding>& findings() const { return _findings; }
    // What was found, one line per kind and a verdict, for the terminal.
    std::string Text() const;

private:
    std::vector<Finding> _findings;
};
