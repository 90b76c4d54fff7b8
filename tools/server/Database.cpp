#include "Database.h"

#include <cstdlib>

#include "PostgresDatabase.h"
#include "SqliteDatabase.h"

namespace db {

namespace {

bool IsPostgresUrl(const std::string& target) {
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

}  // namespace

const Result::Cell* Result::At(int row, int col) const {
    if (row < 0 || col < 0 || col >= columns() || row >= rows()) return nullptr;
    return &_cells[static_cast<std::size_t>(row) * _columns + static_cast<std::size_t>(col)];
}

bool Result::IsNull(int row, int col) const {
    const Cell* c = At(row, col);
    return !c || c->null;
}

long long Result::Int(int row, int col) const {
    const Cell* c = At(row, col);
    if (!c || c->null) return 0;
    return std::strtoll(c->value.c_str(), nullptr, 10);
}

double Result::Real(int row, int col) const {
    const Cell* c = At(row, col);
    if (!c || c->null) return 0;
    return std::strtod(c->value.c_str(), nullptr);
}

const std::string& Result::Text(int row, int col) const {
    static const std::string empty;
    const Cell* c = At(row, col);
    return c && !c->null ? c->value : empty;
}

Result Result::Failure(std::string error, bool uniqueViolation, bool retryable) {
    Result r;
    r._ok = false;
    r._error = std::move(error);
    r._uniqueViolation = uniqueViolation;
    r._retryable = retryable;
    return r;
}

void Result::AddCell(std::string value, bool null) { _cells.push_back({std::move(value), null}); }

Lease::Lease(Database* owner, std::unique_ptr<Connection> connection)
    : _owner(owner), _connection(std::move(connection)) {}

Lease::~Lease() { Release(); }

Lease::Lease(Lease&& other) noexcept : _owner(other._owner), _connection(std::move(other._connection)) {
    other._owner = nullptr;
}

Lease& Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        Release();
        _owner = other._owner;
        _connection = std::move(other._connection);
        other._owner = nullptr;
    }
    return *this;
}

void Lease::Release() {
    if (_owner && _connection) _owner->GiveBack(std::move(_connection));
    _connection.reset();
    _owner = nullptr;
}

std::unique_ptr<Database> Database::Open(const std::string& target, std::string& error, int connections) {
    if (connections < 1) connections = 1;
    if (IsPostgresUrl(target)) return PostgresDatabase::Open(target, connections, error);
    return SqliteDatabase::Open(target, error);
}

std::string Database::Redacted(const std::string& target) {
    if (!IsPostgresUrl(target)) return target;
    std::string out = target;
    // postgresql://user:password@host/...: the password sits between the first ':' after
    // the scheme and the last '@' before the path.
    const std::size_t start = out.find("://") + 3;
    std::size_t end = out.find_first_of("/?", start);
    if (end == std::string::npos) end = out.size();
    const std::size_t at = out.rfind('@', end == 0 ? 0 : end - 1);
    if (at != std::string::npos && at >= start) {
        const std::size_t colon = out.find(':', start);
        if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
    // ...?password=secret&...
    const std::size_t query = out.find('?');
    if (query != std::string::npos) {
        std::size_t pos = query;
        while (pos < out.size()) {
            const std::size_t key = pos + 1;
            std::size_t next = out.find('&', key);
            if (next == std::string::npos) next = out.size();
            if (out.compare(key, 9, "password=") == 0 && key + 9 <= next) {
                out.replace(key + 9, next - key - 9, "***");
                next = key + 9 + 3;
            }
            pos = next;
        }
    }
    return out;
}

}  // namespace db
