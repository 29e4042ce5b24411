#include "history/sqlite_connection.h"

#include <sqlite3.h>

namespace kavio::history {

TSqliteConnection::TSqliteConnection(const std::string& nativePath) : m_path(nativePath)
{
    const int code = sqlite3_open_v2(nativePath.c_str(), &m_db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EHistoryError("履歴のファイルを開けません: " + nativePath + "\n" + message);
    }
    sqlite3_extended_result_codes(m_db, 0);
}

TSqliteConnection::~TSqliteConnection()
{
    sqlite3_close_v2(m_db);
}

void TSqliteConnection::Check(int code) const
{
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return;
    const std::string message =
        "履歴のファイルを読み書きできません: " + m_path + "\n" + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
    if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)
        throw EHistoryDamaged(message);
    throw EHistoryError(message);
}

void TSqliteConnection::Execute(const char* sql)
{
    char* error = nullptr;
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    Check(code);
}

int64_t TSqliteConnection::LastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int TSqliteConnection::Changes() const
{
    return sqlite3_changes(m_db);
}

TStatement::TStatement(TSqliteConnection& connection, const char* sql) : m_connection(connection)
{
    m_connection.Check(sqlite3_prepare_v2(connection.Handle(), sql, -1, &m_statement, nullptr));
}

TStatement::~TStatement()
{
    sqlite3_finalize(m_statement);
}

TStatement& TStatement::Bind(int index, int64_t value)
{
    m_connection.Check(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

TStatement& TStatement::Bind(int index, std::string_view bytes)
{
    // A zero-length blob must not be bound as NULL: give it a valid pointer.
    static const char empty = 0;
    m_connection.Check(sqlite3_bind_blob64(m_statement, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                                           SQLITE_TRANSIENT));
    return *this;
}

TStatement& TStatement::BindText(int index, std::string_view text)
{
    m_connection.Check(sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

TStatement& TStatement::BindNull(int index)
{
    m_connection.Check(sqlite3_bind_null(m_statement, index));
    return *this;
}

bool TStatement::Step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // The message is taken before the reset, which readies the statement for another run.
    try {
        m_connection.Check(code);
    } catch (...) {
        sqlite3_reset(m_statement);
        throw;
    }
    return false;
}

void TStatement::Run()
{
    while (Step()) {
    }
    Reset();
}

void TStatement::Reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int64_t TStatement::Int(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

bool TStatement::IsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::string TStatement::Bytes(int column) const
{
    const void* data = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

TTransaction::TTransaction(TSqliteConnection& connection) : m_connection(connection)
{
    m_connection.Execute("BEGIN IMMEDIATE");
}

TTransaction::~TTransaction()
{
    if (!m_done)
        sqlite3_exec(m_connection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TTransaction::Commit()
{
    m_connection.Execute("COMMIT");
    m_done = true;
}

}  // namespace kavio::history
