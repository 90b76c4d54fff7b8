#include "HealthCheck.h"

#include <httplib.h>

HealthCheck::Answer HealthCheck::Check() {
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    {
        // The wait for a lease counts: a pool that stays busy is as bad as no database.
        db::Lease c = _db.Acquire(LIMIT);
        if (c) {
            const db::Result r = c->Run("SELECT 1");
            ok = r.ok() && r.rows() == 1 && r.Int(0, 0) == 1;
        }
    }
    if (ok && std::chrono::steady_clock::now() - start <= LIMIT) return {200, R"({"status":"ok"})"};
    return {503, R"({"status":"unavailable"})"};
}

void HealthCheck::Route(httplib::Server& server) {
    server.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        const Answer answer = Check();
        res.status = answer.status;
        res.set_header("Cache-Control", "no-store");
        res.set_content(answer.body, "application/json");
    });
}
