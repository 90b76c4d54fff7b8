/*
 * Runs SQL on a PostgreSQL server through libpq and turns its answers into the engine-neutral
 * Result. Open makes one connection to prove the URL works and puts it in the pool, whose callback
 * makes further ones with the same Connect. Acquire wraps a pooled connection in a Lease, and
 * GiveBack rolls back what the lease left open before the pool gets it again. Run and Script both
 * end in Collect, which reads and frees the libpq result and sorts failures into unique, retryable
 * and other. Error texts pass through Scrub, so each connection keeps the password it was opened
 * with.
 */
#include "PostgresDatabase.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace db {

namespace {

// Type ids of the parameters we send typed (the rest are left for the server to infer).
constexpr Oid INT8_OID = 20;
constexpr Oid FLOAT8_OID = 701;
constexpr Oid BYTEA_OID = 17;

// A libpq message with the connection's password (if any) cut out, and no trailing newline.
std::string Scrub(const char* message, const std::string& password) {
    std::string text = message ? message : "";
    if (!password.empty()) {
        for (std::size_t at; (at = text.find(password)) != std::string::npos;) text.replace(at, password.size(), "***");
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Lets libpq parse the URL, so the password is found however the URL spells it. The result is
// empty when the URL does not parse or names no password, and Scrub then cuts nothing.
std::string PasswordOf(const std::string& url) {
    std::string password;
    char* failure = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &failure);
    if (failure) PQfreemem(failure);
    if (!options) return password;
    // The option array ends with an entry whose keyword is null; an option the URL does not set
    // has a null val.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (std::strcmp(o->keyword, "password") == 0 && o->val) password = o->val;
    }
    PQconninfoFree(options);
    return password;
}

void Quiet(void*, const char*) {}  // NOTICEs (e.g. "already exists, skipping") are not errors

class PostgresConnection : public Connection {
public:
    PostgresConnection(PGconn* conn, const std::string& password) : _conn(conn), _password(password) {}
    ~PostgresConnection() override { PQfinish(_conn); }

    Engine engine() const override { return Engine::Postgres; }
    bool healthy() const override {
        if (!_conn || _broken || PQstatus(_conn) != CONNECTION_OK) return false;
        // An idle connection the server ended (a restart, an administrator) has its goodbye
        // waiting on the socket: read it now, so the pool drops the connection before a
        // request fails on it.
        // (The goodbye message and the end of the stream may come in separate reads.)
        for (int reads = 0; reads < 4 && !InTransaction() && PQstatus(_conn) == CONNECTION_OK; ++reads) {
            pollfd p{PQsocket(_conn), POLLIN, 0};
            // The time-out of 0 makes poll answer at once, so a quiet socket costs a single look
            // and no waiting. On the end of the stream PQconsumeInput marks the connection bad,
            // which the final status check then reports.
            if (::poll(&p, 1, 0) <= 0 || !PQconsumeInput(_conn)) break;
        }
        return PQstatus(_conn) == CONNECTION_OK;
    }

    using Connection::Run;
    // Sends one statement with its values apart from the SQL. The four arrays run in parallel, one
    // entry per parameter, and held must outlive the PQexecParams call because values points into
    // it.
    Result Run(std::string_view sql, const std::vector<Param>& params) override {
        const std::string text(sql);
        const std::size_t n = params.size();
        std::vector<std::string> held(n);  // NUL-terminated copies of the values
        std::vector<const char*> values(n, nullptr);
        std::vector<int> lengths(n, 0), formats(n, 0);
        std::vector<Oid> types(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const Param& p = params[i];
            // The entry in values stays a null pointer, which libpq sends as SQL NULL.
            if (std::holds_alternative<std::nullptr_t>(p)) continue;
            if (const auto* v = std::get_if<long long>(&p)) {
                held[i] = std::to_string(*v);
                types[i] = INT8_OID;
            } else if (const auto* v = std::get_if<double>(&p)) {
                char buf[40];
                // 17 significant digits are enough for a double to come back bit for bit. The
                // longest output, such as -1.7976931348623157e+308, has 24 characters and fits the
                // buffer.
                std::snprintf(buf, sizeof buf, "%.17g", *v);
                held[i] = buf;
                types[i] = FLOAT8_OID;
            } else if (const auto* v = std::get_if<std::string_view>(&p)) {
                held[i].assign(v->data() ? v->data() : "", v->size());
            } else {
                const Blob& b = std::get<Blob>(p);
                held[i].assign(b.bytes.data() ? b.bytes.data() : "", b.bytes.size());
                types[i] = BYTEA_OID;
                formats[i] = 1;  // bytes go as they are
                lengths[i] = static_cast<int>(b.bytes.size());
            }
            values[i] = held[i].c_str();
        }
        // The last argument, 0, asks for results as text, which is why Collect has to unescape
        // BYTEA columns.
        PGresult* res = PQexecParams(_conn, text.c_str(), static_cast<int>(n), types.data(), values.data(), lengths.data(),
                                     formats.data(), 0);
        return Collect(res);
    }

    // PQexec takes several statements in one string but no parameters, and answers with the result
    // of the last one it ran.
    Result Script(std::string_view sql) override { return Collect(PQexec(_conn, std::string(sql).c_str())); }

    Result Begin() override { return Script("BEGIN"); }
    Result Commit() override { return Script("COMMIT"); }
    Result Rollback() override {
        if (!InTransaction()) return {};
        return Script("ROLLBACK");
    }

    // Anything but idle counts: a transaction that failed and waits for its ROLLBACK, and also the
    // unknown state libpq reports for a lost connection. On a lost one the ROLLBACK fails, and
    // Settle marks it broken.
    bool InTransaction() const { return PQtransactionStatus(_conn) != PQTRANS_IDLE; }
    // Ends a transaction a lease left open; a connection that cannot is not reused.
    void Settle() {
        if (InTransaction() && (!Rollback().ok() || InTransaction())) _broken = true;
    }

private:
    // Takes ownership of res and clears it on both the failure and the success path; whatever is
    // needed from it is copied out first.
    Result Collect(PGresult* res) {
        // libpq gives no result at all when it could not send the command or ran out of memory, so
        // the message has to come from the connection.
        if (!res) return Result::Failure("the database connection failed: " + Scrub(PQerrorMessage(_conn), _password));
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            // The field is null when libpq itself made the error, for example on a lost
            // connection; the failure is then neither unique nor retryable.
            const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            const std::string code = state ? state : "";
            // 23505 is a unique violation. 40001 (serialization failure) and 40P01 (deadlock) mean
            // the same transaction may succeed when run again.
            Result failed = Result::Failure(Scrub(PQresultErrorMessage(res), _password), code == "23505",
                                            code == "40001" || code == "40P01");
            PQclear(res);
            return failed;
        }
        Result result;
        const int rows = PQntuples(res), columns = PQnfields(res);
        result.SetColumns(static_cast<std::size_t>(columns));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(res, r, c)) {
                    result.AddCell({}, true);
                    continue;
                }
                const char* value = PQgetvalue(res, r, c);
                if (PQftype(res, c) == BYTEA_OID) {
                    // Text results write bytes escaped: unescaped so both engines answer raw bytes.
                    std::size_t length = 0;
                    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &length);
                    result.AddCell(bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string(), false);
                    if (bytes) PQfreemem(bytes);
                } else {
                    result.AddCell(std::string(value, static_cast<std::size_t>(PQgetlength(res, r, c))), false);
                }
            }
        }
        const char* tuples = PQcmdTuples(res);
        // The count comes as text: an UPDATE of three rows gives "3". Commands without a count,
        // such as BEGIN, give an empty string and leave the result's count alone.
        if (tuples && *tuples) result.SetAffected(std::strtoll(tuples, nullptr, 10));
        PQclear(res);
        return result;
    }

    PGconn* _conn;
    std::string _password;
    // Set by Settle and never cleared, so healthy() answers false from then on.
    bool _broken = false;
};

std::unique_ptr<Connection> Connect(const std::string& url, const std::string& password, std::string& error) {
    // Later settings win: the URL's own come last, so it may name another time-out.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const std::string timeout = std::to_string(PostgresDatabase::CONNECT_TIMEOUT_S);
    const char* values[] = {timeout.c_str(), "pelmora-server", url.c_str(), nullptr};
    // The final 1 tells libpq to expand dbname as a connection string; with 0 the whole URL would
    // be taken for a database name.
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (!conn) {
        error = "cannot connect to the database: out of memory";
        return nullptr;
    }
    // A failed attempt still returns an object, which holds the message and has to be finished
    // after the message is read.
    if (PQstatus(conn) != CONNECTION_OK) {
        error = "cannot connect to the database: " + Scrub(PQerrorMessage(conn), password);
        PQfinish(conn);
        return nullptr;
    }
    // Without a processor of its own, libpq prints notices to stderr.
    PQsetNoticeProcessor(conn, Quiet, nullptr);
    return std::make_unique<PostgresConnection>(conn, password);
}

}  // namespace

// The pool's callback uses this object's _url, so the object must not move. It drops the error
// text: a failed reconnect shows up just as a missing connection.
PostgresDatabase::PostgresDatabase(std::string url, int connections)
    : _url(std::move(url)), _pool(connections, [this] {
          std::string ignored;
          return Connect(_url, PasswordOf(_url), ignored);
      }) {}

std::unique_ptr<PostgresDatabase> PostgresDatabase::Open(const std::string& url, int connections, std::string& error) {
    std::unique_ptr<Connection> first = Connect(url, PasswordOf(url), error);
    if (!first) return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<PostgresDatabase> database(new PostgresDatabase(url, connections));
    database->_pool.Adopt(std::move(first));
    return database;
}

Lease PostgresDatabase::Acquire(std::chrono::milliseconds wait) {
    std::unique_ptr<Connection> c = _pool.Take(wait);
    if (!c) return {};
    return Lease(this, std::move(c));
}

void PostgresDatabase::GiveBack(std::unique_ptr<Connection> connection) {
    // The cast holds because the pool gets its connections from Connect, which makes no other
    // type. A connection already known to be dead is spared a ROLLBACK that could not work.
    if (connection && connection->healthy()) static_cast<PostgresConnection*>(connection.get())->Settle();
    _pool.Return(std::move(connection));
}

}  // namespace db
