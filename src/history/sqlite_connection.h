#pragma once

#include "history/history_error.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A thin owner of an SQLite connection and its statements for the history store: every failure
// becomes an exception, a damaged file one of its own, so that the store can set it aside.
namespace kavio::history {

class TSqliteConnection {
public:
    // Opens (and creates) the database file at the file-system path. Throws EHistoryError.
    explicit TSqliteConnection(const std::string& nativePath);
    ~TSqliteConnection();
    TSqliteConnection(const TSqliteConnection&) = delete;
    TSqliteConnection& operator=(const TSqliteConnection&) = delete;

    // Runs one or more statements that take no values.
    void Execute(const char* sql);
    int64_t LastInsertId() const;
    int Changes() const;
    sqlite3* Handle() const { return m_db; }

    // Throws for a result code that is not success, naming the file and SQLite's reason:
    // EHistoryDamaged for a damaged file or one that is no database, EHistoryError otherwise.
    void Check(int code) const;

private:
    std::string m_path;
    sqlite3* m_db = nullptr;
};

// A prepared statement; values are bound by position from 1, columns read from 0.
class TStatement {
public:
    TStatement(TSqliteConnection& connection, const char* sql);
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(int index, int64_t value);
    TStatement& Bind(int index, std::string_view bytes);  // as a blob: bytes pass unchanged
    TStatement& BindText(int index, std::string_view text);
    TStatement& BindNull(int index);
    // True while there is a row to read; false when the statement is done.
    bool Step();
    // Runs a statement that returns no rows (or whose rows are not wanted).
    void Run();
    // Makes the statement ready to run again with new values.
    void Reset();

    int64_t Int(int column) const;
    bool IsNull(int column) const;
    std::string Bytes(int column) const;

private:
    TSqliteConnection& m_connection;
    sqlite3_stmt* m_statement = nullptr;
};

// A transaction that is rolled back unless committed.
class TTransaction {
public:
    explicit TTransaction(TSqliteConnection& connection);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    void Commit();

private:
    TSqliteConnection& m_connection;
    bool m_done = false;
};

}  // namespace kavio::history
