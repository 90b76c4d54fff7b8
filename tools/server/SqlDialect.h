// Where the two engines' SQL differs, in one place: the column types of the schema's DDL
// and the next number of the order in which scores were reached. Everything else the
// server runs is written once and runs on both.
#pragma once

#include <string>
#include <string_view>

#include "Database.h"

class SqlDialect {
public:
    // DDL with these words replaced for the engine:
    //   {id}    an INTEGER key the database numbers (AUTOINCREMENT / identity)
    //   {int}   a 64-bit integer (INTEGER / BIGINT)
    //   {real}  a double (REAL / DOUBLE PRECISION)
    //   {blob}  bytes (BLOB / BYTEA)
    static std::string Ddl(db::Engine engine, std::string_view ddl);

    // An expression for the next players.achieved: PostgreSQL's sequence players_achieved,
    // which replicas can draw from at once; on SQLite, whose writers take turns on the
    // whole file, one past the largest (over the index players_achieved).
    static const char* NextAchieved(db::Engine engine);
};
