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

    // Keys of the locks below, the same in every replica.
    static constexpr long long SCHEMA_LOCK = 0x70656C6D6F7261;  // migrations
    static constexpr long long BOARD_LOCK = 1651470692;         // uploads
    static constexpr long long TRIES_LOCK = 1953655141;         // login tries

    // A statement ($1: one of the keys above) that makes the rest of the transaction take
    // turns with every other replica's transactions on the same key until it ends
    // (PostgreSQL's transaction advisory lock), or null where the write transaction already
    // does (SQLite's BEGIN IMMEDIATE). Without it two equal grades uploaded at once could
    // each answer a rank that counts without the other.
    static const char* TakeTurns(db::Engine engine);
};
