#pragma once

#include <string>

// Makes an SQLite database file by running the sqlite3 shell on the SQL text.
void MakeSqliteFile(const std::string& path, const std::string& sql);
