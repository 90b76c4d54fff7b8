// The shared back end: a PostgreSQL database that any number of server replicas use at
// once, through libpq. Each replica keeps a small pool of connections; one found broken is
// dropped and replaced on the next lease. Messages never carry the URL's password.
#pragma once

#include <memory>
#include <string>

#include "ConnectionPool.h"
#include "Database.h"

namespace db {

class PostgresDatabase : public Database {
public:
    // How long making a connection may take before it counts as failed.
    static constexpr int CONNECT_TIMEOUT_S = 5;

    // url: a libpq connection URL. Connects once; null with a message otherwise.
    static std::unique_ptr<PostgresDatabase> Open(const std::string& url, int connections, std::string& error);

    Engine engine() const override { return Engine::Postgres; }
    using Database::Acquire;
    Lease Acquire(std::chrono::milliseconds wait) override;

protected:
    void GiveBack(std::unique_ptr<Connection> connection) override;

private:
    PostgresDatabase(std::string url, int connections);

    std::string _url;
    ConnectionPool _pool;
};

}  // namespace db
