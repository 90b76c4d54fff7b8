// GET /health for a load balancer: 200 {"status":"ok"} when a leased connection answers a
// SELECT 1 within LIMIT, else 503 {"status":"unavailable"}, so a replica that lost its
// database is taken out of rotation. Never cached.
#pragma once

#include <chrono>
#include <string>

#include "Database.h"

namespace httplib {
class Server;
}

class HealthCheck {
public:
    static constexpr std::chrono::milliseconds LIMIT{2000};

    struct Answer {
        int status = 200;
        std::string body;
    };

    // The database is not owned and must outlive the check.
    explicit HealthCheck(db::Database& database) : _db(database) {}

    Answer Check();
    void Route(httplib::Server& server);

private:
    db::Database& _db;
};
