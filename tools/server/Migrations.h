// The database's schema, as numbered steps applied in order when the server starts: the
// table schema_version records each step applied, so a start only runs the steps a
// database lacks, all in one transaction (replicas starting at once on PostgreSQL take
// turns on an advisory lock). Version 1 is the schema from before versions were kept, so
// such a database is recognised and brought up to date with its rows.
//
// To change the schema, add a step at the end of STEPS in Migrations.cpp (never edit one
// that has shipped): the next version number, what it does, and its DDL, written once
// with SqlDialect's {id}/{int}/{real}/{blob} words, or per engine where they differ.
#pragma once

#include <string>

#include "Database.h"

class Migrations {
public:
    struct Step {
        int version;
        const char* what;      // for messages: "the leaderboard's order sequence"
        const char* both;      // DDL for either engine (may be null)
        const char* sqlite;    // then this on SQLite only (may be null)
        const char* postgres;  // or this on PostgreSQL only (may be null)
    };

    // The version the steps lead to.
    static int Latest();

    // Applies the missing steps up to version upTo (every step by default). False with a
    // message when a step fails (nothing of this start is kept) or the database is of a
    // newer version than this server knows.
    static bool Apply(db::Database& database, std::string& error, int upTo = -1);

    // The database's version: 0 when none is recorded, -1 when it cannot be read.
    static int Version(db::Connection& connection);
};
